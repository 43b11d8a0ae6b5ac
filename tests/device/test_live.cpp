// SPDX-License-Identifier: GPL-3.0-or-later
// The live recorder against the simulated instrument: the stop rules, the rate list, the
// stored values of both reply forms, the timing, and recordings cut off by the link.
#include "device/DeviceOps.h"
#include "device/LiveRecorder.h"
#include "logdata/SampleTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

namespace {
// The host as the window would be: it keeps the flags, and the end of a connection stops the
// recording.
class TLiveTestHost : public TConsoleHost {
public:
    void StateChanged() override { ++Switches; }
    void DeviceEvent(TDeviceEvent Event) override {
        if (Event != TDeviceEvent::Ending) return;
        ++TimerStops;
        if (Recorder) Recorder->CutOff();
    }
    TLiveRecorder* Recorder = nullptr;
    int Switches = 0, TimerStops = 0;
};

TSimFault Fault(TSimFault::TKind Kind, int Nth, const QString& Command) {
    TSimFault f;
    f.Kind = Kind;
    f.Nth = Nth;
    f.Command = Command;
    return f;
}

// Answers every message with OK and records it; while the "Too few" box is up it runs
// WhileUp, as a nested event loop would let other events run.
class TBoxResponder : public IMessageResponder {
public:
    TBoxResponder() : fPrevious(SetMessageResponder(this)) {}
    ~TBoxResponder() override { SetMessageResponder(fPrevious); }
    TMsgDlgBtn Answer(const TMessage& Message) override {
        Texts << Message.Text;
        if (Message.Text.startsWith(QLatin1String("Too few Measurements")) && WhileUp) WhileUp();
        return mbOK;
    }
    std::function<void()> WhileUp;
    QStringList Texts;

private:
    IMessageResponder* fPrevious;
};

// A steady clock that the test can move forward, as a stall of the program would. Without
// Steady it stands still between the test's own moves, so that a pause of the machine misses
// no tick.
struct TJumpClock {
    std::shared_ptr<std::int64_t> Offset = std::make_shared<std::int64_t>(0);
    bool Steady = true;
    TMonotonicClock Clock() const {
        return [Offset = Offset, Steady = Steady] {
            using namespace std::chrono;
            const auto now = steady_clock::now().time_since_epoch();
            return (Steady ? std::int64_t(duration_cast<milliseconds>(now).count()) : 0) + *Offset;
        };
    }
};

// The raw pair a reply line of the communication log carries, read without our codec.
bool PairFromLogLine(const QString& Line, bool Separated, quint16& Press, quint16& Temp) {
    QString text = Line.mid(6); // "RxD < "
    text.remove(QStringLiteral("<CR>")).remove(QStringLiteral("<LF>"));
    bool ok1 = false, ok2 = false;
    if (Separated) {
        const QStringList parts = text.split(u';');
        if (parts.size() != 2) return false;
        Press = quint16(parts[0].toUInt(&ok1));
        Temp = quint16(parts[1].toUInt(&ok2));
    } else {
        Press = quint16(text.mid(0, 4).toUInt(&ok1, 16));
        Temp = quint16(text.mid(4, 4).toUInt(&ok2, 16));
    }
    return ok1 && ok2;
}
} // namespace

class TestLive : public QObject {
    Q_OBJECT

    QTemporaryDir fTemp;
    std::unique_ptr<TSimEngine> fSim;
    std::unique_ptr<TLiveTestHost> fHost;
    std::unique_ptr<TSerialConnection> fLink;
    std::unique_ptr<TTarvo> fTarvo;
    std::unique_ptr<TDeviceOps> fOps;
    std::unique_ptr<TLiveRecorder> fRecorder;
    QList<TLiveEnd> fEnds;
    int fStopAfter = 0; // the user stops after this many answers (0: never)
    // Of each answer: the sample it was stored in, and its arrival in milliseconds since the
    // first request, both on the recorder's clock.
    QList<std::int64_t> fSlots, fArrivals;
    TSerialConnection& Link() { return *fLink; }

