// SPDX-License-Identifier: GPL-3.0-or-later
// The delimited text export: lines, options, bytes on disk and write failures.
#include "logdata/SampleTime.h"
#include "logdata/TextExport.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Units.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TTextExportOptions)
Q_DECLARE_METATYPE(std::vector<std::uint16_t>)

namespace {
// Takes Limit bytes, then fails every write, as a full disk does.
class TFailingDevice : public QIODevice {
public:
    explicit TFailingDevice(qint64 Limit) : fLimit(Limit) { open(QIODevice::WriteOnly); }
    qint64 Taken = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 Len) override {
        if (Taken + Len > fLimit) return -1;
        Taken += Len;
        return Len;
    }

private:
    qint64 fLimit;
};

// 25.12.2023 14:03:05, a 10 bar logfile in bar and °C, samples 1 s apart.
std::unique_ptr<TLogfile> MakeFile(int Measurands, std::vector<std::uint16_t> Samples,
                                   int Samplerate = 5) {
    auto f = std::make_unique<TLogfile>();
    f->SetMeasurands(std::uint8_t(Measurands));
    f->SetSamplerate(std::uint8_t(Samplerate));
    f->SetPressunit(0);
    f->SetTempunit(0);
    f->SetPMIN(0);
    f->SetPMAX(10);
    f->SetTMIN(-40);
    f->SetTMAX(85);
    TDateTime start = 0;
    TryEncodeDateTime({2023, 12, 25, 14, 3, 5, 0}, start);
    f->SetStartTime(start);
    for (auto s : Samples)
        f->AddData(s);
    return f;
}

// The writer's lines, each encoded on its own with its line end.
QByteArray LinesAsBytes(const TLogfile& File, const TTextExportOptions& Options) {
    QByteArray b;
    for (const QString& line : GetDataAsText(File, Options)) {
        if (Options.Iso) {
            AppendUtf8(line, b);
            b += '\n';
        } else {
            AppendWindows1252(line, b);
            b += "\r\n";
        }
    }
    return b;
}

QByteArray Export(const TLogfile& File, const TTextExportOptions& Options) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    if (!WriteDataAsText(File, Options, buf)) return "write failed";
    return buf.data();
}

TTextExportOptions Custom(int Delimiter, int Qualifier, bool Header = true, bool DateTime = true) {
    return {ExportDelimiter(Delimiter), ExportQualifier(Qualifier), Header, DateTime};
}
} // namespace

class TestTextExport : public QObject {
    Q_OBJECT
private slots:
    void bytes_data();
    void bytes();
    void previewMatchesFileAndStops();
    void liveCode21StepsOf50Ms();
    void subSecondTimes_data();
    void subSecondTimes();
    void fileMatchesLines_data();
    void fileMatchesLines();
    void fileMatchesLinesInEveryLocale();
    void everyLocaleWritesWindows1252();
    void headerEscapesUnit_data();
    void headerEscapesUnit();
    void delimiterInFields_data();
    void delimiterInFields();
    void defaultExtension_data();
    void defaultExtension();
    void windows1252();
    void isoTimesAcrossMidnight();
    void isoUnitKeepsFields();
    void utf8();
    void failedWriteKeepsOldFile();
    void failingDeviceReportsFailure();
    void exportIntoFifoKeepsIt();
    void optionsInOrder();
};

