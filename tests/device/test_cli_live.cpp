// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli live against the simulated instrument: the readings on stdout, the file it
// writes, its exit codes, a stop by signal and a recording cut off by the link.
#include "logdata/Container.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "sim/SimEngine.h"
#include "support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <vector>

class TestCliLive : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    using Run = TCliRun;
    void Prepare(QProcess& P) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVO_PORT_DIR", fTemp.filePath("ports"));
        P.setProcessEnvironment(env);
    }
    Run Cli(const QStringList& Args) {
        return RunCli(QStringLiteral(TARVO_CLI), Args,
                      {{QStringLiteral("TARVO_PORT_DIR"), fTemp.filePath("ports")}}, 60000);
    }
    TSimConfig Config() {
        TSimConfig c;
        c.PortDir = fTemp.filePath("ports");
        return c;
    }
    static QStringList Lines(const QString& Text) { return Text.split(u'\n', Qt::SkipEmptyParts); }
    // Reads a written recording; its one logfile lands in slot 0.
    static bool ReadBack(const QString& File, TTarvo& Tarvo) {
        return ReadFromFile(Tarvo, File) == frOk && Tarvo.LoadedFileCount() == 1;
    }

private slots:
    void initTestCase() { QVERIFY(fTemp.isValid()); }

    // --count N gives a file of N samples. Each reading on stdout is an answer; a tick that
    // got none (a slow instrument, or a program held up) repeats the answer before it, and
    // the summary says how many did, without naming a cause.
    void recordsCount_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("turnaround");
        QTest::addColumn<int>("count");
        QTest::newRow("instrument in time") << 75 << 0 << 10; // three answers after a stall
        QTest::newRow("slow instrument") << 50 << 120 << 20;
    }
    void recordsCount() {
        QFETCH(int, interval);
        QFETCH(int, turnaround);
        QFETCH(int, count);
        TSimConfig c = Config();
        c.TurnaroundMs = turnaround;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("count.tvl");
        const Run r = Cli({"live", "--port", sim.ComName(), "--interval", QString::number(interval),
                           "--count", QString::number(count), "-o", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = Lines(r.out);
        static const QRegularExpression reading(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t-?\\d+\\.\\d+ "
                           "bar\\t-?\\d+\\.\\d °C$"));
        for (const QString& l : lines)
            QVERIFY2(reading.match(l).hasMatch(), qPrintable(l));
        QVERIFY2(r.err.contains(
                     QStringLiteral("%1 samples at %2 ms written to").arg(count).arg(interval)),
                 qPrintable(r.err));
        QVERIFY(!r.err.contains("instrument"));
        static const QRegularExpression repeats(
            QStringLiteral("; (\\d+) of them repeat the previous "
                           "answer, as no answer came in their "
                           "interval"));
        const QRegularExpressionMatch m = repeats.match(r.err);
        const int repeated = m.hasMatch() ? m.captured(1).toInt() : 0;
        QCOMPARE(int(lines.size()) + repeated, count);
        if (turnaround > interval) QVERIFY2(repeated > 0, qPrintable(r.err));

        TTarvo t;
        QVERIFY(ReadBack(out, t));
        const TLogfile& f = *t.GetFile(0);
        QCOMPARE(f.Count(), 2 * count);
        QCOMPARE(int(f.Measurands()), 2);
        QCOMPARE(int(f.Samplerate()), interval == 75 ? 22 : 21);
        QCOMPARE(f.Source(), fsLiveMeasurement);
        QCOMPARE(f.SensorSerialNo(), 5001);
        // Readings carry the wall clock: the first at the recording's start, each later one
        // no earlier than its tick.
        auto readingMs = [&](int Line) {
            return DateTimeToMSecs(DateTimeFromQt(QDateTime::fromString(
                lines[Line].section(u'\t', 0, 0), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
        };
        const std::int64_t startMs = DateTimeToMSecs(f.StartTime());
        QVERIFY2(readingMs(0) >= startMs && readingMs(0) - startMs < 1000,
                 qPrintable(QStringLiteral("%1 %2").arg(readingMs(0)).arg(startMs)));
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(readingMs(i) - startMs >= std::int64_t(i) * interval, qPrintable(lines[i]));
    }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString out = fTemp.filePath("usage.tvl");
        QTest::newRow("interval not offered")
            << QStringList{"--interval", "60", "--count", "5", "-o", out} << "--interval MS";
        QTest::newRow("10 ms not offered")
            << QStringList{"--interval", "10", "--count", "5", "-o", out} << "--interval MS";
        QTest::newRow("no interval") << QStringList{"--count", "5", "-o", out} << "--interval MS";
        QTest::newRow("too few answers")
            << QStringList{"--interval", "50", "--count", "2", "-o", out} << "--count N";
        QTest::newRow("count and duration")
            << QStringList{"--interval", "50", "--count", "5", "--duration", "3", "-o", out}
            << "either";
        QTest::newRow("duration too short")
            << QStringList{"--interval", "1000", "--duration", "1.5", "-o", out} << "--duration";
        QTest::newRow("duration a millisecond short of three ticks")
            << QStringList{"--interval", "50", "--duration", "0.099", "-o", out} << "--duration";
        QTest::newRow("no output") << QStringList{"--interval", "50", "--count", "5"} << "-o FILE";
        QTest::newRow("folder missing")
            << QStringList{"--interval", "50", "--count", "5", "-o", fTemp.filePath("no/x.tvl")}
            << "cannot write";
        QTest::newRow("output is a folder")
            << QStringList{"--interval", "50", "--count", "5", "-o", fTemp.path()}
            << "cannot write";
    }
    void wrongUsage() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        TSimEngine sim(Config());
        QVERIFY(sim.Start());
        const Run r = Cli(QStringList{"live", "--port", sim.ComName()} + args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Nothing was asked of the instrument.
        QCOMPARE(sim.CommandCount(), 0);
    }

    void noInstrument() {
        const QString out = fTemp.filePath("none.tvl");
        const Run r =
            Cli({"live", "--port", "COM254", "--interval", "50", "--count", "5", "-o", out});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFile::exists(out));
    }

    // The link fails mid-recording: the values so far are written, stderr says so, exit 1.
    void cutOffSavesValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unplugged") << int(TSimFault::Unplug) << "Device Removed";
        QTest::newRow("reply one character short")
            << int(TSimFault::WrongLength) << "Incorrect string length";
    }
    void cutOffSavesValues() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TSimConfig c = Config();
        TSimFault f;
        f.Kind = TSimFault::TKind(kind);
        f.Nth = 4;
        f.Command = "GCV";
        c.Faults << f;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("cut.tvl");
        const Run r =
            Cli({"live", "--port", sim.ComName(), "--interval", "50", "--count", "10", "-o", out});
        QCOMPARE(r.code, 1);
        QCOMPARE(Lines(r.out).size(), 3);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        static const QRegularExpression cut(QStringLiteral("recording cut off: (\\d+) samples"));
        const QRegularExpressionMatch m = cut.match(r.err);
        QVERIFY2(m.hasMatch(), qPrintable(r.err));
        // Three answers, and the repeats of a tick missed between them if any.
        const int samples = m.captured(1).toInt();
        QVERIFY(samples >= 3);
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QCOMPARE(t.GetFile(0)->Count(), 2 * samples);
    }

    // With --reconnect an unplugged instrument is waited for: the same one coming back on its
    // port goes on recording into FILE-2.tvl, the count covering both files. Another one that
    // comes first is refused, and the wait goes on for the right one.
    void reconnectsToTheSameInstrument_data() {
        QTest::addColumn<bool>("anotherFirst");
        QTest::newRow("same instrument") << false;
        QTest::newRow("another instrument first") << true;
    }
    void reconnectsToTheSameInstrument() {
        QFETCH(bool, anotherFirst);
        TSimConfig c = Config();
        c.Serial = 4242;
        TSimFault f;
        f.Kind = TSimFault::Unplug;
        f.Nth = 4;
        f.Command = "GCV";
        c.Faults << f;
        auto sim = std::make_unique<TSimEngine>(c);
        QVERIFY(sim->Start());
        const int com = sim->ComNumber();
        const QString entry = sim->EntryPath();
        const QString out = fTemp.filePath(QStringLiteral("again%1.tvl").arg(anotherFirst));
        const QString out2 = fTemp.filePath(QStringLiteral("again%1-2.tvl").arg(anotherFirst));
        QProcess p;
        Prepare(p);
        p.start(QStringLiteral(TARVO_CLI), {"live", "--port", sim->ComName(), "--interval", "250",
                                            "--count", "12", "--reconnect", "-o", out});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(entry), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000); // the part before the unplug
        sim.reset();
        QString err;
        if (anotherFirst) {
            TSimConfig other = Config();
            other.Serial = 5353;
            other.ComNumber = com;
            TSimEngine wrong(other);
            QVERIFY(wrong.Start());
            QTRY_VERIFY_WITH_TIMEOUT(
                (err += QString::fromUtf8(p.readAllStandardError())).contains("serial number 5353"),
                15000);
            // Told goodbye after its identification, and not asked for more.
            QTRY_COMPARE(wrong.Commands().last(), QByteArray("ESC"));
            const QList<QByteArray> sent = wrong.Commands();
            QVERIFY(std::none_of(sent.begin(), sent.end(),
                                 [](const QByteArray& c) { return c.startsWith("GSI"); }));
            QCOMPARE(p.state(), QProcess::Running); // still waiting
        }
        TSimConfig back = Config();
        back.Serial = 4242;
        back.ComNumber = com;
        TSimEngine again(back);
        QVERIFY(again.Start());
        QVERIFY(p.waitForFinished(30000));
        err += QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(err.contains(QStringLiteral("Reconnecting to ")), qPrintable(err));
        TTarvo first;
        QVERIFY(ReadBack(out, first));
        const int firstSamples = int(first.GetFile(0)->Count() / 2);
        QVERIFY(firstSamples >= 3);
        QVERIFY2(err.contains(QStringLiteral("Reconnected")), qPrintable(err));
        TTarvo second;
        QVERIFY(ReadBack(out2, second));
        QCOMPARE(firstSamples + second.GetFile(0)->Count() / 2, 12);
        QCOMPARE(second.Serial(), 4242);
        QTRY_COMPARE(again.Commands().last(), QByteArray("ESC"));
    }

    // Waiting for an unplugged instrument ends with the recording's time: a session of three
    // seconds does not wait five minutes, and the part before the unplug stays written.
    void reconnectionWaitsNoLongerThanTheDuration() {
        TSimConfig c = Config();
        TSimFault f;
        f.Kind = TSimFault::Unplug;
        f.Nth = 4;
        f.Command = "GCV";
        c.Faults << f;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("short.tvl");
        const Run r = Cli({"live", "--port", sim.ComName(), "--interval", "250", "--duration", "3",
                           "--reconnect", "-o", out});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("the recording's time is up")), qPrintable(r.err));
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QVERIFY(!QFile::exists(fTemp.filePath("short-2.tvl")));
    }

    // SIGTERM while an unplugged instrument is waited for ends the wait and the command at
    // once; the part before the unplug stays written, and the cut-off is the exit code.
    void signalEndsTheWaitForReconnection() {
        TSimConfig c = Config();
        TSimFault f;
        f.Kind = TSimFault::Unplug;
        f.Nth = 4;
        f.Command = "GCV";
        c.Faults << f;
        TSimEngine sim(c);
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("waitsignal.tvl");
        QProcess p;
        Prepare(p);
        p.start(QStringLiteral(TARVO_CLI), {"live", "--port", sim.ComName(), "--interval", "250",
                                            "--count", "100", "--reconnect", "-o", out});
        QVERIFY(p.waitForStarted());
        QString err;
        QVERIFY(QTest::qWaitFor(
            [&] {
                err += QString::fromUtf8(p.readAllStandardError());
                return err.contains(QStringLiteral("Reconnecting to "));
            },
            15000));
        p.terminate(); // SIGTERM
        QVERIFY(p.waitForFinished(10000));
        err += QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(!err.contains(QStringLiteral("Reconnected")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("recording into")), qPrintable(err));
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QVERIFY(t.GetFile(0)->Count() / 2 >= 3);
        QVERIFY(!QFile::exists(fTemp.filePath("waitsignal-2.tvl")));
    }

    // A duration D at interval I records the ticks 0, I, 2I ... up to D, every time: the
    // smallest duration accepted gives three samples, not a race of a timer with the last tick.
    // (Intervals longer than a stall of a loaded machine: a held tick leaves a recording of
    // three samples with too few answers of its own.)
    void durationGivesItsTicks_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("samples");
        for (int run = 1; run <= 3; ++run) {
            QTest::addRow("250 ms x 0.5 s, run %d", run) << 250 << "0.5" << 3;
            QTest::addRow("250 ms x 1 s, run %d", run) << 250 << "1" << 5;
        }
        QTest::newRow("1000 ms x 2 s") << 1000 << "2" << 3;
        QTest::newRow("75 ms x 0.5 s") << 75 << "0.5" << 7;
    }
    void durationGivesItsTicks() {
        QFETCH(int, interval);
        QFETCH(QString, duration);
        QFETCH(int, samples);
        TSimEngine sim(Config());
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("duration.tvl");
        const Run r = Cli({"live", "--port", sim.ComName(), "--interval", QString::number(interval),
                           "--duration", duration, "-o", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QCOMPARE(t.GetFile(0)->Count(), 2 * samples);
    }

    // The reader of the readings goes away (| head -1): the readings stop going to stdout, the
    // recording goes on to its end and is saved, and the failed output is reported (exit 2).
    void readerGoesAway_data() {
        QTest::addColumn<QStringList>("limit");
        QTest::addColumn<int>("samples");
        QTest::newRow("--count") << QStringList{"--count", "30"} << 30;
        QTest::newRow("--duration") << QStringList{"--duration", "1"} << 21;
    }
    void readerGoesAway() {
        QFETCH(QStringList, limit);
        QFETCH(int, samples);
        TSimEngine sim(Config());
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("pipe.tvl");
        QFile::remove(out);
        const QString script =
            QStringLiteral("\"$0\" \"$@\" | head -n 1 >/dev/null; exit \"${PIPESTATUS[0]}\"");
        const Run r = RunCli(QStringLiteral("bash"),
                             QStringList{"-c", script, QStringLiteral(TARVO_CLI), "live", "--port",
                                         sim.ComName(), "--interval", "50", "-o", out} +
                                 limit,
                             // The C locale: the system's reason below is English.
                             {{QStringLiteral("TARVO_PORT_DIR"), fTemp.filePath("ports")},
                              {QStringLiteral("LC_ALL"), QStringLiteral("C")}},
                             60000);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("%1 samples at 50 ms written to").arg(samples)),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("tarvo-cli: Error writing to standard output: Broken pipe"),
                 qPrintable(r.err));
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QCOMPARE(t.GetFile(0)->Count(), 2 * samples);
        QTRY_COMPARE(sim.Commands().last(), QByteArray("ESC"));
    }

    // A FIFO as the output is written in place, as the other commands write one.
    void writesIntoAFifo() {
        TSimEngine sim(Config());
        QVERIFY(sim.Start());
        const QString fifo = fTemp.filePath("recording.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        QProcess reader;
        reader.setStandardOutputFile(fTemp.filePath("from-fifo.tvl"));
        reader.start(QStringLiteral("cat"), {fifo});
        QVERIFY(reader.waitForStarted());
        const Run r =
            Cli({"live", "--port", sim.ComName(), "--interval", "50", "--count", "5", "-o", fifo});
        if (!reader.waitForFinished(5000)) reader.kill();
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        TTarvo t;
        QVERIFY(ReadBack(fTemp.filePath("from-fifo.tvl"), t));
        QCOMPARE(t.GetFile(0)->Count(), 10);
    }

    // Ctrl+C or SIGTERM ends the recording as the user's stop does: saved, exit 0.
    void stopsOnSignal() {
        TSimEngine sim(Config());
        QVERIFY(sim.Start());
        const QString out = fTemp.filePath("signal.tvl");
        QProcess p;
        Prepare(p);
        p.start(QStringLiteral(TARVO_CLI),
                {"live", "--port", sim.ComName(), "--interval", "50", "-o", out});
        QVERIFY(p.waitForStarted());
        QByteArray stdoutText;
        QVERIFY(QTest::qWaitFor(
            [&] {
                stdoutText += p.readAllStandardOutput();
                return stdoutText.count('\n') >= 5;
            },
            10000));
        p.terminate(); // SIGTERM
        QVERIFY(p.waitForFinished(5000));
        stdoutText += p.readAllStandardOutput();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const int readings = int(stdoutText.count('\n'));
        // Each sample is a reading, or repeats one for a tick that got no answer.
        const QString err = QString::fromUtf8(p.readAllStandardError());
        static const QRegularExpression repeats(QStringLiteral("; (\\d+) of them repeat"));
        const QRegularExpressionMatch m = repeats.match(err);
        const int repeated = m.hasMatch() ? m.captured(1).toInt() : 0;
        TTarvo t;
        QVERIFY(ReadBack(out, t));
        QCOMPARE(t.GetFile(0)->Count() / 2, readings + repeated);
        // The instrument was released: the last command is the escape.
        QTRY_COMPARE(sim.Commands().last(), QByteArray("ESC"));
    }

    // Several ports: every instrument on the same ticks, each into its own file of exactly
    // the count (or the duration's samples), one line per tick on stdout with the readings of
    // each in port order. One that is not there fails alone.
    void severalAtOnce_data() {
        QTest::addColumn<QStringList>("limit");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("turnaround"); // of the second instrument
        QTest::newRow("count") << QStringList{"--count", "6"} << 6 << 0;
        QTest::newRow("duration") << QStringList{"--duration", "0.5"} << 6 << 0;
        QTest::newRow("one slow instrument") << QStringList{"--count", "8"} << 8 << 130;
    }
    void severalAtOnce() {
        QFETCH(QStringList, limit);
        QFETCH(int, samples);
        QFETCH(int, turnaround);
        std::vector<std::unique_ptr<TSimEngine>> sims;
        for (int i = 0; i < 3; ++i) {
            TSimConfig c = Config();
            c.Serial = 8001 + i;
            if (i == 1) c.TurnaroundMs = turnaround;
            sims.push_back(std::make_unique<TSimEngine>(c));
            QVERIFY(sims.back()->Start());
        }
        const QString folder =
            fTemp.filePath(QStringLiteral("several-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        QStringList args{"live"};
        for (const auto& sim : sims)
            args << "--port" << sim->ComName();
        const Run r =
            Cli(args + QStringList{"--interval", "100"} + limit + QStringList{"-o", folder});
        QCOMPARE(r.code, 0);
        // A line per tick: its time, then pressure and temperature of each instrument.
        const QStringList lines = Lines(r.out);
        QCOMPARE(lines.size(), samples);
        for (const QString& line : lines)
            QCOMPARE(line.split(u'\t').size(), 1 + 2 * 3);
        QDateTime first;
        for (int i = 0; i < 3; ++i) {
            const QString head = sims[i]->ComName() +
                                 QStringLiteral(": %1 samples at 100 ms written to ").arg(samples);
            const QStringList summary = Lines(r.err).filter(
                QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(head)));
            QCOMPARE(summary.size(), 1);
            const QString file = summary.first().mid(head.size()).section(u';', 0, 0);
            QVERIFY2(QFileInfo(file).fileName().startsWith(
                         QStringLiteral("TARVO-P-LOG_%1_").arg(8001 + i)),
                     qPrintable(file));
            TTarvo t;
            QVERIFY(ReadBack(file, t));
            QCOMPARE(t.GetFile(0)->Count(), 2 * samples);
            // The same first tick, to the second the file keeps.
            const QDateTime start = DateTimeToQt(t.GetFile(0)->StartTime());
            if (i == 0) first = start;
            QVERIFY(std::abs(start.msecsTo(first)) < 1000);
        }

        // An instrument that is not there fails alone; the others are still written (six
        // samples: a stall of a loaded machine may hold a tick, and fewer than three answers
        // would be no recording).
        sims.pop_back();
        const QString absent = fTemp.filePath(QStringLiteral("ports/COM77"));
        QFile(absent).open(QIODevice::WriteOnly); // a plain file, no terminal
        const QString rest = folder + QStringLiteral("/rest");
        QVERIFY(QDir().mkpath(rest));
        const Run bad = Cli({"live", "--port", sims[0]->ComName(), "--port", absent, "--interval",
                             "100", "--count", "6", "-o", rest});
        QCOMPARE(bad.code, 1);
        QVERIFY2(bad.err.contains(absent + QStringLiteral(": failed: ")), qPrintable(bad.err));
        QCOMPARE(QDir(rest).entryList(QDir::Files).size(), 1);
    }

    // Several ports with --reconnect: an unplugged instrument is waited for while the others
    // go on; when it comes back it records into a new file of its own, its files holding the
    // count together, and its readings are dashes on stdout meanwhile.
    void severalReconnectEach() {
        std::vector<std::unique_ptr<TSimEngine>> sims;
        for (int i = 0; i < 2; ++i) {
            TSimConfig c = Config();
            c.Serial = 8201 + i;
            if (i == 1) {
                TSimFault f;
                f.Kind = TSimFault::Unplug;
                f.Nth = 4;
                f.Command = "GCV";
                c.Faults << f;
            }
            sims.push_back(std::make_unique<TSimEngine>(c));
            QVERIFY(sims.back()->Start());
        }
        const QString portA = sims[0]->ComName(), portB = sims[1]->ComName();
        const int comB = sims[1]->ComNumber();
        const QString entryB = sims[1]->EntryPath();
        const QString folder = fTemp.filePath(QStringLiteral("several-reconnect"));
        QVERIFY(QDir().mkpath(folder));
        const auto filesOf = [&](int Serial) {
            return QDir(folder).entryList({QStringLiteral("TARVO-P-LOG_%1_*.tvl").arg(Serial)},
                                          QDir::Files, QDir::Name);
        };
        QProcess p;
        Prepare(p);
        p.start(QStringLiteral(TARVO_CLI), {"live", "--port", portA, "--port", portB, "--interval",
                                            "250", "--count", "12", "--reconnect", "-o", folder});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(entryB), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(filesOf(8202).size(), 1, 10000); // the part before the unplug
        sims.pop_back();
        TSimConfig back = Config();
        back.Serial = 8202;
        back.ComNumber = comB;
        TSimEngine again(back);
        QVERIFY(again.Start());
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QVERIFY2(Lines(err)
                         .filter(QRegularExpression(QStringLiteral("^%1: Reconnected").arg(portB)))
                         .size() == 1,
                 qPrintable(err));

        // A recorded all its ticks into one file; B's two files hold the count together.
        QCOMPARE(filesOf(8201).size(), 1);
        TTarvo a;
        QVERIFY(ReadBack(QDir(folder).filePath(filesOf(8201).first()), a));
        QCOMPARE(a.GetFile(0)->Count(), 24);
        QCOMPARE(filesOf(8202).size(), 2);
        qint64 samplesB = 0;
        for (const QString& f : filesOf(8202)) {
            TTarvo b;
            QVERIFY(ReadBack(QDir(folder).filePath(f), b));
            QVERIFY(b.GetFile(0)->Count() >= 6);
            samplesB += b.GetFile(0)->Count() / 2;
        }
        QCOMPARE(samplesB, 12);

        // A line per tick someone recorded: A's twelve readings all there, B's a dash while
        // it was away.
        int readingsA = 0, readingsB = 0;
        for (const QString& line : Lines(QString::fromUtf8(p.readAllStandardOutput()))) {
            const QStringList fields = line.split(u'\t');
            QCOMPARE(fields.size(), 5);
            readingsA += fields[1] != QLatin1String("-");
            readingsB += fields[3] != QLatin1String("-");
        }
        QCOMPARE(readingsA, 12);
        QVERIFY(readingsB >= 3 && readingsB <= 12);
        QTRY_COMPARE(again.Commands().last(), QByteArray("ESC"));
    }

    void severalPortsUsage() {
        TSimEngine a(Config()), b(Config());
        QVERIFY(a.Start());
        QVERIFY(b.Start());
        const QStringList two{"live",      "--port",     a.ComName(), "--port",
                              b.ComName(), "--interval", "100"};
        QCOMPARE(Cli(two + QStringList{"-o", fTemp.path()}).code, 2); // no end
        QCOMPARE(Cli(two + QStringList{"--count", "3", "-o", fTemp.filePath("x.tvl")}).code, 2);
    }
};

QTEST_GUILESS_MAIN(TestCliLive)
#include "test_cli_live.moc"
