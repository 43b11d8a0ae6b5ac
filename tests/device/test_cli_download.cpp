// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli download against the simulated instrument: progress on stderr, and a failed
// download that still saves the logfiles it read completely.
#include "protocol/Tarvo.h"
#include "sim/SimEngine.h"
#include "support/CliRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCliDownload : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    using Run = TCliRun;
    Run Cli(const QStringList& Args) {
        return RunCli(QStringLiteral(TARVO_CLI), Args,
                      {{QStringLiteral("TARVO_PORT_DIR"), fTemp.filePath("ports")}}, 60000);
    }
    static TSimConfig ThreeLogfiles() {
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 600;
        c.Logfiles[1].Length = 100;
        c.Logfiles[2].Length = 300;
        return c;
    }

private slots:
    void initTestCase() { QVERIFY(fTemp.isValid()); }

    void downloadShowsProgress() {
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("all.tvl");
        const Run r = Cli({"download", "--port", sim.ComName(), "-o", out});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("3 logfile(s) written to"), qPrintable(r.out));
        // Not a terminal: plain lines, no carriage returns.
        QVERIFY(!r.err.contains(u'\r'));
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains("File 1 of 3 / Block 1, 25 %, Estimating time left..."),
                 qPrintable(r.err));
        QCOMPARE(lines.last(), QStringLiteral("File 3 of 3 / Block 2, 100 %, 0 s left"));
        TTarvo t;
        QCOMPARE(t.ReadFromFile(out), frOk);
        QCOMPARE(int(t.LoadedFileCount()), 3);
    }

    void failedDownloadSavesCompleteLogfiles_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("complete");
        QTest::newRow("third file lost") << "GLF2" << 2;
        QTest::newRow("nothing complete") << "GNP" << 0;
    }
    void failedDownloadSavesCompleteLogfiles() {
        QFETCH(QString, command);
        QFETCH(int, complete);
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        TSimFault f;
        f.Kind = TSimFault::NoReply;
        f.Nth = 1;
        f.Command = command;
        c.Faults << f;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath(QStringLiteral("part%1.tvl").arg(complete));
        const Run r = Cli({"download", "--port", sim.ComName(), "-o", out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Device is not responding"), qPrintable(r.err));
        if (complete == 0) {
            QVERIFY(r.err.contains("None of the 3 logfiles was read completely"));
            QVERIFY(r.err.contains("nothing written"));
            QVERIFY(!QFile::exists(out));
            return;
        }
        QVERIFY(r.err.contains("2 of 3 logfiles were read completely and are kept."));
        QVERIFY2(r.err.contains("download failed: the 2 of 3 logfiles read completely were "
                                "written to " +
                                out),
                 qPrintable(r.err));
        TTarvo t;
        QCOMPARE(t.ReadFromFile(out), frOk);
        QCOMPARE(int(t.LoadedFileCount()), complete);
        QCOMPARE(t.GetFile(0)->Count(), 600);
        QCOMPARE(t.GetFile(1)->Count(), 100);
    }
};

QTEST_GUILESS_MAIN(TestCliDownload)
#include "test_cli_download.moc"
