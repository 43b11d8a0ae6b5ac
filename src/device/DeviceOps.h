// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>

#include "device/AppState.h"
#include "device/DeviceLink.h"
#include "device/DownloadProgress.h"
#include "protocol/SerialError.h"
#include "serial/ComLog.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TLogfile;
class TTarvo;

// What the instrument operations need from the window that runs them. The operations change
// the state flags and ask the host to apply them; they never touch a control.
class IDeviceHost {
public:
    virtual ~IDeviceHost() = default;
    // The application state; each change applies it to the controls.
    virtual TAppState& State() = 0;
    // The progress window: shown and painted at once, before the first blocking exchange.
    virtual void ShowProgress(const QString& Title, const QString& Action) = 0;
    virtual void SetProgressTitle(const QString& Title) = 0;
    virtual void SetProgressAction(const QString& Action) = 0;
    virtual void HideProgress() = 0;
    // A logger download read a block: the progress bar, the time left and a way to cancel.
    virtual void ShowDownloadProgress(const TDownloadProgress& Progress) = 0;
    // The user asked to stop the running download (polled between blocks).
    virtual bool CancelRequested() const = 0;
    // Lets pending window events run between exchanges.
    virtual void ProcessEvents() = 0;
    virtual void StopMeasTimer() = 0;
    virtual bool DoComLog() const = 0;
    // A connect succeeded: the controls show the instrument.
    virtual void Connected() = 0;
    // Logfiles of a download were put into the slots: the logfile list is rebuilt.
    virtual void LogfilesLoaded() = 0;
    // The instrument's value and logfile counts changed (its memory was cleared).
    virtual void MemoryCountsChanged() = 0;
    // The loaded data is dropped (the window's Clear).
    virtual void ClearData() = 0;
    // The instrument was unplugged and the user told (a window may wait for it to come back).
    virtual void ConnectionRemoved() {}
};

// A host without a window, for the command-line tool: it keeps the flags and nothing else.
class TConsoleHost : public IDeviceHost {
public:
    TAppState& State() override { return fState; }
    std::uint8_t AppState() const { return fState.Flags(); }
    // Runs on every change of the state (a window would apply it to its controls).
    virtual void StateChanged() {}
    void ShowProgress(const QString&, const QString&) override {}
    void SetProgressTitle(const QString&) override {}
    void SetProgressAction(const QString&) override {}
    void HideProgress() override {}
    void ShowDownloadProgress(const TDownloadProgress&) override {}
    bool CancelRequested() const override { return false; }
    void ProcessEvents() override;
    void StopMeasTimer() override {}
    bool DoComLog() const override { return false; } // the tool keeps no communication log
    void Connected() override {}
    void LogfilesLoaded() override {}
    void MemoryCountsChanged() override {}
    void ClearData() override {}

private:
    TAppState fState{[this] { StateChanged(); }};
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

// The user-level operations on a connected instrument: connect, identify and disconnect,
// read and transfer the settings, download and clear the logger memory. Every failure of
// an exchange ends the connection through RaiseComError, which tells the user.
class TDeviceOps {
public:
    TDeviceOps(IDeviceHost& Host, IDeviceLink& Link, TTarvo& Tarvo);
    TDeviceOps(const TDeviceOps&) = delete;
    TDeviceOps& operator=(const TDeviceOps&) = delete;
    // A receiver this object started stops: no line may reach an object that is gone.
    ~TDeviceOps();

    static constexpr int IdentifyAttempts = 3;

    bool PortOpen() const { return fLink.IsOpen(); }

    // Opens COM<Port> (0: none selected), identifies the instrument and reads its sensors. seNone
    // when connected; any other code has been reported already.
    TSerialError Connect(std::uint8_t Port);
    // The user ends the connection: "ESC" is sent, the log saved, the link closed.
    void Disconnect();
    // Before a log file is opened: as Disconnect, and the loaded data is dropped.
    void CloseSerial();
    // The instrument sent a line while idle; "ESC" ends the connection silently.
    void OnEventChar();
    // The one error reaction: the connection ends and the message is shown.
    void RaiseComError(TSerialError ErrType);
    // The port of the open link disappeared.
    void DeviceRemoved();
    // The device part of closing the window.
    void CloseForExit();

    TSerialError ReadSettings();
    // Sends the settings command (from EncodeParamStr) and expects "ACKSDP".
    TSerialError TransferSettings(const QString& Command);
    // Downloads every logfile of the instrument's memory. The logfiles are staged and reach
    // the slots (and LoadedFileCount) only when the download ends; after a failure or a
    // cancel those read completely are kept, and the user is told how many.
    TDownloadResult ReadLoggerMemory();
    // Erases the logger memory; the question is the caller's. After "ACKDLM" the
    // instrument's value and logfile counts are 0.
    TSerialError ClearLoggerMemory();

    // The communication log of the current connection.
    TComLog& ComLog() { return fComLog; }
    const TComLog& ComLog() const { return fComLog; }
    void WriteComLog() { fComLog.WriteComLog(); }
    // Writes the log to a new file when recording is on and empties it.
    void SaveComLog();
    // The file of the last save (empty before the first).
    QString LastComLogFile() const { return fLastComLogFile; }

    // Restarts the watch for lines the instrument sends on its own.
    void StartReceiver();

private:
    void ApplyDisconnectMask();
    // Writes a command that awaits no reply and logs it.
    void WriteCommand(const QString& Command);
    // A single blocking exchange: busy flag on, progress shown, receiver stopped ...
    void BeginExchange(const QString& Title, const QString& Action);
    // ... and, after a successful reply, busy flag off and progress hidden.
    void EndExchange();
    // False when the link went away while events ran (the removal has told the user).
    bool LinkLost() const { return !fLink.IsOpen(); }
    // Puts the staged logfiles into the first slots; the list shows them as unsaved.
    void KeepLogfiles(std::vector<std::unique_ptr<TLogfile>>& Staged, TDownloadResult& Result);
    // After a failed or cancelled download: how many logfiles were kept.
    static void TellKept(const TDownloadResult& Result);

    IDeviceHost& fHost;
    IDeviceLink& fLink;
    bool fEnding = false; // the connection is being ended (see TEndingScope)
    TTarvo& fTarvo;
    TComLog fComLog;
    QString fLastComLogFile;
    // Watched by the receiver's handler: a line that arrives after this object is gone finds
    // it expired and does nothing.
    std::shared_ptr<int> fAlive = std::make_shared<int>(0);
};
