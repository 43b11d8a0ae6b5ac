// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli for scripts: --version, help per command, --name=value, clean streams, info --json,
// export --iso and stats, checked as whole outputs against the logfile the test wrote.
#include "logdata/Container.h"
#include "logdata/FileProperties.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "support/CliRun.h"
#include "support/TestLocale.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sys/resource.h>

namespace {
using Run = TCliRun;

// Runs the tool with the German test environment. Expected values computed in the test must
// therefore either be locale-free or be formatted in de_DE.
Run Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}

// Returns an empty object both on a parse error and on a top-level array or scalar. Callers then
// check isEmpty() to catch a malformed or missing JSON answer.
QJsonObject ParseObject(const QByteArray& Bytes) {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(Bytes, &e);
    return e.error == QJsonParseError::NoError && d.isObject() ? d.object() : QJsonObject();
}

// ISO 8601 of a wall-clock time, worked out here with QDateTime in UTC (no zone, no DST).
QString Iso(const QDateTime& T) {
    // Milliseconds are always three digits and no zone suffix is added. kStart, for example,
    // becomes "2026-03-14T23:59:58.750".
    return T.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Every command of the tool.
const char* const kCommands[] = {"identify", "download", "live",  "info",  "dump",  "make-demo",
                                 "export",   "picture",  "print", "props", "stats", "holdtest"};

// The start of the fixture's logfiles: a few seconds before midnight, so that the points of a
// logfile cross into the next day.
const QDateTime kStart(QDate(2026, 3, 14), QTime(23, 59, 58, 750), Qt::UTC);

// A file of four logfiles: pressure in a user unit, temperature in °F from a live recording,
// pressure and temperature (tared, mbar) with an odd value count, and an empty one.
void WriteFixture(const QString& Name) {
    // Device header values are checked verbatim by infoJson.
    TTarvo t;
    t.SetDeviceId(QStringLiteral("TARVO LOG3"));
    t.SetSoftwareRev(QStringLiteral("LG1 1.05"));
    t.SetSerial(987654);
    TDateTime start = 0;
    // The same wall time as kStart, so the times PointsOf derives from kStart match the times the
    // tool reads from the file.
    QVERIFY(TryEncodeDateTime({2026, 3, 14, 23, 59, 58, 750}, start));
    struct Spec {
        std::uint8_t measurands, rate, unit, type, tempunit;
        int values;
        TFileSource source;
    };
    // Rate codes 2, 21, 4 and 5 are the intervals 250 ms, 50 ms, 500 ms and 1 s that infoJson
    // expects. Logfile 2 interleaves pressure and temperature, so its 61 values hold 30 whole
    // points. The last logfile has no values.
    const Spec specs[] = {{0, 2, UserUnitCode, 0, 0, 37, fsDevice},
                          {1, 21, 0, 0, 1, 45, fsLiveMeasurement},
                          {2, 4, 1, 2, 0, 61, fsDevice},
                          {0, 5, 0, 1, 0, 0, fsDevice}};
    int slot = 0;
    for (const Spec& s : specs) {
        TLogfile& f = *t.GetFile(slot);
        f.SetSource(s.source);
        f.SetMeasurands(s.measurands);
        f.SetSamplerate(s.rate);
        f.SetPressunit(s.unit);
        f.SetPresstype(s.type);
        f.SetTempunit(s.tempunit);
        f.SetSensorSerialNo(4711 + slot);
        // Factor and text are set on every logfile but only matter for logfile 0, whose pressure
        // unit is the user unit. Its range 0…10 shows as 0…25 Pa².
        f.SetUserUnitFactor(2.5L);
        f.SetUserUnitString(QStringLiteral("Pa²"));
        f.SetPMIN(0);
        f.SetPMAX(10);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        // Values that repeat their extremes, so that the first point holding one counts.
        for (int k = 0; k < s.values; ++k)
            f.AddData(std::uint16_t(6554 + (k * 7919 + slot * 131) % 52428));
        f.SetStartTime(start);
        ++slot;
    }
    // Four logfiles, so info and export must also handle the empty fourth one.
    t.SetLoadedFileCount(std::uint8_t(slot));
    TFileInfoEntries entries;
    entries[0] = {true, QStringLiteral("Site"), QStringLiteral("Well 7 – Süd")};
    entries[3] = {false, QStringLiteral("Depth"), QStringLiteral("12 m")};
    // Entries are written on logfile 0 only. Entries 1, 2 and 4 stay empty there, while the other
    // logfiles keep the default "Name"/"Value" entries.
    QVERIFY(WriteFileInfoEntries(t, 0, entries));
    QCOMPARE(SaveToFile(t, 0, true, Name), frOk);
}

// Points of a logfile, its values in engineering units and their times, as the test sees them.
struct TPoints {
    // Parallel per-point lists: Time[k] belongs to Press[k] and Temp[k]. The raw lists keep the
    // increments so the tool's own text conversions can be applied to them.
    QList<QDateTime> Time;
    QList<double> Press, Temp;
    QList<std::uint16_t> RawPress, RawTemp;
};

// With interleaved data (measurands 2) pressure sits at even and temperature at odd indices.
// Count/2 points drop an odd last value, so 61 values give 30 points. Times are taken from kStart
// plus k intervals, not from the file, so they are computed independently of the tool.
TPoints PointsOf(const TLogfile& F) {
    TPoints p;
    const int m = F.Measurands();
    const int n = m == 2 ? F.Count() / 2 : F.Count();
    for (int k = 0; k < n; ++k) {
        p.Time << kStart.addMSecs(qint64(F.IntervalMs()) * k);
        if (m != 1) p.RawPress << F.GetData(m == 2 ? 2 * k : k);
        if (m != 0) p.RawTemp << F.GetData(m == 2 ? 2 * k + 1 : k);
    }
    for (const std::uint16_t raw : p.RawPress)
        p.Press << double(F.IncToFloatPress(raw));
    for (const std::uint16_t raw : p.RawTemp)
        p.Temp << double(F.IncToFloatTemp(raw));
    return p;
}
} // namespace

