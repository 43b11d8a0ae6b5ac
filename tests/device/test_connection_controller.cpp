// SPDX-License-Identifier: GPL-3.0-or-later
// The connection controller without a window, against the simulated instrument: an unplug
// ends the connection and the same instrument is connected again when it comes back, another
// one is refused, and the wait ends when its time is up.
#include "device/ConnectionController.h"
#include "device/Reconnector.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Passes the operations' events on to the controller, as the window and tarvo-cli do.
class TForwardingHost : public TConsoleHost {
public:
    void DeviceEvent(TDeviceEvent Event) override {
        if (Controller) Controller->DeviceEvent(Event);
    }
    TConnectionController* Controller = nullptr;
};
} // namespace

class TestConnectionController : public QObject {
    Q_OBJECT

    QTemporaryDir fTemp;
    std::unique_ptr<TSimEngine> fSim;
    std::unique_ptr<TForwardingHost> fHost;
    std::unique_ptr<TSerialConnection> fLink;
    std::unique_ptr<TTarvo> fTarvo;
    std::unique_ptr<TDeviceOps> fOps;
    std::unique_ptr<TConnectionController> fControl;
    std::int64_t fNow = 0; // the reconnector's clock
    int fCom = 0;
    bool fAuto = true;

    TSimConfig Config(std::int32_t Serial) {
        TSimConfig c;
        c.Serial = Serial;
        c.PortDir = fTemp.filePath(QStringLiteral("ports"));
        c.ComNumber = fCom;
        return c;
    }
    // A simulator of serial number 4242, connected.
    void Connect() {
        fSim = std::make_unique<TSimEngine>(Config(4242));
        QString error;
        QVERIFY2(fSim->Start(&error), qPrintable(error));
        fCom = fSim->ComNumber();
        fHost = std::make_unique<TForwardingHost>();
        fLink = std::make_unique<TSerialConnection>();
        fTarvo = std::make_unique<TTarvo>();
        fOps = std::make_unique<TDeviceOps>(*fHost, *fLink, *fTarvo);
        fControl = std::make_unique<TConnectionController>(*fOps, *fTarvo);
        fControl->AutoReconnect = [this] { return fAuto; };
        fControl->Reconnector().Clock = [this] { return fNow; };
        fHost->Controller = fControl.get();
        QCOMPARE(fOps->Connect(std::uint8_t(fCom)), seNone);
        QCOMPARE(fTarvo->Serial(), 4242);
    }
    // Pulls the plug and waits until the connection has ended; the user is told once.
    void Unplug() {
        ScriptedResponder messages;
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        fSim->Unplug();
        QTRY_VERIFY(!fOps->PortOpen());
        QTRY_COMPARE(fOps->LastEnd(), TConnectionEnd::Removed);
        QCOMPARE(messages.Messages().size(), 1);
    }
    // An instrument of serial number Serial on the port the unplugged one had.
    std::unique_ptr<TSimEngine> PlugIn(std::int32_t Serial) {
        TSimConfig c = Config(Serial);
        c.Password = 99;
        auto sim = std::make_unique<TSimEngine>(c);
        return sim->Start() ? std::move(sim) : nullptr;
    }
    // One look after the port has been there for the settling time: an attempt when the
    // instrument is there.
    void LookTwice() {
        fNow += 100;
        fControl->Reconnector().Poll();
        fNow += TReconnector::SettleMs;
        fControl->Reconnector().Poll();
    }
    QString Waiting() const {
        return QStringLiteral("Reconnecting to %1 4242…").arg(fTarvo->DeviceId());
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        qputenv("TARVO_PORT_DIR", QFile::encodeName(fTemp.filePath(QStringLiteral("ports"))));
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
    }
    void init() {
        fNow = 0;
        fCom = 0;
        fAuto = true;
    }
    void cleanup() {
        if (fOps && fOps->PortOpen()) fOps->CloseForExit();
        fControl.reset();
        fOps.reset();
        fSim.reset();
    }

