// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/DeviceWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QSocketNotifier>

#ifdef TARVO_HAVE_UDEV
#include <libudev.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Holds the udev context and its monitor; it is empty on builds without udev. The monitor is
// released before the context it was made from, and either pointer may be null when setup stopped
// early.
struct TDeviceWatcher::TUdev {
#ifdef TARVO_HAVE_UDEV
    udev* Context = nullptr;
    udev_monitor* Monitor = nullptr;
    ~TUdev() {
        if (Monitor) udev_monitor_unref(Monitor);
        if (Context) udev_unref(Context);
    }
#endif
};

// The filter derives from QAbstractNativeEventFilter only on Windows; elsewhere it is an empty
// struct, so the member compiles on every platform and stays null.
struct TDeviceWatcher::TNativeFilter
#ifdef Q_OS_WIN
    : QAbstractNativeEventFilter
#endif
{
#ifdef Q_OS_WIN
    explicit TNativeFilter(TDeviceWatcher* Owner) : fOwner(Owner) {}
    // Only generic Windows messages are looked at. The wParam is compared with the platform's
    // arrival and removal codes, so the emitted code is the wParam itself; other device-change
    // kinds are ignored.
    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        if (Type != "windows_generic_MSG") return false;
        const MSG* Msg = static_cast<const MSG*>(Message);
        if (Msg->message == WM_DEVICECHANGE &&
            (Msg->wParam == DeviceArrival || Msg->wParam == DeviceRemoveComplete))
            emit fOwner->DeviceChange(int(Msg->wParam));
        return false; // the default handling goes on
    }
    TDeviceWatcher* fOwner;
#endif
};

// On Windows the filter needs the application object to exist already. Elsewhere the folder's
// entries are recorded first, so the first FolderChanged compares against what was present at
// start. With udev, tty devices are followed as well; without a monitor, only the folder is.
TDeviceWatcher::TDeviceWatcher(QObject* Parent) : QObject(Parent) {
#ifdef Q_OS_WIN
    fNativeFilter = std::make_unique<TNativeFilter>(this);
    QCoreApplication::instance()->installNativeEventFilter(fNativeFilter.get());
#else
    fFolder = VirtualPortFolder();
    // The folder is created first because a watch cannot be added to a missing path.
    QDir().mkpath(fFolder);
    const QDir Dir(fFolder);
    // QDir::System is needed so that device nodes and links to terminals count as entries, not
    // only regular files.
    for (const QString& Name : Dir.entryList(QDir::System | QDir::Files))
        fEntries.insert(Name);
    fWatcher = new QFileSystemWatcher(this);
    fWatcher->addPath(fFolder);
    connect(fWatcher, &QFileSystemWatcher::directoryChanged, this, &TDeviceWatcher::FolderChanged);
#endif
#ifdef TARVO_HAVE_UDEV
    fUdev = std::make_unique<TUdev>();
    fUdev->Context = udev_new();
    if (fUdev->Context) fUdev->Monitor = udev_monitor_new_from_netlink(fUdev->Context, "udev");
    // Each step runs only when the one before succeeded; these udev calls return 0 on success.
    if (fUdev->Monitor &&
        udev_monitor_filter_add_match_subsystem_devtype(fUdev->Monitor, "tty", nullptr) == 0 &&
        udev_monitor_enable_receiving(fUdev->Monitor) == 0) {
        // The notifier is a child of the watcher and fires when the monitor's descriptor is
        // readable, that is, when a udev event waits.
        fUdevNotifier =
            new QSocketNotifier(udev_monitor_get_fd(fUdev->Monitor), QSocketNotifier::Read, this);
        connect(fUdevNotifier, &QSocketNotifier::activated, this, &TDeviceWatcher::UdevActivity);
    } else {
        qInfo("No udev monitor: only virtual ports are followed");
    }
#endif
}

// The filter is removed before its owner pointer destroys it. The application may already be gone
// at this point, hence the check.
TDeviceWatcher::~TDeviceWatcher() {
#ifdef Q_OS_WIN
    if (QCoreApplication* App = QCoreApplication::instance())
        App->removeNativeEventFilter(fNativeFilter.get());
#endif
}

void TDeviceWatcher::FolderChanged() {
    // The watch only says that something changed; the entries tell what.
    const QDir Dir(fFolder);
    QSet<QString> Now;
    for (const QString& Name : Dir.entryList(QDir::System | QDir::Files))
        Now.insert(Name);
    // Both flags can be set at once: entries {COM3} becoming {COM4} emit an arrival, then a
    // removal.
    const bool Added = !(Now - fEntries).isEmpty();
    const bool Removed = !(fEntries - Now).isEmpty();
    fEntries = Now;
    if (Added) emit DeviceChange(DeviceArrival);
    if (Removed) emit DeviceChange(DeviceRemoveComplete);
    // Some file systems drop the watch when the folder is replaced.
    if (!fWatcher->directories().contains(fFolder) && QDir(fFolder).exists())
        fWatcher->addPath(fFolder);
}

// Each activation takes one device event. Actions other than add and remove (such as "change")
// give code 0 and no signal.
void TDeviceWatcher::UdevActivity() {
#ifdef TARVO_HAVE_UDEV
    udev_device* Device = udev_monitor_receive_device(fUdev->Monitor);
    if (!Device) return;
    const char* Action = udev_device_get_action(Device);
    // The name is copied before the device is released, because the returned pointer belongs to
    // the device.
    const QByteArray Name = udev_device_get_sysname(Device);
    const int Code = !Action                          ? 0
                     : qstrcmp(Action, "add") == 0    ? DeviceArrival
                     : qstrcmp(Action, "remove") == 0 ? DeviceRemoveComplete
                                                      : 0;
    udev_device_unref(Device);
    // Every serial port counts, not only those of fixed numbers; virtual consoles (tty0..63)
    // and the pseudo-terminal master are no ports.
    static const QRegularExpression NoPort(QStringLiteral("^(tty\\d+|ptmx|console)$"));
    // For example, ttyUSB0 and ttyS1 are reported, while tty5, ptmx and console are not.
    if (Code && !NoPort.match(QString::fromLatin1(Name)).hasMatch()) emit DeviceChange(Code);
#endif
}
