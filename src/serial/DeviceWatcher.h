// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/PortList.h"

#include <QObject>
#include <QSet>
#include <QString>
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