// The fixture is written and read back once. fTarvo is the reference every later test computes its
// expectations from.
class TestCliScripts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void isoStreams(); // first: it reads the largest size of the runs before it
    void version();
    void helpPerCommand_data();
    void helpPerCommand();
    void nameEqualsValue_data();
    void nameEqualsValue();
    void noQtLinesAndOneLineErrors_data();
    void noQtLinesAndOneLineErrors();
    void infoJson();
    void exportIso_data();
    void exportIso();
    void stats_data();
    void stats();
    void statsText();

private:
    QTemporaryDir fDir;
    QString fFile;
    TTarvo fTarvo;
};

// Runs before every test function, so fFile and fTarvo are ready for all of them.
void TestCliScripts::initTestCase() {
    fFile = fDir.filePath("fixture.tvl");
    WriteFixture(fFile);
    QCOMPARE(ReadFromFile(fTarvo, fFile), frOk);
}

// The ISO form streams as the ordinary export does: 3 million points (about 90 MB of text)
// go out without the text or a copy of the samples piling up in memory.
void TestCliScripts::isoStreams() {
    // The tool must stream an export far larger than the memory limit checked below. A large file
    // written here provides that.
    QTemporaryDir dir;
    const QString name = dir.filePath("long.tvl");
    constexpr int points = 3000000;
    {
        TTarvo t;
        TLogfile& f = *t.GetFile(0);
        f.SetMeasurands(0);
        // Rate code 21 is 50 ms, so 3 000 000 points span 149 999.95 s.
        f.SetSamplerate(21);
        f.SetPMAX(10);
        // Sizes the data once, so SetData can fill it by index.
        f.SetCount(points);
        for (int k = 0; k < points; ++k)
            f.SetData(k, std::uint16_t(6554 + k % 52428));
        t.SetLoadedFileCount(1);
        QCOMPARE(SaveToFile(t, 0, true, name), frOk);
    }
    const QString out = dir.filePath("long.csv");
    const Run r = Cli({"export", name, "--iso", "-o", out});
    QCOMPARE(r.code, 0);
    QFile csv(out);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // At least 80 MB of text, larger than the 60 MiB memory limit below, so holding the text in
    // memory would fail the check.
    QVERIFY(csv.size() > 80 * 1000 * 1000);
    // Every line has its own millisecond time: the 3 000 000th is 149 999.95 s after the first.
    QVERIFY(csv.seek(csv.size() - 40));
    const QByteArray tail = csv.readAll();
    QVERIFY2(tail.contains("T17:39:59.950,"), tail.constData());
    // RUSAGE_CHILDREN reports the largest peak resident size among the children waited for so far.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory in its quarantine: the peak then measures that.
    QVERIFY(usage.ru_maxrss > 0);
#else
    // On Linux ru_maxrss is in kilobytes, so the limit is 60 MiB.
    QVERIFY2(usage.ru_maxrss < 60 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
#endif
}

void TestCliScripts::version() {
    // The exact text: name, version macro and one newline on stdout, nothing on stderr.
    const Run r = Cli({"--version"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("tarvo-cli " TARVO_VERSION "\n"));
    QCOMPARE(r.err, QString());
}

void TestCliScripts::helpPerCommand_data() {
    // One data row per command in kCommands.
    QTest::addColumn<QString>("command");
    for (const char* c : kCommands)
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestCliScripts::helpPerCommand() {
    QFETCH(QString, command);
    // The general help must list each command at the start of an indented line, followed by a
    // space.
    const Run general = Cli({"--help"});
    QCOMPARE(general.code, 0);
    QVERIFY2(general.out.contains(QStringLiteral("\n  ") + command + u' '),
             qPrintable(general.out));

    // Both forms of per-command help must succeed, print the same usage text and describe the exit
    // codes.
    const Run a = Cli({command, "--help"});
    const Run b = Cli({"help", command});
    for (const Run& r : {a, b}) {
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QVERIFY2(r.out.startsWith(QStringLiteral("Usage: tarvo-cli ") + command + u' '),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("\nExit codes: 0 success")), qPrintable(r.out));
    }
    QCOMPARE(a.out, b.out);
    // Another command's help is another text.
    QVERIFY(a.out != Cli({command == "info" ? "dump" : "info", "--help"}).out);
}

// "--name=value" gives what "--name value" gives, byte for byte.
void TestCliScripts::nameEqualsValue_data() {
    // "@" marks the fixture argument. Each row gives the same call with separate and with joined
    // option values.
    QTest::addColumn<QStringList>("spaced");
    QTest::addColumn<QStringList>("joined");
    QTest::newRow("dump --logfile")
        << QStringList{"dump", "@", "--logfile", "2"} << QStringList{"dump", "@", "--logfile=2"};
    QTest::newRow("export --output, --delimiter, --qualifier")
        << QStringList{"export", "@",           "--logfile", "1",           "--custom", "-o",
                       "-",      "--delimiter", "comma",     "--qualifier", "single"}
        << QStringList{"export",
                       "@",
                       "--logfile=1",
                       "--custom",
                       "--output=-",
                       "--delimiter=comma",
                       "--qualifier=single"};
    QTest::newRow("stats --from --to")
        << QStringList{"stats",
                       "@",
                       "--json",
                       "--from",
                       "2026-03-15T00:00:00",
                       "--to",
                       "2026-03-15T00:00:10.5"}
        << QStringList{"stats", "@", "--json", "--from=2026-03-15T00:00:00",
                       "--to=2026-03-15T00:00:10.5"};
    // Negative values after a separate name stay values.
    QTest::newRow("stats limits")
        << QStringList{"stats", "@",    "--logfile",   "2",  "--json",     "--high", "5",
                       "--low", "-0.5", "--temp-high", "60", "--temp-low", "-10"}
        << QStringList{"stats",    "@",          "--logfile=2",    "--json",
                       "--high=5", "--low=-0.5", "--temp-high=60", "--temp-low=-10"};
    QTest::newRow("holdtest") << QStringList{"holdtest",
                                             "@",
                                             "--logfile",
                                             "2",
                                             "--from",
                                             "2026-03-15T00:00",
                                             "--to",
                                             "2026-03-15T00:00:10",
                                             "--max-drop",
                                             "1e9",
                                             "--nominal",
                                             "-100000",
                                             "--average",
                                             "0.5",
                                             "--checkpoints",
                                             "3",
                                             "--temp-coefficient",
                                             "-0.1",
                                             "--json"}
                              << QStringList{"holdtest",
                                             "@",
                                             "--logfile=2",
                                             "--from=2026-03-15T00:00",
                                             "--to=2026-03-15T00:00:10",
                                             "--max-drop=1e9",
                                             "--nominal=-100000",
                                             "--average=0.5",
                                             "--checkpoints=3",
                                             "--temp-coefficient=-0.1",
                                             "--json"};
}

void TestCliScripts::nameEqualsValue() {
    QFETCH(QStringList, spaced);
    QFETCH(QStringList, joined);
    // The anchored pattern replaces only an argument that is exactly "@", leaving values such as
    // "--output=-" untouched.
    spaced.replaceInStrings(QRegularExpression("^@$"), fFile);
    joined.replaceInStrings(QRegularExpression("^@$"), fFile);
    const Run a = Cli(spaced);
    const Run b = Cli(joined);
    QCOMPARE(a.code, 0);
    // A non-empty reference output keeps the byte comparison below from passing on two empty
    // results.
    QVERIFY(!a.bytes.isEmpty());
    QCOMPARE(b.code, 0);
    // Compares raw bytes rather than decoded text, so encodings and line endings must match too.
    QCOMPARE(b.bytes, a.bytes);
    QCOMPARE(b.err, QString());
}

// A cron job's environment and failures: stderr holds the tool's one line and nothing of Qt.
void TestCliScripts::noQtLinesAndOneLineErrors_data() {
    // "@" is the fixture and "@dir" a fresh temporary directory. The code column is the expected
    // exit code.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Code 0 with the picture written to a file. Stdout must still stay empty.
    QTest::newRow("picture") << QStringList{"picture", "@", "-o", "@dir/c.png"} << 0;
    QTest::newRow("picture, no folder")
        << QStringList{"picture", "@", "-o", "@dir/missing/c.png"} << 2;
    // Fails because the folder of the output path does not exist.
    QTest::newRow("print, no folder") << QStringList{"print", "@", "-o", "@dir/missing/c.pdf"} << 2;
    QTest::newRow("export, unknown delimiter")
        << QStringList{"export", "@", "--custom", "--delimiter", "pipe", "-o", "-"} << 2;
    QTest::newRow("export, --iso with --custom")
        << QStringList{"export", "@", "--iso", "--custom", "-o", "-"} << 2;
    // A space in place of "T" must be rejected as a bad time.
    QTest::newRow("stats, bad time")
        << QStringList{"stats", "@", "--from", "2026-03-15 00:00"} << 2;
    QTest::newRow("help, unknown command") << QStringList{"help", "frobnicate"} << 2;
    // The port layer's own diagnostic of a port that does not open is no line of the tool's.
    QTest::newRow("identify, port that does not open")
        << QStringList{"identify", "--port", "@dir/tty"} << 1;
}

void TestCliScripts::noQtLinesAndOneLineErrors() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QTemporaryDir dir;
    // Exact "@" arguments first; the "@dir" prefixes inside paths are then replaced as substrings.
    args.replaceInStrings(QRegularExpression("^@$"), fFile);
    args.replaceInStrings("@dir", dir.path());
    // A plain empty file at the path the identify row names as its port.
    QFile tty(dir.filePath("tty")); // exists, but is no serial port
    QVERIFY(tty.open(QIODevice::WriteOnly));
    tty.close();
    auto env = GermanCliEnvironment();
    // As under cron: no runtime folder given.
    env.push_back({QStringLiteral("XDG_RUNTIME_DIR"), QString()});
    // Runs with the extended environment instead of Cli, which would use the plain German one.
    const Run r = RunCli(QStringLiteral(TARVO_CLI), args, env);
    QCOMPARE(r.code, code);
    QVERIFY(r.out.isEmpty());
    if (code == 0) {
        QCOMPARE(r.err, QString());
        return;
    }
    // Exactly one newline, so the tool's message is the only line and nothing else reached stderr.
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.startsWith(QLatin1String("tarvo-cli: ")), qPrintable(r.err));
}

