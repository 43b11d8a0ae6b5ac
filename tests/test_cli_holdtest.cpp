// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli holdtest and the limits of stats, on a logfile the test writes and works out by hand.
#include "logdata/Container.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/CliRun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Runs the CLI binary named by TARVO_CLI in the German environment; the expected texts below rely
// on its decimal comma, such as 8,5.
TCliRun Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}

// Returns an empty object when the bytes are not valid JSON or not an object, so callers can check
// isEmpty, and a field lookup on bad output yields null rather than crashing.
QJsonObject ParseObject(const QByteArray& Bytes) {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(Bytes, &e);
    return e.error == QJsonParseError::NoError && d.isObject() ? d.object() : QJsonObject();
}

// Five points one second apart from 2026-03-14 10:00:00, in bar with one bar per increment:
// 10, 10, 9, 9, 8. Logfile 0 has temperatures beside them, logfile 1 the pressures alone and
// logfile 2 only temperatures.
const int kBar[] = {10, 10, 9, 9, 8};
// Raw temperature increments; the tests convert them with the logfile's IncToFloatTemp and never
// rely on a scale of their own, and they rise from point to point, so the first is the minimum and
// the last the maximum.
const int kTempRaw[] = {31000, 31100, 31200, 31300, 31500};

// Fills the first three logfiles of T and saves them to Name; T stays in memory, so later tests
// can convert increments through the same logfile objects.
void WriteFixture(const QString& Name, TTarvo& T) {
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2026, 3, 14, 10, 0, 0, 0}, start));
    for (int slot = 0; slot < 3; ++slot) {
        TLogfile& f = *T.GetFile(slot);
        // As used with the fixture comment above, code 2 gives slot 0 pressure with temperature, 0
        // gives slot 1 pressure alone and 1 gives slot 2 temperature alone.
        f.SetMeasurands(std::uint8_t(slot == 0 ? 2 : slot == 1 ? 0 : 1));
        f.SetSamplerate(5); // 1 s
        f.SetPressunit(0);
        f.SetPMIN(0);
        f.SetPMAX(52427);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        f.SetSensorSerialNo(4711);
        for (int k = 0; k < 5; ++k) {
            // A raw pressure is 6554 plus the bar value, such as 6564 for 10 bar, which the
            // expected pressures 10 to 8 in the tests confirm.
            if (slot != 2) f.AddData(std::uint16_t(6554 + kBar[k]));
            // Within each point the pressure word comes before the temperature word, so slot 0
            // holds ten words that alternate between the two.
            if (slot != 1) f.AddData(std::uint16_t(kTempRaw[k]));
        }
        f.SetStartTime(start);
    }
    T.SetLoadedFileCount(3);
    QCOMPARE(SaveToFile(T, 0, true, Name), frOk);
}

// The seconds digit follows a fixed 0, so only seconds 0 to 9 give valid times: At(4) is
// 2026-03-14T10:00:04.000, while At(10) would give 0010.
QString At(int Second) {
    return QStringLiteral("2026-03-14T10:00:0%1.000").arg(Second);
}
} // namespace

class TestCliHoldTest : public QObject {
    Q_OBJECT
private slots:
    // The fixture is written once, before all slots, and both the file and fTarvo are shared by
    // every test.
    void initTestCase() { WriteFixture(fFile, fTarvo); }

