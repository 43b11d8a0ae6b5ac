// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

// A non-empty PortDirVariable value wins; otherwise the folder lies under the user's runtime
// location.
QString VirtualPortFolder() {
    const QString Override = qEnvironmentVariable(PortDirVariable);
    if (!Override.isEmpty()) return Override;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/TarvoView/ports");
}

// Gives Linux names fixed numbers: ttySk becomes k+1 (1..32), ttyUSBk becomes k+33 (33..64), and
// ttyACMk becomes k+65 (65..96). For example, /dev/ttyACM2 becomes 67. Any other name, or an index
// of 32 or more, gives 0.
int ComNumberForDevice(const QString& DeviceName) {
    static const QRegularExpression Pattern(QStringLiteral("^(?:/dev/)?tty(S|USB|ACM)(\\d{1,2})$"));
    const QRegularExpressionMatch Match = Pattern.match(DeviceName);
    if (!Match.hasMatch()) return 0;
    const int k = Match.captured(2).toInt();
    if (k >= 32) return 0;
    const QString Kind = Match.captured(1);
    if (Kind == QLatin1String("S")) return k + 1;
    if (Kind == QLatin1String("USB")) return k + 33;
    return k + 65;
}

// The result is parallel to PortNames. Names without a fixed number get one in
// ExtraComFirst..ExtraComLast from a hash of the name. Sorting them first makes collision handling
// independent of the order in which the system lists ports.
QList<int> ComNumbersForPorts(const QStringList& PortNames) {
    constexpr int span = ExtraComLast - ExtraComFirst + 1;
    QList<int> numbers;
    QStringList others;
    for (const QString& name : PortNames) {
        numbers << ComNumberForDevice(name);
        // Each unnumbered name is hashed once, so duplicate names share one number.
        if (numbers.last() == 0 && !others.contains(name)) others << name;
    }
    // Each port's number comes from its own name (FNV-1a), so it keeps it whatever else is
    // plugged in; two names on one number are resolved in the order of the names.
    std::sort(others.begin(), others.end());
    QMap<QString, int> given;
    QSet<int> taken;
    for (const QString& name : std::as_const(others)) {
        // These are the standard 32-bit FNV-1a offset basis and prime.
        std::uint32_t hash = 2166136261u;
        for (const char c : name.toUtf8()) {
            hash ^= std::uint8_t(c);
            hash *= 16777619u;
        }
        // On a collision the next offset is tried, wrapping past the end. After span tries the
        // range is full, and the name keeps 0.
        int offset = int(hash % span);
        for (int tries = 0; tries < span && taken.contains(offset); ++tries)
            offset = (offset + 1) % span;
        if (taken.contains(offset)) continue; // the range is full: no number
        taken.insert(offset);
        given.insert(name, ExtraComFirst + offset);
    }
    for (int i = 0; i < PortNames.size(); ++i)
        if (numbers[i] == 0) numbers[i] = given.value(PortNames[i], 0);
    return numbers;
}

// Accepts COM1..COM255 only. A leading zero (COM01) or a value above 255 (COM300) gives 0.
int ComNumberForEntry(const QString& EntryName) {
    static const QRegularExpression Pattern(QStringLiteral("^COM([1-9]\\d{0,2})$"));
    const QRegularExpressionMatch Match = Pattern.match(EntryName);
    if (!Match.hasMatch()) return 0;
    const int n = Match.captured(1).toInt();
    return n <= 255 ? n : 0;
}

// This is the sort key of the device list. It begins with the port name, so the list is ordered by
// port text first.
QString TSerialDevice::Entry() const {
    return PortName + QLatin1Char('|') + FriendlyName + QLatin1Char('|') + Enumerator;
}

// A case-insensitive, locale-aware order, used for both the device list and the name list.
bool PortTextLess(const QString& A, const QString& B) {
    return A.toCaseFolded().localeAwareCompare(B.toCaseFolded()) < 0;
}

