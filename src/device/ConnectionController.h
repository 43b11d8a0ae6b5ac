// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/DeviceOps.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TReconnector;
class TTarvo;

// The connection a controller watches over: one instrument's operations, run where they live
// (at once, or on the connection's own thread with the answer later).
class IConnectionOps {
public:
    virtual ~IConnectionOps() = default;
    virtual bool PortOpen() const = 0;
    virtual std::uint8_t OpenPort() const = 0;
    virtual TConnectionEnd LastEnd() const = 0;
    // The port of the open link disappeared (TDeviceOps::DeviceRemoved).
    virtual void DeviceRemoved() = 0;
    // A quiet attempt (TDeviceOps::Reconnect); Done gets its result and the serial number
    // found, at once or later.
    using TReconnectDone = std::function<void(TSerialError, std::optional<std::int32_t>)>;
    virtual void Reconnect(std::uint8_t Port, std::int32_t Serial, TReconnectDone Done) = 0;
};

// What happens to a connection when devices come and go: a removed port ends the connection,
// and an instrument that was unplugged is waited for and connected to again, quietly and only
// when it is the same one (TReconnector). The window and `tarvo-cli live --reconnect` share it;
// it shows nothing itself but tells its owner through signals (the status lines, the port
// list to update, the end of a wait).
//
// The owner passes every TDeviceEvent of its host on (DeviceEvent) and the port watcher's
// changes (DeviceChange, or DevicesChanged with the present ports).
class TConnectionController : public QObject {
    Q_OBJECT
public:
    // Over operations run at once on the caller's thread ...
    TConnectionController(TDeviceOps& Ops, const TTarvo& Tarvo, QObject* Parent = nullptr);
    // ... or over any connection.
    TConnectionController(IConnectionOps& Ops, const TTarvo& Tarvo, QObject* Parent = nullptr);
    ~TConnectionController() override;

    // What the controller asks of its owner; each may stay unset.
    // An unplugged instrument is waited for at once (the window's setting). Unset or false:
    // only when the owner calls AwaitReconnection.
    std::function<bool()> AutoReconnect;
    // Nothing of the owner's runs that an attempt would disturb (a dialog, the busy flag). An
    // attempt through a device session makes the owner busy itself while it runs.
    std::function<bool()> MayTry;

    // The host's event, passed on after the host's own handling of it.
    void DeviceEvent(TDeviceEvent Event);
    // A code of TDeviceWatcher::DeviceChange: an arrival or removal updates the ports and
    // may end the connection.
    void DeviceChange(int Code);
    // A port came or went; PresentPorts are the COM names present now. A removal ends the
    // connection when its port is no longer among them (the link may not have noticed).
    void DevicesChanged(bool Removal, const QStringList& PresentPorts);

    // Starts waiting for the instrument of the last connection, which was unplugged; false
    // when there is none to wait for. A wait that runs goes on as it is.
    bool AwaitReconnection();
    // Ends a wait without the instrument; Why, when not empty, is its last status line.
    void StopWaiting(const QString& Why = QString());
    // The user connects or disconnects by hand: no wait goes on, and its line is history.
    void UserTakesOver();
    bool Waiting() const;
    TReconnector& Reconnector() { return *fReconnector; }

    // The last status line, until something newer happens (ClearStatus).
    const QString& StatusText() const { return fStatus; }
    // Something newer happened (a connection, a download, a recording): the last line is
    // history and StatusCleared tells it.
    void ClearStatus();

signals:
    // A line for the status bar or the console.
    void Status(const QString& Text);
    // The line Text is history: whoever still shows it takes it away.
    void StatusCleared(const QString& Text);
    // The ports present changed: a port list follows.
    void PortsChanged();
    // A wait ended: the same instrument is connected again ...
    void Reconnected();
    // ... or it did not come back in time, or the owner stopped waiting.
    void GaveUp();

private:
    void ShowStatus(const QString& Text);
    void SetUp();
    // One quiet attempt on Port; its answer goes to the reconnector.
    void TryConnect(int Port);

    std::unique_ptr<IConnectionOps> fDirect; // the adapter over operations run at once
    IConnectionOps& fOps;
    const TTarvo& fTarvo;
    TReconnector* fReconnector = nullptr;
    int fPort = 0;    // the port of the last connection
    QString fAdapter; // its adapter's serial number, read while it was there
    QString fStatus;
};
