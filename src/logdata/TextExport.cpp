// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/TextExport.h"

#include "logdata/OutputFile.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QIODevice>
#include <QLocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr std::int64_t kMSecsPerDay = 86400000;
constexpr qsizetype kChunk = 1 << 16; // bytes collected before each write

// Code points of the bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kHighBlock[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char EncodeChar(char16_t C) {
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return char(C);
    // Some locales put a narrow no-break space into their time formats.
    if (C == 0x202F) return char(0xA0);
    for (int i = 0; i < 32; ++i)
        if (kHighBlock[i] == C) return char(0x80 + i);
    return '?';
}

std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    return A >= 0 ? A / B : -((-A - 1) / B) - 1;
}

bool Encodable(QStringView Text) {
    for (const QChar c : Text)
        if (c != u'?' && EncodeChar(c.unicode()) == '?') return false;
    return true;
}

// Digits of the locale's own script (Arabic-Indic, Devanagari, ...) as Latin ones.
void LatinDigits(QString& Text, const QString& Zero) {
    if (Zero.isEmpty()) return;
    if (Zero.size() == 1) {
        const char16_t z = Zero[0].unicode();
        for (QChar& c : Text)
            if (c.unicode() >= z && c.unicode() <= z + 9)
                c = QChar(char16_t(u'0' + (c.unicode() - z)));
        return;
    }
    // A zero beyond the basic plane: a pair of UTF-16 units per digit.
    const char32_t z = QChar::surrogateToUcs4(Zero[0], Zero[1]);
    QString latin;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i].isHighSurrogate() && i + 1 < Text.size()) {
            const char32_t c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
            if (c >= z && c <= z + 9) {
                latin += QChar(char16_t(u'0' + (c - z)));
                ++i;
                continue;
            }
        }
        latin += Text[i];
    }
    Text = latin;
}

// Stands where the milliseconds of a time go, in a format and its text.
constexpr char16_t kMsMark = 0x0001;

// A date and time form of a locale as an export writes it: Latin digits, and for a time below
// a second apart the milliseconds after its seconds ("17:42:19,250").
struct TForm {
    QLocale Locale;
    QString DateFormat, TimeFormat, Zero, MsPoint;

    TForm(const QLocale& L, bool Ms)
        : Locale(L), DateFormat(ShortDateFormat(L)), TimeFormat(LongTimeFormat(L)) {
        if (L.zeroDigit() != QLatin1String("0")) Zero = L.zeroDigit();
        if (!Ms) return;
        const qsizetype at = TimeFormat.lastIndexOf(QLatin1String("ss"));
        const QString mark = QStringLiteral("'") + QChar(kMsMark) + QStringLiteral("'");
        MsPoint = at >= 0 ? L.decimalPoint() : QStringLiteral(".");
        if (at >= 0)
            TimeFormat.insert(at + 2, mark);
        else
            TimeFormat += mark;
    }

    QString Date(std::int64_t MSecs) const {
        const TDateParts p = DecodeDateTime(MSecsToDateTime(MSecs));
        QString s = Locale.toString(QDate(p.Year, p.Month, p.Day), DateFormat);
        LatinDigits(s, Zero);
        return s;
    }
    // The time of MSecs; MsAt gets where its three digits of milliseconds are (-1: none).
    QString Time(std::int64_t MSecs, qsizetype& MsAt) const {
        const TDateParts p = DecodeDateTime(MSecsToDateTime(MSecs));
        QString s = Locale.toString(QTime(p.Hour, p.Minute, p.Second, p.MSec), TimeFormat);
        LatinDigits(s, Zero);
        MsAt = s.indexOf(QChar(kMsMark));
        if (MsAt >= 0) {
            s.replace(MsAt, 1, MsPoint + QString::number(1000 + p.MSec).mid(1));
            MsAt += MsPoint.size();
        }
        return s;
    }
    // True when every date and time this form writes has a byte for each character: tried on
    // days and months of one and two digits, and hours before and after noon.
    bool DatesEncodable() const {
        for (const TDateParts& p : {TDateParts{2026, 1, 5}, TDateParts{2026, 12, 28}}) {
            TDateTime t = 0;
            TryEncodeDateTime(p, t);
            if (!Encodable(Date(DateTimeToMSecs(t)))) return false;
        }
        return true;
    }
    bool TimesEncodable() const {
        qsizetype at;
        for (const std::int64_t ms : {3723456, 46923456}) // 01:02:03.456, 13:02:03.456
            if (!Encodable(Time(ms, at))) return false;
        return true;
    }
};
} // namespace