void TestTextExport::bytes_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("measurands");
    QTest::addColumn<std::vector<std::uint16_t>>("samples");
    QTest::addColumn<TTextExportOptions>("options");
    QTest::addColumn<QByteArray>("expected");

    const std::vector<std::uint16_t> one = {58981};
    const std::vector<std::uint16_t> seven = {6554, 0, 58981, 65535, 6554, 0, 58981};
    const QByteArray deg = "\xB0";
    QTest::newRow("de csv") << "de_DE" << 0 << std::vector<std::uint16_t>{6554, 58981}
                            << CsvExportOptions(true, true)
                            << QByteArray("Date;Time;Pressure [bar]\r\n"
                                          "25.12.2023;14:03:05;0,000\r\n"
                                          "25.12.2023;14:03:06;10,000\r\n");
    QTest::newRow("en csv") << "en_US" << 0 << one << CsvExportOptions(true, true)
                            << QByteArray("Date;Time;Pressure [bar]\r\n"
                                          "12/25/2023;2:03:05 PM;10.000\r\n");
    QTest::newRow("fr csv") << "fr_FR" << 0 << one << CsvExportOptions(false, true)
                            << QByteArray("25/12/2023;14:03:05;10,000\r\n");
    QTest::newRow("ru csv") << "ru_RU" << 0 << one << CsvExportOptions(false, true)
                            << QByteArray("25.12.2023;14:03:05;10,000\r\n");
    // Where Windows-1252 has no byte for the locale's decimal separator, date or time, that
    // part is the C locale's; digits are Latin in every locale.
    QTest::newRow("ar_EG csv") << "ar_EG" << 2 << seven << CsvExportOptions(false, true)
                               << QByteArray("25 Dec 2023;14:03:05;0.000;-40.0\r\n"
                                             "25 Dec 2023;14:03:06;10.000;85.0\r\n"
                                             "25 Dec 2023;14:03:07;0.000;-40.0\r\n");
    QTest::newRow("fa_IR csv") << "fa_IR" << 0 << one << CsvExportOptions(false, true)
                               << QByteArray("2023/12/25;14:03:05;10.000\r\n");
    QTest::newRow("ja_JP csv") << "ja_JP" << 0 << one << CsvExportOptions(false, true)
                               << QByteArray("2023/12/25;14:03:05;10.000\r\n");
    QTest::newRow("el_GR csv") << "el_GR" << 0 << one << CsvExportOptions(false, true)
                               << QByteArray("25/12/2023;14:03:05;10,000\r\n");
    QTest::newRow("th_TH csv") << "th_TH" << 0 << one << CsvExportOptions(false, true)
                               << QByteArray("25/12/2023;14:03:05;10.000\r\n");
    // Devanagari digits, a date and time form the code page holds: the locale's form.
    QTest::newRow("mr_IN custom") << "mr_IN" << 0 << one << Custom(0, 0, false, true)
                                  << QByteArray("\"25/12/2023\"\t\"2:03:05 PM\"\t\"10.000\"\r\n");
    QTest::newRow("no date/time") << "de_DE" << 0 << one << CsvExportOptions(true, false)
                                  << QByteArray("Pressure [bar]\r\n10,000\r\n");
    QTest::newRow("no header") << "de_DE" << 0 << one << CsvExportOptions(false, false)
                               << QByteArray("10,000\r\n");
    QTest::newRow("comma single") << "de_DE" << 0 << one << Custom(2, 1)
                                  << QByteArray("'Date','Time','Pressure [bar]'\r\n"
                                                "'25.12.2023','14:03:05','10,000'\r\n");
    QTest::newRow("tab none") << "de_DE" << 1 << std::vector<std::uint16_t>{0} << Custom(0, 2)
                              << QByteArray("Date\tTime\tTemperature [" + deg +
                                            "C]\r\n"
                                            "25.12.2023\t14:03:05\t-40,0\r\n");
    QTest::newRow("space double") << "en_US" << 1 << std::vector<std::uint16_t>{65535}
                                  << Custom(3, 0, true, false)
                                  << QByteArray("\"Temperature [" + deg + "C]\"\r\n\"85.0\"\r\n");
    QTest::newRow("semicolon none") << "en_US" << 0 << one << Custom(1, 2, false, true)
                                    << QByteArray("12/25/2023;2:03:05 PM;10.000\r\n");
    QTest::newRow("7 interleaved -> 3 lines")
        << "de_DE" << 2 << seven << CsvExportOptions(true, true)
        << QByteArray("Date;Time;Pressure [bar];Temperature [" + deg +
                      "C]\r\n"
                      "25.12.2023;14:03:05;0,000;-40,0\r\n"
                      "25.12.2023;14:03:06;10,000;85,0\r\n"
                      "25.12.2023;14:03:07;0,000;-40,0\r\n");
    QTest::newRow("empty") << "de_DE" << 2 << std::vector<std::uint16_t>{}
                           << CsvExportOptions(true, true)
                           << QByteArray("Date;Time;Pressure [bar];Temperature [" + deg + "C]\r\n");
    QTest::newRow("empty, no header") << "de_DE" << 0 << std::vector<std::uint16_t>{}
                                      << CsvExportOptions(false, true) << QByteArray();
    QTest::newRow("measurands 3") << "de_DE" << 3 << seven << CsvExportOptions(true, true)
                                  << QByteArray();
    // The ISO form is the same in every locale: UTF-8, LF, comma, ISO times, decimal point.
    for (const char* locale : {"de_DE", "en_US", "ar_EG"})
        QTest::addRow("iso %s", locale) << locale << 2 << seven << IsoExportOptions(true, true)
                                        << QByteArray("time,pressure [bar],temperature [\xC2\xB0"
                                                      "C]\n"
                                                      "2023-12-25T14:03:05.000,0.000,-40.0\n"
                                                      "2023-12-25T14:03:06.000,10.000,85.0\n"
                                                      "2023-12-25T14:03:07.000,0.000,-40.0\n");
    QTest::newRow("measurands 255") << "en_US" << 255 << seven << Custom(0, 0) << QByteArray();
}

