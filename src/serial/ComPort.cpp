// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/ComPort.h"

#include "serial/PortList.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QtGlobal>

#include <QThread>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

EComPort::EComPort(int Code, int WinCode, const QString& Reason)
    : fCode(Code), fWinCode(WinCode), fReason(Reason) {
    fMessage = Reason.isEmpty() ? CodeText(Code) : Reason;
    if (WinCode != -1) fMessage += QStringLiteral(" (Error: %1)").arg(WinCode);
    fWhat = fMessage.toLocal8Bit();
}

QString EComPort::CodeText(int Code) {
    switch (Code) {
    case 1:
        return QStringLiteral("Unable to open com port");
    case 2:
        return QStringLiteral("WriteFile function failed");
    case 3:
        return QStringLiteral("ReadFile function failed");
    case 5:
        return QStringLiteral("PurgeComm function failed");
    case 6:
        return QStringLiteral("Unable to get async status");
    case 7:
        return QStringLiteral("SetCommState function failed");
    case 8:
        return QStringLiteral("SetCommTimeouts failed");
    case 9:
        return QStringLiteral("SetupComm function failed");
    case 10:
        return QStringLiteral("ClearCommError function failed");
    case 14:
        return QStringLiteral("Cannot set property while connected");
    case 20:
        return QStringLiteral("Cannot wait for event if event thread is created");
    case 21:
        return QStringLiteral("WaitForEvent method failed");
    case 24:
        return QStringLiteral("Port Not Open");
    default:
        return QString();
    }
}

TComPort::TComPort() = default;

TComPort::~TComPort() {
    Close();
}

void TComPort::SetPort(const QString& Port) {
    if (Connected()) throw EComPort(CError_ConnChangeProp);
    fPort = Port;
}

QString TComPort::SystemLocation() const {
    if (fPort.startsWith(QLatin1String("COM"))) {
        bool Ok = false;
        const int Number = fPort.mid(3).toInt(&Ok);
        return Ok ? ComPortLocation(Number) : QString();
    }
    return fPort;
}

void TComPort::Open() {
    if (Connected()) return;
    QString Location = SystemLocation();
    if (Location.isEmpty()) throw EComPort(CError_OpenFailed, -1, QStringLiteral("no such port"));
#ifdef Q_OS_UNIX
    // Virtual ports are links to a pseudo-terminal; open the terminal itself so that two
    // programs meet on the same lock whichever name they used.
    const QString Target = QFileInfo(Location).canonicalFilePath();
    if (Target.isEmpty())
        throw EComPort(CError_OpenFailed, -1, Location + QStringLiteral(": no such device"));
    Location = Target;
#endif
    auto Device = std::make_unique<QSerialPort>();
    Device->setPortName(Location);
    if (!Device->open(QIODevice::ReadWrite))
        throw EComPort(CError_OpenFailed, int(Device->error()),
                       Location + QStringLiteral(": ") + Device->errorString());
    if (!Device->setBaudRate(BaudRate) || !Device->setDataBits(QSerialPort::Data8) ||
        !Device->setParity(QSerialPort::NoParity) || !Device->setStopBits(QSerialPort::OneStop) ||
        !Device->setFlowControl(QSerialPort::NoFlowControl)) {
        const int Error = int(Device->error());
        const QString Reason = QStringLiteral("Setting 57600 baud 8N1 on %1 failed: %2")
                                   .arg(Location, Device->errorString());
        Device->close();
        throw EComPort(CError_SetStateFailed, Error, Reason);
    }
    // No handshake: DTR and RTS stay low. Pseudo-terminals have no modem lines, so a
    // refusal here is no reason to give up the link.
    Device->setDataTerminalReady(false);
    Device->setRequestToSend(false);
    Device->clearError();
    fDevice = std::move(Device);
    fLost = false;
}

namespace {

// Closing a terminal waits for its output to drain: 30 s by default, without limit when
// so configured. That output gets the write time-out to leave, and what is left after it
// is dropped, so that a wedged adapter cannot hold the close.
void DrainBounded(QSerialPort& Device) {
#ifdef Q_OS_UNIX
    const int Fd = int(Device.handle());
    int Queued = 0;
    if (::ioctl(Fd, TIOCOUTQ, &Queued) != 0 || Queued <= 0) return;
    QDeadlineTimer Deadline(TComPort::WriteTimeout(Queued));
    while (::ioctl(Fd, TIOCOUTQ, &Queued) == 0 && Queued > 0 && !Deadline.hasExpired())
        QThread::msleep(5);
    if (Queued > 0) ::tcflush(Fd, TCOFLUSH);
#else
    Q_UNUSED(Device);
#endif
}

} // namespace

void TComPort::Close() {
    if (!fDevice) return;
    std::unique_ptr<QSerialPort> Device = std::move(fDevice);
    Device->disconnect();
    // No purge of output that can still leave: a last "ESC" written just before must
    // reach the instrument.
    if (Device->isOpen()) {
        DrainBounded(*Device);
        Device->close();
    }
}

bool TComPort::Connected() const {
    return fDevice && fDevice->isOpen();
}

int TComPort::InputCount() {
    if (!Connected()) throw EComPort(CError_NotOpen);
    return int(fDevice->bytesAvailable());
}