namespace {

// The text always ends in "(COMn)", which GetPortNumber reads back.
QString FriendlyName(const QString& Readable, const QString& Location, int Number) {
    return QStringLiteral("%1 - %2 (COM%3)").arg(Readable, Location).arg(Number);
}

// Lists folder entries named COM<n>. Entries whose name is no valid number are skipped.
// SystemLocation is the entry's own path, not its resolved target.
QList<TSerialDevice> VirtualDevices() {
    QList<TSerialDevice> Result;
    const QDir Folder(VirtualPortFolder());
    const QFileInfoList Entries =
        Folder.entryInfoList(QStringList{QStringLiteral("COM*")}, QDir::System | QDir::Files);
    for (const QFileInfo& Entry : Entries) {
        const int Number = ComNumberForEntry(Entry.fileName());
        if (!Number) continue;
        // A stale entry (its terminal is gone) is no present port.
        const QString Target = Entry.canonicalFilePath();
        // canonicalFilePath is empty when the link's target no longer exists.
        if (Target.isEmpty()) continue;
        TSerialDevice Device;
        Device.PortName = QStringLiteral("COM%1").arg(Number);
        Device.FriendlyName = FriendlyName(QStringLiteral("Virtual Serial Port"), Target, Number);
        Device.Enumerator = QStringLiteral("VIRTUAL");
        Device.SystemLocation = Entry.absoluteFilePath();
        Result << Device;
    }
    return Result;
}

} // namespace

namespace {

// On Windows the number comes from the port name; elsewhere it comes from ComNumbersForPorts.
// Ports with no number are left out. The description falls back to the manufacturer, then to a
// fixed text.
QList<TSerialDevice> SystemDevices() {
    QList<TSerialDevice> Result;
    const QList<QSerialPortInfo> Ports = QSerialPortInfo::availablePorts();
#ifndef Q_OS_WIN
    QStringList Names;
    for (const QSerialPortInfo& Info : Ports)
        Names << Info.portName();
    // Numbers are computed over all names at once, so hash collisions are resolved across every
    // port. Numbers[i] belongs to Ports[i].
    const QList<int> Numbers = ComNumbersForPorts(Names);
#endif
    for (qsizetype i = 0; i < Ports.size(); ++i) {
        const QSerialPortInfo& Info = Ports[i];
#ifdef Q_OS_WIN
        const int Number = ComNumberForEntry(Info.portName());
#else
        const int Number = Numbers[i];
#endif
        if (!Number) continue;
        QString Readable = Info.description();
        if (Readable.isEmpty()) Readable = Info.manufacturer();
        if (Readable.isEmpty()) Readable = QStringLiteral("Communications Port");
        TSerialDevice Device;
        Device.PortName = QStringLiteral("COM%1").arg(Number);
        Device.Enumerator =
            Info.hasVendorIdentifier() ? QStringLiteral("USB") : QStringLiteral("SERIAL");
#ifdef Q_OS_WIN
        Device.FriendlyName = Readable + QStringLiteral(" (COM%1)").arg(Number);
#else
        Device.FriendlyName = FriendlyName(Readable, Info.systemLocation(), Number);
#endif
        Device.SystemLocation = Info.systemLocation();
        Device.AdapterSerial = Info.serialNumber();
        Result << Device;
    }
    return Result;
}

// When this source is set, it replaces SystemDevices in GetSerialDevices; null restores the real
// enumeration.
TSystemPortSource gSystemSource = nullptr;

} // namespace

void SetSystemPortSource(TSystemPortSource Source) {
    gSystemSource = Source;
}

// Every lookup below re-enumerates the ports through here, so each call reflects the devices
// present right now.
QList<TSerialDevice> GetSerialDevices() {
    QList<TSerialDevice> Result = gSystemSource ? gSystemSource() : SystemDevices();
#ifndef Q_OS_WIN
    // One COM number names one port: a virtual entry that has the number of a real port
    // is left out, in the list and when opening alike (both go through here).
    QSet<QString> Taken;
    for (const TSerialDevice& Device : std::as_const(Result))
        Taken.insert(Device.PortName);
    for (const TSerialDevice& Device : VirtualDevices())
        if (!Taken.contains(Device.PortName)) Result << Device;
#endif
    // A stable sort keeps the order in which devices were added whenever two entry texts compare
    // equal.
    std::stable_sort(Result.begin(), Result.end(),
                     [](const TSerialDevice& A, const TSerialDevice& B) {
                         return PortTextLess(A.Entry(), B.Entry());
                     });
    return Result;
}

// Each port name appears once, even when several devices share it.
QStringList GetComPortNames() {
    QStringList Names;
    for (const TSerialDevice& Device : GetSerialDevices())
        if (!Names.contains(Device.PortName)) Names << Device.PortName;
    std::stable_sort(Names.begin(), Names.end(), PortTextLess);
    return Names;
}

// On Windows the name is the location, and a number of 0 or less gives empty. Elsewhere the
// location is that of a present device, or empty.
QString ComPortLocation(int Number) {
#ifdef Q_OS_WIN
    return Number > 0 ? QStringLiteral("COM%1").arg(Number) : QString();
#else
    const QString Name = QStringLiteral("COM%1").arg(Number);
    for (const TSerialDevice& Device : GetSerialDevices())
        if (Device.PortName == Name) return Device.SystemLocation;
    return QString();
#endif
}