    // The JSON object whole, passed and not passed, with and without temperature.
    void json_data() {
        QTest::addColumn<int>("logfile");
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<int>("code");
        QTest::addColumn<QJsonObject>("expected"); // every field but temperature
        // With --checkpoints 2 the four-second window is cut into two parts, which gives points at
        // 0, 2 and 4 s; each delta is the change from the previous checkpoint, so the first has
        // none.
        const QJsonArray checkpoints{
            QJsonObject{
                {"time", At(0)}, {"pressure", 10}, {"delta", QJsonValue()}, {"faster", false}},
            QJsonObject{{"time", At(2)}, {"pressure", 9}, {"delta", -1}, {"faster", false}},
            QJsonObject{{"time", At(4)}, {"pressure", 8}, {"delta", -1}, {"faster", false}}};
        // Worked numbers: from 10 bar at 0 s to 8 bar at 4 s, the change is 8 - 10 = -2 and the
        // percentage is -2 / 10 * 100 = -20; the minimum, 8, falls at the last point.
        const QJsonObject common{{"direction", "falling"},
                                 {"unit", "bar"},
                                 {"from", At(0)},
                                 {"to", At(4)},
                                 {"duration_s", 4},
                                 {"start_pressure", 10},
                                 {"end_pressure", 8},
                                 {"change", -2},
                                 {"change_percent", -20},
                                 {"corrected_change", QJsonValue()},
                                 {"min_pressure", 8},
                                 {"min_at", At(4)},
                                 {"checkpoints", checkpoints}};
        QJsonObject passed = common;
        passed["result"] = "passed";
        // --max-drop 2 is taken in bar, and the drop of 2 bar does not exceed it, so the test
        // passes without any reasons.
        passed["allowed_drop"] = 2;
        passed["nominal"] = QJsonValue();
        passed["reasons"] = QJsonArray();
        QTest::newRow("passed, pressure only")
            << 1 << QStringList{"--max-drop", "2", "--checkpoints", "2"} << 0 << passed;
        // Logfile 0 must give the same fields as logfile 1; only the temperature object, which is
        // checked separately, may differ.
        QTest::newRow("passed, with temperature")
            << 0 << QStringList{"--max-drop", "2", "--checkpoints", "2"} << 0 << passed;
        QJsonObject failed = common;
        failed["result"] = "not passed";
        failed["allowed_drop"] = 1; // 10 % of 10 bar
        // The minimum of 8 bar lies below the nominal 9 and gives the second reason; with the drop
        // of 2 over the allowed 1, the result is not passed and the exit code is 3.
        failed["nominal"] = 9;
        failed["reasons"] = QJsonArray{
            "The pressure dropped by 2 bar, more than the allowed 1 bar.",
            "The minimum pressure 8 bar at 2026-03-14T10:00:04.000 lies below the nominal "
            "pressure 9 bar."};
        QTest::newRow("not passed, both reasons")
            << 1 << QStringList{"--max-drop", "10%", "--nominal", "9", "--checkpoints", "2"} << 3
            << failed;
    }
    void json() {
        QFETCH(int, logfile);
        QFETCH(QStringList, criteria);
        QFETCH(QJsonObject, expected);
        // --from has no seconds, yet the result's from is At(0), so a missing seconds part reads
        // as :00.
        const TCliRun r =
            Cli(QStringList{"holdtest", fFile, "--logfile", QString::number(logfile), "--from",
                            "2026-03-14T10:00", "--to", "2026-03-14T10:00:04", "--json"} +
                criteria);
        QTEST(r.code, "code");
        // Even a failed test, with exit 3, writes nothing to stderr.
        QCOMPARE(r.err, QString());
        QJsonObject o = ParseObject(r.bytes);
        QVERIFY2(!o.isEmpty(), qPrintable(r.out));
        // The temperature object is removed first, so the rest can be compared with a single
        // expected object; for the pressure-only logfile it must be null.
        const QJsonValue temperature = o.take("temperature");
        QCOMPARE(o, expected);
        if (logfile == 1) {
            QVERIFY(temperature.isNull());
            return;
        }
        const TLogfile& f = *fTarvo.GetFile(0);
        // Expected values come from the model's own conversion, so they are the same doubles the
        // CLI writes and QCOMPARE can match them exactly.
        const auto t = [&f](int Raw) { return double(f.IncToFloatTemp(std::uint16_t(Raw))); };
        QCOMPARE(temperature.toObject(), (QJsonObject{{"start", t(kTempRaw[0])},
                                                      {"end", t(kTempRaw[4])},
                                                      {"min", t(kTempRaw[0])},
                                                      {"max", t(kTempRaw[4])},
                                                      {"unit", "°C"}}));
    }

