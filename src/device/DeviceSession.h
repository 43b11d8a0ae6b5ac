// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/DeviceOps.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class IDeviceLink;
class TLiveRecorder;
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
};

// One instrument's connection as its owner sees it: the link, the operations and the live
// recorder of that instrument, driven by requests. A request returns at once; the session
// runs the requests one after another from the event loop, in the order they came, and
// tells the end of each with Done. The owner goes on from there instead of waiting for the
// operation, so nothing of the owner runs inside an operation that then goes on.
class TDeviceSession : public QObject {
    Q_OBJECT
public:
    TDeviceSession(IDeviceHost& Host, std::unique_ptr<IDeviceLink> Link, TTarvo& Tarvo,
                   QObject* Parent = nullptr);
    ~TDeviceSession() override;

    TDeviceOps& Ops() { return *fOps; }
    const TDeviceOps& Ops() const { return *fOps; }
    IDeviceLink& Link() { return *fLink; }
    TLiveRecorder& Recorder() { return *fRecorder; }

    // A request is waiting or running: the owner starts no other command meanwhile.
    bool Busy() const { return fRunning || !fQueue.empty(); }
    bool PortOpen() const { return fOps->PortOpen(); }

    void Connect(std::uint8_t Port);
    void Disconnect();
    void Fail(TSerialError Error);
    void ReadSettings();
    // The held record takes Settings only when the instrument accepted them.
    void TransferSettings(const QString& Command, const TTarvo& Settings);
    void Download();
    void ClearMemory();
    // Before a log file is opened; the owner drops its data itself.
    void CloseForFile();
    void CloseForExit();
    // The live logfile has been prepared (UpdateLiveFile).
    void StartLive();
    void StopLive();

    // The result of the last download.
    const TDownloadResult& LastDownload() const { return fLastDownload; }

signals:
    // A request has ended; Error is seNone when it succeeded (StartLive: seNoCom when no
    // link was open).
    void Done(TSessionRequest Request, TSerialError Error);

private:
    void Post(TSessionRequest Request, std::function<TSerialError()> Run);
    void Schedule();
    void RunNext();

    struct TPending {
        TSessionRequest Request;
        std::function<TSerialError()> Run;
    };
    std::unique_ptr<IDeviceLink> fLink;
    std::unique_ptr<TDeviceOps> fOps;
    TLiveRecorder* fRecorder = nullptr;
    TTarvo& fTarvo;
    std::deque<TPending> fQueue;
    bool fRunning = false;
    bool fScheduled = false;
    TDownloadResult fLastDownload;
};