void TestTextExport::bytes() {
    QFETCH(QString, locale);
    QFETCH(int, measurands);
    QFETCH(std::vector<std::uint16_t>, samples);
    QFETCH(TTextExportOptions, options);
    QFETCH(QByteArray, expected);
    LocaleScope scope{QLocale(locale)};
    const auto f = MakeFile(measurands, samples);
    QCOMPARE(Export(*f, options), expected);
    QCOMPARE(ExportLineCount(*f, options), qint64(expected.count('\n')));
}

void TestTextExport::previewMatchesFileAndStops() {
    LocaleScope scope("de_DE");
    std::vector<std::uint16_t> s(5000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint16_t(6554 + i * 10);
    const auto f = MakeFile(2, s);
    const TTextExportOptions o = Custom(2, 0);
    const QStringList all = GetDataAsText(*f, o);
    QCOMPARE(all.size(), 2501);
    QCOMPARE(ToWindows1252(all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
             Export(*f, o));
    const QStringList head = GetDataAsText(*f, o, 100);
    QCOMPARE(head, all.mid(0, 100));
}

void TestTextExport::liveCode21StepsOf50Ms() {
    LocaleScope scope("de_DE");
    const auto f = MakeFile(0, std::vector<std::uint16_t>(25, 6554), 21);
    f->SetSource(fsLiveMeasurement);
    const QStringList lines = GetDataAsText(*f, CsvExportOptions(false, true));
    QCOMPARE(lines.size(), 25);
    // 50 ms apart: every line its own time, the milliseconds after the locale's separator.
    QCOMPARE(lines[0], QStringLiteral("25.12.2023;14:03:05,000;0,000"));
    QCOMPARE(lines[19], QStringLiteral("25.12.2023;14:03:05,950;0,000"));
    QCOMPARE(lines[20], QStringLiteral("25.12.2023;14:03:06,000;0,000"));
    QCOMPARE(lines[24], QStringLiteral("25.12.2023;14:03:06,200;0,000"));
}

// Samples less than a second apart, from the logger or live: times with milliseconds in the
// locale's form, also across midnight; from a second on, whole seconds as before.
void TestTextExport::subSecondTimes_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("samplerate");
    QTest::addColumn<QStringList>("times"); // the time field of lines 0, 1, 2, 3 and 4

    QTest::newRow("de 333 ms") << "de_DE" << 3
                               << QStringList{"23:59:58,500", "23:59:58,833", "23:59:59,166",
                                              "23:59:59,499", "23:59:59,832"};
    QTest::newRow("en 125 ms") << "en_US" << 0
                               << QStringList{"11:59:58.500 PM", "11:59:58.625 PM",
                                              "11:59:58.750 PM", "11:59:58.875 PM",
                                              "11:59:59.000 PM"};
    QTest::newRow("ar_EG 500 ms: C form")
        << "ar_EG" << 4
        << QStringList{"23:59:58.500", "23:59:59.000", "23:59:59.500", "00:00:00.000",
                       "00:00:00.500"};
    QTest::newRow("de 1 s") << "de_DE" << 5
                            << QStringList{"23:59:58", "23:59:59", "00:00:00", "00:00:01",
                                           "00:00:02"};
}

void TestTextExport::subSecondTimes() {
    QFETCH(QString, locale);
    QFETCH(int, samplerate);
    QFETCH(QStringList, times);
    LocaleScope scope{QLocale(locale)};
    const auto f = MakeFile(0, std::vector<std::uint16_t>(5000, 6554), samplerate);
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2023, 12, 31, 23, 59, 58, 500}, start));
    f->SetStartTime(start);
    // Above 4096 lines the value texts come from their table: the same bytes.
    const QStringList lines = GetDataAsText(*f, Custom(1, 2, false, true));
    QCOMPARE(lines.size(), 5000);
    for (int k = 0; k < times.size(); ++k)
        QCOMPARE(lines[k].section(u';', 1, 1), times[k]);
    // Every line after the first differs from the one before in its time.
    if (SamplerateToMs(std::uint8_t(samplerate)) < 1000)
        for (int k = 1; k < lines.size(); ++k)
            QVERIFY2(lines[k] != lines[k - 1], qPrintable(lines[k]));
    QCOMPARE(Export(*f, Custom(1, 2, false, true)),
             ToWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The file is made from texts kept as bytes, with the digits of seconds and milliseconds
// written in place: the same bytes as the writer's lines, for every raw value of pressure and
// temperature, across minutes, hours of one and two digits, noon, midnight, the nights of the
// clock changes in Berlin (not the instrument's: its clock has none) and the ends of the
// date range.
void TestTextExport::fileMatchesLines_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<TTextExportOptions>("options");
    QTest::addColumn<int>("measurands");
    QTest::addColumn<int>("samplerate");
    QTest::addColumn<double>("pmax"); // 4, 3, 2, 1 or 0 decimals
    QTest::addColumn<int>("tempunit");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("lines");

    const TTextExportOptions csv = CsvExportOptions(true, true);
    const TTextExportOptions iso = IsoExportOptions(true, true);
    QTest::newRow("de CSV 333 ms, into the spring change")
        << "de_DE" << csv << 2 << 3 << 10.0 << 0 << "2026-03-28T23:59:58.500" << 40000;
    QTest::newRow("de CSV 333 ms, the autumn change")
        << "de_DE" << csv << 2 << 3 << 1.0 << 1 << "2026-10-25T01:59:58.000" << 32768;
    QTest::newRow("de ISO 333 ms, new year")
        << "de_DE" << iso << 2 << 3 << 10.0 << 0 << "2025-12-31T23:59:50.000" << 32768;
    QTest::newRow("en 125 ms, noon and one o'clock")
        << "en_US" << csv << 2 << 0 << 100.0 << 2 << "2026-06-01T11:59:58.000" << 32768;
    QTest::newRow("en 1 s pressure, hours of one and two digits")
        << "en_US" << csv << 0 << 5 << 1000.0 << 0 << "2026-06-01T09:59:00.000" << 65536;
    QTest::newRow("fr_CA 10 ms temperature")
        << "fr_CA" << csv << 1 << 19 << 10.0 << 1 << "2026-06-01T23:59:59.000" << 65536;
    QTest::newRow("fa_IR: Persian digits and separator")
        << "fa_IR" << csv << 2 << 3 << 10.0 << 0 << "2026-06-01T12:59:59.000" << 32768;
    QTest::newRow("mr_IN: Devanagari digits, tab and quotes")
        << "mr_IN" << Custom(0, 0) << 2 << 4 << 10.0 << 0 << "2026-06-01T12:59:59.000" << 32768;
    QTest::newRow("ar_EG: C forms, ISO")
        << "ar_EG" << iso << 2 << 3 << 10.0 << 0 << "2026-06-01T23:59:59.000" << 32768;
    QTest::newRow("de 2.5 min, space and apostrophes, 0 decimals")
        << "de_DE" << Custom(3, 1) << 2 << 18 << 10000.0 << 2 << "2026-06-01T00:00:00.000" << 32768;
    QTest::newRow("de no date and time, no header")
        << "de_DE" << CsvExportOptions(false, false) << 2 << 3 << 10.0 << 0
        << "2026-06-01T00:00:00.000" << 32768;
    QTest::newRow("delimiter beyond the basic plane")
        << "de_DE" << TTextExportOptions{QStringLiteral("\U0001F600"), {}, true, true} << 2 << 3
        << 10.0 << 0 << "2026-06-01T00:00:00.000" << 100;
    QTest::newRow("ISO, qualifier beyond the basic plane")
        << "de_DE"
        << TTextExportOptions{QStringLiteral(","), QStringLiteral("\U0001F600"), true, true, true}
        << 2 << 3 << 10.0 << 0 << "2026-06-01T00:00:00.000" << 100;
    QTest::newRow("de end of the date range")
        << "de_DE" << csv << 2 << 5 << 10.0 << 0 << "9999-12-31T23:59:50.000" << 30;
    QTest::newRow("ISO end of the date range")
        << "de_DE" << iso << 2 << 3 << 10.0 << 0 << "9999-12-31T23:59:58.000" << 30;
    QTest::newRow("en start of the date range")
        << "en_US" << csv << 2 << 3 << 10.0 << 0 << "0001-01-01T00:00:00.000" << 400;
    QTest::newRow("de before 1899-12-30")
        << "de_DE" << csv << 2 << 3 << 10.0 << 0 << "1899-12-29T23:59:59.000" << 400;
}