void TestCliScripts::infoJson() {
    const Run r = Cli({"info", "--json", fFile});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    const QJsonObject o = ParseObject(r.bytes);
    QVERIFY2(!o.isEmpty(), qPrintable(r.out));

    // Logfiles without written entries report five disabled "Name"/"Value" entries.
    const QJsonObject defaultEntry{{"enabled", false}, {"name", "Name"}, {"value", "Value"}};
    const QJsonArray defaultEntries{defaultEntry, defaultEntry, defaultEntry, defaultEntry,
                                    defaultEntry};
    // The entries written: the ones not given are empty.
    const QJsonObject emptyEntry{{"enabled", false}, {"name", ""}, {"value", ""}};
    // Logfile 0's entries as written by the fixture. Entries never given read back as empty
    // strings, not as the defaults.
    QJsonArray entries0{emptyEntry, emptyEntry, emptyEntry, emptyEntry, emptyEntry};
    entries0[0] = QJsonObject{{"enabled", true}, {"name", "Site"}, {"value", "Well 7 – Süd"}};
    entries0[3] = QJsonObject{{"enabled", false}, {"name", "Depth"}, {"value", "12 m"}};
    // Null marks a unit, range or type that a logfile's measurands do not have. Each logfile below
    // fills in the ones that apply.
    const QJsonValue null(QJsonValue::Null);
    // Intervals: code 2 250 ms, 21 50 ms, 4 500 ms, 5 1 s. End: start + points x interval.
    const auto logfile = [&](int Index, const char* Source, qint64 Interval, const char* Measurands,
                             int Points, int Values) {
        // Logfile 0, for example, ends at 23:59:58.750 + 37 × 250 ms = 2026-03-15T00:00:08.000.
        return QJsonObject{{"index", Index},
                           {"source", Source},
                           {"start", Iso(kStart)},
                           {"end", Iso(kStart.addMSecs(Interval * Points))},
                           {"interval_ms", Interval},
                           {"measurands", Measurands},
                           {"points", Points},
                           {"values", Values},
                           {"sensor_serial", 4711 + Index},
                           {"pressure_unit", null},
                           {"temperature_unit", null},
                           {"pressure_range", null},
                           {"temperature_range", null},
                           {"pressure_type", null},
                           {"entries", defaultEntries}};
    };
    // fsDevice logfiles report "logger" and the live recording reports "live".
    QJsonObject f0 = logfile(0, "logger", 250, "pressure", 37, 37);
    f0["pressure_unit"] = "Pa²"; // the user unit: its text, the range through its factor
    // The 0…10 range times the user factor 2.5.
    f0["pressure_range"] = QJsonArray{0.0, 25.0};
    f0["pressure_type"] = "relative";
    f0["entries"] = entries0;
    QJsonObject f1 = logfile(1, "live", 50, "temperature", 45, 45);
    f1["temperature_unit"] = "°F";
    f1["temperature_range"] = QJsonArray{-40.0, 185.0};
    // Tared: the range starts one bar lower; 61 values are 30 points.
    QJsonObject f2 = logfile(2, "logger", 500, "pressure+temperature", 30, 61);
    f2["pressure_unit"] = "mbar";
    // 0…10 bar in mbar, lowered by 1000 mbar for the tared type.
    f2["pressure_range"] = QJsonArray{-1000.0, 9000.0};
    f2["pressure_type"] = "absolute (tared)";
    f2["temperature_unit"] = "°C";
    f2["temperature_range"] = QJsonArray{-40.0, 85.0};
    // No points, so the end equals the start.
    QJsonObject f3 = logfile(3, "logger", 1000, "pressure", 0, 0);
    f3["pressure_unit"] = "bar";
    f3["pressure_range"] = QJsonArray{0.0, 10.0};
    f3["pressure_type"] = "absolute";
    const QJsonObject expected{{"file", fFile},          {"version", 2},
                               {"device", "TARVO LOG3"}, {"software_rev", "LG1 1.05"},
                               {"serial", 987654},       {"logfiles", QJsonArray{f0, f1, f2, f3}}};
    // Element by element first, for a readable failure.
    const QJsonArray got = o["logfiles"].toArray();
    QCOMPARE(got.size(), 4);
    // Checks only the expected keys per logfile. The message prints the received value of a
    // mismatching key as compact JSON.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject want = expected["logfiles"].toArray()[i].toObject();
        for (const QString& key : want.keys())
            QVERIFY2(got[i].toObject()[key] == want[key],
                     qPrintable(QStringLiteral("logfile %1 %2: %3")
                                    .arg(i)
                                    .arg(key)
                                    .arg(QString::fromUtf8(
                                        QJsonDocument(QJsonObject{{key, got[i].toObject()[key]}})
                                            .toJson(QJsonDocument::Compact)))));
    }
    // The whole comparison also catches extra keys and differences in the top-level fields.
    QCOMPARE(o, expected);
}

