// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/SerialUnit.h"

#include "protocol/HexText.h"
#include "serial/ComPort.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QThread>
#include <memory>

namespace {

struct TLinkState {
    std::unique_ptr<TComPort> SerialPort;
    bool PortOpen = false;
    std::uint8_t PortNumber = 0;
    std::uint8_t OpenPortNumber = 0;
    QString LastCommand;
    QString LastReply;
    QString LastSendFailure; // why LastCommand did not go out; empty when it did
    // Every open and close starts a new link generation; a queued loss report of an
    // earlier link is ignored.
    quint64 LinkGeneration = 0;
    // The link generation whose loss report is on its way, if any: one report per link.
    bool LossQueued = false;
    quint64 LossGeneration = 0;
    // Every start and stop starts a new receiver generation; a queued notification of an
    // earlier receiver is dropped.
    quint64 ReceiverGeneration = 0;
    bool ReceiverActive = false;
    TNotifyEvent OnReceive;
    // Exchanges that let the line go quiet before they begin: the two after a time-out.
    int SettleExchanges = 0;
};

TLinkState& Link() {
    static TLinkState State;
    return State;
}

} // namespace

class TLinkPrivate {
public:
    static void OnReadyRead() {
        TLinkState& L = Link();
        if (L.ReceiverActive && IsComPortOpen() && L.SerialPort->Device()->canReadLine()) Notify();
    }

    static void Notify() {
        TLinkState& L = Link();
        L.ReceiverActive = false;
        const quint64 Generation = L.ReceiverGeneration;
        QMetaObject::invokeMethod(
            SerialLink(),
            [Generation] {
                TLinkState& L = Link();
                if (Generation != L.ReceiverGeneration) return;
                ++L.ReceiverGeneration;
                const TNotifyEvent Handler = std::move(L.OnReceive);
                L.OnReceive = nullptr;
                if (Handler) Handler();
                emit SerialLink()->LineReceived();
            },
            Qt::QueuedConnection);
    }

    static void OnError(QSerialPort::SerialPortError Error) {
        if (Error != QSerialPort::ReadError && Error != QSerialPort::ResourceError) return;
        ++SerialLink()->fErrorReports;
        TLinkState& L = Link();
        if (L.SerialPort) L.SerialPort->SetLost();
        QueueLoss();
    }

    // The device cannot be closed inside its own notification; the close follows at once
    // through the event loop, before the hang-up can spin it more than once or twice.
    static void QueueLoss() {
        TLinkState& L = Link();
        if (L.LossQueued && L.LossGeneration == L.LinkGeneration) return;
        L.LossQueued = true;
        L.LossGeneration = L.LinkGeneration;
        const quint64 Generation = L.LinkGeneration;
        QMetaObject::invokeMethod(
            SerialLink(), [Generation] { HandleLoss(Generation); }, Qt::QueuedConnection);
    }

    static void HandleLoss(quint64 Generation) {
        TLinkState& L = Link();
        if (Generation == L.LossGeneration) L.LossQueued = false;
        if (Generation != L.LinkGeneration) return;
        ++L.ReceiverGeneration;
        L.ReceiverActive = false;
        L.OnReceive = nullptr;
        if (L.SerialPort) L.SerialPort->Close();
        if (L.PortOpen) emit SerialLink()->DeviceLost();
    }

    // Called where no notification of the device is running: closes it now.
    static void LoseDevice() {
        TLinkState& L = Link();
        if (L.SerialPort) L.SerialPort->Close();
        QueueLoss();
    }
};

TSerialLink::TSerialLink(QObject* Parent) : QObject(Parent) {}

TSerialLink* SerialLink() {
    static TSerialLink* Instance = [] {
        auto* Link = new TSerialLink;
        if (QCoreApplication* App = QCoreApplication::instance()) {
            Link->moveToThread(App->thread());
            QObject::connect(App, &QObject::destroyed, [] { CloseComPort(); });
        }
        return Link;
    }();
    return Instance;
}

bool OpenComPort(std::uint8_t Port) {
    TLinkState& L = Link();
    CloseComPort();
    try {
        auto NewPort = std::make_unique<TComPort>();
        NewPort->SetPort(QStringLiteral("COM%1").arg(Port));
        NewPort->Open();
        QSerialPort* Device = NewPort->Device();
        QObject::connect(Device, &QSerialPort::readyRead, SerialLink(), &TLinkPrivate::OnReadyRead);
        QObject::connect(Device, &QSerialPort::errorOccurred, SerialLink(), &TLinkPrivate::OnError);
        L.SerialPort = std::move(NewPort);
        L.PortOpen = true;
        L.SettleExchanges = 0;
        L.OpenPortNumber = Port;
        ++L.LinkGeneration;
        return true;
    } catch (const EComPort& Error) {
        qInfo("COM%d: %s", int(Port), Error.what());
    } catch (const std::exception& Error) {
        qWarning("COM%d: %s", int(Port), Error.what());
    }
    L.SerialPort.reset();
    L.PortOpen = false;
    return false;
}

void CloseComPort() {
    TLinkState& L = Link();
    L.PortOpen = false;
    L.OpenPortNumber = 0;
    L.SettleExchanges = 0;
    ++L.LinkGeneration;
    ++L.ReceiverGeneration;
    L.ReceiverActive = false;
    L.OnReceive = nullptr;
    L.SerialPort.reset();
}