void TestTextExport::fileMatchesLines() {
    QFETCH(QString, locale);
    QFETCH(TTextExportOptions, options);
    QFETCH(int, measurands);
    QFETCH(int, samplerate);
    QFETCH(double, pmax);
    QFETCH(int, tempunit);
    QFETCH(QString, start);
    QFETCH(int, lines);
    LocaleScope scope{QLocale(locale)};
    // Every raw value when there are 65536 samples or more, in an order that jumps.
    std::vector<std::uint16_t> s(std::size_t(lines) * (measurands == 2 ? 2 : 1));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint16_t(i * 40503u);
    const auto f = MakeFile(measurands, s, samplerate);
    f->SetPMAX(pmax);
    f->SetTempunit(std::uint8_t(tempunit));
    std::int64_t ms = 0;
    QVERIFY(IsoDateTimeToMSecs(start, ms));
    f->SetStartTime(MSecsToDateTime(ms));
    const QByteArray expected = LinesAsBytes(*f, options);
    const QByteArray bytes = Export(*f, options);
    QCOMPARE(bytes.count('\n'), lines + (options.IncludeHeader ? 1 : 0));
    if (bytes != expected) {
        const QList<QByteArray> a = bytes.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            QCOMPARE(a[i], b[i]);
    }
    QCOMPARE(bytes, expected);
}

