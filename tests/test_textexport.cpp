// SPDX-License-Identifier: GPL-3.0-or-later
// The delimited text export: lines, options, bytes on disk and write failures.
#include "logdata/Logfile.h"
#include "logdata/TextExport.h"
#include "protocol/DateTime.h"
#include "protocol/Messages.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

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
    void defaultExtension_data();
    void defaultExtension();
    void windows1252();
    void isoTimesAcrossMidnight();
    void isoUnitKeepsFields();
    void utf8();
    void failedWriteKeepsOldFile();
    void failingDeviceReportsFailure();
    void logfileMethod();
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
    // 50 ms apart in whole seconds: lines 0..19 show 14:03:05, 20..24 14:03:06.
    QCOMPARE(lines[0], QStringLiteral("25.12.2023;14:03:05;0,000"));
    QCOMPARE(lines[19], QStringLiteral("25.12.2023;14:03:05;0,000"));
    QCOMPARE(lines[20], QStringLiteral("25.12.2023;14:03:06;0,000"));
    QCOMPARE(lines[24], QStringLiteral("25.12.2023;14:03:06;0,000"));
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
    ScriptedResponder responder;
    const QString bad = dir.filePath(QStringLiteral("missing/out.csv"));
    responder.Expect(mtError, QStringLiteral("Error writing file ") + bad);
    QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), bad));
    QCOMPARE(responder.Messages().size(), 1);
    // The file's name, then the reason.
    const QString prefix = QStringLiteral("Error writing file ") + bad + QStringLiteral(": ");
    QVERIFY2(responder.Messages()[0].Text.startsWith(prefix) &&
                 responder.Messages()[0].Text.size() > prefix.size(),
             qPrintable(responder.Messages()[0].Text));
    QVERIFY(!QFile::exists(bad));
    if (!writable) {
        responder.Expect(mtError, QStringLiteral("Error writing file ") + good);
        QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), good));
        QFile old(good);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    // A folder that takes no new file even for root: the file in it stays as it was.
    QFile proc(QStringLiteral("/proc/version"));
    if (proc.open(QIODevice::ReadOnly)) {
        const QByteArray before = proc.readAll();
        proc.close();
        responder.Expect(mtError, QStringLiteral("Error writing file /proc/version"));
        QVERIFY(!ExportDataAsText(*f, CsvExportOptions(true, true), proc.fileName()));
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

void TestTextExport::logfileMethod() {
    LocaleScope scope("de_DE");
    const auto f = MakeFile(0, {6554});
    QStringList lines = {QStringLiteral("stale")};
    f->GetDataAsText(QStringLiteral(","), QStringLiteral("\""), true, false, lines);
    QCOMPARE(lines,
             QStringList({QStringLiteral("\"Pressure [bar]\""), QStringLiteral("\"0,000\"")}));
}

QTEST_GUILESS_MAIN(TestTextExport)
#include "test_textexport.moc"
