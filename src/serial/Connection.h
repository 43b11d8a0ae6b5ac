// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/SerialError.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TComPort;

constexpr int DefaultTimeout = 1000;     // reply time-out of an exchange, ms
constexpr int MemoryClearTimeout = 3000; // reply time-out of clearing the logger memory, ms
// After a time-out, the next two exchanges first wait until no byte has come for
// SettleQuietMs (at most SettleLimitMs) and discard what came.
constexpr int SettleQuietMs = 100;
constexpr int SettleLimitMs = 1000;

// The last exchange of a link, as the communication log records it.
struct TExchange {
    QString Command;     // the last text written (or tried)
    QString Reply;       // the last raw reply read by SendCommand
    QString SendFailure; // why Command did not go out completely; empty when it did
    void Clear() { *this = TExchange(); }
};

// The serial link as the instrument operations use it. The program's link is
// TSerialConnection; keeping it behind this interface lets the operations run unchanged in
// the window, the command-line tool and the tests, and lets tests put a fake in its place.
class IDeviceLink {
public:
    virtual ~IDeviceLink() = default;
    // Opens COM<Port>; false (and no link) when it cannot be opened.
    virtual bool Open(std::uint8_t Port) = 0;
    // Ends the link from any state; a waiting receiver ends with it without notification.
    virtual void Close() = 0;
    // A link is open (also after its device was lost, until it is closed).
    virtual bool IsOpen() const = 0;
    // The device of the open link has gone away.
    virtual bool DeviceLost() const = 0;
    // The port of the open link; 0 = none.
    virtual std::uint8_t OpenPort() const = 0;
    // One command/reply exchange; Reply is trimmed.
    virtual TSerialError SendCommand(const QString& Command, QString& Reply, int TimeoutMs) = 0;
    // Writes without waiting for a reply; true when every byte went out.
    virtual bool WriteString(const QString& Text) = 0;
    // All input waiting right now.
    virtual QString ReadInput() = 0;
    virtual void ClearBuffers() = 0;
    // Watches for one line the instrument sends on its own; Handler runs on the link's thread.
    virtual void StartReceiver(std::function<void()> Handler) = 0;
    virtual void StopReceiver() = 0;
    // The record of the last exchange; the communication log consumes (clears) it.
    virtual TExchange& LastExchange() = 0;
    // Runs (on the link's thread, outside any notification of the device) when the device of
    // the open link goes away; once per link.
    virtual void SetLossHandler(std::function<void()> Handler) = 0;
};

// One connection to an instrument on a serial port: it owns its port, its receiver, the
// record of its last exchange and its loss notification. Everything here belongs to the
// thread that made it: exchanges block it until the reply line or the time-out, and the
// receiver's notification and the loss of the device reach it through the event loop. No
// function raises.
class TSerialConnection : public QObject, public IDeviceLink {
    Q_OBJECT
public:
    explicit TSerialConnection(QObject* Parent = nullptr);
    ~TSerialConnection() override;

    // Opens COM<Port> with the link's line settings (closing any link before). False (and
    // no link) when the port is absent, held by another program or refuses the settings.
    bool Open(std::uint8_t Port) override;
    void Close() override;
    bool IsOpen() const override { return fOpen; }
    // The link is open and its device was lost.
    bool DeviceLost() const override { return fOpen && !DeviceOpen(); }
    // A port object exists and its device is open (false after the device was lost).
    bool DeviceOpen() const;
    std::uint8_t OpenPort() const override { return fOpenPort; }
    // Why the last Open failed, in the system's words ("/dev/null: ..."); empty after a
    // successful one.
    const QString& OpenFailure() const { return fOpenFailure; }

    // One exchange: discard old input (after a time-out, once the line has gone quiet), send
    // Command, wait for a line end at most Timeout ms, read everything waiting. The reply is
    // that text trimmed of leading and trailing codes up to 32. Command becomes the last
    // exchange's command in every case. Results: seNone; seComTimeout (Reply and the last
    // reply unchanged); seLengthError (fewer than 3 characters); seBadCommand (begins with
    // "Bad"); seTxError when the command could not be sent (no link open, write time-out;
    // SendFailure says why) or the device was lost during the exchange (the device is
    // closed then).
    TSerialError SendCommand(const QString& Command, QString& Reply, int Timeout) override;
    TSerialError SendCommand(const QString& Command, QString& Reply) {
        return SendCommand(Command, Reply, DefaultTimeout);
    }
    // Makes Text the last command and writes it (low 8 bits of each character); true when
    // every byte went out within the write time-out (100 ms per character plus one second).
    // A write that fails or runs out of time drops what is left and sets SendFailure.
    bool WriteString(const QString& Text) override;
    // Everything received and not yet read, one character per byte.
    QString ReadInput() override;
    // The number of bytes received and not yet read; 0 without a link.
    int InputCount() const;
    // Discards waiting input and unsent output.
    void ClearBuffers() override;

    // While the link is idle, watches for one line that the instrument sends on its own. When
    // it arrives (or already waits), Handler runs, then LineReceived is emitted, once; the
    // receiver has stopped by then. Nothing happens without an open link.
    void StartReceiver(std::function<void()> Handler = {}) override;
    // Stops the receiver; a notification not yet delivered is dropped. Returns at once.
    void StopReceiver() override;
    bool ReceiverRunning() const { return fReceiverActive; }

    TExchange& LastExchange() override { return fExchange; }
    void SetLossHandler(std::function<void()> Handler) override { fOnLoss = std::move(Handler); }

    // Device hang-ups and read failures seen since this connection was made; each loss of a
    // device must add only a few, whatever the time it stays unhandled.
    int ErrorReports() const { return fErrorReports; }

signals:
    // The receiver saw one line while the link was idle.
    void LineReceived();
    // The device of the open link is gone (hang-up, read failure). The device is closed
    // already; IsOpen stays set until the connection is ended. Emitted after the loss
    // handler ran.
    void Lost();

private:
    void OnReadyRead();
    void OnError(int Error);
    void Notify();
    void QueueLoss();
    void HandleLoss(quint64 Generation);
    // Called where no notification of the device is running: closes it now.
    void LoseDevice();
    bool WriteCommand(const QString& Command);

    std::unique_ptr<TComPort> fPort;
    bool fOpen = false;
    std::uint8_t fOpenPort = 0;
    QString fOpenFailure;
    TExchange fExchange;
    // Every open and close starts a new link generation; a queued loss report of an earlier
    // link is ignored.
    quint64 fLinkGeneration = 0;
    // The link generation whose loss report is on its way, if any: one report per link.
    bool fLossQueued = false;
    quint64 fLossGeneration = 0;
    // Every start and stop starts a new receiver generation; a queued notification of an
    // earlier receiver is dropped.
    quint64 fReceiverGeneration = 0;
    bool fReceiverActive = false;
    std::function<void()> fOnReceive;
    std::function<void()> fOnLoss;
    // Exchanges that let the line go quiet before they begin: the two after a time-out.
    int fSettleExchanges = 0;
    int fErrorReports = 0;
};