bool IsComPortOpen() {
    const TLinkState& L = Link();
    return L.SerialPort && L.SerialPort->Connected();
}

void ClearComBuffers() {
    if (!IsComPortOpen()) return;
    try {
        Link().SerialPort->ClearBuffer(true, true);
    } catch (const EComPort& Error) {
        qWarning("%s", Error.what());
    }
}

QString ReadComInput() {
    if (!IsComPortOpen()) return QString();
    try {
        TComPort& Port = *Link().SerialPort;
        QString Text;
        Port.ReadStr(Text, Port.InputCount());
        return Text;
    } catch (const EComPort& Error) {
        qWarning("%s", Error.what());
        return QString();
    }
}

int ComInputCount() {
    if (!IsComPortOpen()) return 0;
    try {
        return Link().SerialPort->InputCount();
    } catch (const EComPort&) {
        return 0;
    }
}

namespace {

// Writes Command on the open link and records the outcome in LastSendFailure. True when
// every byte went out within the write time-out.
bool WriteCommand(const QString& Command) {
    TLinkState& L = Link();
    L.LastCommand = Command;
    L.LastSendFailure.clear();
    if (!IsComPortOpen()) {
        L.LastSendFailure = QStringLiteral("no open port");
        return false;
    }
    try {
        TComPort& Port = *L.SerialPort;
        if (Port.WriteStr(Command) == Command.size()) return true;
        L.LastSendFailure = QStringLiteral("write time-out");
    } catch (const EComPort& Error) {
        L.LastSendFailure = Error.Message();
    }
    if (L.SerialPort && L.SerialPort->Lost()) TLinkPrivate::LoseDevice();
    return false;
}

} // namespace

bool WriteComString(const QString& Str) {
    return WriteCommand(Str);
}

TSerialError SendCommand(const QString& Command, QString& Reply, int Timeout) {
    TLinkState& L = Link();
    // Old input (and output) goes first; the command itself is the last exchange even when
    // it never leaves, so that the log names what was tried.
    if (IsComPortOpen()) {
        try {
            // After a time-out the instrument may still answer: an instrument waking from
            // standby answers every request it got, and a late reply may arrive in pieces.
            // Whatever comes until the line has been quiet a while is discarded, before the
            // retry and before the exchange after it.
            if (L.SettleExchanges > 0) {
                --L.SettleExchanges;
                L.SerialPort->WaitForQuiet(SettleQuietMs, SettleLimitMs);
            }
            L.SerialPort->ClearBuffer(true, true);
        } catch (const EComPort& Error) {
            L.LastCommand = Command;
            L.LastSendFailure = Error.Message();
            if (L.SerialPort->Lost()) TLinkPrivate::LoseDevice();
            return seTxError;
        }
    }
    if (!WriteCommand(Command)) return seTxError;
    QString Raw;
    try {
        TComPort& Port = *L.SerialPort;
        // The reply is buffered from the moment it arrives, so it cannot be missed however
        // fast the instrument answers.
        if (!Port.WaitForEventChar(Timeout)) {
            L.SettleExchanges = 2;
            return seComTimeout;
        }
        Port.ReadStr(Raw, Port.InputCount());
    } catch (const EComPort&) {
        if (L.SerialPort && L.SerialPort->Lost()) TLinkPrivate::LoseDevice();
        return seTxError;
    }
    L.LastReply = Raw;
    Reply = TrimText(Raw);
    if (Reply.size() < 3) return seLengthError;
    if (Reply.startsWith(QLatin1String("Bad"))) return seBadCommand;
    return seNone;
}

TSerialError SendCommand(const QString& Command, QString& Reply) {
    return SendCommand(Command, Reply, DefaultTimeout);
}

void StartReceiver(TNotifyEvent OnReceive) {
    if (!IsComPortOpen()) return;
    TLinkState& L = Link();
    ++L.ReceiverGeneration;
    L.OnReceive = std::move(OnReceive);
    L.ReceiverActive = true;
    // A line that came while no one watched (between the last exchange and now) counts.
    if (L.SerialPort->Device()->canReadLine()) TLinkPrivate::Notify();
}

void StopReceiver() {
    TLinkState& L = Link();
    ++L.ReceiverGeneration;
    L.ReceiverActive = false;
    L.OnReceive = nullptr;
}

bool ReceiverRunning() {
    return Link().ReceiverActive;
}

bool PortOpen() {
    return Link().PortOpen;
}
std::uint8_t PortNumber() {
    return Link().PortNumber;
}
void SetPortNumber(std::uint8_t Value) {
    Link().PortNumber = Value;
}
std::uint8_t OpenPortNumber() {
    return Link().OpenPortNumber;
}
const QString& LastCommand() {
    return Link().LastCommand;
}
const QString& LastReply() {
    return Link().LastReply;
}
const QString& LastSendFailure() {
    return Link().LastSendFailure;
}
void SetLastCommand(const QString& Value) {
    Link().LastCommand = Value;
    Link().LastSendFailure.clear();
}
void SetLastReply(const QString& Value) {
    Link().LastReply = Value;
}
void ClearLastExchange() {
    Link().LastCommand.clear();
    Link().LastReply.clear();
    Link().LastSendFailure.clear();
}
