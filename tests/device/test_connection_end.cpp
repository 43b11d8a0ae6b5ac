// SPDX-License-Identifier: GPL-3.0-or-later
// How a connection ends, on a fake link: each way runs its steps in its order, once, and the
// operations never need a serial port to be driven.
#include "device/DeviceOps.h"
#include "messages/Messages.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimInstrument.h"

#include <QTest>
#include <functional>

namespace {

// One journal of everything the operations do to the link, the host and the user.
QStringList* gJournal = nullptr;
void Note(const QString& Step) {
    if (gJournal) *gJournal << Step;
}

// A link to the simulated instrument's protocol table, without a port: it records what is
// done to it, and a test unplugs it at will.
class TFakeLink : public IDeviceLink {
public:
    bool Open(std::uint8_t Port) override {
        fOpen = Port != 0;
        fPort = Port;
        return fOpen;
    }
    void Close() override {
        if (fOpen) Note(QStringLiteral("close"));
        fOpen = false;
        fPort = 0;
        fLost = false;
    }
    bool IsOpen() const override { return fOpen; }
    bool DeviceLost() const override { return fOpen && fLost; }
    std::uint8_t OpenPort() const override { return fPort; }
    TSerialError SendCommand(const QString& Command, QString& Reply, int) override {
        fExchange.Command = Command;
        if (fLost) return seTxError;
        const TSimInstrument::TReply reply = fInstrument.Handle(Command.trimmed().toLatin1(), 0);
        if (!reply.Answer) return seComTimeout;
        fExchange.Reply = QString::fromLatin1(reply.Line) + QStringLiteral("\r\n");
        Reply = QString::fromLatin1(reply.Line);
        return seNone;
    }
    bool WriteString(const QString& Text) override {
        Note(QStringLiteral("write ") + Text.trimmed());
        fExchange.Command = Text;
        return !fLost;
    }
    QString ReadInput() override { return std::exchange(Input, QString()); }
    void ClearBuffers() override {}
    void StartReceiver(std::function<void()> Handler) override { Receiver = std::move(Handler); }
    void StopReceiver() override { Receiver = nullptr; }
    TExchange& LastExchange() override { return fExchange; }
    void SetLossHandler(std::function<void()> Handler) override { fOnLoss = std::move(Handler); }

    // The device goes away; Report: the link tells of it (as a connection does, outside any
    // exchange), else only the next exchange finds out.
    void Unplug(bool Report) {
        fLost = true;
        if (Report && fOnLoss) fOnLoss();
    }
    bool HasLossHandler() const { return bool(fOnLoss); }

    QString Input;
    std::function<void()> Receiver;

private:
    TSimInstrument fInstrument{TSimConfig()};
    bool fOpen = false, fLost = false;
    std::uint8_t fPort = 0;
    TExchange fExchange;
    std::function<void()> fOnLoss;
};

class TJournalHost : public TConsoleHost {
public:
    void StateChanged() override {
        const bool connected = AppState() & asConnected;
        if (connected != fConnected)
            Note(connected ? QStringLiteral("flags on") : QStringLiteral("flags off"));
        fConnected = connected;
    }
    // Runs when a recording would be cut off: a second end arriving among the events it lets
    // run must find one already running.
    std::function<void()> WhileEnding;
    void DeviceEvent(TDeviceEvent Event) override {
        if (Event == TDeviceEvent::Ending && WhileEnding) WhileEnding();
        static const char* const names[] = {"connected", "loaded",    "counts",
                                            "ending",    "drop data", "ended"};
        if (Event != TDeviceEvent::Connected) Note(QLatin1String(names[int(Event)]));
    }

private:
    bool fConnected = false;
};

class TJournalMessages : public IMessageResponder {
public:
    TJournalMessages() : fPrevious(SetMessageResponder(this)) {}
    ~TJournalMessages() override { SetMessageResponder(fPrevious); }
    TMsgDlgBtn Answer(const TMessage& Message) override {
        Note(QStringLiteral("tell ") + Message.Text);
        // A second end that arrives while the message is up must find one running.
        if (WhileShown) WhileShown();
        return mbOK;
    }
    std::function<void()> WhileShown;

private:
    IMessageResponder* fPrevious;
};

} // namespace

class TestConnectionEnd : public QObject {
    Q_OBJECT

    QStringList fJournal;

private slots:
    void init() {
        gJournal = &fJournal;
        fJournal.clear();
    }
    void cleanup() { gJournal = nullptr; }

