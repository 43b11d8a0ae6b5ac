// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

#include "device/DownloadProgress.h"
#include "device/StateFlags.h"
#include "messages/Messages.h"
#include "protocol/SerialError.h"
#include "protocol/TarvoTypes.h"
#include "serial/ComLog.h"
#include "serial/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TLogfile;
class TTarvo;

// What happened to the connection, for the host to show. The host answers after the step
// it names: the operation goes on from there.
enum class TDeviceEvent {
    Connected,           // a connect succeeded: the controls show the instrument
    LogfilesLoaded,      // logfiles of a download were put into the slots
    MemoryCountsChanged, // the instrument's value and logfile counts changed (memory cleared)
    Ending,              // the connection is ending: a running recording is cut off now
    DataDropped,         // the loaded data is to be dropped (before a log file is opened)
    Ended,               // the connection has ended; TDeviceOps::LastEnd says how
};

// How a connection ended. Each way has its order of steps (see TDeviceOps::End).
enum class TConnectionEnd {
    None,       // no connection has ended yet
    User,       // the user disconnected ("ESC" sent)
    FileOpened, // a log file is opened: "ESC" sent, the loaded data dropped
    Instrument, // the instrument sent "ESC" on its own
    Error,      // an exchange failed; the user was told why
    Removed,    // the device was unplugged; the user was told
    Exit,       // the window closes
};

// The connection's phase: what a command may do with it now.
enum class TConnectionPhase { Idle, Connected, Busy, Measuring, Lost };

// What the instrument operations need from the window (or tool) that runs them: the state
// flags, a progress display with a cancel request, a place for downloaded logfiles and a
// place to show what happened. The operations never touch a control and never let events
// run; messages go through the message seam.
class IDeviceHost {
public:
    virtual ~IDeviceHost() = default;
    // The state flags (device/StateFlags.h) the host keeps. A change sets the flags of Set
    // and clears those of Clear (Set wins) in one step; ChangeState(0, 0) tells the host that
    // data beside the flags changed. The host applies each change to whatever shows it.
    virtual std::uint8_t StateFlags() const = 0;
    virtual void ChangeState(std::uint8_t Set, std::uint8_t Clear = 0) = 0;
    // The progress window: shown and painted at once, before the first blocking exchange.
    virtual void ShowProgress(const QString& Title, const QString& Action) = 0;
    virtual void SetProgressTitle(const QString& Title) = 0;
    virtual void SetProgressAction(const QString& Action) = 0;
    virtual void HideProgress() = 0;
    // A logger download read a block: the progress bar, the time left and a way to cancel.
    virtual void ShowDownloadProgress(const TDownloadProgress& Progress) = 0;
    // The user asked to stop the running download (polled between blocks).
    virtual bool CancelRequested() const = 0;
    // A download's logfiles read completely go into the first slots of Record, which takes
    // them as unsaved (the default does so at once). A host whose record lives on another
    // thread hands them over there.
    virtual void KeepLogfiles(TTarvo& Record, std::vector<std::unique_ptr<TLogfile>>& Staged);
    // Something happened to the connection (see TDeviceEvent).
    virtual void DeviceEvent(TDeviceEvent Event) = 0;
};

// A host without a window, for the command-line tool: it keeps the flags and nothing else.
class TConsoleHost : public IDeviceHost {
public:
    std::uint8_t StateFlags() const override { return fFlags; }
    void ChangeState(std::uint8_t Set, std::uint8_t Clear = 0) override {
        fFlags = std::uint8_t((fFlags & ~Clear) | Set);
        StateChanged();
    }
    std::uint8_t AppState() const { return fFlags; }
    // Runs on every change of the state (a window would apply it to its controls).
    virtual void StateChanged() {}
    void ShowProgress(const QString&, const QString&) override {}
    void SetProgressTitle(const QString&) override {}
    void SetProgressAction(const QString&) override {}
    void HideProgress() override {}
    void ShowDownloadProgress(const TDownloadProgress&) override {}
    bool CancelRequested() const override { return false; }
    void DeviceEvent(TDeviceEvent) override {}

private:
    std::uint8_t fFlags = 0;
};

