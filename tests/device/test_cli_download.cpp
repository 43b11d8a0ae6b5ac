// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli download against the simulated instrument: progress on stderr, and a failed
// download that still saves the logfiles it read completely.
#include "logdata/Container.h"
#include "protocol/Tarvo.h"
#include "sim/SimEngine.h"
#include "support/CliRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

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

    // identify prints how far the instrument's clock is from the PC's among its lines;
    // download tells it on stderr, so that stdout stays free. An instrument without logger
    // reports no clock.
    void clockAgainstThisPc() {
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        const QDateTime now = QDateTime::currentDateTime();
        c.Clock = QDateTime(now.date(), now.time(), Qt::UTC).addSecs(-120);
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        // The reply may cross a second boundary on its way.
        const QStringList behind{QStringLiteral("Instrument clock: 2 min behind this PC"),
                                 QStringLiteral("Instrument clock: 2 min 1 s behind this PC")};
        const auto clockLines = [](const QString& Text) {
            return Text.split(u'\n').filter(
                QRegularExpression(QStringLiteral("^Instrument clock: ")));
        };
        const Run id = Cli({"identify", "--port", sim.ComName()});
        QCOMPARE(id.code, 0);
        QStringList lines = clockLines(id.out);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(behind.contains(lines.first()), qPrintable(id.out));
        // Right after the clock itself.
        QVERIFY(id.out.contains(
            QRegularExpression(QStringLiteral("\nClock: +[^\n]+\nInstrument clock: "))));

        const Run dl =
            Cli({"download", "--port", sim.ComName(), "-o", fTemp.filePath("clock.tvl")});
        QCOMPARE(dl.code, 0);
        QCOMPARE(dl.out, QString());
        // A message, as every line on stderr but the download's progress.
        lines = dl.err.split(u'\n').filter(
            QRegularExpression(QStringLiteral("^tarvo-cli: Instrument clock: ")));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(behind.contains(lines.first().mid(11)), qPrintable(dl.err));

        TSimConfig plain;
        plain.Logger = false;
        plain.PortDir = fTemp.filePath("ports");
        TSimEngine noLogger(plain);
        QVERIFY(noLogger.Start());
        const Run bare = Cli({"identify", "--port", noLogger.ComName()});
        QCOMPARE(bare.code, 0);
        QVERIFY(bare.out.contains(QLatin1String("Logger:            no")));
        QVERIFY(clockLines(bare.out).isEmpty());
    }

    void downloadShowsProgress() {
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("all.tvl");
        const Run r = Cli({"download", "--port", sim.ComName(), "-o", out});
        QCOMPARE(r.code, 0);
        // Standard output stays free for data: progress and summary both go to stderr, as the
        // live recording's summary does.
        QCOMPARE(r.out, QString());
        // Not a terminal: plain lines, no carriage returns.
        QVERIFY(!r.err.contains(u'\r'));
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains("File 1 of 3 / Block 1, 25 %, Estimating time left..."),
                 qPrintable(r.err));
        QCOMPARE(lines.at(lines.size() - 2),
                 QStringLiteral("File 3 of 3 / Block 2, 100 %, 0 s left"));
        QCOMPARE(lines.last(), QStringLiteral("tarvo-cli: 3 logfile(s) written to ") + out);
        TTarvo t;
        QCOMPARE(ReadFromFile(t, out), frOk);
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
        QCOMPARE(ReadFromFile(t, out), frOk);
        QCOMPARE(int(t.LoadedFileCount()), complete);
        QCOMPARE(t.GetFile(0)->Count(), 600);
        QCOMPARE(t.GetFile(1)->Count(), 100);
    }

    // A block one value short decodes, but the sum does not match what the instrument
    // reports, and the pressure-and-temperature logfile holds an odd number of values: the
    // data is saved and the download fails.
    void valuesThatDoNotAddUp() {
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        TSimFault f;
        f.Kind = TSimFault::WrongLength;
        f.Nth = 1;
        f.Command = QStringLiteral("GNP");
        f.Length = 4 * 256 - 4; // the first file's second block loses its last value
        c.Faults << f;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("short.tvl");
        const Run r = Cli({"download", "--port", sim.ComName(), "-o", out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("The instrument reports 1000 values in its memory, but 999 values "
                                "were read."),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("logfile 0 holds an odd number of values (599)"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("the 3 logfiles read were written to " + out), qPrintable(r.err));
        QVERIFY(!r.out.contains("written to"));
        TTarvo t;
        QCOMPARE(ReadFromFile(t, out), frOk);
        QCOMPARE(int(t.LoadedFileCount()), 3);
        QCOMPARE(t.GetFile(0)->Count(), 599);
        QCOMPARE(t.GetFile(1)->Count(), 100);
    }

    // SIGINT and SIGTERM stop the download before its next block: "ESC" goes to the
    // instrument, the logfiles read completely are saved, the exit code is 1.
    void stopSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void stopSignal() {
        QFETCH(int, signal);
        TSimConfig c = ThreeLogfiles();
        c.PortDir = fTemp.filePath("ports");
        // At the line rate the third file takes half a minute: time enough for the signal
        // to arrive however slow the machine is.
        c.Paced = true;
        c.Logfiles[2].Length = 40000;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath(QStringLiteral("stopped%1.tvl").arg(signal));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVO_PORT_DIR"), fTemp.filePath("ports"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVO_CLI), {"download", "--port", sim.ComName(), "-o", out});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        QDeadlineTimer deadline(60000);
        while (!err.contains("File 3 of 3 / Block 1") && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("File 3 of 3 / Block 1"), err.constData());
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(60000));
        err += p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains("Download cancelled. 2 of 3 logfiles were read completely"),
                 err.constData());
        QVERIFY2(err.contains("download cancelled: the 2 of 3 logfiles read completely were "
                              "written to"),
                 err.constData());
        QTRY_COMPARE(sim.Commands().last(), QByteArray("ESC"));
        QVERIFY(sim.Commands().size() < 10 + 40000 / 256);
        TTarvo t;
        QCOMPARE(ReadFromFile(t, out), frOk);
        QCOMPARE(int(t.LoadedFileCount()), 2);
        QCOMPARE(t.GetFile(0)->Count(), 600);
        QCOMPARE(t.GetFile(1)->Count(), 100);
    }

    // Several ports: every instrument at once, each into its own file named from the
    // instrument, a summary line per port; one that fails leaves the others saved and the exit
    // code 1. At the line rate they take about as long as the largest alone.
    void severalAtOnce() {
        QDir(fTemp.path()).mkpath(QStringLiteral("fleet"));
        const QString folder = fTemp.filePath(QStringLiteral("fleet"));
        std::vector<std::unique_ptr<TSimEngine>> sims;
        // Values of each instrument's two logfiles; the last two are alike (device and serial).
        const int sizes[] = {1000, 1500, 2000, 2000};
        const int serials[] = {7001, 7002, 7003, 7003};
        for (int i = 0; i < 4; ++i) {
            TSimConfig c;
            c.PortDir = fTemp.filePath("ports");
            c.Serial = serials[i];
            c.Paced = true;
            c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
            c.Logfiles[0].Length = c.Logfiles[1].Length = sizes[i];
            sims.push_back(std::make_unique<TSimEngine>(c));
            QVERIFY(sims.back()->Start());
        }
        QElapsedTimer alone;
        alone.start();
        const Run one = Cli({"download", "--port", sims[3]->ComName(), "-o",
                             fTemp.filePath(QStringLiteral("largest.tvl"))});
        const qint64 aloneMs = alone.elapsed();
        QCOMPARE(one.code, 0);

        QElapsedTimer together;
        together.start();
        const Run r =
            Cli({"download", "--port", sims[0]->ComName(), "--port", sims[1]->ComName(), "--port",
                 sims[2]->ComName(), "--port", sims[3]->ComName(), "-o", folder});
        const qint64 togetherMs = together.elapsed();
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.tvl")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 4);
        const QRegularExpression name(
            QStringLiteral("^TARVO-P-LOG_700[123]_\\d{8}-\\d{6}(_2)?\\.tvl$"));
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(name.match(files[i]).hasMatch(), qPrintable(files[i]));
            // Its port's line names its file, whole among the others' lines.
            const QString line = sims[i]->ComName() + ": 2 logfile(s) written to ";
            const QStringList lines = r.err.split(u'\n').filter(
                QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(line)));
            QCOMPARE(lines.size(), 1);
            TTarvo t;
            QCOMPARE(ReadFromFile(t, lines.first().mid(line.size())), frOk);
            QCOMPARE(t.Serial(), serials[i]);
            QCOMPARE(t.GetFile(1)->Count(), sizes[i]);
        }
        // Side by side, not one after another (which takes the sum, 3.3 times the largest).
        QVERIFY2(
            togetherMs < 2 * aloneMs,
            qPrintable(QStringLiteral("%1 ms together, %2 ms alone").arg(togetherMs).arg(aloneMs)));

        // One that does not answer: the other is still saved.
        TSimConfig mute = ThreeLogfiles();
        mute.PortDir = fTemp.filePath("ports");
        TSimFault f;
        f.Kind = TSimFault::NoReply;
        f.Nth = 1;
        f.Command = QStringLiteral("GNP");
        mute.Faults << f;
        TSimEngine broken(mute);
        QVERIFY(broken.Start());
        QDir(fTemp.path()).mkpath(QStringLiteral("half"));
        const QString half = fTemp.filePath(QStringLiteral("half"));
        const Run bad =
            Cli({"download", "--port", broken.ComName(), "--port", sims[0]->ComName(), "-o", half});
        QCOMPARE(bad.code, 1);
        QVERIFY2(bad.err.contains(QRegularExpression(QStringLiteral("(^|\n)") + broken.ComName() +
                                                     QStringLiteral(": failed: "))),
                 qPrintable(bad.err));
        QCOMPARE(QDir(half).entryList(QDir::Files).size(), 1);

        // Wrong usage: the same port twice, or an output that is no folder.
        QCOMPARE(Cli({"download", "--port", sims[0]->ComName(), "--port", sims[0]->ComName(), "-o",
                      half})
                     .code,
                 2);
        QCOMPARE(Cli({"download", "--port", sims[0]->ComName(), "--port", sims[1]->ComName(), "-o",
                      fTemp.filePath(QStringLiteral("largest.tvl"))})
                     .code,
                 2);
        QCOMPARE(Cli({"identify", "--port", sims[0]->ComName(), "--port", sims[1]->ComName()}).code,
                 2);
    }
};

QTEST_GUILESS_MAIN(TestCliDownload)
#include "test_cli_download.moc"
