// SPDX-License-Identifier: GPL-3.0-or-later
// Port discovery: COM numbers, list order and selection, and virtual ports coming and going.
#include "SimFixture.h"
#include "serial/Connection.h"
#include "serial/DeviceWatcher.h"
#include "serial/PortList.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<TSerialDevice> gDevices;
QList<TSerialDevice> FakeDevices() {
    return gDevices;
}
QList<TSerialDevice> gRealPorts; // the machine's real ports, where a test replaces them
QList<TSerialDevice> FakeRealPorts() {
    return gRealPorts;
}

TSerialDevice Device(int Number, const QString& Name, const QString& Path) {
    TSerialDevice D;
    D.PortName = QStringLiteral("COM%1").arg(Number);
    D.FriendlyName = QStringLiteral("%1 - %2 (COM%3)").arg(Name, Path).arg(Number);
    D.Enumerator = QStringLiteral("USB");
    D.SystemLocation = Path;
    return D;
}

// The port list as the tests' fake machine has it, sorted as the enumeration sorts.
void SetDevices(QList<TSerialDevice> Devices) {
    std::stable_sort(Devices.begin(), Devices.end(),
                     [](const TSerialDevice& A, const TSerialDevice& B) {
                         return PortTextLess(A.Entry(), B.Entry());
                     });
    gDevices = Devices;
}

bool ListHas(const TPortList& List, int Number) {
    for (const QString& Item : List.Items())
        if (Item.endsWith(QStringLiteral("(COM%1)").arg(Number))) return true;
    return false;
}

} // namespace

class TestPorts : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        fFixture.Reset();
        SetSystemPortSource(nullptr);
    }

    void getPortNumber_data();
    void getPortNumber();
    void comNumbers_data();
    void comNumbers();
    void everySerialPortGetsANumber();
    void updatePortListSelectsTheLastPort_data();
    void updatePortListSelectsTheLastPort();
    void firstStartPrefersThePluggedPort_data();
    void firstStartPrefersThePluggedPort();
    void readPortsAndDropDown();
    void virtualPortsAreListedInTextOrder();
    void oneNumberOnePort();
    void virtualPortComingAndGoing();

private:
    bool Link(const QString& Name, const QString& Target) {
        return QFile::link(Target, fFixture.Folder() + QLatin1Char('/') + Name);
    }

    SimFixture fFixture;
};

void TestPorts::getPortNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("ok");
    QTest::newRow("USB adapter") << "FT232R USB UART - /dev/ttyUSB0 (COM33)" << 33 << true;
    QTest::newRow("virtual") << "Virtual Serial Port - /dev/pts/3 (COM200)" << 200 << true;
    QTest::newRow("short") << "(COM7)" << 7 << true;
    QTest::newRow("digits before M are not read") << "Port 9 (COM12)" << 12 << true;
    QTest::newRow("no M: every digit") << "Port 1 (X2)" << 12 << true;
    QTest::newRow("no digits") << "Bluetooth (COM)" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
}

void TestPorts::getPortNumber() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    bool Ok = !ok; // the call must set it either way
    QTEST(GetPortNumber(text, &Ok), "number");
    QCOMPARE(Ok, ok);
}

void TestPorts::comNumbers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("ttyS0") << "ttyS0" << 1;
    QTest::newRow("ttyS31") << "/dev/ttyS31" << 32;
    QTest::newRow("ttyS32 has none") << "ttyS32" << 0;
    QTest::newRow("ttyUSB0") << "ttyUSB0" << 33;
    QTest::newRow("ttyUSB5") << "/dev/ttyUSB5" << 38;
    QTest::newRow("ttyACM0") << "ttyACM0" << 65;
    QTest::newRow("ttyACM31") << "ttyACM31" << 96;
    QTest::newRow("other driver") << "ttyAMA0" << 0;
    QTest::newRow("pseudo-terminal") << "/dev/pts/3" << 0;
}

