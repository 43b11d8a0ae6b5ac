// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/SerialError.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// The one process-wide link to the instrument. Everything here belongs to the main thread:
// exchanges block it until the reply line or the time-out, and the receiver's notification
// and the loss of the device reach it through the event loop. No function raises.

constexpr int DefaultTimeout = 1000;     // reply time-out of an exchange, ms
constexpr int MemoryClearTimeout = 3000; // reply time-out of clearing the logger memory, ms
// After a time-out, the next two exchanges first wait until no byte has come for
// SettleQuietMs (at most SettleLimitMs) and discard what came.
constexpr int SettleQuietMs = 100;
constexpr int SettleLimitMs = 1000;

using TNotifyEvent = std::function<void()>;

// Opens COM<Port> with the link's line settings. False (and no link) when the port is
// absent, held by another program or refuses the settings.
bool OpenComPort(std::uint8_t Port);
// Ends the link from any state; a waiting receiver ends with it without notification.
void CloseComPort();
// A port object exists and its device is open (false after the device was lost).
bool IsComPortOpen();
// Discards waiting input and unsent output.
void ClearComBuffers();
// Everything received and not yet read, one character per byte.
QString ReadComInput();
// The number of bytes received and not yet read; 0 without a link.
int ComInputCount();
// Makes the text LastCommand and writes it (low 8 bits of each character); true when every
// byte went out within the write time-out (100 ms per character plus one second). A write
// that fails or runs out of time drops what is left and sets LastSendFailure.
bool WriteComString(const QString& Str);

// One exchange: discard old input (after a time-out, once the line has gone quiet), send
// Command, wait for a line end at most Timeout ms, read everything waiting. The reply is
// that text trimmed of leading and trailing codes up to 32. Command becomes LastCommand in
// every case. Results: seNone; seComTimeout (Reply and LastReply unchanged); seLengthError
// (fewer than 3 characters); seBadCommand (begins with "Bad"); seTxError when the command
// could not be sent (no link open, write time-out, LastSendFailure says why) or the device
// was lost during the exchange (the link's device is closed then).
TSerialError SendCommand(const QString& Command, QString& Reply, int Timeout);
TSerialError SendCommand(const QString& Command, QString& Reply);

// While the link is idle, watches for one line that the instrument sends on its own. When
// it arrives (or already waits), OnReceive runs on the main thread, then
// TSerialLink::LineReceived is emitted, once; the receiver has stopped by then. Nothing
// happens without an open link.
void StartReceiver(TNotifyEvent OnReceive = {});
// Stops the receiver; a notification not yet delivered is dropped. Returns at once.
void StopReceiver();
bool ReceiverRunning();

// Link state.
bool PortOpen();           // a link is open (stays set after a loss until closed)
std::uint8_t PortNumber(); // the port selected in the list or in use; 0 = none
void SetPortNumber(std::uint8_t Value);
std::uint8_t OpenPortNumber(); // the port of the open link; 0 = none
const QString& LastCommand();  // last text written
const QString& LastReply();    // last raw reply read by SendCommand
// Why LastCommand did not go out completely ("no open port", "write time-out", ...); empty
// when it did.
const QString& LastSendFailure();
void SetLastCommand(const QString& Value); // as sent: clears LastSendFailure
void SetLastReply(const QString& Value);
void ClearLastExchange();

// Notifications of the link, delivered on the main thread.
class TSerialLink : public QObject {
    Q_OBJECT
public:
    // Device hang-ups and read failures seen since the program started; each loss of a
    // device must add only a few, whatever the time it stays unhandled.
    int ErrorReports() const { return fErrorReports; }

signals:
    // The receiver saw one line while the link was idle.
    void LineReceived();
    // The device of the open link is gone (hang-up, read failure). The device is closed
    // already; PortOpen stays set until the removal path ends the connection.
    void DeviceLost();

private:
    friend class TLinkPrivate;
    friend TSerialLink* SerialLink();
    explicit TSerialLink(QObject* Parent = nullptr);
    int fErrorReports = 0;
};

// The link's notifier; created on first use, on the main thread.
TSerialLink* SerialLink();
