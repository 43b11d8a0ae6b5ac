// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/PortList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

// Connects again to an instrument that was unplugged, when it comes back: while armed it
// looks once a second for its adapter (by the adapter's serial number where the port reported
// one, else by the port); a port present for a second (the adapter has settled) is tried
// quietly; the connection is kept only when the instrument reports the serial number it
// had. Another instrument is refused by the attempt itself; its port is tried again when it has
// gone and come back, or after ten seconds (the instrument may be swapped behind an adapter
// that stays), and the wait goes on for the right one. It stops after a success, five minutes,
// or when disarmed (the user connects to a port).
class TReconnector : public QObject {
    Q_OBJECT
public:
    struct TTarget {
        int Port = 0; // COM number it had
        QString Device;
        std::int32_t Serial = 0;
        QString Adapter; // the adapter's serial number; empty: the port is the identity
    };
    static constexpr std::int64_t GiveUpMs = 5 * 60 * 1000;
    static constexpr std::int64_t SettleMs = 1000;
    static constexpr std::int64_t RetryRefusedMs = 10 * 1000;

    explicit TReconnector(QObject* Parent = nullptr);

    // What the reconnector asks of its owner.
    // The COM number where the target's adapter is now, 0 when it is absent (FindTargetPort
    // on the present devices, unless a test sets another).
    std::function<int(const TTarget& Target)> FindPort;
    // Starts a quiet attempt (no messages) on Port to connect to the target's instrument
    // only, refusing another one without taking anything of it. The owner answers with
    // TryEnded, at once or later; no other attempt starts meanwhile.
    std::function<void(int Port)> BeginTry;
    // Nothing else runs that an attempt would disturb (a command, a dialog).
    std::function<bool()> MayTry;
    // Monotonic milliseconds; a steady clock unless a test sets one.
    std::function<std::int64_t()> Clock;

    void Arm(const TTarget& Target);
    void Disarm();
    bool Armed() const { return fArmed; }
    const TTarget& Target() const { return fTarget; }
    // One look at the port; the timer calls it once a second.
    void Poll();
    // The answer of an attempt that BeginTry started: the serial number the instrument
    // reported, or nothing when it did not identify itself.
    void TryEnded(int Port, std::optional<std::int32_t> Serial);

signals:
    // A line for the status bar ("Reconnecting to TARVO LOG3 987654…", "Reconnected").
    void Status(const QString& Text);
    // The wait ended by itself, after its last line: the instrument is back (Reconnected) or
    // the time is up. Not emitted by Disarm.
    void Finished(bool Reconnected);

private:
    std::int64_t Now() const;
    // What an attempt on Port found: the right instrument, another one or none yet.
    void Attempted(int Port, const std::optional<std::int32_t>& Serial, std::int64_t At);

    QTimer fTimer;
    TTarget fTarget;
    bool fArmed = false;
    std::int64_t fDeadline = 0;
    std::int64_t fPresentSince = -1;
    int fPresentPort = 0;           // the port found at fPresentSince
    int fRefusedPort = 0;           // the port of a refused instrument (0: none) ...
    std::int64_t fRefusedAt = 0;    // ... and when it was refused
    bool fTrying = false;           // an attempt begun with BeginTry has not answered yet ...
    std::int64_t fTryStartedAt = 0; // ... since then
};

// The COM number among Devices where Target's adapter is: the device of its adapter serial
// number when it has one (wherever the port number went), else the device of its port; 0 when
// none is present.
int FindTargetPort(const TReconnector::TTarget& Target, const QList<TSerialDevice>& Devices);
