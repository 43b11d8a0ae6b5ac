// SPDX-License-Identifier: GPL-3.0-or-later
// The text export's writer on any logfile a file can hold: every header field, every sample,
// every format and locale. No crash, and the text has exactly the lines the count promises,
// each with its line end; the ISO form is valid UTF-8 with the same fields in every line.
#include "logdata/TextExport.h"
#include "protocol/Logfile.h"

#include <QBuffer>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}

template <typename T> T Take(const std::uint8_t*& p, const std::uint8_t* end) {
    T v{};
    const std::size_t n = std::min<std::size_t>(sizeof v, std::size_t(end - p));
    std::memcpy(&v, p, n);
    p += n;
    return v;
}

// Made once: building a locale from its name costs more than an export of a short logfile.
const QLocale& LocaleNo(int I) {
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German),
                                      QLocale(QLocale::Arabic, QLocale::Egypt),
                                      QLocale(QLocale::Persian), QLocale(QLocale::English)};
    return locales[I % 5];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One logfile and one buffer for the whole run, reset for every input.
    static TLogfile file;
    static QBuffer out;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    const auto flags = Take<std::uint8_t>(p, end);
    QLocale::setDefault(LocaleNo(flags >> 4));

    file.Clear();
    file.SetMeasurands(Take<std::uint8_t>(p, end));
    file.SetSamplerate(Take<std::uint8_t>(p, end));
    file.SetPressunit(Take<std::uint8_t>(p, end));
    file.SetPresstype(Take<std::uint8_t>(p, end));
    file.SetTempunit(Take<std::uint8_t>(p, end));
    file.SetPMIN(Take<double>(p, end));
    file.SetPMAX(Take<double>(p, end));
    file.SetTMIN(Take<float>(p, end));
    file.SetTMAX(Take<float>(p, end));
    file.SetUserUnitFactor(Take<double>(p, end));
    const auto symbolLength =
        std::min<std::size_t>(Take<std::uint8_t>(p, end) % 16, std::size_t(end - p) / 2);
    file.SetUserUnitString(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(p), qsizetype(symbolLength)));
    p += 2 * symbolLength;
    file.SetStartTime(Take<double>(p, end));
    const auto samples = std::size_t(end - p) / 2;
    file.SetCount(std::int32_t(samples));
    for (std::size_t i = 0; i < samples; ++i)
        file.SetData(std::int32_t(i), Take<std::uint16_t>(p, end));

    const bool header = flags & 1, dateTime = flags & 2;
    const TTextExportOptions options =
        (flags & 12) == 0   ? IsoExportOptions(header, dateTime)
        : (flags & 12) == 4 ? CsvExportOptions(header, dateTime)
                            : TTextExportOptions{ExportDelimiter(flags >> 4),
                                                 ExportQualifier(flags >> 6), header, dateTime};
    out.close();
    out.setData(QByteArray());
    out.open(QIODevice::WriteOnly);
    Check(WriteDataAsText(file, options, out));
    const QByteArray& text = out.data();
    const std::int64_t lines = ExportLineCount(file, options);
    Check(text.count('\n') == lines);
    Check(text.isEmpty() || text.endsWith('\n'));
    if (options.Iso) {
        Check(!text.contains('\r'));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(text);
        Check(!utf8.hasError());
        // Every data line has the header's fields: no value text holds the delimiter.
        if (!options.IncludeHeader || lines < 2) return 0;
        const QStringList rows = decoded.split(u'\n', Qt::SkipEmptyParts);
        const qsizetype fields = rows.first().count(u',');
        for (const QString& row : rows)
            Check(row.count(u',') == fields);
    } else {
        // A line break in a user unit is a space: the header stays one line.
        Check(text.count("\r\n") == lines);
    }
    return 0;
}
