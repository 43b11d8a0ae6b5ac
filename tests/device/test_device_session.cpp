// SPDX-License-Identifier: GPL-3.0-or-later
// Device sessions: each instrument's exchanges on a thread of its own, the results in the
// owner's record on the owner's thread. Two instruments side by side in one process, and a
// download's cancel and unplug as the window has them.
#include "device/DeviceSession.h"
#include "protocol/Tarvo.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

namespace {
// The owner's side: keeps the flags and notes what reaches it, on its own thread.
class TOwner : public TConsoleHost {
public:
    explicit TOwner(QString Name, QStringList* Sequence = nullptr)
        : fName(std::move(Name)), fSequence(Sequence) {}
    void StateChanged() override {
        WrongThread |= QThread::currentThread() != qApp->thread();
        if (OnState) OnState();
    }
    void ShowDownloadProgress(const TDownloadProgress&) override {
        WrongThread |= QThread::currentThread() != qApp->thread();
        ++Blocks;
        if (fSequence) *fSequence << fName;
        if (OnBlock) OnBlock(Blocks);
    }
    void DeviceEvent(TDeviceEvent Event) override { Events << Event; }
    std::function<void(int Blocks)> OnBlock;
    std::function<void()> OnState;
    QList<TDeviceEvent> Events;
    int Blocks = 0; // progress reports: one at the start, then one per block
    bool WrongThread = false;

private:
    QString fName;
    QStringList* fSequence;
};

TSimLogfile Logfile(std::int64_t Length) {
    TSimLogfile f;
    f.Length = Length;
    return f;
}
} // namespace

class TestDeviceSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TSimEngine> StartSim(TSimConfig Config) {
        Config.PortDir = fDir.path();
        auto sim = std::make_unique<TSimEngine>(Config);
        QString error;
        if (!sim->Start(&error)) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return nullptr;
        }
        return sim;
    }
    static bool Settled(const TDeviceSession& Session) {
        return QTest::qWaitFor([&] { return !Session.Busy(); }, 30000);
    }

    QTemporaryDir fDir;

