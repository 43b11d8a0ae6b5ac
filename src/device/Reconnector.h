// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

// Connects again to an instrument that was unplugged, when it comes back: while armed it
// looks for the port once a second; a port present for a second (the adapter has settled) is
// tried quietly; the connection is kept only when the instrument reports the serial number it
// had. It stops after a success, an instrument of another serial number, five minutes, or when
// disarmed (the user connects to a port).
class TReconnector : public QObject {
    Q_OBJECT
public:
    struct TTarget {
        int Port = 0; // COM number
        QString Device;
        std::int32_t Serial = 0;
    };
    static constexpr std::int64_t GiveUpMs = 5 * 60 * 1000;
    static constexpr std::int64_t SettleMs = 1000;

    explicit TReconnector(QObject* Parent = nullptr);

    // What the reconnector asks of its owner.
    std::function<bool(int Port)> PortPresent;
    // Connects quietly (no messages); the serial number the instrument reports, or nothing.
    std::function<std::optional<std::int32_t>(int Port)> TryConnect;
    // Nothing else runs that an attempt would disturb (a command, a dialog).
    std::function<bool()> MayTry;
    // Connected to an instrument of another serial number: end that connection.
    std::function<void()> Refuse;
    // Monotonic milliseconds; a steady clock unless a test sets one.
    std::function<std::int64_t()> Clock;

    void Arm(const TTarget& Target);
    void Disarm();
    bool Armed() const { return fArmed; }
    const TTarget& Target() const { return fTarget; }
    // One look at the port; the timer calls it once a second.
    void Poll();

signals:
    // A line for the status bar ("Reconnecting to TARVO LOG3 987654…", "Reconnected").
    void Status(const QString& Text);

private:
    std::int64_t Now() const;

    QTimer fTimer;
    TTarget fTarget;
    bool fArmed = false;
    std::int64_t fDeadline = 0;
    std::int64_t fPresentSince = -1;
};
