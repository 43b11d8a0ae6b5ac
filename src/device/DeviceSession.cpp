// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceSession.h"

#include "device/LiveRecorder.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"

#include <QMetaObject>

TDeviceSession::TDeviceSession(IDeviceHost& Host, std::unique_ptr<IDeviceLink> Link, TTarvo& Tarvo,
                               QObject* Parent)
    : QObject(Parent), fLink(std::move(Link)), fTarvo(Tarvo) {
    if (!fLink) fLink = std::make_unique<TSerialConnection>();
    fOps = std::make_unique<TDeviceOps>(Host, *fLink, fTarvo);
    fRecorder = new TLiveRecorder(Host, *fOps, *fLink, fTarvo, this);
}

TDeviceSession::~TDeviceSession() {
    // The recorder and the operations hold the link: they go first.
    delete fRecorder;
    fRecorder = nullptr;
    fOps.reset();
}

void TDeviceSession::Post(TSessionRequest Request, std::function<TSerialError()> Run) {
    fQueue.push_back({Request, std::move(Run)});
    Schedule();
}

void TDeviceSession::Schedule() {
    if (fScheduled || fRunning || fQueue.empty()) return;
    fScheduled = true;
    QMetaObject::invokeMethod(this, &TDeviceSession::RunNext, Qt::QueuedConnection);
}

void TDeviceSession::RunNext() {
    fScheduled = false;
    if (fRunning || fQueue.empty()) return;
    TPending next = std::move(fQueue.front());
    fQueue.pop_front();
    fRunning = true;
    const TSerialError err = next.Run();
    fRunning = false;
    // The next request starts from the event loop, not inside this one's result.
    Schedule();
    emit Done(next.Request, err);
}

void TDeviceSession::Connect(std::uint8_t Port) {
    Post(TSessionRequest::Connect, [this, Port] { return fOps->Connect(Port); });
}

void TDeviceSession::Disconnect() {
    Post(TSessionRequest::Disconnect, [this] {
        fOps->Disconnect();
        return seNone;
    });
}

void TDeviceSession::Fail(TSerialError Error) {
    Post(TSessionRequest::Fail, [this, Error] {
        fOps->RaiseComError(Error);
        return Error;
    });
}

void TDeviceSession::ReadSettings() {
    Post(TSessionRequest::ReadSettings, [this]() -> TSerialError {
        if (!fOps->PortOpen()) return seNoCom;
        return fOps->ReadSettings();
    });
}

void TDeviceSession::TransferSettings(const QString& Command, const TTarvo& Settings) {
    auto settings = std::make_shared<TTarvo>();
    settings->AssignDevice(Settings);
    Post(TSessionRequest::TransferSettings, [this, Command, settings]() -> TSerialError {
        if (!fOps->PortOpen()) return seNoCom;
        return fOps->TransferSettings(Command, settings.get());
    });
}

void TDeviceSession::Download() {
    Post(TSessionRequest::Download, [this]() -> TSerialError {
        fLastDownload = TDownloadResult();
        if (!fOps->PortOpen()) return seNoCom;
        fLastDownload = fOps->ReadLoggerMemory();
        return fLastDownload.Error;
    });
}

void TDeviceSession::ClearMemory() {
    Post(TSessionRequest::ClearMemory, [this]() -> TSerialError {
        if (!fOps->PortOpen()) return seNoCom;
        return fOps->ClearLoggerMemory();
    });
}

void TDeviceSession::CloseForFile() {
    Post(TSessionRequest::CloseForFile, [this] {
        if (fOps->PortOpen()) fOps->CloseSerial();
        return seNone;
    });
}

void TDeviceSession::CloseForExit() {
    Post(TSessionRequest::CloseForExit, [this] {
        fOps->CloseForExit();
        return seNone;
    });
}

void TDeviceSession::StartLive() {
    Post(TSessionRequest::StartLive,
         [this] { return fRecorder->Start() ? TSerialError(seNone) : TSerialError(seNoCom); });
}

void TDeviceSession::StopLive() {
    Post(TSessionRequest::StopLive, [this] {
        fRecorder->Stop();
        return seNone;
    });
}