// How a logger download ended. The slots change only at its end: a failed or cancelled
// download keeps the logfiles it read completely and drops the one it was reading.
struct TDownloadResult {
    TSerialError Error = seNone; // the failure, already reported; seNone when complete or cancelled
    bool Cancelled = false;
    int Requested = 0;       // logfiles the download was to read
    int Complete = 0;        // logfiles read completely and put into the slots
    std::int64_t Values = 0; // values in those logfiles
    bool Ok() const { return Error == seNone && !Cancelled; }
};

// The loaded logfiles of pressure and temperature with an odd number of values: they hold
// the two in pairs, so one was lost, and every pair after it has them swapped.
QList<int> LogfilesWithLostValue(const TTarvo& Tarvo);
bool LostValue(const TLogfile& Logfile);
// Puts Staged into the first slots of Record as unsaved logfiles and sets the loaded count.
void PutStagedLogfiles(TTarvo& Record, std::vector<std::unique_ptr<TLogfile>>& Staged);

// The user-level operations on a connected instrument: connect, identify and disconnect,
// read and transfer the settings, download and clear the logger memory. This is the one
// owner of the connection's life: every way a connection ends runs through End, which the
// entry points below (the user's Disconnect, an error, an unplug, ...) name.
class TDeviceOps {
public:
    TDeviceOps(IDeviceHost& Host, IDeviceLink& Link, TTarvo& Tarvo);
    TDeviceOps(const TDeviceOps&) = delete;
    TDeviceOps& operator=(const TDeviceOps&) = delete;
    // A receiver this object started stops: no line may reach an object that is gone.
    ~TDeviceOps();

    static constexpr int IdentifyAttempts = 3;

    bool PortOpen() const { return fLink.IsOpen(); }
    TConnectionPhase Phase() const;
    // How the last connection ended.
    TConnectionEnd LastEnd() const { return fLastEnd; }
    // The port of the open link; 0 = none.
    std::uint8_t OpenPort() const { return fLink.OpenPort(); }

    // Opens COM<Port> (0: none selected), identifies the instrument and reads its sensors. seNone
    // when connected; any other code has been reported already. The identification is read
    // into a record of its own: the held record takes it only when the connection is made.
    // A connection whose link ends while events run (an unplug) fails with seNoCom.
    TSerialError Connect(std::uint8_t Port);
    // A reconnection attempt nobody asked for: as Connect, but its failures show no message,
    // and only the instrument of serial number Serial is accepted. Another one is refused
    // (seBadID): its connection ends and the held record stays as it was. Found gets the
    // serial number the instrument reported, nothing when it was not identified.
    TSerialError Reconnect(std::uint8_t Port, std::int32_t Serial,
                           std::optional<std::int32_t>& Found);
    // The user ends the connection: "ESC" is sent, the log saved, the link closed.
    void Disconnect();
    // Before a log file is opened: as Disconnect, and the loaded data is dropped.
    void CloseSerial();
    // The instrument sent a line while idle; "ESC" ends the connection silently.
    void OnEventChar();
    // The one error reaction: the connection ends and the message is shown (Message, or the
    // code's own when it is empty).
    void RaiseComError(TSerialError ErrType, const QString& Message = QString());
    // The port of the open link disappeared.
    void DeviceRemoved();
    // The device part of closing the window.
    void CloseForExit();
    // Ends the connection in the way How names (Error for an error reaction, with its code
    // and, when not empty, the message that stands for it). Once at a time: an end that
    // arrives while one runs does nothing.
    void End(TConnectionEnd How, TSerialError Error = seNone, const QString& Message = QString());

