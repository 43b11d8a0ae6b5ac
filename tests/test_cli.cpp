// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli as a user runs it: info, dump, exit codes and one-line failures.
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ChartFixture.h"
#include "support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

#include <unistd.h>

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
    void fullStdout_data();
    void fullStdout();
    void outputOntoInputRefused_data();
    void outputOntoInputRefused();
    void printNeedsPdfName();
    void dumpTimesAreTheExportTimes();
    void saveOnFullDiskKeepsOldFile();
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
    QCOMPARE(first[1], QStringLiteral("16.03.2026 09:30:00,000"));
    QCOMPARE(first[2], QStringLiteral("1000,0"));
    // Half a second apart: each row its own time.
    QCOMPARE(rows[2].split(u'\t')[1], QStringLiteral("16.03.2026 09:30:00,500"));
    QCOMPARE(rows[3].split(u'\t')[1], QStringLiteral("16.03.2026 09:30:01,000"));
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

// A command whose output goes to a full device fails with its reason, whatever it wrote.
void TestCli::fullStdout_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("info") << QStringList{"info", "@demo"};
    QTest::newRow("dump") << QStringList{"dump", "@demo", "--logfile", "2"};
    QTest::newRow("props") << QStringList{"props", "@demo"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("export") << QStringList{"export", "@demo", "-o", "-"};
}

void TestCli::fullStdout() {
    QFETCH(QStringList, args);
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    args.replaceInStrings("@demo", demo);
    TCliSetup setup;
    setup.StdoutFile = QStringLiteral("/dev/full");
    const Run r = RunCli(QStringLiteral(TARVO_CLI), args, GermanCliEnvironment(), 30000, setup);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.count(u'\n'), 1);
    const QStringList lines = CliMessages(r.err);
    QCOMPARE(lines.size(), 1);
    // The reason follows the colon.
    const QString prefix = QStringLiteral("Error writing to standard output: ");
    QVERIFY2(lines[0].startsWith(prefix) && lines[0].size() > prefix.size(), qPrintable(r.err));
}

// An output that is the input, by any name, is refused before anything is written.
void TestCli::outputOntoInputRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    for (const char* command : {"export", "picture", "print"}) {
        const QString c = QString::fromLatin1(command);
        QTest::addRow("%s, same name", command) << c << "@input";
        QTest::addRow("%s, other path", command) << c << "@dir/sub/../v.tvl";
        QTest::addRow("%s, symbolic link", command) << c << "@symlink";
        QTest::addRow("%s, hard link", command) << c << "@hardlink";
    }
}

void TestCli::outputOntoInputRefused() {
    QFETCH(QString, command);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    const QString input = dir.filePath("v.tvl");
    QCOMPARE(Cli({"make-demo", input}).code, 0);
    // The links carry the extension the command asks for, so only the sameness is refused.
    const QString ext = command == "export" ? "txt" : "pdf";
    const QString symlink = dir.filePath("link." + ext), hardlink = dir.filePath("hard." + ext);
    QVERIFY(QFile::link(input, symlink));
    QCOMPARE(::link(QFile::encodeName(input).constData(), QFile::encodeName(hardlink).constData()),
             0);
    QFile f(input);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    output.replace("@input", input).replace("@dir", dir.path());
    output.replace("@symlink", symlink).replace("@hardlink", hardlink);
    const Run r = Cli({command, input, "-o", output});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("tarvo-cli: ") && r.err.contains("is the input file"),
             qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(QFileInfo(symlink).isSymLink());
}

// print writes a PDF, so the name has to say so.
void TestCli::printNeedsPdfName() {
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    for (const char* name : {"page.png", "page", "page.pdf.txt"}) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        const Run r = Cli({"print", demo, "-o", out});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("the output name must end in .pdf"), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
    const QString upper = dir.filePath("PAGE.PDF");
    QCOMPARE(Cli({"print", demo, "-o", upper}).code, 0);
    QFile pdf(upper);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
}

// dump and export give every point the same time: at 333 ms the exact milliseconds, and a
// point at exactly midnight keeps its time like every other row.
void TestCli::dumpTimesAreTheExportTimes() {
    QTemporaryDir dir;
    const QString name = dir.filePath("333ms.tvl");
    {
        TTarvo tarvo;
        TLogfile& f = *tarvo.GetFile(0);
        f.SetMeasurands(0);
        f.SetSamplerate(3); // 333 ms
        f.SetPMIN(0);
        f.SetPMAX(10);
        f.Reserve(60000);
        for (int i = 0; i < 60000; ++i)
            f.AddData(std::uint16_t(6554 + (i * 7) % 52428));
        TDateTime start = 0;
        QVERIFY(TryEncodeDateTime({2026, 3, 15, 0, 0, 0, 0}, start));
        f.SetStartTime(start);
        tarvo.SetLoadedFileCount(1);
        QCOMPARE(tarvo.SaveToFile(0, true, name), frOk);
    }
    const Run dump = Cli({"dump", name});
    QCOMPARE(dump.code, 0);
    const QString csv = dir.filePath("333ms.csv");
    const Run exp = Cli({"export", name, "--no-header", "-o", csv});
    QCOMPARE(exp.code, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QStringList rows = dump.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + 60000);
    QCOMPARE(lines.size(), 60000);
    rows.removeFirst();
    int differ = 0;
    QString first;
    for (int k = 0; k < 60000; ++k) {
        const QStringList d = rows[k].split(u'\t'), e = lines[k].split(u';');
        const QString exportTime = e[0] + u' ' + e[1];
        if (d[1] != exportTime || d[2] != e[2]) {
            if (!differ++) first = rows[k] + QStringLiteral(" / ") + lines[k];
        }
    }
    QVERIFY2(differ == 0,
             qPrintable(QStringLiteral("%1 rows differ, first: %2").arg(differ).arg(first)));
    QCOMPARE(rows[0].split(u'\t')[1], QStringLiteral("15.03.2026 00:00:00,000"));
    QCOMPARE(rows[59999].split(u'\t')[1], QStringLiteral("15.03.2026 05:32:59,667"));
}

// A recording that does not fit on the disk is not saved in part over an older file.
void TestCli::saveOnFullDiskKeepsOldFile() {
    QTemporaryDir dir;
    const QString name = dir.filePath("demo.tvl");
    const QByteArray before = "an older recording";
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    TCliSetup setup;
    setup.FileSizeLimit = 4096; // the demo takes about 8 kB
    const Run r = RunCli(QStringLiteral(TARVO_CLI), {"make-demo", name}, {}, 30000, setup);
    QCOMPARE(r.code, 2);
    QVERIFY2(CliMessages(r.err).size() == 1 && r.err.contains("Error writing file " + name),
             qPrintable(r.err));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.tvl"});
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
