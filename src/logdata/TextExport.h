// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>

class QIODevice;
class TLogfile;

// Delimited text of a logfile: a header line with the quantities and units, then one line
// per point in time. The dialog, the command-line tool and the tests write the same bytes.
struct TTextExportOptions {
    QString Delimiter = QStringLiteral(";");
    QString Qualifier; // written before and after every field; may be empty
    bool IncludeHeader = true;
    bool IncludeDateTime = true;
    // The locale-free form that any tool reads alike: UTF-8, LF line ends, one ISO 8601
    // time field, lower-case header names, values with a point as decimal separator.
    bool Iso = false;
};

// The choices of the dialog's custom controls, by item index.
QString ExportDelimiter(int Index); // tab, ";", ",", " "
QString ExportQualifier(int Index); // '"', "'", none
// The CSV choice: semicolon, no qualifier, header and date/time as given.
TTextExportOptions CsvExportOptions(bool IncludeHeader, bool IncludeDateTime);
// The ISO / spreadsheet CSV: comma, no qualifier, ISO times, UTF-8.
TTextExportOptions IsoExportOptions(bool IncludeHeader, bool IncludeDateTime);
// The default extension of a custom export: the three characters after the first "." of
// the extension field, or its first three characters when it holds no ".".
QString ExportDefaultExt(const QString& ExtEdit);

// Windows-1252, the code page spreadsheets and Windows metafiles expect: "°", "²", "³" and
// "€" are single bytes. A character without a byte in it becomes "?". The one encoder of the
// program's 8-bit texts, for the export and the metafiles alike.
void AppendWindows1252(QStringView Text, QByteArray& Out);
QByteArray ToWindows1252(QStringView Text);
// UTF-8 of Text, appended; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(QStringView Text, QByteArray& Out);
// The text of Windows-1252 bytes (a byte without a character in the code page, never written
// by the encoder, stands for the control character of its number).
QString FromWindows1252(QByteArrayView Bytes);
// Text as the file shows it after encoding: what a preview of the file displays.
QString AsWindows1252(QStringView Text);

// Builds the lines of a logfile one by one, and the texts they are made of: the date and
// time of a point from the exact sample times (logdata/SampleTime.h), the values through the
// logfile's units. Formatting is what costs, so each text is made once and kept: the date
// once per day, the time once per second (its milliseconds written in place), the text of
// each raw value once, as a sample holds one of 65536.
class TTextLineWriter {
public:
    TTextLineWriter(const TLogfile& File, const TTextExportOptions& Options);
    ~TTextLineWriter();
    TTextLineWriter(const TTextLineWriter&) = delete;
    TTextLineWriter& operator=(const TTextLineWriter&) = delete;

    // Points in time (pairs of an interleaved logfile); 0 for an unknown measurands code.
    std::int64_t DataLines() const;
    bool HasHeader() const;
    QString Header() const;
    // The data line of point K, without its line end.
    void Line(std::int64_t K, QString& Out);

    // The locale's short date and long time of point K with Latin digits; the time also at
    // exactly midnight, with milliseconds after its seconds when the samples are less than a
    // second apart. A form of which Windows-1252 lacks a character is the C locale's instead.
    const QString& DateText(std::int64_t K);
    const QString& TimeText(std::int64_t K);
    // "2026-03-14T09:30:00.250" of point K.
    const QString& IsoTimeText(std::int64_t K);
    // A raw pressure or temperature value in the logfile's unit and decimals (with a point as
    // decimal separator in the ISO form and where the locale's has no byte in Windows-1252).
    const QString& PressText(std::uint16_t Raw);
    const QString& TempText(std::uint16_t Raw);

    // What of the locale's forms the text cannot hold and writes in the C locale's form
    // instead; empty when it writes the locale's own (digits always Latin).
    QString FormNote() const;
    // Why these options give fields that no reader can split (a value, date or time that
    // holds the delimiter, without a qualifier); empty when they do not.
    QString Conflict() const;

private:
    friend class TLineBytes; // the lines as bytes, from the same forms and caches
    struct TCache;
    void Field(const QString& Text, QString& Out) const;
    const TLogfile& fFile;
    const TTextExportOptions fOpt;
    std::unique_ptr<TCache> fCache;
};

// FormNote and Conflict of a logfile's export with these options.
QString ExportFormNote(const TLogfile& File, const TTextExportOptions& Options);
QString ExportConflict(const TLogfile& File, const TTextExportOptions& Options);

// Number of lines that the logfile gives with these options (header included).
std::int64_t ExportLineCount(const TLogfile& File, const TTextExportOptions& Options);

// The lines without line ends, at most MaxLines of them (all when negative).
QStringList GetDataAsText(const TLogfile& File, const TTextExportOptions& Options,
                          std::int64_t MaxLines = -1);

// Streams every line, each ended by CR LF, to Out in Windows-1252 (the ISO form: each ended by
// LF, in UTF-8). False when a write
// failed; the text is never held in memory as a whole.
bool WriteDataAsText(const TLogfile& File, const TTextExportOptions& Options, QIODevice& Out);

// Writes the text to FileName as a TOutputFile: an old file is replaced only when the whole
// text was written; an existing FIFO or device is written in place. On failure the result is
// false and *Error holds the message for the caller to show: "Error writing file " + FileName +
// ": " + the reason.
bool ExportDataAsText(const TLogfile& File, const TTextExportOptions& Options,
                      const QString& FileName, QString* Error = nullptr);