void TestCliScripts::exportIso_data() {
    // One row per logfile with its expected CSV header, unit names included.
    QTest::addColumn<int>("logfile");
    QTest::addColumn<QString>("header");
    for (int i = 0; i < 4; ++i)
        QTest::addRow("logfile %d", i)
            << i
            << QStringList{"time,pressure [Pa²]", "time,temperature [°F]",
                           "time,pressure [mbar],temperature [°C]", "time,pressure [bar]"}[i];
}

void TestCliScripts::exportIso() {
    QFETCH(int, logfile);
    QFETCH(QString, header);
    const TLogfile& f = *fTarvo.GetFile(logfile);
    // Raw values and times from the reference copy. The expected file is built from them line by
    // line.
    const TPoints p = PointsOf(f);
    // The value texts of the ordinary export, in a locale whose decimal separator is a point.
    LocaleScope c("C");
    QByteArray expected = header.toUtf8() + '\n';
    for (int k = 0; k < p.Time.size(); ++k) {
        QString line = Iso(p.Time[k]);
        // PressToStr and TempToStr give the same digits as the ordinary export. Only logfiles with
        // that measurand get the column.
        if (!p.RawPress.isEmpty()) line += u',' + f.PressToStr(f.IncToFloatPress(p.RawPress[k]));
        if (!p.RawTemp.isEmpty()) line += u',' + f.TempToStr(f.IncToFloatTemp(p.RawTemp[k]));
        expected += line.toUtf8() + '\n';
    }

    QTemporaryDir dir;
    const QString out = dir.filePath("out.csv");
    // The tool runs in a German locale (decimal comma, dd.MM.yyyy): the file is the same.
    const Run r = Cli({"export", fFile, "--logfile", QString::number(logfile), "--iso", "-o", out});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    QCOMPARE(ReadAll(out), expected);
    // Writing to "-" must send the identical bytes to stdout.
    const Run toStdout =
        Cli({"export", fFile, "--logfile", QString::number(logfile), "--iso", "-o", "-"});
    QCOMPARE(toStdout.code, 0);
    QCOMPARE(toStdout.bytes, expected);
}