    // After an unplug (the line's hang-up, or the port watcher's removal of the entry) the
    // instrument is waited for. Another one on its port is refused without leaving anything
    // in the record, and the wait goes on; the same one is connected again, quietly.
    void reconnectsTheSameInstrument_data() {
        QTest::addColumn<bool>("byWatcher");
        QTest::addColumn<bool>("anotherFirst");
        QTest::newRow("unplugged, comes back") << false << false;
        QTest::newRow("unplugged, another instrument first") << false << true;
        QTest::newRow("port watcher's removal") << true << false;
    }
    void reconnectsTheSameInstrument() {
        QFETCH(bool, byWatcher);
        QFETCH(bool, anotherFirst);
        Connect();
        const std::int32_t password = fTarvo->Password();
        QSignalSpy ports(fControl.get(), &TConnectionController::PortsChanged);
        QSignalSpy status(fControl.get(), &TConnectionController::Status);
        QSignalSpy cleared(fControl.get(), &TConnectionController::StatusCleared);
        QSignalSpy back(fControl.get(), &TConnectionController::Reconnected);
        std::unique_ptr<TSimEngine> same;
        if (byWatcher) {
            // The entry went away while the line noticed nothing; the instrument stays.
            ScriptedResponder messages;
            messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
            fControl->DevicesChanged(true, {});
            QVERIFY(!fOps->PortOpen());
            QCOMPARE(messages.Messages().size(), 1);
        } else {
            Unplug();
        }
        QVERIFY(ports.size() >= 1); // the port list follows
        QVERIFY(fControl->Waiting());
        QCOMPARE(fControl->StatusText(), Waiting());
        QCOMPARE(status.size(), 1);

        ScriptedResponder none; // an attempt shows no message
        if (anotherFirst) {
            auto wrong = PlugIn(5353);
            QVERIFY(wrong);
            LookTwice();
            QVERIFY2(fControl->StatusText().contains(QLatin1String("serial number 5353")),
                     qPrintable(fControl->StatusText()));
            QVERIFY(fControl->Waiting());
            QVERIFY(!fOps->PortOpen());
            QCOMPARE(back.size(), 0);
            QCOMPARE(fTarvo->Serial(), 4242);
            QCOMPARE(fTarvo->Password(), password);
            // Told goodbye after its identification, asked nothing more.
            QTRY_COMPARE(wrong->Commands(), (QList<QByteArray>{"GDI", "ESC"}));
            wrong.reset();
            fControl->Reconnector().Poll(); // gone
        }
        if (!byWatcher) {
            same = PlugIn(4242);
            QVERIFY(same);
        }
        LookTwice();
        QCOMPARE(back.size(), 1);
        QVERIFY(fOps->PortOpen());
        QVERIFY(fHost->AppState() & asConnected);
        QVERIFY(!fControl->Waiting());
        QCOMPARE(fTarvo->Serial(), 4242);
        if (!byWatcher) QCOMPARE(fTarvo->Password(), 99); // the record is the instrument's again
        // The connection made the waiting line history before "Reconnected" came.
        QVERIFY(cleared.size() >= 1);
        QCOMPARE(fControl->StatusText(), QStringLiteral("Reconnected"));
        QCOMPARE(status.last().first().toString(), QStringLiteral("Reconnected"));
        fOps->CloseForExit();
        same.reset();
    }