// The same in every locale that Qt knows, across a minute, an hour, noon and midnight.
void TestTextExport::fileMatchesLinesInEveryLocale() {
    std::vector<std::uint16_t> s(300);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::uint16_t(i * 40503u);
    const auto f = MakeFile(2, s, 3);
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    const std::pair<TDateParts, TTextExportOptions> cases[] = {
        {{2026, 3, 28, 11, 59, 59, 500}, CsvExportOptions(true, true)},
        {{2026, 3, 28, 23, 59, 59, 500}, Custom(0, 0)}};
    for (const QLocale& l : all) {
        LocaleScope scope(l);
        for (const auto& [p, o] : cases) {
            TDateTime start = 0;
            QVERIFY(TryEncodeDateTime(p, start));
            f->SetStartTime(start);
            QVERIFY2(Export(*f, o) == LinesAsBytes(*f, o), qPrintable(l.name()));
        }
    }
}

// In every locale that Qt knows a CSV export is Windows-1252 without a "?": digits, dates,
// times and numbers have their bytes (a Latin digit for any other), and every line has the
// header's four fields.
void TestTextExport::everyLocaleWritesWindows1252() {
    const auto f = MakeFile(2, {6554, 0, 58981, 65535, 30000, 30000}, 0);
    const QList<QLocale> all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(all.size() > 100);
    for (const QLocale& l : all) {
        LocaleScope scope(l);
        const QByteArray bytes = Export(*f, CsvExportOptions(true, true));
        QVERIFY2(!bytes.contains('?'), qPrintable(l.name() + u' ' + QString::fromLatin1(bytes)));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 5); // header, three lines, the empty rest
        for (int i = 0; i < 4; ++i)
            QVERIFY2(lines[i].count(';') == 3,
                     qPrintable(l.name() + u' ' + QString::fromLatin1(lines[i])));
    }
}

