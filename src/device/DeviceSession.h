// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/ConnectionController.h"
#include "device/DeviceOps.h"
#include "device/LiveRecorder.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class IDeviceLink;
class TSessionWorker;
class TTarvo;

// The requests a session runs, named in its Done signal.
enum class TSessionRequest {
    Connect,
    Disconnect,
    Fail, // the error reaction without an exchange (no port chosen)
    ReadSettings,
    TransferSettings,
    Download,
    ClearMemory,
    CloseForFile,
    CloseForExit,
    StartLive,
    StopLive,
    CutOffLive,
    Removed,
    Reconnect,
};

// One instrument's connection, run on a thread of its own. The thread owns the link, the
// operations, the live recorder and a record of the instrument; they block that thread only.
// The owner (the window, on its thread) sends requests, which return at once and run on the
// session's thread one after another in the order they came; what happens comes back by
// queued calls on the owner's thread: its IDeviceHost hears the state changes, the progress
// and the device events; the owner's record takes what the instrument reported (the device
// fields after a connect, a settings read or transfer, a clearing), the downloaded logfiles
// and the live samples; messages are shown through the message seam there; Done ends each
// request. Nothing here waits for the owner's thread.
class TDeviceSession : public QObject, public IConnectionOps {
    Q_OBJECT
public:
    // Link, when given, is used on the session's thread (a QObject moves there); otherwise the
    // thread makes a TSerialConnection of its own.
    TDeviceSession(IDeviceHost& Owner, TTarvo& Record, std::unique_ptr<IDeviceLink> Link = nullptr,
                   QObject* Parent = nullptr);
    // Ends the thread after the request that runs (bounded by its exchange's time-out).
    ~TDeviceSession() override;

    // A request waits or runs: the owner starts no other command meanwhile.
    bool Busy() const { return fPending > 0; }

    // The connection as of the last news from its thread.
    bool PortOpen() const override { return fPortOpen; }
    std::uint8_t OpenPort() const override { return fOpenPort; }
    TConnectionEnd LastEnd() const override { return fLastEnd; }
    TDateTime ClockReadAt() const { return fClockReadAt; }
    QString LastComLogFile() const { return fComLogFile; }
    void DeviceRemoved() override;
    void Reconnect(std::uint8_t Port, std::int32_t Serial, TReconnectDone Done) override;

    // Whether the communication log records; asked on the owner's thread for each request.
    void SetComLogSource(std::function<bool()> Source) { fComLogSource = std::move(Source); }
    // A running download stops before its next block.
    void Cancel() { fCancel = true; }

    void Connect(std::uint8_t Port);
    void Disconnect();
    void Fail(TSerialError Error);
    void ReadSettings();
    // The instrument's record takes Settings only when the instrument accepted them; ClockSet
    // (not NaN) is the clock they set.
    void TransferSettings(const QString& Command, const TTarvo& Settings, TDateTime ClockSet);
    void Download();
    void ClearMemory();
    // Before a log file is opened; the owner drops its data itself.
    void CloseForFile();
    void CloseForExit();

    // The live recorder as the owner sees it: the counts of the last value that arrived.
    class TLive {
    public:
        std::int64_t Answers() const { return fAnswers; }
        std::int64_t HeldSamples() const { return fHeld; }
        std::int32_t IntervalMs() const { return fIntervalMs; }
        bool Running() const { return fRunning; }
        // Requests of the session.
        void Stop();
        void CutOff();

    private:
        friend class TDeviceSession;
        friend class TSessionWorker;
        explicit TLive(TDeviceSession& Session) : fSession(Session) {}
        TDeviceSession& fSession;
        std::int64_t fAnswers = 0, fHeld = 0;
        std::int32_t fIntervalMs = 250;
        bool fRunning = false;
    };
    TLive& Live() { return fLive; }
    // Starts a recording into the owner's live logfile, prepared by UpdateLiveFile, at its
    // sample-rate code.
    void StartLive();

    // The objects of the session's thread, for a look while the session is idle (tests).
    TDeviceOps& Ops();
    IDeviceLink& Link();
    TLiveRecorder& Recorder();

signals:
    // A request has ended; Error is seNone when it succeeded.
    void Done(TSessionRequest Request, TSerialError Error);
    // A live value arrived; the owner's live logfile holds it (and the samples before it).
    void ValueReceived(quint16 Press, quint16 Temp, qint64 ArrivalMSecs);
    // The recording ended; the owner's live logfile holds it as the recorder left it.
    void LiveFinished(TLiveEnd End);

private:
    friend class TSessionWorker;
    // Runs Run on the session's thread after the requests before it; Done follows.
    void Post(TSessionRequest Request, std::function<TSerialError(TSessionWorker&)> Run);
    // ... and After, on the owner's thread, before Done.
    void Post(TSessionRequest Request, std::function<TSerialError(TSessionWorker&)> Run,
              std::function<void(TSerialError)> After);

    IDeviceHost& fOwner;
    TTarvo& fRecord;
    QThread fThread;
    TSessionWorker* fWorker = nullptr;
    int fPending = 0;
    std::function<bool()> fComLogSource;
    std::atomic<bool> fComLogOn{false};
    std::atomic<bool> fCancel{false};
    std::atomic<bool> fEnding{false}; // the session ends: a running download stops
    bool fPortOpen = false;
    std::uint8_t fOpenPort = 0;
    TConnectionEnd fLastEnd = TConnectionEnd::None;
    TDateTime fClockReadAt = 0;
    QString fComLogFile;
    TLive fLive{*this};
};
