// SPDX-License-Identifier: GPL-3.0-or-later
// The link against a simulated instrument on a pseudo-terminal: reply codes, time-outs,
// the receiver, a port held elsewhere and a device that disappears.
#include "SimFixture.h"
#include "serial/ComLog.h"
#include "serial/ComPort.h"
#include "serial/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(TSerialError)
Q_DECLARE_METATYPE(TSimFault)

namespace {

TSimFault Fault(TSimFault::TKind Kind, int Nth = 0, const QString& Command = {}) {
    TSimFault F;
    F.Kind = Kind;
    F.Nth = Nth;
    F.Command = Command;
    return F;
}

TSimFault Reply(const QByteArray& Line) // the instrument answers the next command with Line
{
    TSimFault F = Fault(TSimFault::Bad, 1);
    F.Text = QString::fromLatin1(Line);
    return F;
}

// A pseudo-terminal registered as a virtual port whose output can be stopped (TCOOFF):
// the program's writes then take no byte, as with a wedged USB adapter. Nobody reads the
// other side unless the test does.
class StoppableLine {
public:
    StoppableLine(const QString& Folder, int Number)
        : fEntry(Folder + QStringLiteral("/COM%1").arg(Number)) {
        fMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char Name[128];
        if (fMaster < 0 || ::grantpt(fMaster) != 0 || ::unlockpt(fMaster) != 0 ||
            ::ptsname_r(fMaster, Name, sizeof Name) != 0)
            return;
        ::fcntl(fMaster, F_SETFL, ::fcntl(fMaster, F_GETFL) | O_NONBLOCK);
        // Kept open: the terminal's flow is set through it while the program holds it.
        fSlave = ::open(Name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fSlave >= 0 && QFile::link(QString::fromLocal8Bit(Name), fEntry)) fOk = true;
    }
    ~StoppableLine() {
        QFile::remove(fEntry);
        if (fSlave >= 0) ::close(fSlave);
        if (fMaster >= 0) ::close(fMaster);
    }
    bool Ok() const { return fOk; }
    bool Stop() { return ::tcflow(fSlave, TCOOFF) == 0; }
    bool Resume() { return ::tcflow(fSlave, TCOON) == 0; }
    // Everything that reached the other side so far.
    const QByteArray& Received() {
        char Buffer[256];
        ssize_t Count;
        while ((Count = ::read(fMaster, Buffer, sizeof Buffer)) > 0)
            fReceived.append(Buffer, Count);
        return fReceived;
    }

private:
    QString fEntry;
    int fMaster = -1;
    int fSlave = -1;
    bool fOk = false;
    QByteArray fReceived;
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { fFixture.Reset(); }

    void replyCodes_data();
    void replyCodes();
    void twoLinesBeforeTheRead();
    void commandIsSentAsLowBytes();
    void timeouts_data();
    void timeouts();
    void lateReplyIsDiscardedByTheNextExchange();
    void tailOfALateReplyIsDiscarded();
    void quietWaitIsBounded();
    void absentPortDoesNotOpen();
    void portHeldByAnotherProcess();
    void noLinkNoExchange();
    void lastCommandReachesTheInstrumentBeforeClose();
    void writeTimeOutOnAStoppedLine();
    void failuresNameWhatFailed();
    void receiverReportsOneLineThenStops();
    void stoppedReceiverDropsItsNotification();
    void unplugWhileIdle();
    void unplugDuringExchange();
    void lossOfANewLinkAfterAnEarlierLoss();

private:
    SimFixture fFixture;
    TSerialConnection& Link() { return fFixture.Link(); }
};

void TestSerialLink::replyCodes_data() {
    QTest::addColumn<TSimFault>("fault");
    QTest::addColumn<TSerialError>("code");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("raw");

    QTest::newRow("plain reply") << Reply("ACKSDP") << seNone << "ACKSDP"
                                 << "ACKSDP\r\n";
    QTest::newRow("blanks and controls trimmed") << Reply("  ACKSDP\t") << seNone << "ACKSDP"
                                                 << "  ACKSDP\t\r\n";
    QTest::newRow("Bad with text") << Reply("Bad index 7") << seBadCommand << "Bad index 7"
                                   << "Bad index 7\r\n";
    QTest::newRow("Bad alone") << Reply("Bad") << seBadCommand << "Bad"
                               << "Bad\r\n";
    QTest::newRow("lower-case bad is a reply") << Reply("bad news") << seNone << "bad news"
                                               << "bad news\r\n";
    QTest::newRow("two characters") << Reply("OK") << seLengthError << "OK"
                                    << "OK\r\n";
    QTest::newRow("blank line") << Reply("   ") << seLengthError << ""
                                << "   \r\n";
    QTest::newRow("bytes above 127 are characters") << Reply("\xB0\xFF"
                                                             "A")
                                                    << seNone
                                                    << QString::fromLatin1("\xB0\xFF"
                                                                           "A")
                                                    << QString::fromLatin1("\xB0\xFF"
                                                                           "A\r\n");
}

void TestSerialLink::replyCodes() {
    QFETCH(TSimFault, fault);
    QFETCH(TSerialError, code);
    TSimConfig Config;
    Config.Faults << fault;
    QVERIFY(fFixture.Connect(Config));
    QString Reply = QStringLiteral("unchanged");
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply), code);
    QTEST(Reply, "reply");
    QTEST(Link().LastExchange().Reply, "raw");
    QCOMPARE(Link().LastExchange().Command, QStringLiteral("GCV\r"));
}