    // Starts a simulator with Config, connects and prepares a recording at rate entry Index.
    bool Connect(TSimConfig Config, int Index, TMonotonicClock Clock = {}) {
        Config.PortDir = fTemp.filePath(QStringLiteral("ports"));
        fSim = std::make_unique<TSimEngine>(Config);
        QString error;
        if (!fSim->Start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        fHost = std::make_unique<TLiveTestHost>();
        fLink = std::make_unique<TSerialConnection>();
        fTarvo = std::make_unique<TTarvo>();
        fOps = std::make_unique<TDeviceOps>(*fHost, *fLink, *fTarvo);
        fOps->ComLog().SetEnabledSource([] { return true; });
        if (fOps->Connect(std::uint8_t(fSim->ComNumber())) != seNone) return false;
        UpdateLiveFile(*fTarvo, Index);
        fRecorder = std::make_unique<TLiveRecorder>(*fHost, *fOps, *fLink, *fTarvo);
        if (Clock) fRecorder->SetClock(std::move(Clock));
        fHost->Recorder = fRecorder.get();
        fEnds.clear();
        fSlots.clear();
        fArrivals.clear();
        QObject::connect(fRecorder.get(), &TLiveRecorder::Finished, this,
                         [this](TLiveEnd End) { fEnds << End; });
        QObject::connect(fRecorder.get(), &TLiveRecorder::ValueReceived, this,
                         [this](quint16, quint16, qint64 At) {
                             fSlots << Live().Count() / 2 - 1;
                             fArrivals << At - DateTimeToMSecs(Live().StartTime());
                             if (fStopAfter > 0 && fRecorder->Answers() == fStopAfter)
                                 fRecorder->Stop();
                         });
        return true;
    }
    bool Flag(std::uint8_t F) const { return fHost->AppState() & F; }
    const TLogfile& Live() const { return fTarvo->LiveData(); }
    QStringList LogLines(const char* Prefix) const {
        QStringList out;
        for (const QString& l : fOps->ComLog().Lines())
            if (l.startsWith(QLatin1String(Prefix))) out << l;
        return out;
    }
    // The reply line of each live value exchange.
    QStringList LiveReplies() const {
        const QStringList& lines = fOps->ComLog().Lines();
        QStringList out;
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("TxD > GCV"))) out << lines[i + 1];
        return out;
    }
    int LiveRequests() const {
        int n = 0;
        for (const QByteArray& c : fSim->Commands())
            n += c == "GCV";
        return n;
    }

    // What holds however late the program ran: every answer lies in the sample of a tick that
    // was due when its request went out - not before the previous answer came, not after its
    // own arrival - and the samples between two answers repeat the earlier one.
    void CheckSlots() const {
        const std::int64_t interval = fRecorder->IntervalMs();
        QCOMPARE(fRecorder->Answers(), std::int64_t(fSlots.size()));
        QCOMPARE(fRecorder->Answers() + fRecorder->HeldSamples(), std::int64_t(Live().Count() / 2));
        for (int i = 0; i < fSlots.size(); ++i) {
            const QString where = QStringLiteral("answer %1 in sample %2, arrived at %3 ms")
                                      .arg(i)
                                      .arg(fSlots[i])
                                      .arg(fArrivals[i]);
            QVERIFY2(fSlots[i] <= fArrivals[i] / interval, qPrintable(where));
            if (i == 0) {
                QCOMPARE(fSlots[i], std::int64_t(0));
                continue;
            }
            QVERIFY2(fSlots[i] > fSlots[i - 1], qPrintable(where));
            QVERIFY2(fSlots[i] >= fArrivals[i - 1] / interval, qPrintable(where));
            for (std::int64_t k = fSlots[i - 1] + 1; k < fSlots[i]; ++k) {
                QCOMPARE(Live().GetData(int(2 * k)), Live().GetData(int(2 * fSlots[i - 1])));
                QCOMPARE(Live().GetData(int(2 * k + 1)),
                         Live().GetData(int(2 * fSlots[i - 1] + 1)));
            }
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        qputenv("TARVO_PORT_DIR", QFile::encodeName(fTemp.filePath(QStringLiteral("ports"))));
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
    }

    void cleanup() {
        fStopAfter = 0;
        if (fHost) fHost->Recorder = nullptr;
        fRecorder.reset();
        if (fOps && fOps->PortOpen()) fOps->CloseForExit();
        fOps.reset();
        fSim.reset();
    }

    void durationText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0s";
        QTest::newRow("seconds") << qint64(7) << "7s";
        QTest::newRow("one minute") << qint64(60) << "1m 0s";
        QTest::newRow("minutes") << qint64(127) << "2m 7s";
        QTest::newRow("hours, zero parts after") << qint64(10800) << "3h 0m 0s";
        QTest::newRow("hours") << qint64(3725) << "1h 2m 5s";
        QTest::newRow("one day") << qint64(86400) << "1d 0h 0m 0s";
        QTest::newRow("day, zero hour inside") << qint64(86703) << "1d 0h 5m 3s";
        QTest::newRow("many days") << qint64(100 * 86400 + 1) << "100d 0h 0m 1s";
        QTest::newRow("negative") << qint64(-5) << "0s";
    }
    void durationText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DurationText(seconds), text);
    }

    void rateList_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("ms");
        QTest::newRow("50 ms") << 0 << 21 << 50;
        QTest::newRow("100 ms") << 2 << 23 << 100;
        QTest::newRow("125 ms") << 3 << 0 << 125;
        QTest::newRow("1 s") << 8 << 5 << 1000;
        QTest::newRow("150 s") << 21 << 18 << 150000;
    }
    void rateList() {
        QFETCH(int, index);
        QFETCH(int, code);
        QFETCH(int, ms);
        QCOMPARE(LiveRateCode(index), code);
        QCOMPARE(SamplerateToMs(std::uint8_t(code)), ms);
        QCOMPARE(LiveRateIndexForMs(ms), index);
    }
    void rateListRefusesOthers() {
        QCOMPARE(LiveRateCode(-1), -1);
        QCOMPARE(LiveRateCode(LiveRateCount), -1);
        // 10 ms and 25 ms exist as codes but are not offered.
        QCOMPARE(LiveRateIndexForMs(10), -1);
        QCOMPARE(LiveRateIndexForMs(25), -1);
        QCOMPARE(LiveRateIndexForMs(0), -1);
    }

    void measurementCountText_data() {
        QTest::addColumn<qint64>("answers");
        QTest::addColumn<qint64>("repeated");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << qint64(0) << "0";
        QTest::newRow("no repeats") << qint64(400) << qint64(0) << "400";
        QTest::newRow("repeats") << qint64(400) << qint64(151) << "400 (151 repeated)";
    }
    void measurementCountText() {
        QFETCH(qint64, answers);
        QFETCH(qint64, repeated);
        QFETCH(QString, text);
        QCOMPARE(MeasurementCountText(answers, repeated), text);
    }

    // The header comes from the instrument record; a missing entry keeps the previous code.
    void updateLiveFile() {
        TTarvo t;
        QCOMPARE(int(t.LiveData().Samplerate()), 0); // 125 ms before any recording
        t.SetPresstype(2);
        t.SetPMIN(1.0);
        t.SetPMAX(11.0);
        t.SetPressunit(3);
        t.SetTempunit(1);
        t.SetTMIN(-40.0);
        t.SetTMAX(85.0);
        t.SetUserUnitFactor(2.5);
        t.SetUserUnitString(QStringLiteral("XY"));
        t.SetSensorSerial(4711);
        TLogfile& live = t.LiveData();
        live.AddData(1);
        live.AddData(2);
        live.SetMeasurands(0);

        UpdateLiveFile(t, -1);
        QCOMPARE(int(live.Samplerate()), 0);
        UpdateLiveFile(t, 21);
        QCOMPARE(int(live.Samplerate()), 18);
        UpdateLiveFile(t, -1); // typed text that matches no entry
        QCOMPARE(int(live.Samplerate()), 18);
        UpdateLiveFile(t, 0);
        QCOMPARE(int(live.Samplerate()), 21);

        QCOMPARE(live.Count(), 0);
        QVERIFY(!live.Changed());
        QCOMPARE(live.StartTime(), 0.0);
        QVERIFY(!live.CurrentZoom().IsAssigned());
        QCOMPARE(live.Source(), fsLiveMeasurement);
        QCOMPARE(int(live.Measurands()), 2);
        // The range as stored: the same reading as the instrument's, tare included.
        QCOMPARE(double(live.StoredPMIN()), 1.0);
        QCOMPARE(double(live.PMIN()), double(t.PMIN()));
        QCOMPARE(double(live.PMAX()), double(t.PMAX()));
        QCOMPARE(int(live.Presstype()), 2);
        QCOMPARE(int(live.Pressunit()), 3);
        QCOMPARE(int(live.Tempunit()), 1);
        QCOMPARE(double(live.UserUnitFactor()), 2.5);
        QCOMPARE(live.UserUnitString(), QStringLiteral("XY"));
        QCOMPARE(live.SensorSerialNo(), 4711);
    }

    // The rule counts answers: samples that repeat an answer for a skipped tick (a slow
    // instrument, or a program held up) do not make a recording worth keeping.
    void stopAfterAnswers_data() {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("turnaround");
        QTest::addColumn<bool>("kept");
        QTest::newRow("one answer") << 1 << 0 << false;
        QTest::newRow("two answers") << 2 << 0 << false;
        QTest::newRow("three answers") << 3 << 0 << true;
        QTest::newRow("two slow answers, three samples") << 2 << 120 << false;
        QTest::newRow("three slow answers") << 3 << 120 << true;
    }
    void stopAfterAnswers() {
        QFETCH(int, answers);
        QFETCH(int, turnaround);
        QFETCH(bool, kept);
        ScriptedResponder responder;
        if (!kept)
            responder.Expect(mtInformation,
                             QStringLiteral("Too few Measurements recorded for displaying Data"));
        TSimConfig c;
        c.TurnaroundMs = turnaround;
        QVERIFY(Connect(c, 0));
        fStopAfter = answers;
        QVERIFY(fRecorder->Start());
        QVERIFY(Flag(asMeasuring));
        QVERIFY(!Link().ReceiverRunning());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));

        QCOMPARE(fEnds, QList<TLiveEnd>{kept ? TLiveEnd::Stopped : TLiveEnd::TooFew});
        QCOMPARE(fRecorder->Answers(), std::int64_t(answers));
        // A slow instrument leaves ticks without an answer.
        if (turnaround > 0) QVERIFY(fRecorder->HeldSamples() > 0);
        QVERIFY(!fRecorder->Running());
        QVERIFY(!Flag(asMeasuring));
        QVERIFY(Flag(asConnected));
        QCOMPARE(Flag(asLiveData), kept);
        const std::int64_t samples = fRecorder->Answers() + fRecorder->HeldSamples();
        QCOMPARE(Live().Count(), kept ? int(2 * samples) : 0);
        QCOMPARE(Live().Changed(), kept);
        QVERIFY(Link().ReceiverRunning());
        // One log entry per exchange.
        QCOMPARE(LogLines("TxD > GCV").size(), answers);
        if (kept) {
            CheckSlots();
            const TZoom& z = Live().CurrentZoom();
            QCOMPARE(z.PressMin(), double(Live().PMIN_Unit()));
            QCOMPARE(z.PressMax(), double(Live().PMAX_Unit()));
            QCOMPARE(z.TempMin(), double(Live().TMIN_Unit()));
            QCOMPARE(z.TempMax(), double(Live().TMAX_Unit()));
            QCOMPARE(z.TimeMin(), Live().StartTime());
            QCOMPARE(DateTimeToMSecs(z.TimeMax()) - DateTimeToMSecs(Live().StartTime()),
                     samples * 50);
        }
        // Stopped means stopped: no request goes out any more.
        const int commands = fSim->CommandCount();
        QTest::qWait(200);
        QCOMPARE(fSim->CommandCount(), commands);
    }

    // The flags change only by setting and clearing: the connection that ends while the
    // "Too few" box is up stays ended.
    void connectionEndsWhileTheBoxIsUp_data() {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("flag cleared") << false;
        QTest::newRow("unplugged") << true;
    }
    void connectionEndsWhileTheBoxIsUp() {
        QFETCH(bool, unplug);
        QVERIFY(Connect(TSimConfig{}, 0));
        TBoxResponder box;
        box.WhileUp = [&] {
            if (unplug) {
                fSim->Unplug();
                QVERIFY(QTest::qWaitFor([this] { return !fOps->PortOpen(); }, 5000));
            } else {
                fHost->ChangeState(0, asConnected);
            }
        };
        fStopAfter = 1;
        QVERIFY(fRecorder->Start());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));
        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::TooFew});
        QVERIFY(!box.Texts.isEmpty());
        QVERIFY(box.Texts.first().startsWith(QLatin1String("Too few Measurements")));
        QVERIFY(!Flag(asConnected));
        QVERIFY(!Flag(asMeasuring));
        QVERIFY(!Flag(asLiveData));
        if (unplug) {
            QCOMPARE(box.Texts.size(), 2);
            QCOMPARE(box.Texts.last(), QStringLiteral("Device Removed. Closing Connection!"));
            QVERIFY(!fOps->PortOpen());
            QVERIFY(!Link().ReceiverRunning());
        }
    }

    // Each stored pair is exactly the answer of its exchange, in both firmware reply forms.
    void storesEachAnswer_data() {
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("separated");
        QTest::newRow("fixed form, 1.05") << 1 << 5 << false;
        QTest::newRow("fixed form, 0.9") << 0 << 9 << false;
        QTest::newRow("separated form, 0.8") << 0 << 8 << true;
    }
    void storesEachAnswer() {
        QFETCH(int, main);
        QFETCH(int, minor);
        QFETCH(bool, separated);
        TSimConfig c;
        c.MainVersion = main;
        c.MinorVersion = minor;
        c.LiveWaveform = TWaveform::Ramp;
        c.LivePeriodMs = 1000;
        QVERIFY(Connect(c, 0));
        QList<QPair<quint16, quint16>> signalled;
        QList<qint64> arrivals;
        QObject::connect(fRecorder.get(), &TLiveRecorder::ValueReceived, this,
                         [&](quint16 P, quint16 T, qint64 At) {
                             signalled << qMakePair(P, T);
                             arrivals << At;
                         });
        fStopAfter = 8;
        QVERIFY(fRecorder->Start());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));
        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::Stopped});

        const QStringList replies = LiveReplies();
        QCOMPARE(replies.size(), 8);
        QCOMPARE(signalled.size(), 8);
        // A 50 ms rate is easily kept, but a program held up skips ticks: those samples
        // repeat the answer before them.
        CheckSlots();
        QSet<quint16> distinct;
        for (int i = 0; i < 8; ++i) {
            quint16 p = 0, t = 0;
            QVERIFY2(PairFromLogLine(replies[i], separated, p, t), qPrintable(replies[i]));
            QCOMPARE(Live().GetData(int(2 * fSlots[i])), p);
            QCOMPARE(Live().GetData(int(2 * fSlots[i] + 1)), t);
            QCOMPARE(signalled[i], qMakePair(p, t));
            distinct << p;
            // Arrivals lie on the wall clock after the recorded start.
            QVERIFY(arrivals[i] >= DateTimeToMSecs(Live().StartTime()));
        }
        QVERIFY(distinct.size() > 1); // the ramp moved: values are live, not one value copied
    }

    // Ticks follow the start time: no more than one request per interval, and every answer
    // in the sample of its tick.
    void keepsTheRate() {
        QVERIFY(Connect(TSimConfig{}, 0));
        QVERIFY(fRecorder->Start());
        QTest::qWait(1500);
        fRecorder->Stop();
        const std::int64_t elapsed = fRecorder->ElapsedMs();
        QVERIFY2(
            LiveRequests() <= elapsed / 50 + 1,
            qPrintable(QStringLiteral("%1 requests in %2 ms").arg(LiveRequests()).arg(elapsed)));
        QVERIFY(fRecorder->Answers() >= 5);
        CheckSlots();
        // The last sample belongs to the last answer.
        QCOMPARE(std::int64_t(Live().Count() / 2 - 1), fSlots.last());
    }

    // The program is held up after the next tick was set: the request that follows goes out
    // for the tick due when it leaves, and the ticks missed repeat the answer before.
    void stallBeforeARequest() {
        TJumpClock clock;
        QVERIFY(Connect(TSimConfig{}, 0, clock.Clock()));
        std::int64_t stalledAt = -1;
        QObject::connect(fRecorder.get(), &TLiveRecorder::ValueReceived, this, [&] {
            if (fRecorder->Answers() != 3) return;
            // Runs after the next tick is set and before its timer comes.
            QTimer::singleShot(0, this, [&] {
                stalledAt = fRecorder->ElapsedMs();
                *clock.Offset += 300;
            });
        });
        fStopAfter = 5;
        QVERIFY(fRecorder->Start());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));
        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::Stopped});
        QVERIFY(stalledAt >= 0);
        CheckSlots();
        // The fourth request left at least 300 ms after the stall began.
        QVERIFY2(fSlots[3] >= (stalledAt + 300) / 50,
                 qPrintable(
                     QStringLiteral("sample %1, stalled at %2 ms").arg(fSlots[3]).arg(stalledAt)));
        QVERIFY(fRecorder->HeldSamples() >= 5);
    }

    // A hold-up between Start and the first request (paint events of the window) moves the
    // start, not the first answer: no sample precedes it with nothing to hold.
    void stallBeforeTheFirstRequest() {
        TJumpClock clock;
        QVERIFY(Connect(TSimConfig{}, 0, clock.Clock()));
        fStopAfter = 4;
        QVERIFY(fRecorder->Start());
        *clock.Offset += 160; // before the first timer has come
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));
        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::Stopped});
        CheckSlots();
        QCOMPARE(fSlots.first(), std::int64_t(0));
        QVERIFY(Live().GetData(0) != 0 || Live().GetData(1) != 0);
    }

    // A recording of a duration holds its ticks 0, I, 2I ... up to the duration, whatever the
    // timing: a program held up past the end holds the last answer for the ticks missed and
    // asks nothing beyond the end.
    void durationGivesItsTicks_data() {
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("stallAfter"); // answers before the clock jumps past the end
        QTest::addColumn<int>("samples");
        QTest::newRow("on time") << 300 << 0 << 7;
        QTest::newRow("between ticks") << 340 << 0 << 7;
        QTest::newRow("held up past the end") << 300 << 3 << 7;
        QTest::newRow("smallest") << 100 << 0 << 3;
    }
    void durationGivesItsTicks() {
        QFETCH(int, durationMs);
        QFETCH(int, stallAfter);
        QFETCH(int, samples);
        QCOMPARE(LiveSamplesForDuration(durationMs, 50), std::int64_t(samples));
        // Time moves by one interval an answer: the row's hold-up is the only one, whatever
        // the machine does (two ticks missed in the smallest would leave too few answers).
        TJumpClock clock;
        clock.Steady = false;
        QVERIFY(Connect(TSimConfig{}, 0, clock.Clock()));
        QObject::connect(fRecorder.get(), &TLiveRecorder::ValueReceived, this, [&] {
            *clock.Offset += fRecorder->Answers() == stallAfter ? 10 * durationMs : 50;
        });
        fRecorder->SetSampleLimit(LiveSamplesForDuration(durationMs, 50));
        QVERIFY(fRecorder->Start());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));
        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::Stopped});
        QCOMPARE(Live().Count(), 2 * samples);
        CheckSlots();
        if (stallAfter > 0) QCOMPARE(LiveRequests(), stallAfter);
    }

    // An instrument slower than the rate: requests are not bunched (at most one per answer
    // time), and the skipped ticks hold the previous answer so that times stay true.
    void slowInstrumentSkipsTicks() {
        TSimConfig c;
        c.TurnaroundMs = 120;
        QVERIFY(Connect(c, 0));
        QVERIFY(fRecorder->Start());
        QTest::qWait(1500);
        const std::int64_t elapsed = fRecorder->ElapsedMs();
        fRecorder->Stop();
        const std::int64_t samples = Live().Count() / 2;
        const std::int64_t requests = LiveRequests();
        QVERIFY2(requests <= elapsed / 120 + 1,
                 qPrintable(QStringLiteral("%1 requests in %2 ms").arg(requests).arg(elapsed)));
        QVERIFY(requests >= 5);
        QCOMPARE(fRecorder->Answers(), requests);
        QVERIFY(fRecorder->HeldSamples() > 0);
        // The last sample sits at the tick of the last answer, not at the answer count.
        CheckSlots();
        // A held sample repeats the sample before it.
        const QStringList replies = LiveReplies();
        int distinctRuns = 1;
        for (int i = 1; i < samples; ++i)
            if (Live().GetData(2 * i) != Live().GetData(2 * i - 2) ||
                Live().GetData(2 * i + 1) != Live().GetData(2 * i - 1))
                ++distinctRuns;
        QVERIFY(distinctRuns <= replies.size());
    }

    // The link or the instrument fails during a recording: the recording is cut off with the
    // values collected, unsaved; the user is told once; polling ends.
    void cutOff_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::newRow("unplugged") << int(TSimFault::Unplug)
                                   << "Device Removed. Closing Connection!" << int(mtInformation);
        QTest::newRow("no answer")
            << int(TSimFault::NoReply) << "Device is not responding" << int(mtError);
        QTest::newRow("rejected") << int(TSimFault::Bad) << "Instrument sinals a bad comand error"
                                  << int(mtError);
        QTest::newRow("not a number")
            << int(TSimFault::NonHex) << "Bad measurement value" << int(mtError);
        QTest::newRow("one character short")
            << int(TSimFault::WrongLength) << "Incorrect string length" << int(mtError);
    }
    void cutOff() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, type);
        ScriptedResponder responder;
        responder.Expect(TMsgDlgType(type), message);
        TSimConfig c;
        TSimFault f = Fault(TSimFault::TKind(kind), 5, QStringLiteral("GCV"));
        if (f.Kind == TSimFault::NonHex) f.Length = 2;
        c.Faults << f;
        QVERIFY(Connect(c, 0));
        const int errorsBefore = Link().ErrorReports();
        fHost->ChangeState(asLiveData); // an earlier recording is held
        QVERIFY(fRecorder->Start());
        QVERIFY(QTest::qWaitFor([this] { return !fEnds.isEmpty(); }, 5000));

        QCOMPARE(fEnds, QList<TLiveEnd>{TLiveEnd::CutOff});
        QCOMPARE(responder.Messages().size(), 1);
        QVERIFY(!fRecorder->Running());
        QVERIFY(!Flag(asConnected));
        QVERIFY(!Flag(asMeasuring));
        QVERIFY(Flag(asLiveData)); // unchanged
        QVERIFY(!fOps->PortOpen());
        // The four answers before the failure stay, unsaved and zoomed whole, as a stopped
        // recording is.
        QCOMPARE(fRecorder->Answers(), std::int64_t(4));
        const int kept = int(2 * (fRecorder->Answers() + fRecorder->HeldSamples()));
        QCOMPARE(Live().Count(), kept);
        CheckSlots();
        QVERIFY(Live().Changed());
        const TZoom& z = Live().CurrentZoom();
        QCOMPARE(z.PressMin(), double(Live().PMIN_Unit()));
        QCOMPARE(z.PressMax(), double(Live().PMAX_Unit()));
        QCOMPARE(z.TimeMin(), Live().StartTime());
        QCOMPARE(z.TimeMax(), MSecsToDateTime(SampleMSecs(Live(), Live().Count() / 2)));

        // No busy loop: nothing more is tried, nothing more is reported.
        const int errors = Link().ErrorReports();
        QTest::qWait(300);
        QCOMPARE(fEnds.size(), 1);
        QCOMPARE(Link().ErrorReports(), errors);
        QVERIFY(errors - errorsBefore <= 2);
        QCOMPARE(Live().Count(), kept);
    }
};

QTEST_GUILESS_MAIN(TestLive)
#include "test_live.moc"
