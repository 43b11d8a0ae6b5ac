// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ConnectionController.h"

#include "device/Reconnector.h"
#include "protocol/Tarvo.h"
#include "serial/DeviceWatcher.h"
#include "serial/PortList.h"

namespace {
// Operations run at once: the attempt's answer is there when it returns.
class TDirectOps : public IConnectionOps {
public:
    explicit TDirectOps(TDeviceOps& Ops) : fOps(Ops) {}
    bool PortOpen() const override { return fOps.PortOpen(); }
    std::uint8_t OpenPort() const override { return fOps.OpenPort(); }
    TConnectionEnd LastEnd() const override { return fOps.LastEnd(); }
    void DeviceRemoved() override { fOps.DeviceRemoved(); }
    void Reconnect(std::uint8_t Port, std::int32_t Serial, TReconnectDone Done) override {
        std::optional<std::int32_t> found;
        const TSerialError err = fOps.Reconnect(Port, Serial, found);
        Done(err, found);
    }

private:
    TDeviceOps& fOps;
};
} // namespace

TConnectionController::TConnectionController(TDeviceOps& Ops, const TTarvo& Tarvo, QObject* Parent)
    : QObject(Parent), fDirect(std::make_unique<TDirectOps>(Ops)), fOps(*fDirect), fTarvo(Tarvo),
      fReconnector(new TReconnector(this)) {
    SetUp();
}

TConnectionController::TConnectionController(IConnectionOps& Ops, const TTarvo& Tarvo,
                                             QObject* Parent)
    : QObject(Parent), fOps(Ops), fTarvo(Tarvo), fReconnector(new TReconnector(this)) {
    SetUp();
}

void TConnectionController::SetUp() {
    fReconnector->MayTry = [this] {
        if (fOps.PortOpen()) return false;
        return !MayTry || MayTry();
    };
    fReconnector->BeginTry = [this](int Port) { TryConnect(Port); };
    connect(fReconnector, &TReconnector::Status, this, &TConnectionController::ShowStatus);
    connect(fReconnector, &TReconnector::Finished, this, [this](bool Back) {
        if (Back)
            emit Reconnected();
        else
            emit GaveUp();
    });
}

TConnectionController::~TConnectionController() = default;

void TConnectionController::DeviceEvent(TDeviceEvent Event) {
    if (Event == TDeviceEvent::Connected) {
        ClearStatus();
        // Remembered now: once unplugged, the port can no longer tell its adapter.
        fPort = fOps.OpenPort();
        fAdapter = AdapterSerialOf(fPort);
    } else if (Event == TDeviceEvent::Ended && fOps.LastEnd() == TConnectionEnd::Removed) {
        emit PortsChanged();
        // An instrument lost during a reconnection attempt is still waited for as it was.
        if (AutoReconnect && AutoReconnect()) AwaitReconnection();
    }
}

void TConnectionController::DeviceChange(int Code) {
    if (Code == DeviceArrival || Code == DeviceRemoveComplete)
        DevicesChanged(Code == DeviceRemoveComplete, GetComPortNames());
}

void TConnectionController::DevicesChanged(bool Removal, const QStringList& PresentPorts) {
    emit PortsChanged();
    if (!Removal || !fOps.PortOpen()) return;
    // A device lost on the line is ended by the connection's own loss notice; here only a
    // port whose entry went away (the line may not have noticed).
    if (!PresentPorts.contains(QStringLiteral("COM%1").arg(fOps.OpenPort()))) fOps.DeviceRemoved();
}

bool TConnectionController::AwaitReconnection() {
    if (!fReconnector->Armed())
        fReconnector->Arm({fPort, fTarvo.DeviceId(), fTarvo.Serial(), fAdapter});
    return fReconnector->Armed();
}

void TConnectionController::StopWaiting(const QString& Why) {
    if (!fReconnector->Armed()) return;
    fReconnector->Disarm();
    if (!Why.isEmpty()) ShowStatus(Why);
    emit GaveUp();
}

void TConnectionController::UserTakesOver() {
    fReconnector->Disarm();
    ClearStatus();
}

bool TConnectionController::Waiting() const {
    return fReconnector->Armed();
}

void TConnectionController::ClearStatus() {
    if (fStatus.isEmpty()) return;
    const QString old = fStatus;
    fStatus.clear();
    emit StatusCleared(old);
}

void TConnectionController::ShowStatus(const QString& Text) {
    fStatus = Text;
    emit Status(Text);
}

void TConnectionController::TryConnect(int Port) {
    fOps.Reconnect(std::uint8_t(Port), fReconnector->Target().Serial,
                   [this, Port](TSerialError Error, std::optional<std::int32_t> Found) {
                       // A port that does not answer yet is tried again later, without a
                       // message each time; another instrument is refused by the attempt
                       // itself.
                       if (Error != seNone && Error != seBadID) Found.reset();
                       fReconnector->TryEnded(Port, Found);
                   });
}