struct TTextLineWriter::TCache {
    bool TimeBySecond = false;
    std::int64_t Day = 0;
    bool HaveDay = false;
    QString DateText;
    std::int64_t Second = 0;
    bool HaveSecond = false;
    QString TimeText;
    std::int64_t IsoDay = 0;
    bool HaveIsoDay = false;
    QString IsoDate, IsoTime;
    // The forms of dates and times: the locale's with Latin digits, or the C locale's where
    // Windows-1252 has no byte for a character of the locale's.
    std::optional<TForm> DateForm, TimeForm;
    bool TimeMs = false; // times carry milliseconds (samples less than a second apart)
    qsizetype MsAt = -1;
    QStringList CForms; // the parts written in the C locale's form
    // The locale's decimal separator, replaced by "." in the ISO form and where the code page
    // has no byte for it.
    QString DecimalPoint;
    bool ReplacePoint = false;
    // Texts by raw value, made when first needed, for a long logfile; a short one (a preview,
    // a small file) formats each value as it comes rather than set up two tables of 65536.
    bool ByRawValue = false;
    std::vector<QString> PressText, TempText;
    QString PressScratch, TempScratch;
};

TTextLineWriter::TTextLineWriter(const TLogfile& File, const TTextExportOptions& Options)
    : fFile(File), fOpt(Options), fCache(std::make_unique<TCache>()) {
    TCache& c = *fCache;
    const QLocale locale;
    c.DecimalPoint = locale.decimalPoint();
    c.ReplacePoint = fOpt.Iso || !Encodable(c.DecimalPoint);
    if (c.ReplacePoint && !fOpt.Iso) c.CForms << QStringLiteral("decimal separator");
    // ISO texts have their own time form: the locale's forms are for the other texts.
    c.TimeMs = !fOpt.Iso && fFile.IntervalMs() < 1000;
    c.DateForm.emplace(locale, false);
    c.TimeForm.emplace(locale, c.TimeMs);
    if (!fOpt.Iso && !c.DateForm->DatesEncodable()) {
        c.DateForm.emplace(QLocale::c(), false);
        if (fOpt.IncludeDateTime) c.CForms << QStringLiteral("date");
    }
    if (!fOpt.Iso && !c.TimeForm->TimesEncodable()) {
        c.TimeForm.emplace(QLocale::c(), c.TimeMs);
        if (fOpt.IncludeDateTime) c.CForms << QStringLiteral("time");
    }
    qsizetype at;
    c.TimeBySecond = c.TimeMs || c.TimeForm->Time(0, at) == c.TimeForm->Time(500, at);
    fCache->ByRawValue = DataLines() > 4096;
}

TTextLineWriter::~TTextLineWriter() = default;

std::int64_t TTextLineWriter::DataLines() const {
    switch (fFile.Measurands()) {
    case 0:
    case 1:
        return fFile.Count();
    case 2:
        return fFile.Count() / 2;
    default:
        return 0;
    }
}

bool TTextLineWriter::HasHeader() const {
    return fOpt.IncludeHeader && fFile.Measurands() <= 2;
}