    // The temperature correction decides and is shown beside the change: warming by 500
    // increments (0.95 °C) at 2 bar per °C makes up for the fall of 2 bar.
    void temperatureCoefficient() {
        const TLogfile& f = *fTarvo.GetFile(0);
        // The raw warming of 500 increments, converted by the model, is about 0.95 °C according to
        // the comment above.
        const double warming = double(f.IncToFloatTemp(31500)) - double(f.IncToFloatTemp(31000));
        const TCliRun r =
            Cli({"holdtest", fFile, "--from", "2026-03-14T10:00", "--to", "2026-03-14T10:00:04",
                 "--max-drop", "0.5", "--temp-coefficient", "-2", "--json"});
        QCOMPARE(r.code, 0);
        const QJsonObject o = ParseObject(r.bytes);
        QCOMPARE(o["change"].toDouble(), -2.0);
        // Traced: -2 - (-2 × 0.95) = -0.1, so the corrected fall of 0.1 bar stays within the
        // allowed 0.5, and the result passes although the raw change of -2 would not.
        QCOMPARE(o["corrected_change"].toDouble(), -2.0 + 2 * warming);
        QCOMPARE(o["result"].toString(), QStringLiteral("passed"));
    }

    // Without --json: text in the locale, the result and every reason in words.
    void text() {
        const TCliRun r =
            Cli({"holdtest", fFile, "--logfile", "1", "--from", "2026-03-14T10:00", "--to",
                 "2026-03-14T10:00:04", "--max-drop", "1.2", "--average", "1"});
        // Exit 3 marks a test that was evaluated and not passed.
        QCOMPARE(r.code, 3);
        QCOMPARE(r.err, QString());
        // The text output puts every value in German format, so 8,5 appears with a comma even
        // though the option was given as 1.2.
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Result:        Not passed"));
        // Means over the first and last two points: 10 and 8,5.
        for (const char* line :
             {"Start:         10 bar", "End:           8,5 bar", "Allowed drop:  1,2 bar"})
            QVERIFY2(lines.contains(QString::fromUtf8(line)), qPrintable(r.out));
        QCOMPARE(lines.filter(QRegularExpression("^Reason: ")),
                 QStringList{"Reason:        The pressure dropped by 1,5 bar, more than the "
                             "allowed 1,2 bar."});
    }