void TestCliScripts::stats_data() {
    // Each row gives the logfile, the --from/--to arguments, and the index and number of points
    // the tool must select.
    QTest::addColumn<int>("logfile");
    QTest::addColumn<QStringList>("range"); // --from/--to arguments
    QTest::addColumn<int>("first");         // expected first point
    QTest::addColumn<int>("count");         // expected points
    QTest::newRow("whole pressure") << 0 << QStringList{} << 0 << 37;
    QTest::newRow("whole temperature") << 1 << QStringList{} << 0 << 45;
    QTest::newRow("whole interleaved") << 2 << QStringList{} << 0 << 30;
    // 23:59:58.750 + 500 ms steps: 00:00:00.000 lies between points 2 and 3 (00:00:00.250);
    // 00:00:05.250 is point 13 exactly.
    QTest::newRow("between and on points")
        << 2 << QStringList{"--from", "2026-03-15T00:00:00", "--to", "2026-03-15T00:00:05.250"} << 3
        << 11;
    // Logfile 0 has 250 ms steps, so "59.5" is 500 ms and matches point 3 at 23:59:59.500, leaving
    // 37 − 3 = 34 points.
    QTest::newRow("from only, ms in one digit")
        << 0 << QStringList{"--from", "2026-03-14T23:59:59.5"} << 3 << 34;
    // Logfile 1 has 50 ms steps: point 5 is 23:59:59.000, and 23:59:59.040 lies before point 6 at
    // 23:59:59.050.
    QTest::newRow("one point") << 1
                               << QStringList{"--from", "2026-03-14T23:59:59.000", "--to",
                                              "2026-03-14T23:59:59.040"}
                               << 5 << 1;
    // One millisecond before the first point, so nothing is selected, yet the call still succeeds.
    QTest::newRow("before the logfile")
        << 2 << QStringList{"--to", "2026-03-14T23:59:58.749"} << 0 << 0;
    QTest::newRow("after the logfile")
        << 0 << QStringList{"--from", "2030-01-01T00:00:00"} << 0 << 0;
    QTest::newRow("from after to")
        << 0 << QStringList{"--from", "2026-03-15T00:00:00", "--to", "2026-03-14T00:00:00"} << 0
        << 0;
    QTest::newRow("empty logfile") << 3 << QStringList{} << 0 << 0;
}