QString TTextLineWriter::Header() const {
    QStringList f;
    if (fOpt.IncludeDateTime) {
        if (fOpt.Iso)
            f << QStringLiteral("time");
        else
            f << QStringLiteral("Date") << QStringLiteral("Time");
    }
    // The ISO form has no qualifier: a unit keeps its fields and lines apart by taking a point
    // for a comma ("inH2O(39.2°F)", as its values write decimals) and a space for a line end.
    // The other forms keep the header on one line too: a line break of a unit is a space.
    const auto unit = [this](QString Text) {
        if (fOpt.Iso) {
            Text.replace(u',', u'.');
        } else {
            Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        }
        Text.replace(u'\r', u' ');
        Text.replace(u'\n', u' ');
        return Text;
    };
    const QString p = (fOpt.Iso ? QStringLiteral("pressure [") : QStringLiteral("Pressure [")) +
                      unit(fFile.PressUnitStr()) + QLatin1Char(']');
    const QString t =
        (fOpt.Iso ? QStringLiteral("temperature [") : QStringLiteral("Temperature [")) +
        unit(fFile.TempUnitStr()) + QLatin1Char(']');
    switch (fFile.Measurands()) {
    case 0:
        f << p;
        break;
    case 1:
        f << t;
        break;
    default:
        f << p << t;
        break;
    }
    // A qualifier inside a field (a quote in a user unit) is doubled, as spreadsheets read it.
    const QString doubled = fOpt.Qualifier + fOpt.Qualifier;
    QString s;
    for (int i = 0; i < f.size(); ++i) {
        if (i) s += fOpt.Delimiter;
        if (!fOpt.Qualifier.isEmpty()) f[i].replace(fOpt.Qualifier, doubled);
        Field(f[i], s);
    }
    return s;
}

const QString& TTextLineWriter::DateText(std::int64_t K) {
    TCache& c = *fCache;
    const std::int64_t ms = SampleMSecs(fFile, K);
    const std::int64_t day = FloorDiv(ms, kMSecsPerDay);
    if (!c.HaveDay || day != c.Day) {
        c.DateText = c.DateForm->Date(ms);
        c.Day = day;
        c.HaveDay = true;
    }
    return c.DateText;
}

const QString& TTextLineWriter::TimeText(std::int64_t K) {
    TCache& c = *fCache;
    const std::int64_t ms = SampleMSecs(fFile, K);
    const std::int64_t second = FloorDiv(ms, 1000);
    if (!c.TimeBySecond || !c.HaveSecond || second != c.Second) {
        c.TimeText = c.TimeForm->Time(ms, c.MsAt);
        c.Second = second;
        c.HaveSecond = true;
    }
    if (c.MsAt >= 0) {
        // Within the second only the milliseconds change: written in place.
        const auto m = int(ms - second * 1000);
        QChar* d = c.TimeText.data() + c.MsAt;
        d[0] = QChar(char16_t(u'0' + m / 100));
        d[1] = QChar(char16_t(u'0' + m / 10 % 10));
        d[2] = QChar(char16_t(u'0' + m % 10));
    }
    return c.TimeText;
}

const QString& TTextLineWriter::IsoTimeText(std::int64_t K) {
    TCache& c = *fCache;
    const std::int64_t ms = SampleMSecs(fFile, K);
    const std::int64_t day = FloorDiv(ms, kMSecsPerDay);
    if (!c.HaveIsoDay || day != c.IsoDay) {
        c.IsoDate = IsoDateText(ms);
        c.IsoDay = day;
        c.HaveIsoDay = true;
    }
    c.IsoTime = c.IsoDate;
    AppendIsoTimeOfDay(ms, c.IsoTime);
    return c.IsoTime;
}

const QString& TTextLineWriter::PressText(std::uint16_t Raw) {
    std::vector<QString>& cache = fCache->PressText;
    if (cache.empty() && fCache->ByRawValue) cache.resize(65536);
    QString& s = fCache->ByRawValue ? cache[Raw] : (fCache->PressScratch = QString());
    if (s.isNull()) {
        s = fFile.PressToStr(fFile.IncToFloatPress(Raw));
        if (fCache->ReplacePoint) s.replace(fCache->DecimalPoint, QStringLiteral("."));
    }
    return s;
}

const QString& TTextLineWriter::TempText(std::uint16_t Raw) {
    std::vector<QString>& cache = fCache->TempText;
    if (cache.empty() && fCache->ByRawValue) cache.resize(65536);
    QString& s = fCache->ByRawValue ? cache[Raw] : (fCache->TempScratch = QString());
    if (s.isNull()) {
        s = fFile.TempToStr(fFile.IncToFloatTemp(Raw));
        if (fCache->ReplacePoint) s.replace(fCache->DecimalPoint, QStringLiteral("."));
    }
    return s;
}