    // Exit 2 for wrong usage and for a test that cannot be evaluated; 1 never.
    void failures_data() {
        QTest::addColumn<QStringList>("args"); // after "holdtest"; @ is the fixture
        QTest::addColumn<QString>("message");
        // Every row covers the fixture's five points unless it names its own window, so each row
        // fails for its own reason only.
        const QStringList window{"--from", "2026-03-14T10:00", "--to", "2026-03-14T10:00:04"};
        QTest::newRow("no --max-drop") << QStringList{"@"} + window << "--max-drop needed";
        QTest::newRow("no --to") << QStringList{"@", "--from", "2026-03-14T10:00", "--max-drop",
                                                "1"}
                                 << "--to needed";
        QTest::newRow("negative drop")
            << QStringList{"@", "--max-drop", "-1"} + window << "--max-drop needs";
        // The German environment does not make --max-drop accept a decimal comma; 0,5 is refused
        // like a word.
        QTest::newRow("drop in the locale's format")
            << QStringList{"@", "--max-drop", "0,5"} + window << "--max-drop needs";
        QTest::newRow("no number")
            << QStringList{"@", "--max-drop", "nan"} + window << "--max-drop needs";
        // Both 0 and 25 checkpoints are refused with the same message.
        QTest::newRow("no checkpoint")
            << QStringList{"@", "--max-drop", "1", "--checkpoints", "0"} + window
            << "--checkpoints needs";
        QTest::newRow("25 checkpoints")
            << QStringList{"@", "--max-drop", "1", "--checkpoints", "25"} + window
            << "--checkpoints needs";
        // The window from 10:00:01 to 10:00:01.999 holds only the point at 1 s.
        QTest::newRow("one point in the window") << QStringList{"@",
                                                                "--max-drop",
                                                                "1",
                                                                "--from",
                                                                "2026-03-14T10:00:01",
                                                                "--to",
                                                                "2026-03-14T10:00:01.999"}
                                                 << "fewer than two points";
        // Logfile 2 holds temperatures only, so there is no pressure to test.
        QTest::newRow("no pressure")
            << QStringList{"@", "--logfile", "2", "--max-drop", "1"} + window << "no pressure";
        QTest::newRow("coefficient without temperature")
            << QStringList{"@", "--logfile", "1", "--max-drop", "1", "--temp-coefficient", "1"} +
                   window
            << "needs a logfile with temperature";
        // An empty message matches any text, so these rows check only the exit code, the single
        // message and an empty stdout.
        QTest::newRow("no such logfile")
            << QStringList{"@", "--logfile", "7", "--max-drop", "1"} + window << "";
        QTest::newRow("unreadable file")
            << QStringList{"@missing", "--max-drop", "1"} + window << "";
        QTest::newRow("a report not named .pdf")
            << QStringList{"@", "--max-drop", "1", "-o", "@r.txt"} + window << "must end in .pdf";
        QTest::newRow("a report into no folder")
            << QStringList{"@", "--max-drop", "1", "-o", "@none/r.pdf"} + window
            << "Error writing file";
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The lone @ must be replaced before the prefix rule; otherwise it would become the
        // temporary directory with a slash and never the fixture path.
        args.replaceInStrings(QRegularExpression("^@$"), fFile);
        // @r.txt and @none/r.pdf become paths in this row's own directory, which the final check
        // needs to find empty.
        args.replaceInStrings(QRegularExpression("^@"), dir.path() + u'/');
        const TCliRun r = Cli(QStringList{"holdtest"} + args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        const QStringList messages = CliMessages(r.err);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(message), qPrintable(r.err));
        // A failed run may leave no file in the directory, neither a report nor a partial or
        // temporary one.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // -o writes the report beside the result; the exit code stays the test's. A report that
    // cannot be written is a failure (exit 2) with no result on stdout, and an older report
    // stays as it was.
    void report_data() {
        QTest::addColumn<QString>("maxDrop");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("passed") << "2" << 0 << "Passed";
        QTest::newRow("not passed") << "1" << 3 << "Not passed";
    }
    void report() {
        QFETCH(QString, maxDrop);
        QFETCH(QString, verdict);
        // Without pdftotext the report cannot be read back, so the test is skipped rather than
        // failed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        const QStringList args{"holdtest",   fFile,
                               "--from",     "2026-03-14T10:00",
                               "--to",       "2026-03-14T10:00:04",
                               "--max-drop", maxDrop,
                               "--json",     "-o",
                               pdf};
        const TCliRun r = Cli(args);
        QTEST(r.code, "code");
        QCOMPARE(r.err, QString());
        // The JSON result is the verdict in lower case, passed or not passed, while the report
        // spells it Passed or Not passed.
        QCOMPARE(ParseObject(r.bytes)["result"].toString(), verdict.toLower());
        QProcess text;
        // -layout keeps each label and its value on one line, which the regular expressions below
        // depend on.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, "-"});
        QVERIFY(text.waitForFinished(30000) && text.exitCode() == 0);
        const QString report = QString::fromUtf8(text.readAllStandardOutput());
        // The German locale of the run: the pressures with the logfile's unit.
        QVERIFY2(report.contains(QRegularExpression("\\n\\s*" + verdict + "\\n")),
                 qPrintable(report));
        for (const char* line : {"Start pressure:\\s+10 bar", "End pressure:\\s+8 bar",
                                 "Sensor Serial No.:\\s+4711", "Tested by", "Witness"})
            QVERIFY2(report.contains(QRegularExpression(QString::fromUtf8(line))), line);

        // The same report again, on a full disk: the one written stays, byte for byte.
        const QByteArray before = ReadAll(pdf);
        TCliSetup full;
        // The limit given through TCliSetup is far below a report's size, so the second write
        // cannot complete.
        full.FileSizeLimit = 1024; // far less than a report
        const TCliRun failed =
            RunCli(QStringLiteral(TARVO_CLI), args, GermanCliEnvironment(), 30000, full);
        QCOMPARE(failed.code, 2);
        QVERIFY(failed.out.isEmpty());
        const QStringList messages = CliMessages(failed.err);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Error writing file " + pdf + ": "),
                 qPrintable(failed.err));
        QCOMPARE(ReadAll(pdf), before);
        // No temporary file, hidden or not, may be left beside the report.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.pdf"});
    }

    // stats with limits: runs strictly beyond them, per measurand that has limits.
    void statsLimits() {
        // Traced: 10 and 10 at 0 and 1 s lie above 9.5, which makes one high run of 2 points and 2
        // s; 9 and 9 lie between the limits; 8 at 4 s lies below 8.5, which makes one low run.
        // That gives 3 points outside, 3 s in all, and the earlier high run comes first.
        const TCliRun r = Cli({"stats", fFile, "--json", "--high", "9.5", "--low", "8.5"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QJsonObject o = ParseObject(r.bytes);
        const QJsonObject high{{"side", "high"}, {"from", At(0)},   {"to", At(1)},
                               {"points", 2},    {"duration_s", 2}, {"extreme", 10}};
        const QJsonObject low{{"side", "low"}, {"from", At(4)},   {"to", At(4)},
                              {"points", 1},   {"duration_s", 1}, {"extreme", 8}};
        QCOMPARE(o["pressure"].toObject()["limits"].toObject(),
                 (QJsonObject{{"high", 9.5},
                              {"low", 8.5},
                              {"events", QJsonArray{high, low}},
                              {"points_outside", 3},
                              {"time_outside_s", 3},
                              {"first", high}}));
        // Only pressure limits were given, so temperature carries no limits key at all.
        QVERIFY(!o["temperature"].toObject().contains("limits"));

        // A high limit alone; nothing beyond it.
        const QJsonObject t =
            ParseObject(Cli({"stats", fFile, "--json", "--temp-high", "100"}).bytes);
        // With a high limit alone, low is null; no point exceeds 100, so there are no events and
        // first is null.
        QCOMPARE(t["temperature"].toObject()["limits"].toObject(),
                 (QJsonObject{{"high", 100},
                              {"low", QJsonValue()},
                              {"events", QJsonArray()},
                              {"points_outside", 0},
                              {"time_outside_s", 0},
                              {"first", QJsonValue()}}));
        QVERIFY(!t["pressure"].toObject().contains("limits"));

        const TCliRun text = Cli({"stats", fFile, "--logfile", "1", "--low", "8.5"});
        QCOMPARE(text.code, 0);
        // The text names the limit in German format, 8,5, and counts the single low point at 4 s
        // with its minimum of 8 bar.
        const QString excursions =
            QStringLiteral("\n  Limits:  low 8,5\n  Outside: 1 points, 1 s, 1 excursions\n"
                           "    low   %1 - %1  1 points  1 s  min 8 bar\n")
                .arg(At(4));
        QVERIFY2(text.out.contains(excursions), qPrintable(text.out));

        // A high limit below the low one is refused with exit 2 and nothing on stdout.
        const TCliRun crossed = Cli({"stats", fFile, "--high", "1", "--low", "2"});
        QCOMPARE(crossed.code, 2);
        QVERIFY(crossed.out.isEmpty());
    }

private:
    QTemporaryDir fDir;
    // fFile is built from fDir in its initializer, so fDir must stay declared before it; members
    // are constructed in declaration order.
    QString fFile = fDir.filePath("fixture.tvl");
    TTarvo fTarvo;
};

QTEST_GUILESS_MAIN(TestCliHoldTest)
#include "test_cli_holdtest.moc"
