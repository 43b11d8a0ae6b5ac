// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/SerialError.h"

#include <QString>
#include <functional>

constexpr int DefaultTimeout = 1000;
constexpr int ClearMemoryTimeout = 3000;

// The serial link as the instrument operations use it. The program's implementation sits on
// the serial library; keeping it behind this interface lets the operations run unchanged in
// the window, the command-line tool and the tests.
class IDeviceLink {
public:
    virtual ~IDeviceLink() = default;
    // Port is a COM name ("COM33") or a device path; false when it cannot be opened.
    virtual bool Open(const QString& Port) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // One command/reply exchange; Reply is trimmed as the codec expects it.
    virtual TSerialError SendCommand(const QString& Command, QString& Reply,
                                     int TimeoutMs = DefaultTimeout) = 0;
    // Writes without waiting for a reply.
    virtual void WriteString(const QString& Text) = 0;
    // All input waiting right now.
    virtual QString ReadInput() = 0;
    virtual void ClearBuffers() = 0;
    // Watches for one line the instrument sends on its own; Handler runs on the main thread.
    virtual void StartReceiver(std::function<void()> Handler) = 0;
    virtual void StopReceiver() = 0;
    // The texts of the last exchange, for the communication log; Take empties them.
    virtual QString LastCommand() const = 0;
    virtual void TakeLastExchange(QString& Command, QString& Reply) = 0;
};
