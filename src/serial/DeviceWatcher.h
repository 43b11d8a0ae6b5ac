// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/PortList.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

// Event codes of a device change (the platform's arrival and removal codes).
constexpr int DeviceArrival = 0x8000;
constexpr int DeviceRemoveComplete = 0x8004;

// Reports serial devices coming and going, on the thread that created it (the main
// thread). Linux: a udev monitor on the tty subsystem and a watch on the virtual-port
// folder. Windows: WM_DEVICECHANGE through a native event filter.
class TDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit TDeviceWatcher(QObject* Parent = nullptr);
    ~TDeviceWatcher() override;

    // The folder of virtual ports that is watched (created when missing).
    const QString& Folder() const { return fFolder; }

signals:
    void DeviceChange(int EventCode);

private:
    void FolderChanged();
    void UdevActivity();

    QString fFolder;
    QSet<QString> fEntries;
    QFileSystemWatcher* fWatcher = nullptr;
    QSocketNotifier* fUdevNotifier = nullptr;
    struct TUdev;
    std::unique_ptr<TUdev> fUdev;
    struct TNativeFilter;
    std::unique_ptr<TNativeFilter> fNativeFilter;
};

// What the owner of the connection (the main window) does for a device change.
class IDeviceChangeClient {
public:
    virtual ~IDeviceChangeClient() = default;
    // The port of the last successful connection (the LastCom setting).
    virtual std::uint8_t LastCom() const = 0;
    // The port list was rebuilt: show its items and selection.
    virtual void PortListChanged() = 0;
    // The open link's device is gone. Called before the link is closed: stop polling.
    virtual void StopMeasuring() {}
    // After the link was closed: clear the connection flags, update the controls and save
    // the communication log. The message follows.
    virtual void ConnectionRemoved() = 0;
};

// The arrival and removal handling of the serial panel. Keeps the port list current and
// ends the connection when the port of the open link disappears, with the message
// "Device Removed. Closing Connection!" through the message seam. Also ends it when the
// link reports its device lost.
class TPortMonitor : public QObject {
    Q_OBJECT
public:
    // Watch: create a TDeviceWatcher (false lets a test feed events by hand).
    explicit TPortMonitor(IDeviceChangeClient& Client, bool Watch = true,
                          QObject* Parent = nullptr);

    TPortList& List() { return fList; }
    void UpdatePortList();
    // The handler of a device change event; other codes are ignored.
    void WMDeviceChange(int EventCode);

signals:
    // The open link's port disappeared and the connection was ended.
    void ConnectionEnded();

private:
    void Removal(bool Forced);

    IDeviceChangeClient& fClient;
    TPortList fList;
    TDeviceWatcher* fWatcher = nullptr;
};