    // A wait ends without the instrument when its five minutes are up or its owner stops it
    // (tarvo-cli when the recording's time is up, with a line of its own): the controller
    // gives up once and tries no port afterwards. The user taking over ends it without a
    // line, and the waiting line is history.
    void endsTheWait_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line"); // the last status line; empty: the waiting one cleared
        QTest::newRow("five minutes")
            << "time"
            << "Not reconnected: %1 4242 did not come back within 5 minutes";
        QTest::newRow("owner stops") << "owner"
                                     << "not reconnected: the recording's time is up";
        QTest::newRow("user takes over") << "user"
                                         << "";
    }
    void endsTheWait() {
        QFETCH(QString, how);
        QFETCH(QString, line);
        Connect();
        Unplug();
        QVERIFY(fControl->Waiting());
        QSignalSpy gaveUp(fControl.get(), &TConnectionController::GaveUp);
        QSignalSpy cleared(fControl.get(), &TConnectionController::StatusCleared);
        fControl->Reconnector().Poll(); // not there yet
        QVERIFY(fControl->Waiting());
        if (how == QLatin1String("time")) {
            fNow += TReconnector::GiveUpMs - 1;
            fControl->Reconnector().Poll();
            QVERIFY(fControl->Waiting()); // not before its time
            fNow += 2;
            fControl->Reconnector().Poll();
        } else if (how == QLatin1String("owner")) {
            fControl->StopWaiting(line);
        } else {
            fControl->UserTakesOver();
        }
        QVERIFY(!fControl->Waiting());
        QCOMPARE(gaveUp.size(), line.isEmpty() ? 0 : 1);
        if (line.isEmpty()) {
            QCOMPARE(fControl->StatusText(), QString());
            QCOMPARE(cleared.size(), 1);
            QCOMPARE(cleared.first().first().toString(), Waiting());
        } else {
            QCOMPARE(fControl->StatusText(),
                     line.contains(QLatin1String("%1")) ? line.arg(fTarvo->DeviceId()) : line);
        }
        // Stopped once: a second stop and the instrument coming back change nothing.
        fControl->StopWaiting(QStringLiteral("again"));
        auto same = PlugIn(4242);
        QVERIFY(same);
        LookTwice();
        QTest::qWait(50);
        QVERIFY(!fOps->PortOpen());
        QVERIFY(same->Commands().isEmpty());
        QCOMPARE(gaveUp.size(), line.isEmpty() ? 0 : 1);
    }

    // Only an unplug starts a wait, and only when the owner wants one at once; tarvo-cli asks
    // for it itself after it has written the part before the unplug. A removal of another port
    // leaves the connection alone.
    void waitsOnlyForAnUnplug_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("open");    // the connection afterwards
        QTest::addColumn<bool>("waiting"); // the controller afterwards
        QTest::newRow("user disconnects") << "disconnect" << false << false;
        QTest::newRow("another port removed") << "other port" << true << false;
        QTest::newRow("unplug, no automatic wait") << "unplug" << false << false;
        QTest::newRow("unplug, wait asked for") << "ask" << false << true;
    }
    void waitsOnlyForAnUnplug() {
        QFETCH(QString, what);
        QFETCH(bool, open);
        QFETCH(bool, waiting);
        fAuto = false;
        Connect();
        // Without a connection seen there is nothing to wait for.
        TConnectionController fresh(*fOps, *fTarvo);
        QVERIFY(!fresh.AwaitReconnection());
        if (what == QLatin1String("disconnect")) {
            fAuto = true;
            fOps->Disconnect();
        } else if (what == QLatin1String("other port")) {
            fAuto = true;
            fControl->DevicesChanged(true, {QStringLiteral("COM%1").arg(fCom)});
        } else {
            Unplug();
            if (what == QLatin1String("ask")) QVERIFY(fControl->AwaitReconnection());
        }
        QCOMPARE(fOps->PortOpen(), open);
        QCOMPARE(fControl->Waiting(), waiting);
        QCOMPARE(fControl->StatusText(), waiting ? Waiting() : QString());
    }

    // No attempt while the owner says no (busy, or a dialog is open); once it agrees the
    // attempt runs.
    void triesOnlyWhenTheOwnerIsIdle() {
        Connect();
        bool mayTry = false;
        fControl->MayTry = [&] { return mayTry; };
        Unplug();
        auto same = PlugIn(4242);
        QVERIFY(same);
        LookTwice();
        QTest::qWait(50);
        QVERIFY(same->Commands().isEmpty());
        QVERIFY(fControl->Waiting());
        mayTry = true;
        LookTwice();
        QVERIFY(fOps->PortOpen());
        fOps->CloseForExit();
        fControl->MayTry = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestConnectionController)
#include "test_connection_controller.moc"
