// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument operations against the simulated instrument: connect and identify, the
// error reaction, settings transfer, logger download and clearing.
#include "device/DeviceOps.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

namespace {
// Records what the operations show instead of a window.
class TRecordingHost : public TConsoleHost {
public:
    void ShowProgress(const QString& Title, const QString& Action) override {
        Titles << Title;
        Actions << Action;
        Shown = true;
    }
    void SetProgressTitle(const QString& Title) override { Titles << Title; }
    void SetProgressAction(const QString& Action) override { Actions << Action; }
    void HideProgress() override { Shown = false; }
    void ShowDownloadProgress(const TDownloadProgress& Progress) override {
        Percents << Progress.Percent();
        SecondsLeft << Progress.SecondsLeft();
    }
    // Cancels once this many blocks have been read (-1: never).
    bool CancelRequested() const override {
        return CancelAfterBlocks >= 0 && Percents.size() > CancelAfterBlocks;
    }
    // A host that applies each state change may run code of its own then: whatever comes
    // then (an unplug, another message) is modelled here.
    void StateChanged() override {
        ++Switches;
        if (DuringEvents) DuringEvents(false);
    }
    std::function<void(bool BetweenExchanges)> DuringEvents;
    void DeviceEvent(TDeviceEvent Event) override {
        ConnectedCalls += Event == TDeviceEvent::Connected;
        Loaded += Event == TDeviceEvent::LogfilesLoaded;
        CountChanges += Event == TDeviceEvent::MemoryCountsChanged;
        Events << Event;
    }
    QList<TDeviceEvent> Events;

    QStringList Titles, Actions;
    QList<int> Percents, SecondsLeft; // one entry at the start, then one per block
    int CancelAfterBlocks = -1;
    bool Shown = false;
    int Switches = 0, ConnectedCalls = 0, Loaded = 0, CountChanges = 0;
};

// Fills the first slots with small logfiles of an earlier download.
void PreloadSlots(TTarvo& Tarvo, int Count) {
    for (int i = 0; i < Count; ++i) {
        TLogfile& f = *Tarvo.GetFile(i);
        f.Clear();
        for (int k = 0; k < 7; ++k)
            f.AddData(std::uint16_t(100 + i));
        f.SetChanged(false);
    }
    Tarvo.SetLoadedFileCount(std::uint8_t(Count));
    Tarvo.SetChanged(false);
}

QStringList ReadLines(const QString& File) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TSimFault Fault(TSimFault::TKind Kind, int Nth, const QString& Command, int DelayMs = 0,
                const QString& Text = QString()) {
    TSimFault f;
    f.Kind = Kind;
    f.Nth = Nth;
    f.Command = Command;
    f.DelayMs = DelayMs;
    f.Text = Text;
    return f;
}

QList<QByteArray> CommandsLike(const TSimEngine& Sim, const char* Prefix) {
    QList<QByteArray> out;
    for (const QByteArray& c : Sim.Commands())
        if (c.startsWith(Prefix)) out << c;
    return out;
}
} // namespace

class TestDeviceOps : public QObject {
    Q_OBJECT

    QTemporaryDir fTemp;
    std::unique_ptr<TSimEngine> fSim;
    std::unique_ptr<TRecordingHost> fHost;
    std::unique_ptr<TSerialConnection> fLink;
    std::unique_ptr<TTarvo> fTarvo;
    std::unique_ptr<TDeviceOps> fOps;