void TestPorts::comNumbers() {
    QFETCH(QString, name);
    QTEST(ComNumberForDevice(name), "number");
    QCOMPARE(ComNumberForEntry(QStringLiteral("COM200")), 200);
    QCOMPARE(ComNumberForEntry(QStringLiteral("COM256")), 0);
    QCOMPARE(ComNumberForEntry(QStringLiteral("COM0")), 0);
    QCOMPARE(ComNumberForEntry(QStringLiteral("COM5.bak")), 0);
}

// Ports outside the fixed ranges get numbers of 100 to 199 made from their names: the same
// on every start, whatever order the system lists them in and whatever else comes or goes, so
// that unplugging one never moves another; fixed numbers stay as they are.
void TestPorts::everySerialPortGetsANumber() {
    const QStringList ports{"rfcomm0", "ttyUSB0", "ttyAMA0", "ttyUSB40", "ttyS0", "ttyAMA1"};
    const QList<int> numbers = ComNumbersForPorts(ports);
    QCOMPARE(numbers[1], 33);
    QCOMPARE(numbers[4], 1);
    QSet<int> extra;
    for (int i : {0, 2, 3, 5}) {
        QVERIFY(numbers[i] >= ExtraComFirst && numbers[i] <= ExtraComLast);
        extra.insert(numbers[i]);
        // Alone, in another order or with others gone: the same number.
        QCOMPARE(ComNumbersForPorts({ports[i]}).first(), numbers[i]);
        QCOMPARE(ComNumbersForPorts({"ttyS1", ports[i], "rfcomm9"})[1], numbers[i]);
    }
    QCOMPARE(extra.size(), 4); // one port, one number
    // A hundred ports fill the range, the next one gets none.
    QStringList many;
    for (int i = 0; i < 101; ++i)
        many << QStringLiteral("ttyX%1").arg(i, 3, 10, QLatin1Char('0'));
    const QList<int> all = ComNumbersForPorts(many);
    QCOMPARE(QSet<int>(all.begin(), all.end()).size(), 101); // 100 numbers and one 0
    QCOMPARE(all.count(0), 1);
}

void TestPorts::updatePortListSelectsTheLastPort_data() {
    QTest::addColumn<int>("lastCom");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("portNumber");
    // Items in text order: COM10, COM2, COM3, COM5 (A), COM5 (B).
    QTest::newRow("last port present") << 2 << 1 << 2;
    QTest::newRow("two items of one port: the last") << 5 << 4 << 5;
    QTest::newRow("last port absent: first, none") << 7 << 0 << 0;
    QTest::newRow("no last port") << 0 << 0 << 0;
}

void TestPorts::updatePortListSelectsTheLastPort() {
    QFETCH(int, lastCom);
    SetDevices({Device(2, "B", "/dev/ttyS1"), Device(10, "C", "/dev/ttyS9"),
                Device(5, "B adapter", "/dev/ttyUSB1"), Device(3, "A", "/dev/ttyS2"),
                Device(5, "A adapter", "/dev/ttyUSB0")});
    TPortList List;
    List.SetSource(&FakeDevices);
    List.UpdatePortList(2); // a port chosen before
    List.UpdatePortList(std::uint8_t(lastCom));
    QCOMPARE(List.Items().size(), 5);
    QVERIFY(List.Items()[0].endsWith("(COM10)"));
    QVERIFY(List.Items()[1].endsWith("(COM2)"));
    QVERIFY(List.Items()[2].endsWith("(COM3)"));
    QVERIFY(List.Items()[3].startsWith("A adapter"));
    QTEST(List.Selected(), "selected");
    QTEST(int(List.PortNumber()), "portNumber");
}