void TTextLineWriter::Line(std::int64_t K, QString& Out) {
    Out.clear();
    if (fOpt.IncludeDateTime && fOpt.Iso) {
        Field(IsoTimeText(K), Out);
        Out += fOpt.Delimiter;
    } else if (fOpt.IncludeDateTime) {
        Field(DateText(K), Out);
        Out += fOpt.Delimiter;
        Field(TimeText(K), Out);
        Out += fOpt.Delimiter;
    }
    const int i = int(fFile.Measurands() == 2 ? 2 * K : K);
    if (fFile.Measurands() == 1) {
        Field(TempText(fFile.GetData(i)), Out);
    } else {
        Field(PressText(fFile.GetData(i)), Out);
        if (fFile.Measurands() == 2) {
            Out += fOpt.Delimiter;
            Field(TempText(fFile.GetData(i + 1)), Out);
        }
    }
}

QString TTextLineWriter::FormNote() const {
    if (fCache->CForms.isEmpty()) return {};
    QStringList parts = fCache->CForms;
    const QString last = parts.takeLast();
    return QStringLiteral("Windows-1252 has no characters for the locale's ") +
           (parts.isEmpty() ? last
                            : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
           QStringLiteral("; the text takes the C locale's form (Latin digits always)");
}

QString TTextLineWriter::Conflict() const {
    if (fOpt.Iso || !fOpt.Qualifier.isEmpty() || fOpt.Delimiter.isEmpty()) return {};
    const TCache& c = *fCache;
    QStringList what;
    const auto holds = [this](const QString& Text) { return Text.contains(fOpt.Delimiter); };
    if (fOpt.IncludeDateTime) {
        qsizetype at;
        if (holds(c.DateForm->Date(0))) what << QStringLiteral("dates");
        for (const std::int64_t ms : {3723456, 46923456}) // 01:02:03.456, 13:02:03.456
            if (holds(c.TimeForm->Time(ms, at))) {
                what << QStringLiteral("times");
                break;
            }
    }
    // Formatted here: the writer's tables by raw value are for the lines.
    const auto value = [&c](QString Text) {
        if (c.ReplacePoint) Text.replace(c.DecimalPoint, QStringLiteral("."));
        return Text;
    };
    const int m = fFile.Measurands();
    if (((m == 0 || m == 2) && holds(value(fFile.PressToStr(fFile.IncToFloatPress(32768))))) ||
        ((m == 1 || m == 2) && holds(value(fFile.TempToStr(fFile.IncToFloatTemp(32768))))))
        what << QStringLiteral("numbers");
    if (what.isEmpty()) return {};
    const QString name = fOpt.Delimiter == QLatin1String("\t")  ? QStringLiteral("tab")
                         : fOpt.Delimiter == QLatin1String(" ") ? QStringLiteral("space")
                                                                : u'"' + fOpt.Delimiter + u'"';
    return QStringLiteral("The ") + what.join(QStringLiteral(" and ")) +
           QStringLiteral(" of this locale hold the delimiter ") + name +
           QStringLiteral(": without a text qualifier no reader could tell the fields apart. "
                          "Choose a text qualifier or another delimiter.");
}

void TTextLineWriter::Field(const QString& Text, QString& Out) const {
    Out += fOpt.Qualifier;
    Out += Text;
    Out += fOpt.Qualifier;
}

QString ExportDelimiter(int Index) {
    switch (Index) {
    case 0:
        return QStringLiteral("\t");
    case 2:
        return QStringLiteral(",");
    case 3:
        return QStringLiteral(" ");
    default:
        return QStringLiteral(";");
    }
}

QString ExportQualifier(int Index) {
    switch (Index) {
    case 0:
        return QStringLiteral("\"");
    case 1:
        return QStringLiteral("'");
    default:
        return QString();
    }
}

TTextExportOptions CsvExportOptions(bool IncludeHeader, bool IncludeDateTime) {
    TTextExportOptions o;
    o.IncludeHeader = IncludeHeader;
    o.IncludeDateTime = IncludeDateTime;
    return o;
}

TTextExportOptions IsoExportOptions(bool IncludeHeader, bool IncludeDateTime) {
    TTextExportOptions o;
    o.Delimiter = QStringLiteral(",");
    o.IncludeHeader = IncludeHeader;
    o.IncludeDateTime = IncludeDateTime;
    o.Iso = true;
    return o;
}

QString ExportDefaultExt(const QString& ExtEdit) {
    const qsizetype dot = ExtEdit.indexOf(QLatin1Char('.'));
    return dot < 0 ? ExtEdit.left(3) : ExtEdit.mid(dot + 1, 3);
}

void AppendWindows1252(QStringView Text, QByteArray& Out) {
    // One byte per character at most: room for all first, the length set at the end.
    const qsizetype start = Out.size();
    Out.resize(start + Text.size());
    char* d = Out.data() + start;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        // A character beyond the basic plane is one "?", not two.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ++i;
        *d++ = EncodeChar(c.unicode());
    }
    Out.truncate(d - Out.constData());
}