    // Each way of ending runs its steps in its order, once: a second end that arrives while
    // the user reads the message (an unplug reported twice, a click) does nothing.
    void endingsRunTheirStepsOnce_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<QStringList>("steps");
        const QString removed = QStringLiteral("tell Device Removed. Closing Connection!");
        QTest::newRow("the user disconnects")
            << int(TConnectionEnd::User)
            << QStringList{"ending", "flags off", "write ESC", "close", "ended"};
        QTest::newRow("a file is opened")
            << int(TConnectionEnd::FileOpened)
            << QStringList{"ending", "write ESC", "close", "drop data", "flags off", "ended"};
        QTest::newRow("the instrument sends ESC")
            << int(TConnectionEnd::Instrument)
            << QStringList{"ending", "flags off", "close", "ended"};
        QTest::newRow("an exchange fails")
            << int(TConnectionEnd::Error) << QStringList{"ending",
                                                         "flags off",
                                                         "write ESC",
                                                         "close",
                                                         "tell " + SerialErrorMessage(seComTimeout),
                                                         "ended"};
        QTest::newRow("the device is lost")
            << int(TConnectionEnd::Removed)
            << QStringList{"close", "flags off", "ending", removed, "ended"};
        QTest::newRow("the window closes")
            << int(TConnectionEnd::Exit) << QStringList{"write ESC", "close", "ended"};
    }
    void endingsRunTheirStepsOnce() {
        QFETCH(int, how);
        TFakeLink link;
        TJournalHost host;
        TTarvo tarvo;
        TDeviceOps ops(host, link, tarvo);
        QCOMPARE(ops.Phase(), TConnectionPhase::Idle);
        QCOMPARE(ops.Connect(3), seNone);
        QCOMPARE(ops.Phase(), TConnectionPhase::Connected);
        QCOMPARE(int(ops.OpenPort()), 3);
        fJournal.clear();

        TJournalMessages messages;
        messages.WhileShown = [&] {
            ops.DeviceRemoved();
            ops.Disconnect();
            ops.RaiseComError(seTxError);
        };
        host.WhileEnding = messages.WhileShown;
        switch (TConnectionEnd(how)) {
        case TConnectionEnd::User:
            ops.Disconnect();
            break;
        case TConnectionEnd::FileOpened:
            ops.CloseSerial();
            break;
        case TConnectionEnd::Instrument:
            link.Input = QStringLiteral("ESC\r\n");
            QVERIFY(link.Receiver);
            link.Receiver();
            break;
        case TConnectionEnd::Error:
            ops.RaiseComError(seComTimeout);
            break;
        case TConnectionEnd::Removed:
            link.Unplug(true);
            break;
        case TConnectionEnd::Exit:
            ops.CloseForExit();
            break;
        default:
            QFAIL("no such end");
        }
        QTEST(fJournal, "steps");
        QCOMPARE(int(ops.LastEnd()), how);
        QCOMPARE(ops.Phase(), TConnectionPhase::Idle);
        // A closing window leaves its flags; it applies them no more.
        QCOMPARE(bool(host.AppState() & asConnected), how == int(TConnectionEnd::Exit));
    }

    // An exchange that fails because the device went away is that removal: the user is told
    // once, of the removal, and the loss report that follows finds the connection ended.
    void failureOfALostDeviceIsTheRemoval() {
        TFakeLink link;
        TJournalHost host;
        TTarvo tarvo;
        TDeviceOps ops(host, link, tarvo);
        QCOMPARE(ops.Connect(3), seNone);
        link.Unplug(false);
        QCOMPARE(ops.Phase(), TConnectionPhase::Lost);
        fJournal.clear();
        TJournalMessages messages;
        QCOMPARE(ops.ReadSettings(), seTxError);
        QCOMPARE(fJournal, (QStringList{"close", "flags off", "ending",
                                        "tell Device Removed. Closing Connection!", "ended"}));
        QCOMPARE(ops.LastEnd(), TConnectionEnd::Removed);
        link.Unplug(true);
        QCOMPARE(fJournal.size(), 5);
    }

    // The phase follows the link and the flags; an operations object that is gone leaves no
    // handler behind on the link.
    void phaseAndLifetime() {
        TFakeLink link;
        TJournalHost host;
        TTarvo tarvo;
        {
            TDeviceOps ops(host, link, tarvo);
            QVERIFY(link.HasLossHandler());
            QCOMPARE(ops.Connect(3), seNone);
            QVERIFY(link.Receiver); // idle: watching for the instrument's own lines
            host.ChangeState(asBusy);
            QCOMPARE(ops.Phase(), TConnectionPhase::Busy);
            host.ChangeState(asMeasuring, asBusy);
            QCOMPARE(ops.Phase(), TConnectionPhase::Measuring);
            host.ChangeState(0, asMeasuring);
            QCOMPARE(ops.Phase(), TConnectionPhase::Connected);
        }
        QVERIFY(!link.HasLossHandler());
        QVERIFY(!link.Receiver);
    }
};

QTEST_GUILESS_MAIN(TestConnectionEnd)
#include "test_connection_end.moc"