void TestPorts::firstStartPrefersThePluggedPort_data() {
    QTest::addColumn<QStringList>("enumerators"); // of COM1, COM2, COM3
    QTest::addColumn<int>("lastCom");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("portNumber");
    const QStringList simulator{"SERIAL", "SERIAL", "VIRTUAL"};
    QTest::newRow("built-in ports and one simulator") << simulator << -1 << 2 << 3;
    QTest::newRow("built-in ports and one adapter")
        << QStringList{"SERIAL", "USB", "SERIAL"} << -1 << 1 << 2;
    QTest::newRow("two plugged: the first item")
        << QStringList{"SERIAL", "USB", "VIRTUAL"} << -1 << 0 << 0;
    QTest::newRow("built-in only: the first item")
        << QStringList{"SERIAL", "SERIAL", "SERIAL"} << -1 << 0 << 0;
    QTest::newRow("the last port wins") << simulator << 2 << 1 << 2;
    QTest::newRow("a last port absent: the first item") << simulator << 7 << 0 << 0;
}

void TestPorts::firstStartPrefersThePluggedPort() {
    QFETCH(QStringList, enumerators);
    QFETCH(int, lastCom);
    QList<TSerialDevice> devices{Device(1, "Communications Port", "/dev/ttyS0"),
                                 Device(2, "Communications Port", "/dev/ttyS1"),
                                 Device(3, "Virtual Serial Port", "/dev/pts/3")};
    for (int i = 0; i < devices.size(); ++i)
        devices[i].Enumerator = enumerators[i];
    SetDevices(devices);
    TPortList List;
    List.SetSource(&FakeDevices);
    List.UpdatePortList(lastCom);
    QVERIFY(List.Items()[2].endsWith("(COM3)"));
    QTEST(List.Selected(), "selected");
    QTEST(int(List.PortNumber()), "portNumber");
}

void TestPorts::readPortsAndDropDown() {
    SetDevices({Device(3, "X", "/dev/ttyS2"), Device(4, "Y", "/dev/ttyS3")});
    TPortList List;
    List.SetSource(&FakeDevices);
    List.ReadPorts(4);
    QCOMPARE(List.Selected(), 1); // preselection only; PortNumber is the caller's
    QVERIFY(List.Change(1));
    List.DropDown(4); // the user opens the list: fresh items, the first one selected
    QCOMPARE(List.Selected(), 0);
    QCOMPARE(int(List.PortNumber()), 0);
    QVERIFY(List.Change(1));
    QCOMPARE(List.SelectedText(), QStringLiteral("Y - /dev/ttyS3 (COM4)"));
    QCOMPARE(int(List.PortNumber()), 4);
    QVERIFY(!List.Change(5));

    SetDevices({});
    List.UpdatePortList(4);
    QCOMPARE(List.Selected(), -1);
    QCOMPARE(int(List.PortNumber()), 0);
}

void TestPorts::virtualPortsAreListedInTextOrder() {
    gRealPorts.clear(); // whatever this machine has, its real ports would take COM2 or COM3
    SetSystemPortSource(&FakeRealPorts);
    QVERIFY(Link("COM2", "/dev/null"));
    QVERIFY(Link("COM10", "/dev/null"));
    QVERIFY(Link("COM3", "/dev/null"));
    QVERIFY(Link("COM7", fFixture.Folder() + "/gone")); // left by a simulator that died
    QVERIFY(Link("COM300", "/dev/null"));
    QVERIFY(Link("notes", "/dev/null"));

    QStringList Virtual;
    for (const TSerialDevice& D : GetSerialDevices())
        if (D.Enumerator == QLatin1String("VIRTUAL")) Virtual << D.FriendlyName;
    QCOMPARE(Virtual, (QStringList{"Virtual Serial Port - /dev/null (COM10)",
                                   "Virtual Serial Port - /dev/null (COM2)",
                                   "Virtual Serial Port - /dev/null (COM3)"}));
    const QStringList Names = GetComPortNames();
    QVERIFY(Names.contains("COM10"));
    QVERIFY(!Names.contains("COM7"));
    QVERIFY(Names.indexOf("COM10") < Names.indexOf("COM2"));
    QCOMPARE(ComPortLocation(10), fFixture.Folder() + "/COM10");
    QCOMPARE(ComPortLocation(7), QString());
    for (const char* Name : {"COM3", "COM2", "COM10", "COM7", "COM300", "notes"})
        QFile::remove(fFixture.Folder() + QLatin1Char('/') + Name);
}