void AppendUtf8(QStringView Text, QByteArray& Out) {
    const qsizetype start = Out.size();
    Out.resize(start + 3 * Text.size());
    auto* d = reinterpret_cast<unsigned char*>(Out.data() + start);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        char32_t c = Text[i].unicode();
        if (c < 0x80) {
            *d++ = static_cast<unsigned char>(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), Text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x800) {
            *d++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *d++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *d++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        } else { // four bytes from two UTF-16 units: within the room of six
            *d++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *d++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *d++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        }
        *d++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    Out.truncate(reinterpret_cast<char*>(d) - Out.constData());
}

QByteArray ToWindows1252(QStringView Text) {
    QByteArray b;
    b.reserve(Text.size());
    AppendWindows1252(Text, b);
    return b;
}

QString FromWindows1252(QByteArrayView Bytes) {
    QString text(Bytes.size(), Qt::Uninitialized);
    QChar* d = text.data();
    for (const char b : Bytes) {
        const auto u = static_cast<unsigned char>(b);
        const char16_t c = u >= 0x80 && u < 0xA0 ? kHighBlock[u - 0x80] : 0;
        *d++ = QChar(c ? c : char16_t(u));
    }
    return text;
}

QString AsWindows1252(QStringView Text) {
    return FromWindows1252(ToWindows1252(Text));
}

QString ExportFormNote(const TLogfile& File, const TTextExportOptions& Options) {
    return TTextLineWriter(File, Options).FormNote();
}

QString ExportConflict(const TLogfile& File, const TTextExportOptions& Options) {
    return TTextLineWriter(File, Options).Conflict();
}

std::int64_t ExportLineCount(const TLogfile& File, const TTextExportOptions& Options) {
    TTextLineWriter w(File, Options);
    return (w.HasHeader() ? 1 : 0) + w.DataLines();
}

QStringList GetDataAsText(const TLogfile& File, const TTextExportOptions& Options,
                          std::int64_t MaxLines) {
    TTextLineWriter w(File, Options);
    QStringList lines;
    const auto room = [&] { return MaxLines < 0 || lines.size() < MaxLines; };
    if (w.HasHeader() && room()) lines << w.Header();
    QString line;
    for (std::int64_t k = 0, n = w.DataLines(); k < n && room(); ++k) {
        w.Line(k, line);
        lines << line;
    }
    return lines;
}