// Empty when no present device has this number, or when it reports no serial number.
QString AdapterSerialOf(int Number) {
    const QString Name = QStringLiteral("COM%1").arg(Number);
    for (const TSerialDevice& Device : GetSerialDevices())
        if (Device.PortName == Name) return Device.AdapterSerial;
    return QString();
}

// The last character is assumed to be ")". For example, "USB Serial - /dev/ttyUSB0 (COM33)"
// collects "33" and gives 33; the digits of the path are never reached. Ok is false when no digit
// was found.
int GetPortNumber(const QString& Text, bool* Ok) {
    // Walk back from before the closing parenthesis to the "M" of "COM", keeping the
    // digits in their order.
    QString Digits;
    for (qsizetype i = Text.size() - 2; i >= 0 && Text[i] != QLatin1Char('M'); --i)
        if (Text[i].isDigit() && Text[i].unicode() < 128) Digits.prepend(Text[i]);
    bool Converted = false;
    // Numbers too long for any port are no port number either.
    const int Number = Digits.size() <= 9 ? Digits.toInt(&Converted) : 0;
    if (Ok) *Ok = Converted;
    return Converted ? Number : 0;
}

// Returns empty when nothing is selected (-1) or the index is out of range.
QString TPortList::SelectedText() const {
    return fSelected >= 0 && fSelected < fItems.size() ? fItems[fSelected] : QString();
}

// Numbers are compared as 8-bit values. When several items match LastCom, the last of them is
// selected.
void TPortList::ReadPorts(std::uint8_t LastCom) {
    fItems.clear();
    fPlugged.clear();
    fSelected = -1;
    // Only ports that are present and named COM<n> are listed; the device list already
    // holds nothing else, and it is sorted by its entry text.
    const QList<TSerialDevice> Devices = fSource();
    for (const TSerialDevice& Device : Devices) {
        if (!Device.PortName.startsWith(QLatin1String("COM"))) continue;
        fItems << Device.FriendlyName;
        // Both USB and VIRTUAL entries count as plugged in.
        if (Device.Enumerator != QLatin1String("SERIAL")) fPlugged << int(fItems.size()) - 1;
        bool Ok = false;
        const int Number = GetPortNumber(fItems.last(), &Ok);
        if (Ok && std::uint8_t(Number) == LastCom) fSelected = int(fItems.size()) - 1;
    }
}

// Selects the first item by default. With LastCom 0 and exactly one plugged item, that item is
// chosen: [COM1 built-in, COM33 USB] selects index 1 with port 33. Otherwise the item numbered
// LastCom is chosen; when none matches, the first item stays selected with port number 0.
void TPortList::UpdatePortList(int LastCom) {
    const std::uint8_t last = LastCom > 0 ? std::uint8_t(LastCom) : 0;
    ReadPorts(last);
    fSelected = fItems.isEmpty() ? -1 : 0;
    fPortNumber = 0;
    // A machine's built-in ports are listed whether anything is attached or not; on the first
    // start the instrument is on the one port that was plugged in, if there is one.
    if (last == 0 && fPlugged.size() == 1) {
        bool Ok = false;
        const int Number = GetPortNumber(fItems[fPlugged.first()], &Ok);
        if (Ok) {
            fSelected = fPlugged.first();
            fPortNumber = std::uint8_t(Number);
        }
        // Returns even when the number could not be read; the first item then stays selected with
        // port 0.
        return;
    }
    for (int i = 0; i < fItems.size(); ++i) {
        bool Ok = false;
        const int Number = GetPortNumber(fItems[i], &Ok);
        if (Ok && last != 0 && std::uint8_t(Number) == last) {
            fSelected = i;
            fPortNumber = std::uint8_t(Number);
        }
    }
}

// Re-reads the list and selects the first item with no port number. The match ReadPorts found for
// LastCom is replaced.
void TPortList::DropDown(std::uint8_t LastCom) {
    ReadPorts(LastCom);
    fSelected = fItems.isEmpty() ? -1 : 0;
    fPortNumber = 0;
}

// An index out of range changes nothing. An item without a readable number still becomes selected,
// but the previous port number stays and the result is false.
bool TPortList::Change(int Index) {
    if (Index < 0 || Index >= fItems.size()) return false;
    fSelected = Index;
    bool Ok = false;
    const int Number = GetPortNumber(fItems[Index], &Ok);
    if (!Ok) return false;
    fPortNumber = std::uint8_t(Number);
    return true;
}
