// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceLink.h"

#include "serial/SerialUnit.h"

// Implements the serial-link interface by forwarding each call to the serial library's global
// functions, so one process-wide port sits behind every instance. The device counts as lost when
// the library still holds the port as open but the port itself no longer reports being open.
bool TSerialUnitLink::Open(std::uint8_t Port) {
    return OpenComPort(Port);
}
void TSerialUnitLink::Close() {
    CloseComPort();
}
bool TSerialUnitLink::IsOpen() const {
    return PortOpen();
}
bool TSerialUnitLink::DeviceLost() const {
    return PortOpen() && !IsComPortOpen();
}
TSerialError TSerialUnitLink::SendCommand(const QString& Command, QString& Reply, int TimeoutMs) {
    return ::SendCommand(Command, Reply, TimeoutMs);
}
void TSerialUnitLink::WriteString(const QString& Text) {
    WriteComString(Text);
}
QString TSerialUnitLink::ReadInput() {
    return ReadComInput();
}
void TSerialUnitLink::ClearBuffers() {
    ClearComBuffers();
}
void TSerialUnitLink::StartReceiver(std::function<void()> Handler) {
    ::StartReceiver(std::move(Handler));
}
void TSerialUnitLink::StopReceiver() {
    ::StopReceiver();
}
QString TSerialUnitLink::LastCommand() const {
    return ::LastCommand();
}