// The lines of a TTextLineWriter as the bytes of the file, without a text object per field:
// each text a line is made of is encoded once and kept as bytes (a value once per raw value,
// a date once per day, a time once per minute), and only the digits of the seconds and
// milliseconds are written in place. The texts come from the writer's own forms, so the bytes
// are those of its lines encoded; a line this cannot make alike (a text with a character
// beyond the basic plane, which encodes differently in parts than whole) comes from the
// writer instead.
class TLineBytes {
public:
    explicit TLineBytes(TTextLineWriter& Writer);
    // Appends the line of point K with its line end; false (nothing appended) when the
    // writer's line must be taken.
    bool Line(std::int64_t K);
    // Appends a line of the writer, encoded, with its line end.
    void Text(QStringView Line);
    const char* Data() const { return fBuf.data(); }
    qsizetype Size() const { return qsizetype(fUsed); }
    void Clear() { fUsed = 0; }

private:
    // Short texts are copied as a whole block of kPad bytes, which the compiler makes two
    // moves; every source and the buffer have that room after their last byte.
    static constexpr std::size_t kPad = 32;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF; // value text not made yet
    static constexpr std::uint32_t kOdd = 0xFFFFFFFE;  // value text the writer must write
    static constexpr std::size_t kMaxValue = 255;
    struct TPiece {
        std::vector<char> Bytes = std::vector<char>(kPad);
        std::size_t Size = 0;
        void Set(const std::string& S) {
            Size = S.size();
            Bytes.assign(S.begin(), S.end());
            Bytes.resize(Size + kPad);
        }
    };
    static void Copy(const char* S, std::size_t N, char*& P) {
        if (N <= kPad)
            std::memcpy(P, S, kPad);
        else
            std::memcpy(P, S, N);
        P += N;
    }
    static void Copy(const TPiece& S, char*& P) { Copy(S.Bytes.data(), S.Size, P); }

    void Encode(QStringView Text, std::string& Out) const;
    void MakeDate(std::int64_t MSecs);
    void MakeTime(std::int64_t MSecs);
    std::uint32_t MakeValue(std::uint16_t Raw, bool Temp);
    void Reserve(std::size_t Bytes) {
        if (fBuf.size() - fUsed < Bytes + kPad) fBuf.resize(fUsed + Bytes + kPad);
    }
    // Copies the text of a raw value with what follows it (delimiter or line end) to P;
    // false when the writer must make the line.
    bool Value(std::uint16_t Raw, bool Temp, char*& P) {
        std::uint32_t e = (Temp ? fTemp : fPress)[Raw];
        if (e == kNone) e = MakeValue(Raw, Temp);
        if (e == kOdd) return false;
        Copy(fPool.data() + (e >> 8), e & 0xFF, P);
        return true;
    }

    const TTextLineWriter::TCache& fC;
    const TLogfile& fFile;
    bool fIso, fDateTime, fUsable;
    int fMeasurands;
    std::int64_t fMs0, fInterval;
    std::string fLead, fSep, fTail; // qualifier; qualifier, delimiter, qualifier; qualifier, end
    TPiece fSepPiece;
    // The head of the lines of [fDayFrom, fDayTo): the date between its qualifiers and the
    // delimiter after it (in the ISO form, the time follows without).
    std::int64_t fDayFrom = 1, fDayTo = 0;
    TPiece fHead;
    bool fDateOdd = false;
    // The time of [fTimeFrom, fTimeTo) and the delimiter after it, with the digits of its
    // seconds at fSecAt and of its milliseconds at fMsAt (-1: none written in place). By
    // minute where the form's text changes within a minute in these digits only, else by
    // second as the writer makes it.
    bool fByMinute = false;
    std::int64_t fTimeFrom = 1, fTimeTo = 0;
    TPiece fTime;
    qsizetype fSecAt = -1, fMsAt = -1;
    bool fTimeOdd = false;
    // Texts by raw value: offset in fPool << 8 | length, of the text and what follows it.
    std::vector<std::uint32_t> fPress, fTemp;
    std::vector<char> fPool = std::vector<char>(kPad);
    std::vector<char> fBuf;
    std::size_t fUsed = 0;
};

namespace {
bool HasSurrogate(QStringView Text) {
    for (const QChar c : Text)
        if (c.isSurrogate()) return true;
    return false;
}
} // namespace