// Expected statistics are computed from the reference points over the selected slice, and the
// tool's JSON is compared with them.
void TestCliScripts::stats() {
    QFETCH(int, logfile);
    QFETCH(QStringList, range);
    QFETCH(int, first);
    QFETCH(int, count);
    const TLogfile& f = *fTarvo.GetFile(logfile);
    const TPoints p = PointsOf(f);

    const Run r =
        Cli(QStringList{"stats", fFile, "--logfile", QString::number(logfile), "--json"} + range);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    const QJsonObject o = ParseObject(r.bytes);
    QVERIFY2(!o.isEmpty(), qPrintable(r.out));

    // Worked out here: two passes over the values, the first index of each extreme.
    const auto measurand = [&](const QList<double>& V, const QString& Unit) {
        // Strict comparisons keep the first index of a repeated extreme, which is the point whose
        // time min_at and max_at must report.
        double min = V[first], max = V[first], sum = 0;
        int minAt = first, maxAt = first;
        for (int k = first; k < first + count; ++k) {
            sum += V[k];
            if (V[k] < min) min = V[k], minAt = k;
            if (V[k] > max) max = V[k], maxAt = k;
        }
        // The sample deviation divides by count − 1. A single point has deviation 0 rather than a
        // division by zero.
        const double mean = sum / count;
        double squares = 0;
        for (int k = first; k < first + count; ++k)
            squares += (V[k] - mean) * (V[k] - mean);
        return QJsonObject{{"unit", Unit},
                           {"min", min},
                           {"max", max},
                           {"mean", mean},
                           {"std", count > 1 ? std::sqrt(squares / (count - 1)) : 0.0},
                           {"min_at", Iso(p.Time[minAt])},
                           {"max_at", Iso(p.Time[maxAt])}};
    };
    // With no points selected only these two keys are expected, without from, to or measurand
    // objects.
    QJsonObject expected{{"logfile", logfile}, {"points", count}};
    if (count > 0) {
        expected["from"] = Iso(p.Time[first]);
        expected["to"] = Iso(p.Time[first + count - 1]);
        if (!p.Press.isEmpty()) expected["pressure"] = measurand(p.Press, f.PressUnitStr());
        if (!p.Temp.isEmpty()) expected["temperature"] = measurand(p.Temp, f.TempUnitStr());
    }
    // Equal key sets prove the tool omits from, to and the measurands when no point is selected,
    // and omits a measurand the logfile lacks.
    QCOMPARE(o.keys(), expected.keys());
    for (const QString& key : expected.keys()) {
        if (!expected[key].isObject()) {
            QCOMPARE(o[key], expected[key]);
            continue;
        }
        const QJsonObject want = expected[key].toObject(), got = o[key].toObject();
        QCOMPARE(got.keys(), want.keys());
        // Unit, extremes and their times come straight from single values and must match exactly.
        for (const char* exact : {"unit", "min", "max", "min_at", "max_at"})
            QCOMPARE(got[exact], want[exact]);
        // Mean and deviation at full precision: not rounded to the display's decimals.
        for (const char* close : {"mean", "std"}) {
            const double a = got[close].toDouble(), b = want[close].toDouble();
            // A relative tolerance of 1e-12, absolute for values below 1. This allows for
            // summation order while still failing values rounded for display.
            QVERIFY2(std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)),
                     qPrintable(QStringLiteral("%1 %2: %3 vs %4")
                                    .arg(key, close)
                                    .arg(a, 0, 'g', 17)
                                    .arg(b, 0, 'g', 17)));
        }
    }
}

