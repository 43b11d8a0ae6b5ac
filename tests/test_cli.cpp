// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli as a user runs it: info, dump, exit codes and one-line failures.
#include "protocol/Tarvo.h"
#include "support/ChartFixture.h"
#include "support/CliRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {
using Run = TCliRun;

Run Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void infoAndDump();
    void failures_data();
    void failures();
    void wideRangePictureAndPrint_data();
    void wideRangePictureAndPrint();
};

void TestCli::infoAndDump() {
    QTemporaryDir dir;
    const QString name = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", name}).code, 0);

    const Run info = Cli({"info", name});
    QCOMPARE(info.code, 0);
    QVERIFY2(info.err.isEmpty(), qPrintable(info.err));
    const QStringList lines = info.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[1], QStringLiteral("Device: TARVO LOG"));
    QCOMPARE(lines[4], QStringLiteral("Logfiles: 3"));
    QVERIFY2(lines[5].startsWith(QStringLiteral(
                 "#0  Start time: 14.03.2026 09:30:00  End time: 14.03.2026 09:35:00")),
             qPrintable(lines[5]));
    QVERIFY(lines[5].contains(QStringLiteral("Pressure Range: 0,000 ... 10,000 bar")));
    QVERIFY(lines[5].contains(QStringLiteral("Values: 1200  Samplerate: 250 ms")));
    QVERIFY(lines[7].contains(QStringLiteral("Temperature Range: -40,0 ... 85,0 \u00B0C")));
    QVERIFY(lines[7].contains(QStringLiteral("Pressure and temperature")));

    const Run dump = Cli({"dump", name, "--logfile", "2"});
    QCOMPARE(dump.code, 0);
    const QStringList rows = dump.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + 900); // header and one row per pair
    QCOMPARE(rows[0], QStringLiteral("#\tDate/Time\tPressure [mbar]\tTemperature [\u00B0C]"));
    const QStringList first = rows[1].split(u'\t');
    QCOMPARE(first[0], QStringLiteral("1"));
    QCOMPARE(first[1], QStringLiteral("16.03.2026 09:30:00"));
    QCOMPARE(first[2], QStringLiteral("1000,0"));
    QCOMPARE(rows[3].split(u'\t')[1], QStringLiteral("16.03.2026 09:30:01"));
    const Run pressureOnly = Cli({"dump", name});
    QCOMPARE(pressureOnly.out.split(u'\n', Qt::SkipEmptyParts)[1].split(u'\t')[3],
             QStringLiteral("- - -"));
}

void TestCli::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringList{"info", "/nonexistent/x.tvl"}
                                  << "cannot open /nonexistent/x.tvl";
    QTest::newRow("damaged file") << QStringList{"info", "@damaged"} << "Error reading file ";
    QTest::newRow("no such logfile")
        << QStringList{"dump", "@demo", "--logfile", "7"} << "there is no logfile 7";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("no arguments") << QStringList{"info"} << "usage: tarvo-cli info";
    // A COM number no port can have is wrong usage, not a failure of the link.
    QTest::newRow("COM0") << QStringList{"identify", "--port", "COM0"} << "out of range";
    QTest::newRow("COM256") << QStringList{"download", "--port", "com256", "-o", "@demo"}
                            << "out of range";
    QTest::newRow("COM1000") << QStringList{"identify", "--port", "COM1000"} << "out of range";
}

void TestCli::failures() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.tvl");
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("0E000000540056004C00"));
    f.close();
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    args.replaceInStrings("@damaged", damaged);
    args.replaceInStrings("@demo", demo);
    const Run r = Cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count(u'\n'), 1); // one line
    QVERIFY2(r.err.contains(message), qPrintable(r.err));

    const Run help = Cli({"--help"});
    QCOMPARE(help.code, 0);
    for (const char* cmd : {"info FILE.tvl", "dump FILE.tvl [--logfile N]"})
        QVERIFY(help.out.contains(cmd));
}

void TestCli::wideRangePictureAndPrint_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("bar");
    QTest::newRow("0..100 bar in Pa") << 4 << 100.0;
    QTest::newRow("0..1000 bar in Pa") << 4 << 1000.0;
    QTest::newRow("0..1000 bar in mmH2O") << 8 << 1000.0;
}

// A wide range in a small unit (10^8 Pa) draws with as few scale ticks as any other range:
// the picture and the page come out, and no run of the tool takes more than a little memory.
void TestCli::wideRangePictureAndPrint() {
    QFETCH(int, unit);
    QFETCH(double, bar);
    QTemporaryDir dir;
    TTarvo device;
    TLogfile& L = *device.GetFile(0);
    FillChartFixture(L);
    L.SetPressunit(std::uint8_t(unit));
    L.SetPMAX(bar);
    device.SetLoadedFileCount(1);
    const QString tvl = dir.filePath("wide.tvl");
    QCOMPARE(device.SaveToFile(0, true, tvl), frOk);

    for (const QString& out : {dir.filePath("wide.png"), dir.filePath("wide.svg")}) {
        const Run r = Cli({"picture", tvl, "-o", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(out).size() > 0);
    }
    const QString pdf = dir.filePath("wide.pdf");
    const Run r = Cli({"print", tvl, "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(pdf).size() > 0);

    // The largest resident size of any finished run of the tool so far, in kB.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    QVERIFY2(usage.ru_maxrss < 300 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