TLineBytes::TLineBytes(TTextLineWriter& Writer)
    : fC(*Writer.fCache), fFile(Writer.fFile), fIso(Writer.fOpt.Iso),
      fDateTime(Writer.fOpt.IncludeDateTime), fMeasurands(Writer.fFile.Measurands()),
      fMs0(SampleMSecs(Writer.fFile, 0)), fInterval(Writer.fFile.IntervalMs()) {
    const TTextExportOptions& o = Writer.fOpt;
    fUsable =
        !HasSurrogate(o.Qualifier) && !HasSurrogate(o.Delimiter) && !HasSurrogate(fC.DecimalPoint);
    std::string q, d;
    Encode(o.Qualifier, q);
    Encode(o.Delimiter, d);
    fLead = q;
    fSep = q + d + q;
    fTail = q + (fIso ? "\n" : "\r\n");
    fSepPiece.Set(fSep);
    if (!fDateTime) fHead.Set(fLead);
    if (!fIso && fDateTime && fC.TimeBySecond) {
        // By minute only when the text does not change with the milliseconds but in theirs.
        qsizetype at0, at999;
        QString t0 = fC.TimeForm->Time(3723000, at0), t999 = fC.TimeForm->Time(3723999, at999);
        if (at999 >= 0 && at999 + 3 <= t999.size()) t999.replace(at999, 3, QStringLiteral("000"));
        fByMinute = at0 == at999 && t0 == t999;
    }
    if (fMeasurands != 1) fPress.assign(65536, kNone);
    if (fMeasurands >= 1) fTemp.assign(65536, kNone);
    fBuf.resize(std::size_t(kChunk) + 1024);
}

void TLineBytes::Encode(QStringView Text, std::string& Out) const {
    QByteArray b;
    if (fIso)
        AppendUtf8(Text, b);
    else
        AppendWindows1252(Text, b);
    Out.assign(b.constData(), std::size_t(b.size()));
}

void TLineBytes::Text(QStringView Line) {
    std::string s;
    Encode(Line, s);
    s += fIso ? "\n" : "\r\n";
    Reserve(s.size());
    std::memcpy(fBuf.data() + fUsed, s.data(), s.size());
    fUsed += s.size();
}

void TLineBytes::MakeDate(std::int64_t MSecs) {
    fDayFrom = FloorDiv(MSecs, kMSecsPerDay) * kMSecsPerDay;
    fDayTo = fDayFrom + kMSecsPerDay;
    const QString d = fIso ? IsoDateText(MSecs) : fC.DateForm->Date(MSecs);
    fDateOdd = HasSurrogate(d);
    std::string b;
    Encode(d, b);
    fHead.Set(fLead + b + (fIso ? std::string() : fSep));
}

void TLineBytes::MakeTime(std::int64_t MSecs) {
    const TForm& form = *fC.TimeForm;
    qsizetype at = -1;
    QString t;
    fSecAt = -1;
    if (!fC.TimeBySecond) { // a text of its own for every point, as the writer makes it
        t = form.Time(MSecs, at);
        at = -1;
        fTimeFrom = MSecs;
        fTimeTo = MSecs + 1;
    } else {
        bool byMinute = false;
        if (fByMinute) {
            // The two digits that differ between the first and the last second of the minute
            // are the seconds', where the form writes them with two digits always.
            const std::int64_t minute = FloorDiv(MSecs, 60000) * 60000;
            qsizetype at59 = -1;
            t = form.Time(minute, at);
            const QString t59 = form.Time(minute + 59000, at59);
            qsizetype first = -1, count = 0;
            if (t.size() == t59.size() && at == at59)
                for (qsizetype i = 0; i < t.size(); ++i)
                    if (t[i] != t59[i] && count++ == 0) first = i;
            byMinute = count == 2 && t.mid(first, 2) == QLatin1String("00") &&
                       t59.mid(first, 2) == QLatin1String("59");
            if (byMinute) {
                fSecAt = first;
                fTimeFrom = minute;
                fTimeTo = minute + 60000;
            }
        }
        if (!byMinute) {
            t = form.Time(MSecs, at);
            fTimeFrom = FloorDiv(MSecs, 1000) * 1000;
            fTimeTo = fTimeFrom + 1000;
        }
    }
    fMsAt = at;
    fTimeOdd = HasSurrogate(t); // without one, a character is a byte: positions hold
    std::string b;
    Encode(t, b);
    fTime.Set(b + fSep);
}

