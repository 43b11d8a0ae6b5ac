// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/Connection.h"

#include "protocol/HexText.h"
#include "serial/ComPort.h"

#include <QSerialPort>

TSerialConnection::TSerialConnection(QObject* Parent) : QObject(Parent) {}

TSerialConnection::~TSerialConnection() {
    Close();
}

void TSerialConnection::OnReadyRead() {
    if (fReceiverActive && DeviceOpen() && fPort->Device()->canReadLine()) Notify();
}

void TSerialConnection::Notify() {
    fReceiverActive = false;
    const quint64 generation = fReceiverGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != fReceiverGeneration) return;
            ++fReceiverGeneration;
            const std::function<void()> handler = std::move(fOnReceive);
            fOnReceive = nullptr;
            if (handler) handler();
            emit LineReceived();
        },
        Qt::QueuedConnection);
}

void TSerialConnection::OnError(int Error) {
    if (Error != QSerialPort::ReadError && Error != QSerialPort::ResourceError) return;
    ++fErrorReports;
    if (fPort) fPort->SetLost();
    QueueLoss();
}

// The device cannot be closed inside its own notification; the close follows at once through
// the event loop, before the hang-up can spin it more than once or twice.
void TSerialConnection::QueueLoss() {
    if (fLossQueued && fLossGeneration == fLinkGeneration) return;
    fLossQueued = true;
    fLossGeneration = fLinkGeneration;
    const quint64 generation = fLinkGeneration;
    QMetaObject::invokeMethod(
        this, [this, generation] { HandleLoss(generation); }, Qt::QueuedConnection);
}

void TSerialConnection::HandleLoss(quint64 Generation) {
    if (Generation == fLossGeneration) fLossQueued = false;
    if (Generation != fLinkGeneration) return;
    ++fReceiverGeneration;
    fReceiverActive = false;
    fOnReceive = nullptr;
    if (fPort) fPort->Close();
    if (!fOpen) return;
    if (fOnLoss) fOnLoss();
    emit Lost();
}

void TSerialConnection::LoseDevice() {
    if (fPort) fPort->Close();
    QueueLoss();
}

bool TSerialConnection::Open(std::uint8_t Port) {
    Close();
    fOpenFailure.clear();
    try {
        auto port = std::make_unique<TComPort>();
        port->SetPort(QStringLiteral("COM%1").arg(Port));
        port->Open();
        QSerialPort* device = port->Device();
        connect(device, &QSerialPort::readyRead, this, &TSerialConnection::OnReadyRead);
        connect(device, &QSerialPort::errorOccurred, this,
                [this](QSerialPort::SerialPortError Error) { OnError(int(Error)); });
        fPort = std::move(port);
        fOpen = true;
        fSettleExchanges = 0;
        fOpenPort = Port;
        ++fLinkGeneration;
        return true;
    } catch (const EComPort& Error) {
        qInfo("COM%d: %s", int(Port), Error.what());
        fOpenFailure = Error.Reason().isEmpty() ? Error.Message() : Error.Reason();
    } catch (const std::exception& Error) {
        qWarning("COM%d: %s", int(Port), Error.what());
    }
    fPort.reset();
    fOpen = false;
    return false;
}

void TSerialConnection::Close() {
    fOpen = false;
    fOpenPort = 0;
    fSettleExchanges = 0;
    ++fLinkGeneration;
    ++fReceiverGeneration;
    fReceiverActive = false;
    fOnReceive = nullptr;
    fPort.reset();
}

bool TSerialConnection::DeviceOpen() const {
    return fPort && fPort->Connected();
}

void TSerialConnection::ClearBuffers() {
    if (!DeviceOpen()) return;
    try {
        fPort->ClearBuffer(true, true);
    } catch (const EComPort& Error) {
        qWarning("%s", Error.what());
    }
}

QString TSerialConnection::ReadInput() {
    if (!DeviceOpen()) return QString();
    try {
        QString text;
        fPort->ReadStr(text, fPort->InputCount());
        return text;
    } catch (const EComPort& Error) {
        qWarning("%s", Error.what());
        return QString();
    }
}

int TSerialConnection::InputCount() const {
    if (!DeviceOpen()) return 0;
    try {
        return fPort->InputCount();
    } catch (const EComPort&) {
        return 0;
    }
}

bool TSerialConnection::WriteCommand(const QString& Command) {
    fExchange.Command = Command;
    fExchange.SendFailure.clear();
    if (!DeviceOpen()) {
        fExchange.SendFailure = QStringLiteral("no open port");
        return false;
    }
    try {
        if (fPort->WriteStr(Command) == Command.size()) return true;
        fExchange.SendFailure = QStringLiteral("write time-out");
    } catch (const EComPort& Error) {
        fExchange.SendFailure = Error.Message();
    }
    if (fPort && fPort->Lost()) LoseDevice();
    return false;
}

bool TSerialConnection::WriteString(const QString& Text) {
    return WriteCommand(Text);
}

TSerialError TSerialConnection::SendCommand(const QString& Command, QString& Reply, int Timeout) {
    // Old input (and output) goes first; the command itself is the last exchange even when it
    // never leaves, so that the log names what was tried.
    if (DeviceOpen()) {
        try {
            // After a time-out the instrument may still answer: an instrument waking from
            // standby answers every request it got, and a late reply may arrive in pieces.
            // Whatever comes until the line has been quiet a while is discarded, before the
            // retry and before the exchange after it.
            if (fSettleExchanges > 0) {
                --fSettleExchanges;
                fPort->WaitForQuiet(SettleQuietMs, SettleLimitMs);
            }
            fPort->ClearBuffer(true, true);
        } catch (const EComPort& Error) {
            fExchange.Command = Command;
            fExchange.SendFailure = Error.Message();
            if (fPort->Lost()) LoseDevice();
            return seTxError;
        }
    }
    if (!WriteCommand(Command)) return seTxError;
    QString raw;
    try {
        // The reply is buffered from the moment it arrives, so it cannot be missed however
        // fast the instrument answers.
        if (!fPort->WaitForEventChar(Timeout)) {
            fSettleExchanges = 2;
            return seComTimeout;
        }
        fPort->ReadStr(raw, fPort->InputCount());
    } catch (const EComPort&) {
        if (fPort && fPort->Lost()) LoseDevice();
        return seTxError;
    }
    fExchange.Reply = raw;
    Reply = TrimText(raw);
    if (Reply.size() < 3) return seLengthError;
    if (Reply.startsWith(QLatin1String("Bad"))) return seBadCommand;
    return seNone;
}

void TSerialConnection::StartReceiver(std::function<void()> Handler) {
    if (!DeviceOpen()) return;
    ++fReceiverGeneration;
    fOnReceive = std::move(Handler);
    fReceiverActive = true;
    // A line that came while no one watched (between the last exchange and now) counts.
    if (fPort->Device()->canReadLine()) Notify();
}

void TSerialConnection::StopReceiver() {
    ++fReceiverGeneration;
    fReceiverActive = false;
    fOnReceive = nullptr;
}