    // Starts a simulator with Config and a fresh operations object.
    void Start(TSimConfig Config) {
        Config.PortDir = fTemp.filePath(QStringLiteral("ports"));
        fSim = std::make_unique<TSimEngine>(Config);
        QString error;
        QVERIFY2(fSim->Start(&error), qPrintable(error));
        fHost = std::make_unique<TRecordingHost>();
        fLink = std::make_unique<TSerialConnection>();
        fTarvo = std::make_unique<TTarvo>();
        fOps = std::make_unique<TDeviceOps>(*fHost, *fLink, *fTarvo);
        fOps->ComLog().SetEnabledSource([] { return true; });
    }
    TSerialConnection& Link() { return *fLink; }
    bool Connected() const { return fHost->AppState() & asConnected; }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        qputenv("TARVO_PORT_DIR", QFile::encodeName(fTemp.filePath(QStringLiteral("ports"))));
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
    }

    void cleanup() {
        if (fOps && fOps->PortOpen()) fOps->CloseForExit();
        fOps.reset();
        fSim.reset();
    }

    void connectsByFirmware_data() {
        QTest::addColumn<bool>("logger");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("sensors");
        QTest::newRow("logger 1.05") << true << 1 << 5 << 2;
        QTest::newRow("logger 0.9") << true << 0 << 9 << 1;
        QTest::newRow("logger 0.8") << true << 0 << 8 << 1;
        QTest::newRow("logger without sensors") << true << 1 << 5 << 0;
        QTest::newRow("no logger") << false << 1 << 5 << 1;
    }
    void connectsByFirmware() {
        QFETCH(bool, logger);
        QFETCH(int, main);
        QFETCH(int, minor);
        QFETCH(int, sensors);
        TSimConfig c;
        c.Logger = logger;
        c.MainVersion = main;
        c.MinorVersion = minor;
        c.Sensors.clear();
        for (int i = 0; i < sensors; ++i)
            c.Sensors << TSimSensor{5001 + i};
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QVERIFY(Connected());
        QCOMPARE(bool(fHost->AppState() & asHasLogger), logger);
        QVERIFY(!(fHost->AppState() & asBusy));
        QVERIFY(!fHost->Shown);
        QCOMPARE(fHost->Titles, QStringList({"Connecting Device", "Reading Sensor Data"}));
        QCOMPARE(fTarvo->MainVersion(), main);
        // One GSI per sensor, and none for an instrument without logger.
        QCOMPARE(CommandsLike(*fSim, "GSI").size(), logger ? sensors : 0);
        QCOMPARE(fHost->ConnectedCalls, 1);

        fOps->Disconnect();
        QVERIFY(!fOps->PortOpen());
        QVERIFY(!Connected());
        QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
        // The log of the connection: the exchanges and the final escape line.
        const QStringList log = ReadLines(fOps->LastComLogFile());
        QCOMPARE(log.first(), QStringLiteral("TxD > GDI<CR>"));
        QCOMPARE(log.last(), QStringLiteral("TxD > ESC<CR>"));
        QCOMPARE(log.size(), 2 * (1 + (logger ? sensors : 0)) + 1);
        // The logger flag survives the disconnect.
        QCOMPARE(bool(fHost->AppState() & asHasLogger), logger);
    }

    void identificationAtSecondAttempt() {
        TSimConfig c;
        // The first answer comes after the time-out and must not be taken for the second.
        c.Faults << Fault(TSimFault::Late, 1, QStringLiteral("GDI"), 1500);
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QVERIFY(Connected());
        QCOMPARE(CommandsLike(*fSim, "GDI").size(), 2);
        fOps->Disconnect();
        const QStringList log = ReadLines(fOps->LastComLogFile());
        QCOMPARE(log.mid(0, 4).filter(QStringLiteral("TxD > GDI<CR>")).size(), 2);
        QCOMPARE(log.at(1), QStringLiteral("RxD < ")); // the timed-out attempt
    }

    // An instrument waking from standby answers the identification late: the late answer,
    // or the end of it, must not be read as the reply to the next command.
    void lateIdentificationIsNotTakenForTheNext_data() {
        QTest::addColumn<int>("turnaround");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("split");
        // The first reply comes 1060 ms after its command: after the time-out, and, were it
        // not waited for, during the sensor request.
        QTest::newRow("reply during the sensor request") << 40 << 1020 << -1;
        // The first reply starts before the time-out and ends 150 ms later, during the
        // second attempt.
        QTest::newRow("tail during the second attempt") << 100 << 800 << 150;
    }
    void lateIdentificationIsNotTakenForTheNext() {
        QFETCH(int, turnaround);
        QFETCH(int, late);
        QFETCH(int, split);
        TSimConfig c;
        c.TurnaroundMs = turnaround;
        c.Faults << Fault(TSimFault::Late, 1, QStringLiteral("GDI"), late);
        if (split >= 0) c.Faults << Fault(TSimFault::Split, 1, QStringLiteral("GDI"), split);
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QVERIFY(Connected());
        // A program held up past the time-out finds the whole first reply waiting.
        const int attempts = int(CommandsLike(*fSim, "GDI").size());
        QVERIFY(attempts == 1 || attempts == 2);
        QCOMPARE(CommandsLike(*fSim, "GSI").size(), 1);
        QCOMPARE(fTarvo->Sensor(0).Serial(), 5001);
        fOps->Disconnect();
        // Each exchange is logged with its own reply.
        const QStringList log = ReadLines(fOps->LastComLogFile());
        QCOMPARE(log.size(), 2 * attempts + 3);
        if (attempts == 2) QCOMPARE(log.at(1), QStringLiteral("RxD < "));
        const QString sensorReply = log.at(2 * attempts + 1);
        QVERIFY2(sensorReply.startsWith(QLatin1String("RxD < ")) && !sensorReply.contains("TARVO"),
                 qPrintable(sensorReply));
    }

    void errorsEndTheConnection_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("gdiCount");
        QTest::newRow("logging") << -1 << QString() << true << int(seLoggerActive) << 1;
        QTest::newRow("bad command thrice")
            << int(TSimFault::Bad) << "GDI" << false << int(seBadCommand) << 3;
        QTest::newRow("no reply thrice")
            << int(TSimFault::NoReply) << "GDI" << false << int(seComTimeout) << 3;
        QTest::newRow("short identification")
            << int(TSimFault::WrongLength) << "GDI" << false << int(seLengthError) << 1;
        QTest::newRow("sensor reply cut")
            << int(TSimFault::WrongLength) << "GSI" << false << int(seLengthError) << 1;
    }
    void errorsEndTheConnection() {
        QFETCH(int, kind);
        QFETCH(QString, command);
        QFETCH(bool, logging);
        QFETCH(int, expected);
        QFETCH(int, gdiCount);
        TSimConfig c;
        c.Logging = logging;
        if (kind >= 0) c.Faults << Fault(TSimFault::TKind(kind), 0, command);
        Start(c);
        const QString message = SerialErrorMessage(TSerialError(expected));
        ScriptedResponder messages;
        messages.Expect(mtError, message.left(20));
        QCOMPARE(int(fOps->Connect(std::uint8_t(fSim->ComNumber()))), expected);
        QVERIFY(!Connected());
        QVERIFY(!fOps->PortOpen());
        QVERIFY(!fHost->Shown);
        QCOMPARE(messages.Texts(), QStringList{message});
        QCOMPARE(CommandsLike(*fSim, "GDI").size(), gdiCount);
        QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
        // The log ends with the escape command and the message.
        const QStringList log = ReadLines(fOps->LastComLogFile());
        const int esc = log.lastIndexOf(QStringLiteral("TxD > ESC<CR>"));
        QVERIFY(esc > 0);
        QCOMPARE(log.at(esc + 1), QStringLiteral("MSG > ") + message.split(u'\r').first());
    }

    void moreThanTwelveSensorsIsARangeError() {
        TSimConfig c;
        c.Sensors.clear();
        for (int i = 0; i < 13; ++i)
            c.Sensors << TSimSensor{6000 + i};
        Start(c);
        ScriptedResponder messages;
        messages.Expect(mtError, SerialErrorMessage(seRangeError));
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seRangeError);
        QVERIFY(!Connected());
        QCOMPARE(CommandsLike(*fSim, "GSI").size(), 0); // no sensor record is overrun
    }

    void noPortAndUnopenablePort() {
        Start(TSimConfig{});
        ScriptedResponder messages;
        messages.Expect(mtError, QStringLiteral("No COM Port found. Device is not connected"));
        QCOMPARE(fOps->Connect(0), seNoCom);
        messages.Expect(mtError, QStringLiteral("Error opening COM Port"));
        QCOMPARE(fOps->Connect(7), seComOpenError);
        QVERIFY(fOps->ComLog().Lines().isEmpty()); // no link, no log lines
    }

    void escFromIdleInstrumentEndsSilently_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("ESC");
        QTest::newRow("control characters around") << QByteArray("\x01"
                                                                 "ESC"
                                                                 "\0"
                                                                 "\r",
                                                                 6);
    }
    void escFromIdleInstrumentEndsSilently() {
        QFETCH(QByteArray, line);
        Start(TSimConfig{});
        ScriptedResponder messages; // any message fails the test
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        const int before = fSim->CommandCount();
        fSim->SendLine(line);
        QTRY_VERIFY(!Connected());
        QVERIFY(!fOps->PortOpen());
        QCOMPARE(fSim->CommandCount(), before); // nothing sent back
        QVERIFY(!ReadLines(fOps->LastComLogFile()).contains(QStringLiteral("TxD > ESC<CR>")));
    }

    void otherLineIsConsumedAndLaterEscUnnoticed() {
        Start(TSimConfig{});
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QSignalSpy lines(&Link(), &TSerialConnection::LineReceived);
        fSim->SendLine("HELLO");
        QVERIFY(lines.wait(3000));
        fSim->SendLine("ESC");
        QTest::qWait(200); // nothing watches now; give a wrong reaction the chance to show
        QVERIFY(Connected());
        // The next operation restarts the watch.
        QCOMPARE(fOps->ReadSettings(), seNone);
        QVERIFY(Connected());
    }

    void removalWhileIdle() {
        Start(TSimConfig{});
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        fSim->Unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!Connected(), 5000);
        QVERIFY(!fOps->PortOpen());
        QCOMPARE(messages.Messages().size(), 1);
    }

    void removalDuringDownload() {
        TSimConfig c;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}, TSimLogfile{}};
        for (TSimLogfile& f : c.Logfiles)
            f.Length = 2000;
        c.Faults << Fault(TSimFault::Unplug, 3, QStringLiteral("GNP"));
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        messages.Expect(mtInformation, QStringLiteral("None of the 3 logfiles was read"));
        QVERIFY(!fOps->ReadLoggerMemory().Ok());
        QTRY_VERIFY(!Connected());
        QVERIFY(!(fHost->AppState() & asLogData));
        QCOMPARE(fHost->Loaded, 0);
        QCOMPARE(messages.Messages().size(), 2);
    }

    void transferSettings() {
        Start(TSimConfig{});
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        const QString command = fTarvo->EncodeParamStr(false, false, 0);
        messages.Expect(mtInformation, QStringLiteral("Device Parameters sucessfully transfered"));
        QCOMPARE(fOps->TransferSettings(command), seNone);
        QCOMPARE(fSim->Commands().last(), command.chopped(1).toLatin1());
        QCOMPARE(fHost->Actions.last(), QStringLiteral("Transfering settings"));
        QVERIFY(Connected());
    }

    // The PC's clock is read as the identification arrives, before the sensor exchanges, so
    // that their time does not count against the instrument's clock; Read Settings reads
    // both again, and a clock set by a transfer is taken as the instrument's time then.
    void pcClockReadWithTheIdentification() {
        TSimConfig c;
        c.Sensors = {TSimSensor{}, TSimSensor{}, TSimSensor{}};
        Start(c);
        QDateTime pc(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::UTC);
        QList<int> sensorRepliesBefore; // GSI commands the instrument had seen at each read
        fOps->SetPcClock([&] {
            sensorRepliesBefore << CommandsLike(*fSim, "GSI").size();
            return pc;
        });
        QCOMPARE(fOps->ClockReadAt(), TDateTime(0));
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QCOMPARE(CommandsLike(*fSim, "GSI").size(), 3);
        QCOMPARE(sensorRepliesBefore, QList<int>{0});
        QCOMPARE(fOps->ClockReadAt(), DateTimeFromQt(pc));
        pc = pc.addSecs(90);
        QCOMPARE(fOps->ReadSettings(), seNone);
        QCOMPARE(fOps->ClockReadAt(), DateTimeFromQt(pc));
        pc = pc.addSecs(30);
        const QDateTime acknowledged = pc;
        // The user reads the success box for 70 s: the clock was set when the instrument
        // acknowledged, not when the box went away.
        struct TSlowReader : IMessageResponder {
            QDateTime& Pc;
            IMessageResponder* Previous;
            explicit TSlowReader(QDateTime& P) : Pc(P), Previous(SetMessageResponder(this)) {}
            ~TSlowReader() override { SetMessageResponder(Previous); }
            TMsgDlgBtn Answer(const TMessage&) override {
                Pc = Pc.addSecs(70);
                return mbOK;
            }
        };
        const TDateTime set =
            DateTimeFromQt(QDateTime(QDate(2026, 3, 14), QTime(9, 32, 0), Qt::UTC));
        {
            TSlowReader reader(pc);
            QCOMPARE(fOps->TransferSettings(fTarvo->EncodeParamStr(false, false, 0)), seNone);
        }
        fOps->ClockWasSet(set);
        QCOMPARE(fTarvo->DateTime(), set);
        QCOMPARE(fOps->ClockReadAt(), DateTimeFromQt(acknowledged));
    }

    void refusedTransferEndsTheConnection() {
        TSimConfig c;
        c.Faults << Fault(TSimFault::Bad, 0, QStringLiteral("SDP"), 0, QStringLiteral("ERRSDP"));
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        messages.Expect(mtError, QStringLiteral("Device refused parameter control string"));
        QCOMPARE(fOps->TransferSettings(fTarvo->EncodeParamStr(false, false, 0)), seSetParams);
        QVERIFY(!Connected());
        QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
    }

    void downloadProgressAndRefill() {
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 600; // three blocks
        c.Logfiles[1].Length = 100; // the first reply carries the end mark
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        fHost->Actions.clear();
        QVERIFY(fOps->ReadLoggerMemory().Ok());
        QCOMPARE(messages.Messages().size(), 0); // the values read match the instrument's count
        QCOMPARE(fHost->Actions, QStringList({"File 1 of 2 / Block 1", "File 1 of 2 / Block 1",
                                              "File 1 of 2 / Block 2", "File 1 of 2 / Block 3",
                                              "File 2 of 2 / Block 1"}));
        QCOMPARE(fHost->Titles.last(), QStringLiteral("Reading logger memory"));
        QCOMPARE(CommandsLike(*fSim, "GLF"), QList<QByteArray>({"GLF0", "GLF1"}));
        QCOMPARE(CommandsLike(*fSim, "GNP").size(), 2);
        QCOMPARE(int(fTarvo->LoadedFileCount()), 2);
        QCOMPARE(fTarvo->GetFile(0)->Count(), 600);
        QCOMPARE(fTarvo->GetFile(1)->Count(), 100);
        QVERIFY(fHost->AppState() & asLogData);
        QVERIFY(!(fHost->AppState() & asBusy));
        QCOMPARE(fHost->Loaded, 1);
        // Values read against the 700 the instrument reported: 256, 512, 600, 700.
        QCOMPARE(fHost->Percents, QList<int>({0, 36, 73, 85, 100}));
        // No estimate before a few blocks; never negative after.
        QCOMPARE(fHost->SecondsLeft.mid(0, TDownloadProgress::EstimateAfterBlocks),
                 QList<int>({-1, -1, -1}));
        for (int s : fHost->SecondsLeft)
            QVERIFY(s >= -1);
        QCOMPARE(fHost->SecondsLeft.last(), 0);
        // A second download fills every slot from its first sample.
        QVERIFY(fOps->ReadLoggerMemory().Ok());
        QCOMPARE(fTarvo->GetFile(0)->Count(), 600);
        QCOMPARE(fTarvo->GetFile(1)->Count(), 100);
    }

    void downloadWithoutLogfiles() {
        TSimConfig c;
        c.Logfiles.clear();
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        const int before = fSim->CommandCount();
        QVERIFY(fOps->ReadLoggerMemory().Ok());
        QCOMPARE(fSim->CommandCount(), before);
        QCOMPARE(int(fTarvo->LoadedFileCount()), 0);
        QVERIFY(fHost->AppState() & asLogData);
        QCOMPARE(fHost->Loaded, 1);
    }

    // A failed download keeps the logfiles read completely, drops the one it was reading
    // and leaves no slot of the earlier download beside them.
    void failedDownloadKeepsCompleteLogfiles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("complete");
        QTest::newRow("no reply in the third file")
            << int(TSimFault::NoReply) << "GLF2" << 1 << int(seComTimeout) << 2;
        // The second file's first "GNP" answered after the time-out.
        QTest::newRow("late block in the second file")
            << int(TSimFault::Late) << "GNP" << 1 << int(seComTimeout) << 1;
        QTest::newRow("damaged block in the second file")
            << int(TSimFault::NonHex) << "GNP" << 2 << int(seSomeError) << 1;
        QTest::newRow("nothing complete")
            << int(TSimFault::NoReply) << "GLF0" << 1 << int(seComTimeout) << 0;
    }
    void failedDownloadKeepsCompleteLogfiles() {
        QFETCH(int, kind);
        QFETCH(QString, command);
        QFETCH(int, nth);
        QFETCH(int, expected);
        QFETCH(int, complete);
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 100; // one block
        c.Logfiles[1].Length = 800; // four blocks
        c.Logfiles[2].Length = 300;
        TSimFault fault = Fault(TSimFault::TKind(kind), nth, command, 1500);
        fault.Length = 5; // NonHex: the second sample
        c.Faults << fault;
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        PreloadSlots(*fTarvo, 3);
        const std::uint8_t before = fHost->AppState();
        messages.Expect(mtError, SerialErrorMessage(TSerialError(expected)).left(15));
        messages.Expect(mtInformation, complete > 0
                                           ? QStringLiteral("%1 of 3 logfiles were read completely "
                                                            "and are kept.")
                                                 .arg(complete)
                                           : QStringLiteral("None of the 3 logfiles was read "
                                                            "completely; nothing was replaced."));
        const TDownloadResult r = fOps->ReadLoggerMemory();
        QCOMPARE(int(r.Error), expected);
        QVERIFY(!r.Cancelled);
        QCOMPARE(r.Requested, 3);
        QCOMPARE(r.Complete, complete);
        QCOMPARE(messages.Messages().size(), 2); // the error first, then what was kept
        QCOMPARE(messages.Messages().at(0).Kind, mtError);
        QVERIFY(!Connected());
        QVERIFY(!fHost->Shown);
        QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
        if (complete == 0) {
            // Nothing replaced: the earlier download as it was.
            QCOMPARE(int(fTarvo->LoadedFileCount()), 3);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(fTarvo->GetFile(i)->Data(), std::vector<std::uint16_t>(7, 100 + i));
            QVERIFY(!fTarvo->Changed());
            QCOMPARE(bool(fHost->AppState() & asLogData), bool(before & asLogData));
            QCOMPARE(fHost->Loaded, 0);
            return;
        }
        QCOMPARE(int(fTarvo->LoadedFileCount()), complete);
        const int lengths[] = {100, 800, 300};
        for (int i = 0; i < complete; ++i) {
            const TLogfile& f = *fTarvo->GetFile(i);
            QCOMPARE(f.Count(), lengths[i]);
            QVERIFY(f.Changed()); // listed as unsaved
            QCOMPARE(f.Measurands(), std::uint8_t(2));
        }
        QVERIFY(fTarvo->Changed());
        QVERIFY(fHost->AppState() & asLogData);
        QCOMPARE(fHost->Loaded, 1);
    }

    // Cancelling stops before the next block request, keeps what was read completely and
    // leaves the connection usable: a settings read and a whole download follow.
    void cancelKeepsCompleteLogfilesAndTheConnection_data() {
        QTest::addColumn<int>("cancelAfter");
        QTest::addColumn<int>("complete");
        QTest::addColumn<int>("requests");
        QTest::newRow("before the first block") << 0 << 0 << 0;
        QTest::newRow("at the end of the first file") << 1 << 1 << 1;
        QTest::newRow("in the middle of the second file") << 3 << 1 << 3;
    }
    void cancelKeepsCompleteLogfilesAndTheConnection() {
        QFETCH(int, cancelAfter);
        QFETCH(int, complete);
        QFETCH(int, requests);
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 100;
        c.Logfiles[1].Length = 800;
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        PreloadSlots(*fTarvo, 2);
        fHost->CancelAfterBlocks = cancelAfter;
        const int before = fSim->CommandCount();
        messages.Expect(mtInformation,
                        complete > 0 ? QStringLiteral("Download cancelled. 1 of 2 logfiles were "
                                                      "read completely and are kept.")
                                     : QStringLiteral("Download cancelled. None of the 2 "
                                                      "logfiles was read completely"));
        const TDownloadResult r = fOps->ReadLoggerMemory();
        QVERIFY(r.Cancelled);
        QCOMPARE(r.Error, seNone);
        QCOMPARE(r.Complete, complete);
        QCOMPARE(messages.Messages().size(), 1);
        QCOMPARE(fSim->CommandCount() - before, requests); // no request after the cancel
        QVERIFY(Connected());
        QVERIFY(fOps->PortOpen());
        QVERIFY(!(fHost->AppState() & asBusy));
        QVERIFY(!fHost->Shown);
        QCOMPARE(int(fTarvo->LoadedFileCount()), complete > 0 ? complete : 2);
        QCOMPARE(fTarvo->GetFile(0)->Count(), complete > 0 ? 100 : 7);
        QCOMPARE(fHost->Loaded, complete > 0 ? 1 : 0);

        // The instrument left in the middle of a file answers the next commands as usual.
        QCOMPARE(fOps->ReadSettings(), seNone);
        fHost->CancelAfterBlocks = -1;
        QVERIFY(fOps->ReadLoggerMemory().Ok());
        QCOMPARE(int(fTarvo->LoadedFileCount()), 2);
        QCOMPARE(fTarvo->GetFile(1)->Count(), 800);
        QCOMPARE(messages.Messages().size(), 1); // all values read: no warning
        QVERIFY(Connected());
    }

    // A block that lost a sample on the way leaves every exchange well-formed; only the sum
    // against the instrument's value count shows it.
    void valueCountMismatchIsReported() {
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 600;
        c.Logfiles[1].Length = 100;
        TSimFault cut = Fault(TSimFault::WrongLength, 1, QStringLiteral("GNP"));
        cut.Length = 4 * 255; // a data block one sample short
        c.Faults << cut;
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QCOMPARE(fTarvo->ValueCount(), 700);
        messages.Expect(mtWarning,
                        QStringLiteral("The instrument reports 700 values in its memory, but 699 "
                                       "values were read. The download may be incomplete or "
                                       "shifted"));
        const TDownloadResult r = fOps->ReadLoggerMemory();
        QVERIFY(r.Ok());
        QCOMPARE(r.Values, 699);
        QCOMPARE(messages.Messages().size(), 1);
        // An odd count of pressure and temperature is named: a value was certainly lost.
        QCOMPARE(fTarvo->GetFile(0)->Measurands(), 2);
        QVERIFY(messages.Texts().first().contains(
            QStringLiteral("holds an odd number of values (599) of pressure and temperature")));
        QCOMPARE(LogfilesWithLostValue(*fTarvo), QList<int>{0});
        // The data is kept.
        QCOMPARE(int(fTarvo->LoadedFileCount()), 2);
        QCOMPARE(fTarvo->GetFile(0)->Count(), 599);
        QVERIFY(Connected());
    }

    // A line that arrives after the operations object is gone reaches nothing.
    void destroyedOperationsLeaveNoReceiver() {
        Start(TSimConfig{});
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        QVERIFY(Link().ReceiverRunning());
        fOps.reset();
        QVERIFY(!Link().ReceiverRunning());
        QSignalSpy lines(&Link(), &TSerialConnection::LineReceived);
        fSim->SendLine("ESC");
        QTest::qWait(300);
        QCOMPARE(lines.size(), 0);
        QVERIFY(Link().IsOpen()); // nobody took the line for its own
        Link().Close();
    }

    void moreThanSixteenLogfiles() {
        TSimConfig c;
        c.Logfiles.clear();
        for (int i = 0; i < 18; ++i) {
            TSimLogfile f;
            f.Length = 10 + i;
            c.Logfiles << f;
        }
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        messages.Expect(mtInformation, QStringLiteral("Only the first 16 logfiles were read out"));
        QVERIFY(fOps->ReadLoggerMemory().Ok());
        QCOMPARE(int(fTarvo->LoadedFileCount()), 16);
        QCOMPARE(fTarvo->GetFile(15)->Count(), 25);
        QVERIFY(!CommandsLike(*fSim, "GLF").contains("GLF16"));
        QVERIFY(messages.Texts().first().contains(QStringLiteral("18 logfiles")));
        QVERIFY(Connected());
    }

    void clearMemory_data() {
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared"); // the counts are 0 afterwards
        QTest::addColumn<int>("result");
        QTest::newRow("1.x acknowledged")
            << 1 << 5 << QString() << "Device Logger Memory Cleared" << true << int(seNone);
        QTest::newRow("1.x refused")
            << 1 << 5 << "NAKDLM"
            << "Deleting Device Logger Memory failed" << false << int(seBadCommand);
        // Firmware 0.x is silent about a success, not about a refusal.
        QTest::newRow("0.9 refused")
            << 0 << 9 << "NAKDLM"
            << "Deleting Device Logger Memory failed" << false << int(seBadCommand);
        QTest::newRow("0.10") << 0 << 10 << QString() << QString() << true << int(seNone);
        QTest::newRow("0.8 unacknowledged")
            << 0 << 8 << QString() << QString() << false << int(seNone);
    }
    void clearMemory() {
        QFETCH(int, main);
        QFETCH(int, minor);
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        QFETCH(int, result);
        TSimConfig c;
        c.MainVersion = main;
        c.MinorVersion = minor;
        if (!reply.isEmpty()) c.Faults << Fault(TSimFault::Bad, 0, QStringLiteral("DLM"), 0, reply);
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        if (!message.isEmpty())
            messages.Expect(message.contains(QLatin1String("failed")) ? mtError : mtInformation,
                            message);
        const int switches = fHost->Switches;
        QCOMPARE(fTarvo->MemoryFileCount(), std::uint8_t(2));
        QCOMPARE(int(fOps->ClearLoggerMemory()), result);
        QCOMPARE(messages.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(Connected());
        QTRY_COMPARE(fSim->Commands().last(), QByteArray("DLM"));
        // Cleared: nothing is left to read out, and the window is told to show it.
        QCOMPARE(fTarvo->MemoryFileCount(), std::uint8_t(cleared ? 0 : 2));
        QCOMPARE(fTarvo->ValueCount(), cleared ? 0 : 200);
        QCOMPARE(fHost->CountChanges, cleared ? 1 : 0);
        if (main == 0 && minor < 9) {
            // Written without waiting: no busy state, the log line shows the CR.
            QCOMPARE(fHost->Switches, switches);
            QCOMPARE(fOps->ComLog().Lines().last(), QStringLiteral("TxD > DLM<CR>"));
        } else {
            // The progress says what runs.
            QCOMPARE(fHost->Titles.last(), QStringLiteral("Clearing logger memory"));
        }
        // The connection stays usable.
        QCOMPARE(fOps->ReadSettings(), seNone);
    }

    // A reply that fails half-way through its fields (or a sensor reply after a good
    // identification) ends the connection with one message and changes nothing of the
    // record: no field decoded before the fault is taken.
    void badIdentificationChangesNothing_data() {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<int>("fault"); // -1: none
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("position"); // NonHex: the character made not hexadecimal
        QTest::addColumn<int>("expected");
        QTest::newRow("revision not a number")
            << "SW1 1.x5" << -1 << QString() << 0 << int(seSomeError);
        QTest::newRow("PMIN not hexadecimal")
            << QString() << int(TSimFault::NonHex) << "GDI" << 31 << int(seFloat);
        QTest::newRow("sensor reply cut")
            << QString() << int(TSimFault::WrongLength) << "GSI" << 0 << int(seLengthError);
    }
    void badIdentificationChangesNothing() {
        QFETCH(QString, revision);
        QFETCH(int, fault);
        QFETCH(QString, command);
        QFETCH(int, position);
        QFETCH(int, expected);
        TSimConfig c;
        c.Serial = 5353;
        c.Revision = revision;
        if (fault >= 0) {
            TSimFault f = Fault(TSimFault::TKind(fault), 0, command);
            f.Length = position > 0 ? position : -1;
            c.Faults << f;
        }
        Start(c);
        fTarvo->SetDeviceId(QStringLiteral("TARVO HELD"));
        fTarvo->SetSerial(4242);
        fTarvo->SetSoftwareRev(QStringLiteral("SW1 2.07"));
        fTarvo->SetPassword(7);
        fTarvo->Sensor(0).SetSerial(77);
        // A device information block that cannot be read says so, not the code's own text.
        const QString message = revision.isEmpty()
                                    ? SerialErrorMessage(TSerialError(expected))
                                    : QStringLiteral("Error reading device info block");
        ScriptedResponder messages;
        messages.Expect(mtError, message.left(20));
        QCOMPARE(int(fOps->Connect(std::uint8_t(fSim->ComNumber()))), expected);
        QCOMPARE(messages.Texts(), QStringList{message});
        QVERIFY(ReadLines(fOps->LastComLogFile()).contains(QStringLiteral("MSG > ") + message));
        QVERIFY(!Connected());
        QCOMPARE(fTarvo->DeviceId(), QStringLiteral("TARVO HELD"));
        QCOMPARE(fTarvo->Serial(), 4242);
        QCOMPARE(fTarvo->MainVersion(), 2);
        QCOMPARE(fTarvo->MinorVersion(), 7);
        QCOMPARE(fTarvo->Password(), 7);
        QCOMPARE(fTarvo->Sensor(0).Serial(), 77);
        QCOMPARE(fOps->ClockReadAt(), TDateTime(0));
    }

    // A reconnection takes only the instrument it waits for: another one is told goodbye
    // after its identification, quietly, and nothing of it reaches the record.
    void reconnectionRefusesAnotherInstrument() {
        TSimConfig c;
        c.Serial = 5353;
        Start(c);
        fTarvo->SetSerial(4242);
        fTarvo->SetPassword(7);
        fTarvo->Sensor(0).SetSerial(77);
        ScriptedResponder messages; // any message fails the test
        std::optional<std::int32_t> found;
        QCOMPARE(fOps->Reconnect(std::uint8_t(fSim->ComNumber()), 4242, found), seBadID);
        QCOMPARE(found, std::optional<std::int32_t>(5353));
        QVERIFY(!fOps->PortOpen());
        QVERIFY(!Connected());
        QCOMPARE(fHost->ConnectedCalls, 0);
        QCOMPARE(fTarvo->Serial(), 4242);
        QCOMPARE(fTarvo->Password(), 7);
        QCOMPARE(fTarvo->Sensor(0).Serial(), 77);
        QTRY_COMPARE(fSim->Commands(), (QList<QByteArray>{"GDI", "ESC"}));
        // The one it waits for is taken.
        QCOMPARE(fOps->Reconnect(std::uint8_t(fSim->ComNumber()), 5353, found), seNone);
        QCOMPARE(found, std::optional<std::int32_t>(5353));
        QVERIFY(Connected());
        QCOMPARE(fTarvo->Serial(), 5353);
        QCOMPARE(fTarvo->Sensor(0).Serial(), 5001);
    }

    // A reconnection attempt is quiet about its own failure only: a message that something
    // else shows while the attempt lets events run reaches the user.
    void reconnectionQuietsOnlyItsOwnMessages() {
        TSimConfig c;
        c.Faults << Fault(TSimFault::NoReply, 0, QStringLiteral("GDI"));
        Start(c);
        ScriptedResponder messages;
        messages.Expect(mtWarning, QStringLiteral("Something else"));
        bool shown = false;
        fHost->DuringEvents = [&](bool) {
            if (shown) return;
            shown = true;
            MessageDlg(QStringLiteral("Something else"), mtWarning, mbOKOnly);
        };
        std::optional<std::int32_t> found;
        QCOMPARE(fOps->Reconnect(std::uint8_t(fSim->ComNumber()), 4242, found), seComTimeout);
        QVERIFY(!found);
        QCOMPARE(messages.Texts(), QStringList{"Something else"});
        // The quiet ends with the attempt.
        fHost->DuringEvents = nullptr;
        messages.Expect(mtError, SerialErrorMessage(seComTimeout).left(20));
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seComTimeout);
        QCOMPARE(messages.Texts().size(), 2);
    }

    // An unplug handled while an operation lets events run (each state change does) ends the
    // connection with its one message; the operation then fails and reports nothing else.
    void removalDuringAnOperationsEvents_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("when"); // 0: the busy state, 1: between exchanges, 2: connected
        QTest::newRow("connect, busy") << "connect" << 0;
        QTest::newRow("connect, connected") << "connect" << 2;
        QTest::newRow("read settings, busy") << "read" << 0;
        QTest::newRow("read settings, idle again") << "read" << 2;
        QTest::newRow("transfer, busy") << "transfer" << 0;
        QTest::newRow("transfer, idle again") << "transfer" << 2;
        QTest::newRow("clear memory, idle again") << "clear" << 2;
        QTest::newRow("download, busy") << "download" << 0;
    }
    void removalDuringAnOperationsEvents() {
        QFETCH(QString, operation);
        QFETCH(int, when);
        Start(TSimConfig{});
        ScriptedResponder messages;
        if (operation != QLatin1String("connect")) {
            QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
            fHost->ConnectedCalls = 0;
        }
        fTarvo->SetPassword(7);
        TTarvo settings;
        settings.AssignDevice(*fTarvo);
        settings.SetPassword(8);
        bool removed = false;
        bool busySeen = false;
        fHost->DuringEvents = [&](bool BetweenExchanges) {
            const std::uint8_t flags = fHost->AppState();
            busySeen |= bool(flags & asBusy);
            const bool now = when == 0   ? bool(flags & asBusy) && !BetweenExchanges
                             : when == 1 ? BetweenExchanges
                                         : busySeen && !(flags & asBusy) && !BetweenExchanges;
            if (removed || !now) return;
            removed = true;
            fOps->DeviceRemoved();
        };
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        TSerialError err = seNone;
        if (operation == QLatin1String("connect"))
            err = fOps->Connect(std::uint8_t(fSim->ComNumber()));
        else if (operation == QLatin1String("read"))
            err = fOps->ReadSettings();
        else if (operation == QLatin1String("transfer"))
            err = fOps->TransferSettings(settings.EncodeParamStr(false, false, 0), &settings);
        else if (operation == QLatin1String("clear"))
            err = fOps->ClearLoggerMemory();
        else
            err = fOps->ReadLoggerMemory().Error;
        QVERIFY(removed);
        QVERIFY(err != seNone);
        QCOMPARE(messages.Texts(), QStringList{"Device Removed. Closing Connection!"});
        QCOMPARE(fHost->ConnectedCalls, 0);
        QVERIFY(!Connected());
        QVERIFY(!(fHost->AppState() & asBusy));
        QVERIFY(!fHost->Shown);
        QVERIFY(!fOps->PortOpen());
        QCOMPARE(fOps->LastEnd(), TConnectionEnd::Removed);
        // Settings the instrument acknowledged before the unplug are its own.
        if (operation == QLatin1String("transfer")) QCOMPARE(fTarvo->Password(), when == 0 ? 7 : 8);
    }

    // Transferred settings reach the record only with the instrument's acknowledgement.
    void transferredSettingsFollowTheAcknowledgement_data() {
        QTest::addColumn<int>("fault"); // -1: acknowledged
        QTest::addColumn<int>("expected");
        QTest::newRow("acknowledged") << -1 << int(seNone);
        QTest::newRow("refused") << int(TSimFault::Bad) << int(seSetParams);
        QTest::newRow("no reply") << int(TSimFault::NoReply) << int(seComTimeout);
    }
    void transferredSettingsFollowTheAcknowledgement() {
        QFETCH(int, fault);
        QFETCH(int, expected);
        TSimConfig c;
        if (fault >= 0)
            c.Faults << Fault(TSimFault::TKind(fault), 0, QStringLiteral("SDP"), 0,
                              QStringLiteral("ERRSDP"));
        Start(c);
        ScriptedResponder messages;
        QCOMPARE(fOps->Connect(std::uint8_t(fSim->ComNumber())), seNone);
        const int damping = fTarvo->Damping();
        TTarvo settings;
        settings.AssignDevice(*fTarvo);
        settings.SetDamping(std::uint8_t(damping + 1));
        settings.SetUserUnitString(QStringLiteral("NEW"));
        messages.Expect(expected == seNone ? mtInformation : mtError,
                        expected == seNone
                            ? QStringLiteral("Device Parameters sucessfully transfered")
                            : SerialErrorMessage(TSerialError(expected)).left(20));
        QCOMPARE(int(fOps->TransferSettings(settings.EncodeParamStr(false, false, 0), &settings)),
                 expected);
        const bool taken = expected == seNone;
        QCOMPARE(int(fTarvo->Damping()), taken ? damping + 1 : damping);
        QCOMPARE(fTarvo->UserUnitString() == QLatin1String("NEW"), taken);
    }
};

QTEST_GUILESS_MAIN(TestDeviceOps)
#include "test_deviceops.moc"