void TestSerialLink::twoLinesBeforeTheRead() {
    TSimConfig Config;
    Config.Faults << Fault(TSimFault::Double, 1);
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("DLM\r"), Reply), seNone);
    QCOMPARE(Reply, QStringLiteral("ACKDLM\r\nACKDLM"));
}

void TestSerialLink::commandIsSentAsLowBytes() {
    QVERIFY(fFixture.Connect());
    // U+0147 has the low byte 0x47, "G".
    QString Reply;
    QCOMPARE(Link().SendCommand(QString(QChar(0x0147)) + QStringLiteral("CV\r"), Reply), seNone);
    QCOMPARE(fFixture.Sim().Commands(), QList<QByteArray>{"GCV"});
    QCOMPARE(Reply.size(), 8);
}

void TestSerialLink::timeouts_data() {
    QTest::addColumn<int>("timeout");
    QTest::newRow("default") << DefaultTimeout;
    QTest::newRow("memory clearing") << MemoryClearTimeout;
}

void TestSerialLink::timeouts() {
    QFETCH(int, timeout);
    TSimConfig Config;
    Config.Faults << Fault(TSimFault::NoReply, 2);
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply), seNone);
    const QString Before = Reply;
    const QString RawBefore = Link().LastExchange().Reply;

    QElapsedTimer Clock;
    Clock.start();
    const TSerialError Code = timeout == DefaultTimeout
                                  ? Link().SendCommand(QStringLiteral("DLM\r"), Reply)
                                  : Link().SendCommand(QStringLiteral("DLM\r"), Reply, timeout);
    const qint64 Elapsed = Clock.elapsed();
    QCOMPARE(Code, seComTimeout);
    QVERIFY2(Elapsed >= timeout - 5 && Elapsed < timeout + 700,
             qPrintable(QString::number(Elapsed)));
    // A time-out leaves the previous reply in place.
    QCOMPARE(Reply, Before);
    QCOMPARE(Link().LastExchange().Reply, RawBefore);
    QCOMPARE(Link().LastExchange().Command, QStringLiteral("DLM\r"));
}

void TestSerialLink::lateReplyIsDiscardedByTheNextExchange() {
    TSimConfig Config;
    TSimFault Late = Fault(TSimFault::Late, 1);
    Late.DelayMs = 1200;
    Config.Faults << Late;
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("DLM\r"), Reply, 300), seComTimeout);
    // The late "ACKDLM" arrives while the link is idle and waits in the input...
    QTRY_COMPARE_WITH_TIMEOUT(fFixture.Sim().LinesSent(), 1, 5000);
    QTRY_VERIFY(Link().InputCount() >= 8);
    // ...until the next exchange throws it away.
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply), seNone);
    QCOMPARE(Reply.size(), 8);
    QVERIFY(!Reply.contains(QLatin1String("ACK")));
}

