// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/SerialError.h"

#include <QString>
#include <cstdint>
#include <functional>

// The serial link as the instrument operations use it. The program's implementation sits on
// the serial library (TSerialUnitLink); keeping it behind this interface lets the
// operations run unchanged in the window, the command-line tool and the tests.
class IDeviceLink {
public:
    virtual ~IDeviceLink() = default;
    // Opens COM<Port>; false when it cannot be opened.
    virtual bool Open(std::uint8_t Port) = 0;
    virtual void Close() = 0;
    // A link is open (also after its device was lost, until it is closed).
    virtual bool IsOpen() const = 0;
    // The device of the open link has gone away.
    virtual bool DeviceLost() const = 0;
    // One command/reply exchange; Reply is trimmed.
    virtual TSerialError SendCommand(const QString& Command, QString& Reply, int TimeoutMs) = 0;
    // Writes without waiting for a reply.
    virtual void WriteString(const QString& Text) = 0;
    // All input waiting right now.
    virtual QString ReadInput() = 0;
    virtual void ClearBuffers() = 0;
    // Watches for one line the instrument sends on its own; Handler runs on the main thread.
    virtual void StartReceiver(std::function<void()> Handler) = 0;
    virtual void StopReceiver() = 0;
    virtual QString LastCommand() const = 0;
};

// The link of the serial library (one per process).
class TSerialUnitLink : public IDeviceLink {
public:
    bool Open(std::uint8_t Port) override;
    void Close() override;
    bool IsOpen() const override;
    bool DeviceLost() const override;
    TSerialError SendCommand(const QString& Command, QString& Reply, int TimeoutMs) override;
    void WriteString(const QString& Text) override;
    QString ReadInput() override;
    void ClearBuffers() override;
    void StartReceiver(std::function<void()> Handler) override;
    void StopReceiver() override;
    QString LastCommand() const override;
};