std::uint32_t TLineBytes::MakeValue(std::uint16_t Raw, bool Temp) {
    QString s = Temp ? fFile.TempToStr(fFile.IncToFloatTemp(Raw))
                     : fFile.PressToStr(fFile.IncToFloatPress(Raw));
    if (fC.ReplacePoint) s.replace(fC.DecimalPoint, QStringLiteral("."));
    std::string b;
    Encode(s, b);
    b += !Temp && fMeasurands == 2 ? fSep : fTail;
    std::uint32_t e = kOdd;
    if (!HasSurrogate(s) && b.size() <= kMaxValue) {
        const std::size_t at = fPool.size() - kPad;
        e = std::uint32_t(at) << 8 | std::uint32_t(b.size());
        fPool.resize(at);
        fPool.insert(fPool.end(), b.begin(), b.end());
        fPool.resize(fPool.size() + kPad);
    }
    (Temp ? fTemp : fPress)[Raw] = e;
    return e;
}

bool TLineBytes::Line(std::int64_t K) {
    if (!fUsable) return false;
    const std::int64_t ms = fMs0 + fInterval * K;
    if (fDateTime) {
        if (ms < fDayFrom || ms >= fDayTo) MakeDate(ms);
        if (!fIso && (ms < fTimeFrom || ms >= fTimeTo)) MakeTime(ms);
        if (fDateOdd || (!fIso && fTimeOdd)) return false;
    }
    Reserve(fHead.Size + fTime.Size + 13 + fSep.size() + 2 * kMaxValue);
    char* const start = fBuf.data() + fUsed;
    char* p = start;
    Copy(fHead, p);
    if (fDateTime && fIso) {
        const auto rest = int(ms - fDayFrom);
        const int h = rest / 3600000, m = rest / 60000 % 60, s = rest / 1000 % 60, z = rest % 1000;
        const char t[13] = {'T',
                            char('0' + h / 10),
                            char('0' + h % 10),
                            ':',
                            char('0' + m / 10),
                            char('0' + m % 10),
                            ':',
                            char('0' + s / 10),
                            char('0' + s % 10),
                            '.',
                            char('0' + z / 100),
                            char('0' + z / 10 % 10),
                            char('0' + z % 10)};
        std::memcpy(p, t, 13);
        p += 13;
        Copy(fSepPiece, p);
    } else if (fDateTime) {
        char* const t = p;
        Copy(fTime, p);
        const auto rest = int(ms - fTimeFrom);
        if (fSecAt >= 0) {
            const int s = rest / 1000;
            t[fSecAt] = char('0' + s / 10);
            t[fSecAt + 1] = char('0' + s % 10);
        }
        if (fMsAt >= 0) {
            const int z = rest % 1000;
            t[fMsAt] = char('0' + z / 100);
            t[fMsAt + 1] = char('0' + z / 10 % 10);
            t[fMsAt + 2] = char('0' + z % 10);
        }
    }
    const int i = int(fMeasurands == 2 ? 2 * K : K);
    const bool ok = fMeasurands == 1
                        ? Value(fFile.GetData(i), true, p)
                        : Value(fFile.GetData(i), false, p) &&
                              (fMeasurands != 2 || Value(fFile.GetData(i + 1), true, p));
    if (!ok) return false;
    fUsed += std::size_t(p - start);
    return true;
}

bool WriteDataAsText(const TLogfile& File, const TTextExportOptions& Options, QIODevice& Out) {
    TTextLineWriter w(File, Options);
    TLineBytes b(w);
    const auto flush = [&] {
        const bool ok = Out.write(b.Data(), b.Size()) == b.Size();
        b.Clear();
        return ok;
    };
    if (w.HasHeader()) b.Text(w.Header());
    QString line;
    for (std::int64_t k = 0, n = w.DataLines(); k < n; ++k) {
        if (!b.Line(k)) {
            w.Line(k, line);
            b.Text(line);
        }
        if (b.Size() >= kChunk && !flush()) return false;
    }
    return flush();
}

bool ExportDataAsText(const TLogfile& File, const TTextExportOptions& Options,
                      const QString& FileName, QString* Error) {
    // A FIFO or a device is written in place, any other file whole or not at all.
    TOutputFile out(FileName);
    const bool ok = out.Open() && WriteDataAsText(File, Options, out.Device()) && out.Commit();
    if (!ok) {
        const QString reason = out.ErrorString();
        out.Cancel();
        if (Error) *Error = WriteErrorText(FileName, reason);
    }
    return ok;
}