// A reply that straddles the time-out: its head is dropped with the old input, and its
// tail, line end included, arrives after the next command went out. The exchange after a
// time-out lets the line go quiet first, so the tail is not taken for the next reply.
void TestSerialLink::tailOfALateReplyIsDiscarded() {
    TSimConfig Config;
    Config.TurnaroundMs = 150;
    TSimFault Split = Fault(TSimFault::Split, 1);
    Split.DelayMs = 200; // head at 150 ms, tail at 350 ms
    Split.Length = 3;
    Config.Faults << Split;
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("DLM\r"), Reply, 300), seComTimeout);
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply), seNone);
    QCOMPARE(Reply.size(), 8);
    QVERIFY2(!Link().LastExchange().Reply.contains(QLatin1String("DLM")),
             qPrintable(Link().LastExchange().Reply));
    // The tail went before the command: the instrument saw nothing else.
    QCOMPARE(fFixture.Sim().Commands(), (QList<QByteArray>{"DLM", "GCV"}));
}

// An instrument that keeps talking cannot hold the next command back for long.
void TestSerialLink::quietWaitIsBounded() {
    TSimConfig Config;
    Config.Faults << Fault(TSimFault::NoReply, 1);
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply, 200), seComTimeout);
    std::atomic<bool> Stop{false};
    std::thread Chatter([&] {
        while (!Stop) {
            fFixture.Sim().SendLine("noise");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer Clock;
    Clock.start();
    Link().SendCommand(QStringLiteral("GCV\r"), Reply);
    const qint64 Elapsed = Clock.elapsed();
    Stop = true;
    Chatter.join();
    QCOMPARE(fFixture.Sim().Commands().size(), 2);
    // Limit of the quiet wait plus the reply; generous for a loaded machine.
    QVERIFY2(Elapsed < SettleLimitMs + DefaultTimeout + 2000, qPrintable(QString::number(Elapsed)));
}

void TestSerialLink::absentPortDoesNotOpen() {
    QVERIFY(fFixture.Start());
    const int Absent = fFixture.Sim().ComNumber() + 1;
    QVERIFY(!Link().Open(std::uint8_t(Absent)));
    QVERIFY(!Link().IsOpen());
    QVERIFY(!Link().DeviceOpen());
    QCOMPARE(Link().OpenPort(), std::uint8_t(0));
}

void TestSerialLink::portHeldByAnotherProcess() {
    QVERIFY(fFixture.Start());
    QProcess Holder;
    Holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--hold"), fFixture.Sim().EntryPath()});
    QVERIFY(Holder.waitForStarted());
    QVERIFY(Holder.waitForReadyRead(10000));
    QCOMPARE(Holder.readLine().trimmed(), QByteArray("held"));

    QVERIFY(!Link().Open(std::uint8_t(fFixture.Sim().ComNumber())));
    QVERIFY(!Link().IsOpen());
    QVERIFY(!Link().DeviceOpen());

    Holder.closeWriteChannel(); // the holder lets go
    QVERIFY(Holder.waitForFinished(10000));
    QCOMPARE(Holder.exitCode(), 0);
    QVERIFY(Link().Open(std::uint8_t(fFixture.Sim().ComNumber())));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GCV\r"), Reply), seNone);
}

void TestSerialLink::noLinkNoExchange() {
    QString Reply = QStringLiteral("kept");
    QCOMPARE(Link().SendCommand(QStringLiteral("GDI\r"), Reply), seTxError);
    QCOMPARE(Reply, QStringLiteral("kept"));
    QVERIFY(!Link().WriteString(QStringLiteral("ESC\r")));
    QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
    QCOMPARE(Link().LastExchange().SendFailure, QStringLiteral("no open port"));
    QCOMPARE(Link().ReadInput(), QString());
    Link().StartReceiver([] { QFAIL("no receiver without a link"); });
    QVERIFY(!Link().ReceiverRunning());
}

void TestSerialLink::lastCommandReachesTheInstrumentBeforeClose() {
    QVERIFY(fFixture.Connect());
    QVERIFY(Link().WriteString(QStringLiteral("ESC\r")));
    Link().Close();
    QVERIFY(!Link().IsOpen());
    QTRY_COMPARE(fFixture.Sim().Commands(), QList<QByteArray>{"ESC"});
}

// A failure of the port reaches the communication log: its text names the port and what
// happened to it, not calls of another system that this program never makes.
void TestSerialLink::failuresNameWhatFailed() {
    QVERIFY(fFixture.Start());
    const QString com = fFixture.Sim().ComName();
    TComPort Port;
    Port.SetPort(com);
    Port.Open();
    fFixture.Sim().Unplug();
    QTRY_VERIFY(fFixture.Sim().Unplugged());
    QString Message;
    // The wait sees the hang-up and reports the device lost.
    for (int i = 0; i < 100 && Message.isEmpty(); ++i) {
        try {
            Port.WaitForEventChar(50);
        } catch (const EComPort& Error) {
            Message = Error.Message();
            QCOMPARE(Error.Code(), int(CError_WaitFailed));
        }
    }
    QVERIFY2(Message.startsWith(com + QStringLiteral(" hung up")), qPrintable(Message));
    try {
        Port.WriteStr(QStringLiteral("ESC\r"));
        QFAIL("a write to a gone device went through");
    } catch (const EComPort& Error) {
        Message = Error.Message();
        QCOMPARE(Error.Code(), int(CError_WriteFailed));
    }
    QVERIFY2(Message.contains(com) && !Message.contains(QLatin1String("function failed")),
             qPrintable(Message));
}

void TestSerialLink::writeTimeOutOnAStoppedLine() {
    StoppableLine Line(fFixture.Folder(), 150);
    QVERIFY(Line.Ok());
    QVERIFY(Link().Open(150));
    QVERIFY(Line.Stop());

    // A write gives up after its time-out, 100 ms per character plus one second.
    QElapsedTimer Clock;
    Clock.start();
    QVERIFY(!Link().WriteString(QStringLiteral("\r")));
    qint64 Elapsed = Clock.elapsed();
    QVERIFY2(Elapsed >= TComPort::WriteTimeout(1) - 50 && Elapsed < TComPort::WriteTimeout(1) + 500,
             qPrintable(QString::number(Elapsed)));
    QCOMPARE(Link().LastExchange().SendFailure, QStringLiteral("write time-out"));
    QVERIFY(Link().DeviceOpen()); // a slow line is no lost device

    // An exchange whose command cannot go out ends with the write time-out as a
    // transmission error; no reply is waited for on top of it.
    QString Reply = QStringLiteral("kept");
    Clock.restart();
    QCOMPARE(Link().SendCommand(QStringLiteral("GDI\r"), Reply), seTxError);
    Elapsed = Clock.elapsed();
    QVERIFY2(Elapsed >= TComPort::WriteTimeout(4) - 50 && Elapsed < TComPort::WriteTimeout(4) + 500,
             qPrintable(QString::number(Elapsed)));
    QCOMPARE(Reply, QStringLiteral("kept"));
    TComLog Log([] { return true; });
    Log.WriteComLog(Link().LastExchange());
    QCOMPARE(Log.Lines(), (QStringList{"TxD > GDI<CR>", "ERR > Not sent: write time-out"}));

    // Once the line moves again, what timed out is gone: the next command goes out alone.
    QVERIFY(Line.Resume());
    QVERIFY(Link().WriteString(QStringLiteral("ESC\r")));
    QCOMPARE(Link().LastExchange().SendFailure, QString());
    QTRY_VERIFY(Line.Received().endsWith("ESC\r"));
    QCOMPARE(Line.Received(), QByteArray("ESC\r"));
}

void TestSerialLink::receiverReportsOneLineThenStops() {
    QVERIFY(fFixture.Connect());
    QSignalSpy Lines(&Link(), &TSerialConnection::LineReceived);
    QString Seen;
    int Calls = 0;
    Link().StartReceiver([&] {
        ++Calls;
        Seen = Link().ReadInput();
        QVERIFY(!Link().ReceiverRunning()); // it has stopped before the handler runs
    });
    QVERIFY(Link().ReceiverRunning());
    fFixture.Sim().SendLine("ESC");
    QVERIFY(Lines.wait(5000));
    QCOMPARE(Calls, 1);
    QCOMPARE(Seen, QStringLiteral("ESC\r\n"));

    // A second line is not reported: the receiver watches for one line per start.
    fFixture.Sim().SendLine("ESC");
    QTRY_VERIFY(Link().InputCount() == 5);
    QCoreApplication::processEvents();
    QCOMPARE(Lines.count(), 1);
    QCOMPARE(Calls, 1);
}

void TestSerialLink::stoppedReceiverDropsItsNotification() {
    QVERIFY(fFixture.Connect());
    fFixture.Sim().SendLine("ESC");
    QTRY_VERIFY(Link().InputCount() == 5);
    int Calls = 0;
    // The waiting line is reported through the event loop; a stop before that drops it.
    Link().StartReceiver([&] { ++Calls; });
    Link().StopReceiver();
    QVERIFY(!Link().ReceiverRunning());
    QCoreApplication::processEvents();
    QCOMPARE(Calls, 0);
    // A line that came while nobody watched is reported by the next receiver.
    Link().StartReceiver([&] { ++Calls; });
    QTRY_COMPARE(Calls, 1);
}

void TestSerialLink::unplugWhileIdle() {
    QVERIFY(fFixture.Connect());
    QSignalSpy Lost(&Link(), &TSerialConnection::Lost);
    QSignalSpy Lines(&Link(), &TSerialConnection::LineReceived);
    const int ReportsBefore = Link().ErrorReports();
    Link().StartReceiver();
    fFixture.Sim().Unplug();
    QVERIFY(Lost.wait(5000));
    QCOMPARE(Lost.count(), 1);
    QVERIFY(!Link().DeviceOpen());
    QVERIFY(Link().IsOpen()); // the removal path ends the connection
    QVERIFY(!Link().ReceiverRunning());
    // The hung-up device is closed: running the event loop reports nothing more.
    const int Reports = Link().ErrorReports();
    QVERIFY(Reports - ReportsBefore <= 3);
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCOMPARE(Link().ErrorReports(), Reports);
    QCOMPARE(Lost.count(), 1);
    QCOMPARE(Lines.count(), 0);
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GDI\r"), Reply), seTxError);
}

void TestSerialLink::unplugDuringExchange() {
    TSimConfig Config;
    Config.Faults << Fault(TSimFault::Unplug, 1, QStringLiteral("GLF"));
    QVERIFY(fFixture.Connect(Config));
    QSignalSpy Lost(&Link(), &TSerialConnection::Lost);
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GDI\r"), Reply), seNone);
    QElapsedTimer Clock;
    Clock.start();
    QCOMPARE(Link().SendCommand(QStringLiteral("GLF0\r"), Reply, MemoryClearTimeout), seTxError);
    QVERIFY2(Clock.elapsed() < 1500, "the loss must end the exchange, not its time-out");
    QVERIFY(!Link().DeviceOpen());
    // The connection is still the caller's to end; without that the removal path does.
    QVERIFY(Lost.wait(5000));
    QVERIFY(Link().IsOpen());
    Link().Close();
    QVERIFY(!Link().IsOpen());
}

void TestSerialLink::lossOfANewLinkAfterAnEarlierLoss() {
    TSimConfig Config;
    Config.Faults << Fault(TSimFault::Unplug, 1, QStringLiteral("GLF"));
    QVERIFY(fFixture.Connect(Config));
    QString Reply;
    QCOMPARE(Link().SendCommand(QStringLiteral("GLF0\r"), Reply), seTxError);
    // Before the event loop has delivered that loss, another instrument is connected and
    // lost as well: its loss must still be reported.
    QVERIFY(fFixture.Connect(Config));
    QSignalSpy Lost(&Link(), &TSerialConnection::Lost);
    QCOMPARE(Link().SendCommand(QStringLiteral("GLF0\r"), Reply), seTxError);
    QVERIFY(Lost.wait(5000));
    QCOMPARE(Lost.count(), 1);
}

// "--hold PATH": open the port the way the program does and keep it until stdin closes.
int main(int argc, char* argv[]) {
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication App(argc, argv);
        QSerialPort Port;
        Port.setPortName(QFileInfo(QString::fromLocal8Bit(argv[2])).canonicalFilePath());
        if (!Port.open(QIODevice::ReadWrite)) return 1;
        std::puts("held");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    QCoreApplication App(argc, argv);
    TestSerialLink Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_serial_link.moc"
