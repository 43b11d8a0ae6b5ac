// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Port discovery. Every port carries a COM number so that port numbers keep one meaning on
// every platform: on Linux ttyS<k> is COM<k+1>, ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65>
// (k below 32), other serial ports numbers from 100 on (ComNumbersForPorts), and a virtual port (an
// entry COM<n> in VirtualPortFolder(), a symbolic link to a pseudo-terminal) is COM<n> unless a
// real port has that number.

// Environment variable that moves the virtual-port folder (tests, the simulator).
constexpr const char* PortDirVariable = "TARVO_PORT_DIR";

// The folder of virtual ports: $TARVO_PORT_DIR, else TarvoView/ports in the user's runtime
// folder.
QString VirtualPortFolder();
// COM number of a device name ("ttyUSB0" or "/dev/ttyUSB0" gives 33); 0 when it has none.
int ComNumberForDevice(const QString& DeviceName);
// Serial ports without a fixed number (ttyAMA0, rfcomm0, ttyUSB40) get numbers from this range,
// below the simulator's (from 200), so that every port the system has can be chosen.
constexpr int ExtraComFirst = 100;
constexpr int ExtraComLast = 199;
// The COM numbers of the system's serial ports PortNames ("ttyUSB0", "ttyAMA0"): the fixed
// number where ComNumberForDevice gives one, else a number of the extra range made from the
// port's name, so that a port keeps its number on every start and whatever else comes or goes
// (only two names on one number are told apart by their order). With the range full a port
// gets none (it is left out).
QList<int> ComNumbersForPorts(const QStringList& PortNames);
// Number of a virtual-port entry name ("COM200" gives 200); 0 when it is none.
int ComNumberForEntry(const QString& EntryName);

// One present serial port.
struct TSerialDevice {
    QString PortName;       // "COM33"
    QString FriendlyName;   // "FT232R USB UART - /dev/ttyUSB0 (COM33)"
    QString Enumerator;     // "USB", "SERIAL", "VIRTUAL"
    QString SystemLocation; // "/dev/ttyUSB0", or the virtual entry's path
    // The USB adapter's own serial number where the port reports one ("A50285BI"): it names
    // the adapter whatever port number it comes back on.
    QString AdapterSerial;
    // PortName|FriendlyName|Enumerator, the text by which the device list is sorted.
    QString Entry() const;
};

// Present port names ("COM3"), sorted.
QStringList GetComPortNames();
// Present devices, sorted by Entry(): COM10 comes before COM2. Each COM number names one
// device: a virtual entry whose number a real port has is left out (the real port wins).
QList<TSerialDevice> GetSerialDevices();
// For tests: replace the enumeration of the real (non-virtual) ports; null restores it.
using TSystemPortSource = QList<TSerialDevice> (*)();
void SetSystemPortSource(TSystemPortSource Source);
// The adapter serial number of COM<Number>; empty when the port reports none or is absent.
QString AdapterSerialOf(int Number);
// The device path of COM<Number>; empty when no such port is present.
QString ComPortLocation(int Number);
// Case-insensitive text order of the user's locale.
bool PortTextLess(const QString& A, const QString& B);

// The number at the end of a list item: the digits between the last "M" and the closing
// parenthesis ("... (COM12)" gives 12). Ok is false (and 0 returned) when there is none.
int GetPortNumber(const QString& Text, bool* Ok = nullptr);

// Widget-free model of the port drop-down list: its items and selection. The window shows
// Items() and Selected() and forwards the user's actions. Each action updates PortNumber as the
// serial panel requires.
class TPortList {
public:
    const QStringList& Items() const { return fItems; }
    int Selected() const { return fSelected; } // -1: none
    // The port chosen in the list: the number of the item last picked; 0 = none.
    std::uint8_t PortNumber() const { return fPortNumber; }
    QString SelectedText() const;

    // Refills the items from the present ports; preselects the last item of LastCom.
    void ReadPorts(std::uint8_t LastCom);
    // Refill; the port of LastCom is selected and becomes PortNumber when present,
    // otherwise the first item with PortNumber 0. Without a last port (LastCom 0 or less, as
    // on the first start) the one port plugged in (a USB adapter or a virtual port, not a
    // built-in one) is selected and becomes PortNumber, when there is exactly one.
    void UpdatePortList(int LastCom);
    // The user opened the list: fresh items, the first selected, PortNumber 0.
    void DropDown(std::uint8_t LastCom);
    // The user picked Index: PortNumber becomes its number. False when the item carries no
    // number (PortNumber is left alone then).
    bool Change(int Index);

    // For tests and other sources: replace the device enumeration.
    using TSource = QList<TSerialDevice> (*)();
    void SetSource(TSource Source) { fSource = Source; }

private:
    QStringList fItems;
    QList<int> fPlugged; // the items of ports plugged in rather than built in
    int fSelected = -1;
    std::uint8_t fPortNumber = 0;
    TSource fSource = &GetSerialDevices;
};