// Without --json: the same figures as text, numbers in the locale's format.
void TestCliScripts::statsText() {
    // Logfile 1 is temperature only, in °F, with 45 points.
    const TLogfile& f = *fTarvo.GetFile(1);
    const TPoints p = PointsOf(f);
    const Run r = Cli({"stats", fFile, "--logfile", "1"});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Dropping empty parts ignores blank lines and the trailing newline before counting.
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // min_element returns the first smallest value, matching the point whose time the tool prints.
    const auto it = std::min_element(p.Temp.begin(), p.Temp.end());
    QLocale german(QStringLiteral("de_DE"));
    // The shortest round-trip form in German, with no group separator, as the tool prints numbers.
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    QCOMPARE(lines.mid(0, 6),
             (QStringList{"Logfile: 1", "Points:  45", "From:    " + Iso(p.Time[0]),
                          "To:      " + Iso(p.Time[44]), "Temperature [°F]",
                          "  Min:   " + german.toString(*it, 'g', QLocale::FloatingPointShortest) +
                              "  at " + Iso(p.Time[int(it - p.Temp.begin())])}));
    // The remaining three lines are counted but not compared.
    QCOMPARE(lines.size(), 9);
}

QTEST_GUILESS_MAIN(TestCliScripts)
#include "test_cli_scripts.moc"