// A user unit is free text: a qualifier in it is doubled, a line break becomes a space, so that
// the header keeps its fields and its line as the data do.
void TestTextExport::headerEscapesUnit_data() {
    QTest::addColumn<TTextExportOptions>("options");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("double") << Custom(2, 0, true, false)
                            << QByteArray("\"Pressure [a\"\"b 'c' d e]\",\"Temperature [\xB0"
                                          "C]\"");
    QTest::newRow("single") << Custom(1, 1, true, false)
                            << QByteArray("'Pressure [a\"b ''c'' d e]';'Temperature [\xB0"
                                          "C]'");
    QTest::newRow("csv") << CsvExportOptions(true, true)
                         << QByteArray("Date;Time;Pressure [a\"b 'c' d e];Temperature [\xB0"
                                       "C]");
}

void TestTextExport::headerEscapesUnit() {
    QFETCH(TTextExportOptions, options);
    QFETCH(QByteArray, header);
    LocaleScope scope("de_DE");
    auto f = MakeFile(2, {6554, 0});
    f->SetPressunit(32);
    f->SetUserUnitFactor(1);
    f->SetUserUnitString(QStringLiteral("a\"b\r\n'c'\nd\re"));
    const QByteArray bytes = Export(*f, options);
    QCOMPARE(bytes.count("\r\n"), 2);
    QCOMPARE(bytes.left(bytes.indexOf("\r\n")), header);
}

// Without a qualifier a field must not hold the delimiter: a decimal comma between commas, or
// a time with a space ("2:03:05 PM") between spaces, is refused with the reason.
void TestTextExport::delimiterInFields_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("measurands");
    QTest::addColumn<TTextExportOptions>("options");
    QTest::addColumn<QString>("conflict"); // what the reason names; empty: none
    QTest::newRow("de comma none") << "de_DE" << 0 << Custom(2, 2) << "numbers";
    QTest::newRow("de comma none, temperature")
        << "de_DE" << 1 << Custom(2, 2, true, false) << "numbers";
    QTest::newRow("de comma double") << "de_DE" << 0 << Custom(2, 0) << "";
    QTest::newRow("de comma single") << "de_DE" << 2 << Custom(2, 1) << "";
    QTest::newRow("de csv") << "de_DE" << 2 << CsvExportOptions(true, true) << "";
    QTest::newRow("de tab none") << "de_DE" << 2 << Custom(0, 2) << "";
    QTest::newRow("en comma none") << "en_US" << 2 << Custom(2, 2) << "";
    QTest::newRow("en space none") << "en_US" << 0 << Custom(3, 2) << "times";
    QTest::newRow("en space none, no time") << "en_US" << 0 << Custom(3, 2, true, false) << "";
    QTest::newRow("de iso") << "de_DE" << 2 << IsoExportOptions(true, true) << "";
}

void TestTextExport::delimiterInFields() {
    QFETCH(QString, locale);
    QFETCH(int, measurands);
    QFETCH(TTextExportOptions, options);
    QFETCH(QString, conflict);
    LocaleScope scope{QLocale(locale)};
    const auto f = MakeFile(measurands, {6554, 30000});
    const QString why = ExportConflict(*f, options);
    if (conflict.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (!options.Qualifier.isEmpty()) return;
        // Every data line splits into its fields.
        TTextExportOptions data = options;
        data.IncludeHeader = false;
        const QStringList lines = GetDataAsText(*f, data);
        const int fields =
            (options.IncludeDateTime ? (options.Iso ? 1 : 2) : 0) + (measurands == 2 ? 2 : 1);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QCOMPARE(line.count(options.Delimiter), fields - 1);
    } else {
        QVERIFY2(why.contains(conflict) && why.contains(QStringLiteral("qualifier")),
                 qPrintable(why));
    }
}

