// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli props: the properties list and the five entries of a saved logfile, exit codes.
#include "logdata/Container.h"
#include "logdata/FileProperties.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/CliRun.h"
#include "support/TestLocale.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
using Run = TCliRun;

// Runs the tool at the build-time path TARVO_CLI with the German test environment, so decimal
// commas and dd.MM.yyyy dates appear in its output; the result carries the exit code and the
// stdout and stderr texts.
Run Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}

// Two logfiles: pressure only (slot 0) and a temperature-only one in °F with two entries.
void WriteFile(const QString& Name) {
    // Slot 0 holds pressure only and slot 1 temperature only. Both share the range, serial base,
    // rate and the three raw values. Only the measurand and the temperature unit differ.
    TTarvo tarvo;
    TDateTime start = 0;
    // One start time for both logfiles. Three points at 1000 ms give the expected end time of
    // 09:05:10.
    TryEncodeDateTime({2026, 3, 14, 9, 5, 7, 0}, start);
    for (int slot = 0; slot < 2; ++slot) {
        TLogfile& f = *tarvo.GetFile(slot);
        // Measurand code 0 is the pressure-only logfile and 1 the temperature-only one, as the
        // expected lines show.
        f.SetMeasurands(slot == 0 ? 0 : 1);
        f.SetPresstype(1);
        f.SetPMIN(0);
        f.SetPMAX(10);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        // Tempunit 1 on slot 1 turns the -40…85 range into the -40,0 … 185,0 °F that the props
        // text expects.
        f.SetTempunit(slot == 0 ? 0 : 1);
        f.SetSensorSerialNo(4711 + slot);
        f.SetSamplerate(5); // 1000 ms
        // Slot 1 keeps the raw values, and raw 0 and 65535 appear as the range ends -40,0 and
        // 185,0 °F. Their mean with the middle value is 72,5. Slot 0 squeezes them into
        // 6554…19661.
        for (int raw : {0, 65535, 32768})
            f.AddData(std::uint16_t(slot == 0 ? 6554 + raw / 5 : raw));
        f.SetStartTime(start);
    }
    // Entry 0 is written as "enabled;name;value" and is listed as "[x] Operator\tJ. Smith". Entry
    // 4 with empty fields is listed as "[x] \t". Unwritten entries 1 to 3 show the default "[ ]
    // Name\tValue".
    tarvo.GetFile(1)->SetFileInfo(0, QStringLiteral("1;Operator;J. Smith"));
    tarvo.GetFile(1)->SetFileInfo(4, QStringLiteral("1;;"));
    // Without this count the saved file would not offer logfile 1, and "--logfile 1" would fail.
    tarvo.SetLoadedFileCount(2);
    QCOMPARE(SaveToFile(tarvo, 0, true, Name), frOk);
}
} // namespace

class TestCliProps : public QObject {
    Q_OBJECT
private slots:
    void props();
    void failures_data();
    void failures();
};

void TestCliProps::props() {
    QTemporaryDir dir;
    const QString name = dir.filePath("props.tvl");
    WriteFile(name);

    // Logfile 1 is the second slot, the temperature-only logfile in °F with the custom entries.
    const Run run = Cli({"props", name, "--logfile", "1"});
    QCOMPARE(run.code, 0);
    // A successful run must leave stderr empty. On failure, the message shows what the tool wrote.
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QString expected = QStringLiteral("Sensor Serial no.=4712\n"
                                            "Start Time=14.03.2026 09:05:07\n"
                                            "End Time=14.03.2026 09:05:10\n"
                                            "Measurands=Temmperature only\n"
                                            "Pressure Range=- - -\n"
                                            "Pressure Type=- - -\n"
                                            "Temperature Range=-40,0 ... 185,0 \u00B0F\n"
                                            "Samplerate=1000 ms\n"
                                            "No. of recorded Values=3\n"
                                            "Min. Pressure=- - -\n"
                                            "Max. Pressure=- - -\n"
                                            "Mean Pressure=- - -\n"
                                            "Min. Temperature=-40,0 \u00B0F\n"
                                            "Max. Temperature=185,0 \u00B0F\n"
                                            "Mean Temperature=72,5 \u00B0F\n"
                                            "Custom File Information\n"
                                            "[x] Operator\tJ. Smith\n"
                                            "[ ] Name\tValue\n"
                                            "[ ] Name\tValue\n"
                                            "[ ] Name\tValue\n"
                                            "[x] \t\n");
    // The whole text is compared, so the order, spelling, placeholders "- - -" and the trailing
    // newline are all fixed.
    QCOMPARE(run.out, expected);

    // The same lines as the dialog's list, in the tool's locale; logfile 0 by default.
    TTarvo tarvo;
    // Reads the file back so that the library's own property lines can serve as the expected text.
    QCOMPARE(ReadFromFile(tarvo, name), frOk);
    // The library formats in the current locale, so switching to de_DE makes its numbers and dates
    // match the tool's German output.
    LocaleScope locale("de_DE");
    QStringList lines;
    for (const TFileProperty& l : FilePropertyLines(tarvo, 0))
        lines << l.first + u'=' + l.second;
    // Without --logfile the tool must show logfile 0, the pressure-only one.
    const Run first = Cli({"props", name});
    QCOMPARE(first.code, 0);
    // Only the first lines are compared, as many as the library gives. The custom-entry block
    // after them is not part of that list.
    QCOMPARE(first.out.split(u'\n').mid(0, lines.size()), lines);
    QVERIFY(first.out.contains(QStringLiteral("Measurands=Pressure only\n")));
}

// Each row is one invalid call. "@" stands for the fixture path, and the text is a part the stderr
// message must contain.
void TestCliProps::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("no file") << QStringList{"props"} << "usage: tarvo-cli props";
    QTest::newRow("two files") << QStringList{"props", "@", "b.tvl"} << "usage: tarvo-cli props";
    QTest::newRow("unknown option")
        << QStringList{"props", "@", "--all"} << "usage: tarvo-cli props";
    QTest::newRow("bad number") << QStringList{"props", "@", "--logfile", "x"}
                                << "--logfile needs a number";
    // The fixture holds two logfiles, 0 and 1, so index 2 is one past the end.
    QTest::newRow("no such logfile") << QStringList{"props", "@", "--logfile", "2"}
                                     << "holds 2 logfile(s); there is no logfile 2";
    QTest::newRow("negative logfile")
        << QStringList{"props", "@", "--logfile", "-1"} << "there is no logfile -1";
    // Replaced by a path inside the fresh temporary directory that is never created.
    QTest::newRow("missing file") << QStringList{"props", "missing.tvl"} << "cannot open";
}

// Every failure must exit with code 2, write nothing to stdout and name the problem on stderr.
void TestCliProps::failures() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString name = dir.filePath("props.tvl");
    WriteFile(name);
    // Substring replacement swaps the "@" argument for the fixture written just above.
    args.replaceInStrings(QStringLiteral("@"), name);
    args.replaceInStrings(QStringLiteral("missing.tvl"), dir.filePath("missing.tvl"));
    const Run run = Cli(args);
    QCOMPARE(run.code, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
}

QTEST_MAIN(TestCliProps)
#include "test_cli_props.moc"
