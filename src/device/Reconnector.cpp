// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/Reconnector.h"

#include <chrono>

TReconnector::TReconnector(QObject* Parent) : QObject(Parent) {
    fTimer.setInterval(1000);
    connect(&fTimer, &QTimer::timeout, this, &TReconnector::Poll);
}

std::int64_t TReconnector::Now() const {
    if (Clock) return Clock();
    using namespace std::chrono;
    return std::int64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TReconnector::Arm(const TTarget& Target) {
    if (Target.Port <= 0) return;
    fTarget = Target;
    fArmed = true;
    fDeadline = Now() + GiveUpMs;
    fPresentSince = -1;
    fRefusedPort = 0;
    fTimer.start();
    emit Status(QStringLiteral("Reconnecting to %1 %2…").arg(Target.Device).arg(Target.Serial));
}

void TReconnector::Disarm() {
    fArmed = false;
    fTrying = false;
    fTimer.stop();
}

void TReconnector::Poll() {
    if (!fArmed || fTrying) return;
    const std::int64_t now = Now();
    if (now > fDeadline) {
        Disarm();
        emit Status(QStringLiteral("Not reconnected: %1 %2 did not come back within 5 minutes")
                        .arg(fTarget.Device)
                        .arg(fTarget.Serial));
        emit Finished(false);
        return;
    }
    const int port = FindPort ? FindPort(fTarget) : FindTargetPort(fTarget, GetSerialDevices());
    if (port <= 0) {
        fPresentSince = -1;
        fRefusedPort = 0;
        return;
    }
    // The refused instrument is still there: not asked again at every look.
    if (port == fRefusedPort && now - fRefusedAt < RetryRefusedMs) return;
    fRefusedPort = 0;
    // A port that just appeared is given a second to settle before it is opened.
    if (fPresentSince < 0 || port != fPresentPort) fPresentSince = now;
    fPresentPort = port;
    if (now - fPresentSince < SettleMs || (MayTry && !MayTry()) || !BeginTry) return;
    fTrying = true;
    fTryStartedAt = now;
    BeginTry(port);
}

void TReconnector::TryEnded(int Port, std::optional<std::int32_t> Serial) {
    if (!fTrying) return;
    fTrying = false;
    // Disarmed meanwhile (the user took over): the answer is nobody's business any more.
    if (fArmed) Attempted(Port, Serial, fTryStartedAt);
}

void TReconnector::Attempted(int Port, const std::optional<std::int32_t>& Serial, std::int64_t At) {
    if (!Serial) {
        fPresentSince = At; // not ready yet: the next try after another second
        return;
    }
    if (*Serial == fTarget.Serial) {
        Disarm();
        emit Status(QStringLiteral("Reconnected"));
        emit Finished(true);
        return;
    }
    // Another instrument was refused; the right one may still come in the time left.
    fRefusedPort = Port;
    fRefusedAt = At;
    fPresentSince = -1;
    emit Status(QStringLiteral("Not reconnected: the instrument on COM%1 has serial number %2, "
                               "not %3. Still waiting…")
                    .arg(Port)
                    .arg(*Serial)
                    .arg(fTarget.Serial));
}

int FindTargetPort(const TReconnector::TTarget& Target, const QList<TSerialDevice>& Devices) {
    const QString name = QStringLiteral("COM%1").arg(Target.Port);
    for (const TSerialDevice& device : Devices) {
        const bool match = Target.Adapter.isEmpty() ? device.PortName == name
                                                    : device.AdapterSerial == Target.Adapter;
        if (!match) continue;
        bool ok = false;
        const int number = device.PortName.mid(3).toInt(&ok);
        if (ok && number > 0) return number;
    }
    return 0;
}