    TSerialError ReadSettings();
    // Sends the settings command (from EncodeParamStr of Settings) and expects "ACKSDP". Only
    // then does the held record take the settings from Settings (when given): a refused or
    // failed transfer leaves it as the instrument has it.
    TSerialError TransferSettings(const QString& Command, const TTarvo* Settings = nullptr);
    // Downloads every logfile of the instrument's memory. The logfiles are staged and reach
    // the slots (and LoadedFileCount) only when the download ends; after a failure or a
    // cancel those read completely are kept, and the user is told how many.
    TDownloadResult ReadLoggerMemory();
    // Erases the logger memory; the question is the caller's. After "ACKDLM" the
    // instrument's value and logfile counts are 0; another reply is a refusal (seBadCommand,
    // the user was told; the connection stays).
    TSerialError ClearLoggerMemory();

    // The communication log of the current connection.
    TComLog& ComLog() { return fComLog; }
    const TComLog& ComLog() const { return fComLog; }
    void WriteComLog() { fComLog.WriteComLog(fLink.LastExchange()); }
    // Writes the log to a new file when recording is on and empties it.
    void SaveComLog();
    // The file of the last save (empty before the first).
    QString LastComLogFile() const { return fLastComLogFile; }

    // Restarts the watch for lines the instrument sends on its own.
    void StartReceiver();

    // The PC's wall clock, read as the instrument's clock arrives; tests give their own.
    void SetPcClock(std::function<QDateTime()> Clock) { fPcClock = std::move(Clock); }
    // The PC's time when the last identification reply arrived, to compare with the
    // instrument's DateTime (0 before the first).
    TDateTime ClockReadAt() const { return fClockReadAt; }
    // The settings just transferred set the instrument's clock to Moment: its time when the
    // instrument acknowledged them.
    void ClockWasSet(TDateTime Moment);

private:
    // Connect and Reconnect: Required, when given, is the only serial number accepted.
    TSerialError Identify(std::uint8_t Port, const std::int32_t* Required,
                          std::optional<std::int32_t>* Found);
    // Shows a message of this connection, unless it is a quiet reconnection attempt.
    void Tell(const QString& Text, TMsgDlgType Kind);
    // Writes a command that awaits no reply and logs it.
    void WriteCommand(const QString& Command);
    // A single blocking exchange: busy flag on, progress shown, receiver stopped ...
    void BeginExchange(const QString& Title, const QString& Action);
    // ... and, after a successful reply, busy flag off and progress hidden.
    void EndExchange();
    // False when the link went away while events ran (the removal has told the user).
    bool LinkLost() const { return !fLink.IsOpen(); }
    // The connection an operation began with has ended since (events run in every change
    // of the state and between exchanges): Ends is EndCount() at the operation's start.
    bool EndedSince(int Ends) const { return fEndCount != Ends || !fLink.IsOpen(); }
    // EndedSince, and the operation gives up: its progress goes.
    bool Abandoned(int Ends);
    // Puts the staged logfiles into the first slots; the list shows them as unsaved.
    void KeepLogfiles(std::vector<std::unique_ptr<TLogfile>>& Staged, TDownloadResult& Result);
    // After a failed or cancelled download: how many logfiles were kept.
    static void TellKept(const TDownloadResult& Result);

    IDeviceHost& fHost;
    IDeviceLink& fLink;
    bool fEnding = false; // the connection is being ended (see TEndingScope)
    int fEndCount = 0;    // connections ended so far
    bool fQuiet = false;  // a reconnection attempt runs: its messages are shown to nobody
    TConnectionEnd fLastEnd = TConnectionEnd::None;
    bool fReceiverStarted = false; // the link's receiver holds a handler of this object
    TTarvo& fTarvo;
    TComLog fComLog;
    QString fLastComLogFile;
    std::function<QDateTime()> fPcClock = [] { return QDateTime::currentDateTime(); };
    TDateTime fClockReadAt = 0;
    TDateTime fTransferAckAt = 0; // PC time of the last "ACKSDP"
    // Watched by the receiver's handler: a line that arrives after this object is gone finds
    // it expired and does nothing.
    std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};