void TComPort::ClearBuffer(bool Input, bool Output) {
    if (!Connected()) throw EComPort(CError_NotOpen);
    QSerialPort::Directions Directions;
    if (Input) Directions |= QSerialPort::Input;
    if (Output) Directions |= QSerialPort::Output;
    if (Directions && !fDevice->clear(Directions)) {
        const QString Reason = QStringLiteral("Discarding the buffers of %1 failed: %2")
                                   .arg(fPort, fDevice->errorString());
        fDevice->clearError();
        throw EComPort(CError_PurgeFailed, -1, Reason);
    }
}

int TComPort::WriteStr(const QString& Str) {
    if (!Connected()) throw EComPort(CError_NotOpen);
    if (Str.isEmpty()) return 0;
    QByteArray Bytes(Str.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Str.size(); ++i)
        Bytes[i] = char(Str[i].unicode() & 0xFF);
    if (fDevice->write(Bytes) != Bytes.size()) {
        const QString Reason = WriteFailure();
        fDevice->clearError();
        throw EComPort(CError_WriteFailed, -1, Reason);
    }
    // Only waits bounded by what is left of the write time-out: flush() would end in
    // tcdrain(), which waits without any limit on a wedged adapter.
    QDeadlineTimer Deadline(WriteTimeout(Bytes.size()));
    while (fDevice->bytesToWrite() > 0 && !fLost) {
        const qint64 Remaining = Deadline.remainingTime();
        if (Remaining == 0) break;
        if (fDevice->waitForBytesWritten(int(Remaining))) continue;
        const QSerialPort::SerialPortError Error = fDevice->error();
        if (Error == QSerialPort::TimeoutError) {
            fDevice->clearError();
        } else if (Error == QSerialPort::WriteError) {
            // A refused write stays refused; waiting out the time-out would only spin.
            const QString Reason = WriteFailure();
            fDevice->clear(QSerialPort::Output);
            fDevice->clearError();
            throw EComPort(CError_WriteFailed, -1, Reason);
        } else if (HungUp()) {
            fLost = true;
        }
    }
    if (fLost) throw EComPort(CError_WriteFailed, -1, LostReason());
    const qint64 Pending = fDevice->bytesToWrite();
    // What did not go out in time is dropped, so that it cannot reach the instrument later
    // as part of another command.
    if (Pending > 0) fDevice->clear(QSerialPort::Output);
    fDevice->clearError();
    return int(Bytes.size() - Pending);
}

int TComPort::ReadStr(QString& Str, int Count) {
    if (!Connected()) throw EComPort(CError_NotOpen);
    if (Count <= 0) {
        Str.clear();
        return 0;
    }
    const QByteArray Bytes = fDevice->read(Count);
    Str = QString::fromLatin1(Bytes);
    return int(Bytes.size());
}

QString TComPort::WriteFailure() const {
    return QStringLiteral("Writing to %1 failed: %2").arg(fPort, fDevice->errorString());
}

QString TComPort::LostReason() const {
    return QStringLiteral("%1 hung up or could not be read: the device is gone").arg(fPort);
}

bool TComPort::HungUp() const {
#ifdef Q_OS_UNIX
    pollfd Fd{int(fDevice->handle()), POLLIN, 0};
    return ::poll(&Fd, 1, 0) == 1 && (Fd.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return false;
#endif
}

bool TComPort::WaitForEventChar(int Timeout) {
    if (!Connected()) throw EComPort(CError_NotOpen);
    QDeadlineTimer Deadline(Timeout);
    for (;;) {
        if (fDevice->canReadLine()) return true;
        if (fLost) throw EComPort(CError_WaitFailed, -1, LostReason());
        const qint64 Remaining = Deadline.remainingTime();
        if (Remaining == 0) return false;
        const qint64 Before = fDevice->bytesAvailable();
        const bool Read = fDevice->waitForReadyRead(int(Remaining));
        if (fDevice->error() == QSerialPort::TimeoutError) fDevice->clearError();
        // A hung-up terminal reads as "ready" with nothing to read; without this check the
        // loop would spin until the time-out.
        if (!fLost && (!Read || fDevice->bytesAvailable() == Before) && HungUp()) fLost = true;
    }
}

bool TComPort::WaitForQuiet(int Quiet, int Limit) {
    if (!Connected()) throw EComPort(CError_NotOpen);
    const QDeadlineTimer End(Limit);
    QDeadlineTimer Silence(Quiet);
    for (;;) {
        if (fLost) throw EComPort(CError_WaitFailed, -1, LostReason());
        if (Silence.hasExpired()) return true;
        if (End.hasExpired()) return false;
        const qint64 Wait = std::min(Silence.remainingTime(), End.remainingTime());
        const qint64 Before = fDevice->bytesAvailable();
        fDevice->waitForReadyRead(int(Wait));
        if (fDevice->error() == QSerialPort::TimeoutError) fDevice->clearError();
        // A byte restarts the silence; a hung-up terminal reads as "ready" with nothing.
        if (fDevice->bytesAvailable() != Before)
            Silence.setRemainingTime(Quiet);
        else if (!fLost && HungUp())
            fLost = true;
    }
}