private slots:
    void initTestCase() {
        QVERIFY(fDir.isValid());
        qputenv("TARVO_PORT_DIR", fDir.path().toLocal8Bit());
    }

    // The owner is busy from a request's post until the last request queued has ended: never
    // idle between two requests, whatever the operations inside them do with the flag.
    void busyFollowsTheRequests() {
        TSimConfig c;
        c.Logfiles = {Logfile(200)};
        auto sim = StartSim(c);
        QVERIFY(sim);
        ScriptedResponder messages;
        TOwner owner(QStringLiteral("A"));
        TTarvo t;
        TDeviceSession s(owner, t);
        QSignalSpy done(&s, &TDeviceSession::Done);
        QList<int> idleAfter; // the requests ended each time the owner went idle
        bool busy = false;
        owner.OnState = [&] {
            const bool now = owner.AppState() & asBusy;
            if (busy && !now) idleAfter << done.size();
            busy = now;
        };
        s.Connect(std::uint8_t(sim->ComNumber()));
        QVERIFY(owner.AppState() & asBusy); // at once, before the session's thread has begun
        s.Download();
        QVERIFY(Settled(s));
        QCOMPARE(done.size(), 2);
        QCOMPARE(idleAfter, QList<int>{1}); // once, as the last request ended
        QCOMPARE(int(t.LoadedFileCount()), 1);
    }

    // Two instruments downloaded at once: the blocks of both arrive interleaved, and each
    // record holds its own instrument's logfiles.
    void twoInstrumentsSideBySide() {
        TSimConfig ca, cb;
        ca.Serial = 1111;
        ca.BlockSize = cb.BlockSize = 64;
        ca.TurnaroundMs = cb.TurnaroundMs = 4;
        ca.Logfiles = {Logfile(300), Logfile(64 * 30)};
        cb.Serial = 2222;
        cb.Logfiles = {Logfile(64 * 35 + 10)};
        auto simA = StartSim(ca), simB = StartSim(cb);
        QVERIFY(simA && simB);
        ScriptedResponder messages; // a complete download shows none
        QStringList sequence;
        TOwner ownerA(QStringLiteral("A"), &sequence), ownerB(QStringLiteral("B"), &sequence);
        TTarvo a, b;
        TDeviceSession sa(ownerA, a), sb(ownerB, b);
        QSignalSpy doneA(&sa, &TDeviceSession::Done), doneB(&sb, &TDeviceSession::Done);
        sa.Connect(std::uint8_t(simA->ComNumber()));
        sb.Connect(std::uint8_t(simB->ComNumber()));
        QVERIFY(Settled(sa) && Settled(sb));
        QCOMPARE(a.Serial(), 1111);
        QCOMPARE(b.Serial(), 2222);
        QVERIFY((ownerA.AppState() & asConnected) && (ownerB.AppState() & asConnected));
        QCOMPARE(sa.OpenPort(), std::uint8_t(simA->ComNumber()));

        sa.Download();
        sb.Download();
        QVERIFY(sa.Busy() && sb.Busy());
        QVERIFY(Settled(sa) && Settled(sb));
        QCOMPARE(doneA.size(), 2);
        QCOMPARE(doneA.last().at(1).value<TSerialError>(), seNone);
        QCOMPARE(doneB.last().at(1).value<TSerialError>(), seNone);
        QCOMPARE(int(a.LoadedFileCount()), 2);
        QCOMPARE(a.GetFile(0)->Count(), 300);
        QCOMPARE(a.GetFile(1)->Count(), 64 * 30);
        QCOMPARE(int(b.LoadedFileCount()), 1);
        QCOMPARE(b.GetFile(0)->Count(), 64 * 35 + 10);
        QVERIFY(ownerA.Events.contains(TDeviceEvent::LogfilesLoaded));
        QVERIFY((ownerA.AppState() & asLogData) && (ownerB.AppState() & asLogData));
        QVERIFY(!(ownerA.AppState() & asBusy) && !(ownerB.AppState() & asBusy));
        QVERIFY(!ownerA.WrongThread && !ownerB.WrongThread);
        // Side by side, not one after the other: B reported blocks before A's last one.
        QVERIFY2(sequence.indexOf(QStringLiteral("B")) < sequence.lastIndexOf(QStringLiteral("A")),
                 qPrintable(sequence.join(QString())));
        QVERIFY2(sequence.indexOf(QStringLiteral("A")) < sequence.lastIndexOf(QStringLiteral("B")),
                 qPrintable(sequence.join(QString())));
        QVERIFY(messages.Messages().isEmpty());
    }

    // A cancel or an unplug in the second logfile keeps the first, with the messages the
    // operations have always given; a cancel keeps the connection.
    void cancelAndUnplugDuringADownload_data() {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("cancel") << false;
        QTest::newRow("unplug") << true;
    }
    void cancelAndUnplugDuringADownload() {
        QFETCH(bool, unplug);
        TSimConfig c;
        c.BlockSize = 256;
        c.TurnaroundMs = 10;
        c.Logfiles = {Logfile(100), Logfile(256 * 100)};
        auto sim = StartSim(c);
        QVERIFY(sim);
        ScriptedResponder messages;
        TOwner owner(QStringLiteral("A"));
        TTarvo record;
        TDeviceSession session(owner, record);
        session.Connect(std::uint8_t(sim->ComNumber()));
        QVERIFY(Settled(session));
        QVERIFY(owner.AppState() & asConnected);
        // The start, the first logfile's block and one of the second.
        owner.OnBlock = [&](int Blocks) {
            if (Blocks != 3) return;
            if (unplug)
                sim->Unplug();
            else
                session.Cancel();
        };
        if (unplug)
            messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        messages.Expect(mtInformation,
                        (unplug ? QString() : QStringLiteral("Download cancelled. ")) +
                            QStringLiteral("1 of 2 logfiles were read completely and are kept."));
        session.Download();
        QVERIFY(Settled(session));
        QTRY_COMPARE(messages.Messages().size(), unplug ? 2 : 1);
        QCOMPARE(int(record.LoadedFileCount()), 1);
        QCOMPARE(record.GetFile(0)->Count(), 100);
        QVERIFY(record.GetFile(0)->Changed());
        QVERIFY(!(owner.AppState() & asBusy));
        QCOMPARE(bool(owner.AppState() & asConnected), !unplug);
        QCOMPARE(session.PortOpen(), !unplug);
        QCOMPARE(session.LastEnd(), unplug ? TConnectionEnd::Removed : TConnectionEnd::None);
        // Far fewer blocks than the download has (102 reports): it stopped where it was told,
        // with room for the blocks read while this thread was held up.
        QVERIFY2(owner.Blocks < 50, qPrintable(QString::number(owner.Blocks)));
    }
};

QTEST_GUILESS_MAIN(TestDeviceSession)
#include "test_device_session.moc"