void TestTextExport::defaultExtension_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");
    QTest::newRow("*.dat") << "*.dat"
                           << "dat";
    QTest::newRow("csv") << "csv"
                         << "csv";
    QTest::newRow("*.text") << "*.text"
                            << "tex";
    QTest::newRow("*.txt") << "*.txt"
                           << "txt";
    QTest::newRow("a.b.c") << "a.b.c"
                           << "b.c";
}

void TestTextExport::defaultExtension() {
    QFETCH(QString, ext);
    QFETCH(QString, expected);
    QCOMPARE(ExportDefaultExt(ext), expected);
}

// Live code 21 (50 ms) from just before midnight: every line its own millisecond time, and
// the date turns with the day.
void TestTextExport::isoTimesAcrossMidnight() {
    LocaleScope scope("de_DE");
    auto f = MakeFile(1, std::vector<std::uint16_t>(2000, 0), 21);
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2023, 12, 31, 23, 59, 59, 990}, start));
    f->SetStartTime(start);
    const QStringList lines = GetDataAsText(*f, IsoExportOptions(false, true));
    QCOMPARE(lines.size(), 2000);
    const QDateTime first(QDate(2023, 12, 31), QTime(23, 59, 59, 990), Qt::UTC);
    for (int k = 0; k < lines.size(); ++k)
        QCOMPARE(lines[k], first.addMSecs(50 * k).toString("yyyy-MM-ddTHH:mm:ss.zzz") +
                               QStringLiteral(",-40.0"));
}

// The ISO form has no qualifier: a comma in a unit (there is one in "inH2O(39,2°F)") becomes
// a point and a line end a space, so that the header keeps its fields and its line.
void TestTextExport::isoUnitKeepsFields() {
    LocaleScope scope("de_DE");
    auto f = MakeFile(2, {6554, 0});
    f->SetPressunit(32);
    f->SetUserUnitFactor(1);
    f->SetUserUnitString(QStringLiteral("in(39,2)\r\nx"));
    QCOMPARE(Export(*f, IsoExportOptions(true, false)),
             QByteArray("pressure [in(39.2)  x],temperature [\xC2\xB0"
                        "C]\n0.000,-40.0\n"));
}

// The ISO form's encoder: the bytes of QString::toUtf8, also beyond the basic plane; a lone
// surrogate becomes U+FFFD.
void TestTextExport::utf8() {
    const QString text = QStringLiteral("a°€\U0001F600z");
    QByteArray b("x");
    AppendUtf8(text, b);
    QCOMPARE(b, "x" + text.toUtf8());
    QByteArray lone;
    AppendUtf8(QString(QChar(0xD800)) + u'a' + QChar(0xDC00), lone);
    QCOMPARE(lone, QByteArray("\xEF\xBF\xBD"
                              "a"
                              "\xEF\xBF\xBD"));
}

void TestTextExport::windows1252() {
    QCOMPARE(ToWindows1252(u"°²³µ€ÿ\u2019x\u4e2d\U0001F600"),
             QByteArray("\xB0\xB2\xB3\xB5\x80\xFF\x92x??"));
    // A user unit with a superscript stays one byte in the header.
    const auto f = MakeFile(0, {});
    f->SetPressunit(32);
    f->SetUserUnitString(QStringLiteral("m³"));
    QCOMPARE(Export(*f, CsvExportOptions(true, false)), QByteArray("Pressure [m\xB3]\r\n"));
    // Decoding gives back every character that has a byte; the rest read as "?". Each byte
    // but the five that the code page leaves free stands for one character that encodes back.
    QCOMPARE(AsWindows1252(u"°²³µ€ÿ\u2019x\u4e2d\U0001F600"),
             QStringView(u"°²³µ€ÿ\u2019x??").toString());
    for (int b = 1; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const bool free = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        QCOMPARE(ToWindows1252(FromWindows1252(one)), free ? QByteArray("?") : one);
    }
}