void TestPorts::oneNumberOnePort() {
    // A virtual port COM150 beside a real port that has COM150 too (the real one is played
    // by a second simulator, so that opening shows which of the two is reached).
    TSimConfig Config;
    Config.ComNumber = 150;
    QVERIFY(fFixture.Start(Config));
    QTemporaryDir OtherFolder;
    TSimConfig RealConfig;
    RealConfig.PortDir = OtherFolder.path();
    TSimEngine RealPort(RealConfig);
    QVERIFY(RealPort.Start());
    gRealPorts = {Device(150, "Real adapter", RealPort.DevicePath())};
    SetSystemPortSource(&FakeRealPorts);

    // The real port wins, in the list...
    int Listed = 0;
    for (const TSerialDevice& D : GetSerialDevices())
        if (D.PortName == QLatin1String("COM150")) {
            ++Listed;
            QCOMPARE(D.SystemLocation, RealPort.DevicePath());
        }
    QCOMPARE(Listed, 1);
    QCOMPARE(GetComPortNames().count(QStringLiteral("COM150")), 1);
    TPortList List;
    List.UpdatePortList(150);
    QCOMPARE(List.Items().filter(QStringLiteral("(COM150)")).size(), 1);
    QCOMPARE(List.SelectedText(), "Real adapter - " + RealPort.DevicePath() + " (COM150)");
    QCOMPARE(int(List.PortNumber()), 150);

    // ...and when opening.
    QCOMPARE(ComPortLocation(150), RealPort.DevicePath());
    TSerialConnection Connection;
    QVERIFY(Connection.Open(150));
    QString Reply;
    QCOMPARE(Connection.SendCommand(QStringLiteral("GCV\r"), Reply), seNone);
    QCOMPARE(RealPort.Commands(), QList<QByteArray>{"GCV"});
    QCOMPARE(fFixture.Sim().Commands(), QList<QByteArray>());
    Connection.Close();

    // Without the real port the virtual one has its number again.
    gRealPorts.clear();
    QCOMPARE(ComPortLocation(150), fFixture.Sim().EntryPath());
}

// The watcher reports a virtual port's entry coming as an arrival and going as a removal,
// and the list that is read then shows it or not.
void TestPorts::virtualPortComingAndGoing() {
    TDeviceWatcher Watcher;
    QCOMPARE(Watcher.Folder(), fFixture.Folder());
    QSignalSpy Changes(&Watcher, &TDeviceWatcher::DeviceChange);
    TPortList List;
    List.UpdatePortList(211);
    QVERIFY(!ListHas(List, 211));

    QVERIFY(Link("COM211", "/dev/null"));
    QVERIFY(Changes.wait(5000));
    QCOMPARE(Changes.takeFirst().value(0).toInt(), DeviceArrival);
    List.UpdatePortList(211);
    QVERIFY(ListHas(List, 211));
    QCOMPARE(List.SelectedText().right(8), QStringLiteral("(COM211)"));
    QCOMPARE(int(List.PortNumber()), 211);

    QVERIFY(QFile::remove(fFixture.Folder() + "/COM211"));
    QTRY_VERIFY(!Changes.isEmpty());
    QCOMPARE(Changes.takeFirst().value(0).toInt(), DeviceRemoveComplete);
    List.UpdatePortList(211);
    QVERIFY(!ListHas(List, 211));
    QCOMPARE(int(List.PortNumber()), 0);
}

QTEST_GUILESS_MAIN(TestPorts)
#include "test_ports.moc"