void TestTextExport::failedWriteKeepsOldFile() {
    LocaleScope scope("de_DE");
    QTemporaryDir dir;
    const auto f = MakeFile(0, {6554, 58981});
    const QString good = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile old(good);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The folder may not take the save file's temporary sibling: the old file stays.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool writable = QFileInfo(dir.path()).isWritable(); // root ignores the bits
    // The export shows nothing itself (the responder fails the test on any message): the
    // caller gets the message.
    ScriptedResponder responder;
    const QString bad = dir.filePath(QStringLiteral("missing/out.csv"));
    QString error;
    QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), bad, &error));
    // The file's name, then the reason.
    const QString prefix = QStringLiteral("Error writing file ") + bad + QStringLiteral(": ");
    QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
    QVERIFY(!QFile::exists(bad));
    if (!writable) {
        error.clear();
        QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), good, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Error writing file ") + good), qPrintable(error));
        QFile old(good);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    // A folder that takes no new file even for root: the file in it stays as it was.
    QFile proc(QStringLiteral("/proc/version"));
    if (proc.open(QIODevice::ReadOnly)) {
        const QByteArray before = proc.readAll();
        proc.close();
        error.clear();
        QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), proc.fileName(), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Error writing file /proc/version")),
                 qPrintable(error));
        QVERIFY(proc.open(QIODevice::ReadOnly));
        QCOMPARE(proc.readAll(), before);
    }
    QVERIFY(
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(ExportDataAsText(*f, CsvExportOptions(false, false), good));
    QFile now(good);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QCOMPARE(now.readAll(), QByteArray("0,000\r\n10,000\r\n"));
}

void TestTextExport::failingDeviceReportsFailure() {
    LocaleScope scope("de_DE");
    const auto f = MakeFile(0, std::vector<std::uint16_t>(100000, 6554));
    TFailingDevice dev(1000);
    QVERIFY(!WriteDataAsText(*f, CsvExportOptions(true, true), dev));
    // Streamed in pieces: nothing near the whole text was held before the first write.
    TFailingDevice big(std::numeric_limits<qint64>::max());
    QVERIFY(WriteDataAsText(*f, CsvExportOptions(true, true), big));
    QCOMPARE(big.Taken, qint64(26 + 100000 * 27));
}

// A FIFO (or a device) is written in place: a save file would put a regular file there.
void TestTextExport::exportIntoFifoKeepsIt() {
    LocaleScope scope("de_DE");
    QTemporaryDir dir;
    const auto f = MakeFile(0, {6554, 58981});
    const QString name = dir.filePath(QStringLiteral("fifo.csv"));
    const QByteArray raw = QFile::encodeName(name);
    QCOMPARE(::mkfifo(raw.constData(), 0600), 0);
    const int reader = ::open(raw.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const bool ok = ExportDataAsText(*f, CsvExportOptions(false, false), name);
    char got[64] = {};
    const auto n = ::read(reader, got, sizeof got);
    ::close(reader);
    QVERIFY(ok);
    struct stat st = {};
    QCOMPARE(::stat(raw.constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    QCOMPARE(QByteArray(got, n > 0 ? int(n) : 0), QByteArray("0,000\r\n10,000\r\n"));
}

// The options in their order: delimiter, qualifier, header, date and time.
void TestTextExport::optionsInOrder() {
    LocaleScope scope("de_DE");
    const auto f = MakeFile(0, {6554});
    const QStringList lines =
        GetDataAsText(*f, {QStringLiteral(","), QStringLiteral("\""), true, false});
    QCOMPARE(lines,
             QStringList({QStringLiteral("\"Pressure [bar]\""), QStringLiteral("\"0,000\"")}));
}

QTEST_GUILESS_MAIN(TestTextExport)
#include "test_textexport.moc"
