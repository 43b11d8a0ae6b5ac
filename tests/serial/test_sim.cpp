// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument, read through the link and the program's codec: the two are
// written apart, so an agreement here checks both against the protocol tables.
#include "SimFixture.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "serial/PortList.h"
#include "sim/SimConfig.h"
#include "sim/SimInstrument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Drives a simulated instrument through the program's serial link and decodes each reply with the
// program's TTarvo codec, so the simulator and the codec are checked against each other. Most
// tests build a TSimConfig, usually through Instrument, connect it with the fixture, send commands
// through Ask and compare the decoded fields with the configured ones. cleanup resets the fixture
// after every test function and data row, so no simulator state carries over. Other tests call
// TSimInstrument::Handle without a link, parse JSON and fault strings, or start the simulator as a
// separate process and check the port entries it leaves in the fixture's folder.
Q_DECLARE_METATYPE(TSerialError)

namespace {

// Every config built by Instrument carries this clock, so the clock checks in deviceInfo have a
// known UTC reference.
const QDateTime FixedClock(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// The instrument's clock as the program reads it: the same fields in local time.
QDateTime ProgramTime(TDateTime Value) {
    // DateTimeToQt gives local time; the same date and time fields are relabelled as UTC, so a
    // comparison with FixedClock compares the fields and does not depend on the machine's time
    // zone.
    const QDateTime Local = DateTimeToQt(Value);
    return QDateTime(Local.date(), Local.time(), Qt::UTC);
}

// Absolute difference, so the order of A and B does not matter; the default allows three seconds
// either way.
bool Near(const QDateTime& A, const QDateTime& B, int Seconds = 3) {
    return std::abs(A.secsTo(B)) <= Seconds;
}

// Logger defaults to true because most tests need the logger form of the device info reply.
TSimConfig Instrument(int Main, int Minor, bool Logger = true) {
    TSimConfig C;
    C.MainVersion = Main;
    C.MinorVersion = Minor;
    C.Logger = Logger;
    C.Clock = FixedClock;
    return C;
}

} // namespace

class TestSim : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each data row, so every row connects
    // to a fresh simulator.
    void cleanup() { fFixture.Reset(); }

    void deviceInfo_data();
    void deviceInfo();
    void sensorInfo_data();
    void sensorInfo();
    void settingsRoundTrip();
    void download_data();
    void download();
    void liveValues_data();
    void liveValues();
    void clearMemory_data();
    void clearMemory();
    void revisionTextSetsTheReplyForms_data();
    void revisionTextSetsTheReplyForms();
    void rejectsAndIdle();
    void loggingInstrument();
    void faultsReachTheDecoder();
    void faultsOfOneKindCountEachCommandOnce();
    void spontaneousEsc();
    void pacingAndTurnaround();
    void configuration();
    void runsAsAProcess();
    void comNumberInUseIsRefused();

private:
    // Every exchange goes through the real link's SendCommand; the reply comes back in Reply and
    // the returned code reports timeouts and rejected commands.
    TSerialError Ask(const QString& Command, QString& Reply, int Timeout = DefaultTimeout) {
        return Link().SendCommand(Command, Reply, Timeout);
    }
    SimFixture fFixture;
    TSerialConnection& Link() { return fFixture.Link(); }
};

void TestSim::deviceInfo_data() {
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("logger");
    QTest::newRow("logger 1.05") << 1 << 5 << true;
    QTest::newRow("logger 0.08") << 0 << 8 << true;
    QTest::newRow("no logger 2.10") << 2 << 10 << false;
}

void TestSim::deviceInfo() {
    QFETCH(int, main);
    QFETCH(int, minor);
    QFETCH(bool, logger);
    TSimConfig C = Instrument(main, minor, logger);
    C.DeviceId = QStringLiteral("TARVO LP100");
    // A negative serial checks that the sign survives encoding in the simulator and decoding in
    // TTarvo.
    C.Serial = -5;
    C.PMIN = -1.0;
    C.PMAX = 16.0;
    C.Damping = 2;
    C.Samplerate = 4;
    C.Tempunit = 1;
    C.Pressunit = 3;
    C.Decimalplace = 2;
    C.Sleeptimer = 13;
    C.UserUnit = QStringLiteral("m³/h");
    C.UserFactor = 2.5;
    C.Presstype = 2;
    C.Password = 1234;
    // Three default sensors and four default logfiles; only the third logfile is shortened, to 7
    // values.
    C.Sensors = QList<TSimSensor>(3);
    C.Logfiles = QList<TSimLogfile>(4);
    C.Logfiles[2].Length = 7;
    QVERIFY(fFixture.Connect(C));

    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    // The logger form is 24 characters longer than the form without a logger (106 - 82).
    QCOMPARE(Reply.size(), logger ? 106 : 82);
    TTarvo T;
    // A value the reply should never supply: if the no-logger reply left the file count alone, 99
    // survives and the else branch can prove it.
    T.SetMemoryFileCount(99);
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QCOMPARE(T.DeviceId(), C.DeviceId);
    QCOMPARE(T.HasLogger(), logger);
    QCOMPARE(T.MainVersion(), main);
    QCOMPARE(T.MinorVersion(), minor);
    QCOMPARE(T.Serial(), -5);
    QCOMPARE(double(T.StoredPMIN()), -1.0);
    QCOMPARE(double(T.StoredPMAX()), 16.0);
    QCOMPARE(int(T.Damping()), 2);
    QCOMPARE(int(T.Samplerate()), 4);
    QCOMPARE(int(T.Tempunit()), 1);
    QCOMPARE(int(T.Pressunit()), 3);
    QCOMPARE(int(T.Decimalplace()), 2);
    QCOMPARE(int(T.Sleeptimer()), 13);
    QCOMPARE(double(T.UserUnitFactor()), 2.5);
    QCOMPARE(T.UserUnitString(), QStringLiteral("m³/h"));
    QCOMPARE(int(T.Presstype()), 2);
    QCOMPARE(T.Password(), 1234);
    QCOMPARE(int(T.SensorCount()), 3);
    if (logger) {
        QCOMPARE(int(T.MemoryFileCount()), 4);
        // Three untouched logfiles at 100 values each plus the shortened one: 3 * 100 + 7 = 307.
        QCOMPARE(T.ValueCount(), 3 * 100 + 7);
        QVERIFY(Near(ProgramTime(T.DateTime()), FixedClock));
    } else {
        QCOMPARE(int(T.MemoryFileCount()), 99); // not sent, not touched
    }
}

void TestSim::sensorInfo_data() {
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("sensorSerial");
    // Old firmware: the last sensor's serial; newer: the active one's.
    QTest::newRow("0.09: 32 characters") << 0 << 32 << 7003;
    QTest::newRow("1.05: 34 characters") << 1 << 34 << 7002;
}

void TestSim::sensorInfo() {
    QFETCH(int, main);
    // Main version 0 gives 0.09 and main version 1 gives 1.05, matching the row names.
    TSimConfig C = Instrument(main, main ? 5 : 9);
    for (int i = 0; i < 3; ++i) {
        TSimSensor S;
        S.Serial = 7001 + i;
        S.PMIN = i;
        S.PMAX = 10.0 * (i + 1);
        S.Pressunit = i;
        S.Tempunit = 2;
        S.Decplace = 3;
        S.Presstype = 1;
        // Only the middle sensor (serial 7002) is active, so the newer form's active serial and
        // the older form's last serial (7003) differ.
        S.Active = i == 1;
        C.Sensors << S;
    }
    // With the default sensor removed, the three added sensors sit at indexes 0 to 2 with serials
    // 7001 to 7003, which the loop below expects.
    C.Sensors.removeFirst(); // the default one
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    // SensorCount comes from the decoded device info, so each GSI index asked for is one the
    // instrument reported.
    for (int i = 0; i < int(T.SensorCount()); ++i) {
        QCOMPARE(Ask(QStringLiteral("GSI%1\r").arg(i), Reply), seNone);
        QTEST(int(Reply.size()), "length");
        QCOMPARE(T.DecodeSensorInfo(Reply, std::uint8_t(i)), seNone);
        QCOMPARE(T.Sensor(i).Serial(), 7001 + i);
        QCOMPARE(double(T.Sensor(i).PMAX()), 10.0 * (i + 1));
        QCOMPARE(int(T.Sensor(i).Pressunit()), i);
        QCOMPARE(int(T.Sensor(i).Decplace()), 3);
    }
    QTEST(T.SensorSerial(), "sensorSerial");
}

void TestSim::settingsRoundTrip() {
    QVERIFY(fFixture.Connect(Instrument(1, 5)));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    T.SetSamplerate(7);
    T.SetDamping(3);
    T.SetTempunit(2);
    T.SetPressunit(32);
    T.SetDecimalplace(4);
    T.SetSleeptimer(9);
    T.SetPassword(4321);
    T.SetUserUnitFactor(0.125);
    T.SetUserUnitString(QStringLiteral("°C/m²"));
    T.SetSerial(0x12345678);
    const QDateTime NewClock(QDate(2025, 12, 31), QTime(23, 59, 58));
    // Both flags are set here; the second half of the test shows that without them the serial
    // number and the clock are left as they were.
    const QString Command = T.EncodeParamStr(true, true, DateTimeFromQt(NewClock));
    QCOMPARE(Ask(Command, Reply), seNone);
    // A set command is answered with ACKSDP rather than with data.
    QCOMPARE(Reply, QStringLiteral("ACKSDP"));

    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo U;
    QCOMPARE(U.DecodeParamStr(Reply), seNone);
    QCOMPARE(int(U.Samplerate()), 7);
    QCOMPARE(int(U.Damping()), 3);
    QCOMPARE(int(U.Tempunit()), 2);
    QCOMPARE(int(U.Pressunit()), 32);
    QCOMPARE(int(U.Decimalplace()), 4);
    QCOMPARE(int(U.Sleeptimer()), 9);
    QCOMPARE(U.Password(), 4321);
    QCOMPARE(double(U.UserUnitFactor()), 0.125);
    QCOMPARE(U.UserUnitString(), QStringLiteral("°C/m²"));
    QCOMPARE(U.Serial(), 0x12345678);
    // NewClock is built in local time; ProgramTime relabels fields as UTC, so the expected value
    // is relabelled the same way.
    QVERIFY(Near(ProgramTime(U.DateTime()), QDateTime(NewClock.date(), NewClock.time(), Qt::UTC)));

    // Without the two flags the serial number and the clock stay.
    T.SetSerial(1);
    // The zero clock value goes with clear flags, so the instrument must ignore it along with the
    // serial set to 1.
    QCOMPARE(Ask(T.EncodeParamStr(false, false, 0), Reply), seNone);
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    QCOMPARE(U.DecodeParamStr(Reply), seNone);
    QCOMPARE(U.Serial(), 0x12345678);
    QVERIFY(Near(ProgramTime(U.DateTime()), QDateTime(NewClock.date(), NewClock.time(), Qt::UTC)));
}

void TestSim::download_data() {
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("measurands");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("exchanges");
    // exchanges counts the blocks of the first logfile: 1001 samples in blocks of 256 give three
    // full blocks and one of 233, so 4; 512 gives exactly 2, an empty file still takes 1, and 300
    // in blocks of 100 gives 3.
    QTest::newRow("long form, both, partial last block") << 1 << 2 << 1001 << 256 << 4;
    QTest::newRow("long form, exact blocks") << 1 << 0 << 512 << 256 << 2;
    QTest::newRow("long form, temperature, empty") << 2 << 1 << 0 << 256 << 1;
    QTest::newRow("short form") << 0 << 0 << 300 << 100 << 3;
}

void TestSim::download() {
    QFETCH(int, main);
    QFETCH(int, measurands);
    QFETCH(int, length);
    QFETCH(int, blockSize);
    TSimConfig C = Instrument(main, 9);
    C.BlockSize = blockSize;
    C.Pressunit = 4;
    C.UserUnit = QStringLiteral("mm²");
    TSimLogfile First;
    First.Measurands = measurands;
    First.Length = length;
    First.Waveform = TWaveform::Noise;
    First.Samplerate = 6;
    First.Start = QDateTime(QDate(2023, 12, 31), QTime(22, 30, 15), Qt::UTC);
    First.PMIN = 0.5;
    First.PMAX = 2.0;
    First.Tempunit = 1;
    First.SensorSerial = 4711;
    TSimLogfile Second;
    Second.Length = 3;
    C.Logfiles = {First, Second};
    QVERIFY(fFixture.Connect(C));
    // A second instrument built from the same config; comparing its samples with the downloaded
    // ones relies on both producing the same noise.
    const TSimInstrument Reference(C); // the samples as the instrument holds them

    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QCOMPARE(int(T.MemoryFileCount()), 2);
    // Counted from here so the GDI above is left out; only the download commands remain.
    const int CommandsBefore = fFixture.Sim().CommandCount();
    for (int n = 0; n < 2; ++n) {
        // Cleared first because DecodeMemData appends samples to the slot's file.
        T.GetFile(n)->Clear();
        std::int32_t Address = 0;
        bool Eof = false;
        // The first block is asked for with GLFn and each later one with GNP; Address carries the
        // position from block to block until the decoder sets Eof.
        QString Command = QStringLiteral("GLF%1\r").arg(n);
        while (!Eof) {
            QCOMPARE(Ask(Command, Reply), seNone);
            QCOMPARE(T.DecodeMemData(Reply, std::uint8_t(n), Address, Eof), seNone);
            Command = QStringLiteral("GNP\r");
        }
    }
    // The second logfile holds 3 values and takes a single exchange, which the 1 subtracts.
    QTEST(fFixture.Sim().CommandCount() - CommandsBefore - 1, "exchanges"); // second: 1

    const TLogfile& F = *T.GetFile(0);
    QCOMPARE(F.Count(), length);
    // Checked one sample at a time so that a failure names the index of the first sample that
    // differs.
    for (int i = 0; i < length; ++i)
        if (F.GetData(i) != Reference.Sample(0, i))
            QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
    QCOMPARE(int(F.Samplerate()), 6);
    QCOMPARE(int(F.Pressunit()), 4);
    QCOMPARE(double(F.StoredPMIN()), 0.5);
    QCOMPARE(double(F.StoredPMAX()), 2.0);
    // Only the long form of versions 1 and above carries measurands, temperature unit, sensor
    // serial, user unit and start time; the short form leaves measurands at 0 and the user unit at
    // USERUNIT.
    if (main >= 1) {
        QCOMPARE(int(F.Measurands()), measurands);
        QCOMPARE(int(F.Tempunit()), 1);
        QCOMPARE(F.SensorSerialNo(), 4711);
        QCOMPARE(F.UserUnitString(), QStringLiteral("mm²"));
        QCOMPARE(ProgramTime(F.StartTime()), First.Start);
    } else {
        QCOMPARE(int(F.Measurands()), 0);
        QCOMPARE(F.UserUnitString(), QStringLiteral("USERUNIT"));
    }
    QCOMPARE(T.GetFile(1)->Count(), 3);
}

void TestSim::liveValues_data() {
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("separated");
    QTest::newRow("1.05 fixed") << 1 << 5 << false;
    QTest::newRow("0.09 fixed") << 0 << 9 << false;
    QTest::newRow("0.08 separated") << 0 << 8 << true;
}

void TestSim::liveValues() {
    QFETCH(int, main);
    QFETCH(int, minor);
    TSimConfig C = Instrument(main, minor);
    // Steps with a very long period: the first step (the range's lower end) throughout.
    C.LiveWaveform = TWaveform::Steps;
    // One billion milliseconds is about 11.6 days, so the live value cannot leave the first step
    // while the test runs.
    C.LivePeriodMs = 1000000000;
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply), seNone);
    // Only the 0.08 row expects the separated form with a semicolon between the values.
    QTEST(Reply.contains(QLatin1Char(';')), "separated");
    std::uint16_t Press = 0, Temp = 0;
    QCOMPARE(T.DecodeLiveDataRaw(Reply, Press, Temp), seNone);
    // The raw pressure of the first step; the temperature check allows two counts either way.
    QCOMPARE(int(Press), 6554);
    QVERIFY2(std::abs(int(Temp) - 31457) <= 2, qPrintable(QString::number(Temp))); // 20 °C
}

void TestSim::clearMemory_data() {
    QTest::addColumn<int>("minor");
    QTest::newRow("0.09 acknowledges") << 9;
    QTest::newRow("0.08 is silent") << 8;
}

void TestSim::clearMemory() {
    QFETCH(int, minor);
    QVERIFY(fFixture.Connect(Instrument(0, minor)));
    QString Reply;
    // Firmware 0.09 acknowledges the memory clear, 0.08 sends nothing, so the 0.08 branch waits
    // only 300 ms and expects a timeout; both must still empty the memory.
    if (minor >= 9) {
        QCOMPARE(Ask(QStringLiteral("DLM\r"), Reply, MemoryClearTimeout), seNone);
        QCOMPARE(Reply, QStringLiteral("ACKDLM"));
    } else {
        QCOMPARE(Ask(QStringLiteral("DLM\r"), Reply, 300), seComTimeout);
    }
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QCOMPARE(int(T.MemoryFileCount()), 0);
    QCOMPARE(T.ValueCount(), 0);
}

void TestSim::revisionTextSetsTheReplyForms_data() {
    QTest::addColumn<QString>("revision");
    QTest::addColumn<int>("deviceInfoLength");
    QTest::addColumn<bool>("separated");
    QTest::addColumn<bool>("acknowledged");
    // The configured firmware says otherwise in each row: the revision sent must win.
    QTest::newRow("0.08 logger") << "SW1 0.08" << 106 << true << false;
    QTest::newRow("0.09 logger") << "SW1 0.09" << 106 << false << true;
    QTest::newRow("1.05 no logger") << "SW0 1.05" << 82 << false << true;
}

void TestSim::revisionTextSetsTheReplyForms() {
    QFETCH(QString, revision);
    // The configured version contradicts the revision text: for 0.08 the config says 2.01 without
    // a logger, otherwise 0.07 with a logger, so only the revision text can produce the expected
    // forms.
    const bool Old = revision.endsWith(QLatin1String("0.08"));
    TSimConfig C = Instrument(Old ? 2 : 0, Old ? 1 : 7, Old ? false : true);
    C.Revision = revision;
    TSimLogfile Empty;
    Empty.Length = 0;
    C.Logfiles = {Empty};
    TSimInstrument Sim(C);

    TTarvo T;
    // Handle is called directly, without the link or the fixture; its Line is the reply text and
    // Answer says whether any reply is sent.
    const QByteArray Info = Sim.Handle("GDI", 0).Line;
    QTEST(int(Info.size()), "deviceInfoLength");
    QCOMPARE(T.DecodeParamStr(QString::fromLatin1(Info)), seNone);
    QCOMPARE(T.DecodeSensorInfo(QString::fromLatin1(Sim.Handle("GSI0", 0).Line), 0), seNone);
    std::int32_t Address = 0;
    bool Eof = false;
    QCOMPARE(T.DecodeMemData(QString::fromLatin1(Sim.Handle("GLF0", 0).Line), 0, Address, Eof),
             seNone);
    // The single logfile is empty, so its first block already ends the download.
    QVERIFY(Eof);
    const QByteArray Live = Sim.Handle("GCV", 0).Line;
    QTEST(Live.contains(';'), "separated");
    std::uint16_t Press = 0, Temp = 0;
    QCOMPARE(T.DecodeLiveDataRaw(QString::fromLatin1(Live), Press, Temp), seNone);
    QTEST(Sim.Handle("DLM", 0).Answer, "acknowledged");
}

void TestSim::rejectsAndIdle() {
    TSimConfig C = Instrument(1, 5);
    // A small block size makes the download need several GNP steps, so one can still be pending
    // when ESC arrives.
    C.BlockSize = 10;
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GLF0\r"), Reply), seNone);
    QCOMPARE(Reply.size(), 40);
    QCOMPARE(Ask(QStringLiteral("GNP\r"), Reply), seNone);
    // ESC is written without waiting for a reply; the QTRY wait for a third counted command (GLF0,
    // GNP, ESC) makes sure the simulator is idle before the next GNP is sent.
    QVERIFY(Link().WriteString(QStringLiteral("ESC\r"))); // idle: the download is forgotten
    QTRY_COMPARE(fFixture.Sim().CommandCount(), 3);
    // After ESC no download is pending, so GNP is rejected like an unknown command.
    QCOMPARE(Ask(QStringLiteral("GNP\r"), Reply), seBadCommand);
    QCOMPARE(Ask(QStringLiteral("XYZ\r"), Reply), seBadCommand);
    QCOMPARE(Ask(QStringLiteral("GSI1\r"), Reply), seBadCommand); // one sensor only
    QCOMPARE(Ask(QStringLiteral("GLF2\r"), Reply), seBadCommand); // two logfiles only
    QCOMPARE(Ask(QStringLiteral("SDP00\r"), Reply), seBadCommand);
    // The commands are recorded without their carriage return.
    QCOMPARE(fFixture.Sim().Commands().at(2), QByteArray("ESC"));
}

void TestSim::loggingInstrument() {
    TSimConfig C = Instrument(1, 5);
    C.Logging = true;
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    // While the instrument is logging, GDI returns an ERLOG reply instead of device info, and the
    // decoder turns it into seLoggerActive.
    QVERIFY(Reply.startsWith(QLatin1String("ERLOG")));
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seLoggerActive);
}

void TestSim::faultsReachTheDecoder() {
    TSimConfig C = Instrument(1, 5);
    QString Error;
    for (const char* Text : {"noreply:GDI:0", "length:GSI", "nonhex:GCV", "nonhex:GLF:5"}) {
        TSimFault F;
        QVERIFY2(ParseFault(QString::fromLatin1(Text), F, Error), qPrintable(Error));
        C.Faults << F;
    }
    // Nth set to 1 limits the no-reply fault to the first GDI; without it the retry below would
    // time out as well.
    C.Faults.first().Nth = 1; // only the first GDI goes unanswered
    QVERIFY(fFixture.Connect(C));
    TTarvo T;
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply, 300), seComTimeout);
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone); // a retry gets through
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QCOMPARE(Ask(QStringLiteral("GSI0\r"), Reply), seNone);
    // The length fault gives a 33-character sensor reply where version 1.05 sends 34, so the
    // decoder reports a length error.
    QCOMPARE(Reply.size(), 33);
    QCOMPARE(T.DecodeSensorInfo(Reply, 0), seLengthError);
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply), seNone);
    std::uint16_t P, Tv;
    // A non-hex live value is reported by the decoder as a measuring error.
    QCOMPARE(T.DecodeLiveDataRaw(Reply, P, Tv), seMeasure);
    QCOMPARE(Ask(QStringLiteral("GLF0\r"), Reply), seNone);
    std::int32_t Address = 0;
    bool Eof = false;
    QCOMPARE(T.DecodeMemData(Reply, 0, Address, Eof), seSomeError); // sample 2 is not hex
}

void TestSim::faultsOfOneKindCountEachCommandOnce() {
    TSimConfig C = Instrument(1, 5);
    QString Error;
    for (const char* Text : {"noreply:GCV", "bad:GCV", "late:GCV"}) {
        TSimFault F;
        QVERIFY2(ParseFault(QString::fromLatin1(Text), F, Error), qPrintable(Error));
        C.Faults << F;
    }
    // Nth counts only commands of the fault's own kind: the first GCV gets no reply, the second a
    // rejection, the third a reply 1500 ms late, past the 300 ms timeout, and the fourth a normal
    // reply.
    C.Faults[0].Nth = 1;
    C.Faults[1].Nth = 2;
    C.Faults[2].Nth = 3;
    C.Faults[2].DelayMs = 1500;
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply, 300), seComTimeout);
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone); // another kind does not count
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply), seBadCommand);
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply, 300), seComTimeout);
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply), seNone);
}

void TestSim::spontaneousEsc() {
    TSimConfig C = Instrument(1, 5);
    // The simulator sends ESC on its own, 100 ms after the connection, without any command.
    C.EscAfterMs = 100;
    QVERIFY(fFixture.Connect(C));
    QString Line;
    // The receiver stores every incoming line; the spy waits up to 5 s for the LineReceived
    // signal.
    Link().StartReceiver([&] { Line = Link().ReadInput(); });
    QSignalSpy Lines(&Link(), &TSerialConnection::LineReceived);
    QVERIFY(Lines.wait(5000));
    QCOMPARE(Line, QStringLiteral("ESC\r\n"));
}

void TestSim::pacingAndTurnaround() {
    TSimConfig C = Instrument(1, 5);
    C.Paced = true;
    QVERIFY(fFixture.Connect(C));
    QString Reply;
    QElapsedTimer Clock;
    Clock.start();
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    // 4 characters out and 108 back, 10 bits each at 57600 baud: 19.4 ms at least.
    QVERIFY2(Clock.nsecsElapsed() >= 19400000, qPrintable(QString::number(Clock.elapsed())));
    // The simulator counts a chunk after writing it: the reply's end may be read first.
    QTRY_COMPARE(fFixture.Sim().BytesSent(), 108);
    QCOMPARE(fFixture.Sim().BytesReceived(), 4);

    fFixture.Sim().SetPaced(false);
    // With pacing off, the 150 ms turnaround alone must delay the reply, so the elapsed time
    // cannot fall below 150 ms.
    fFixture.Sim().SetTurnaround(150);
    Clock.restart();
    QCOMPARE(Ask(QStringLiteral("GCV\r"), Reply), seNone);
    QVERIFY(Clock.elapsed() >= 150);
}

void TestSim::configuration() {
    const QByteArray Json = R"({
        "device_id": "TARVO X", "firmware": "0.7", "logger": false, "serial": 42,
        "pmin": -1, "pmax": 2.5, "user_unit": "°C", "clock": "2020-02-29T12:00:00",
        "sensors": [{"serial": 9, "active": false}, {"pmax": 100}],
        "logfiles": [{"measurands": 1, "length": 5, "waveform": "ramp", "start": "2020-01-01T00:00:00"}],
        "block_size": 64, "live": {"waveform": "noise", "period_ms": 500},
        "paced": true, "turnaround_ms": 3, "logging": true,
        "faults": [{"kind": "late", "command": "GDI", "delay_ms": 1500}, {"kind": "unplug", "nth": 4}],
        "esc_after_ms": 10, "unplug_after_ms": 20, "com": 250, "port_dir": "/tmp/x"
    })";
    TSimConfig C;
    QString Error;
    // firmware "0.7" is read as main version 0, minor 7, which counts as old firmware and gives
    // the revision text SW0 0.07.
    QVERIFY2(ReadSimConfig(QJsonDocument::fromJson(Json).object(), C, Error), qPrintable(Error));
    QCOMPARE(C.DeviceId, QStringLiteral("TARVO X"));
    QCOMPARE(C.MainVersion, 0);
    QCOMPARE(C.MinorVersion, 7);
    QVERIFY(!C.Logger);
    QVERIFY(C.OldFirmware());
    QCOMPARE(C.RevisionText(), QStringLiteral("SW0 0.07"));
    QCOMPARE(C.Clock, QDateTime(QDate(2020, 2, 29), QTime(12, 0), Qt::UTC));
    QCOMPARE(C.Sensors.size(), 2);
    QCOMPARE(C.Sensors[0].Serial, 9);
    QCOMPARE(C.Sensors[1].PMAX, 100.0);
    QCOMPARE(C.Logfiles.size(), 1);
    QCOMPARE(C.Logfiles[0].Measurands, 1);
    QCOMPARE(C.Logfiles[0].Waveform, TWaveform::Ramp);
    QCOMPARE(C.BlockSize, 64);
    QCOMPARE(C.LiveWaveform, TWaveform::Noise);
    QCOMPARE(C.Faults.size(), 2);
    QCOMPARE(C.Faults[0].Kind, TSimFault::Late);
    QCOMPARE(C.Faults[0].Command, QStringLiteral("GDI"));
    QCOMPARE(C.Faults[0].DelayMs, 1500);
    QCOMPARE(C.Faults[1].Kind, TSimFault::Unplug);
    QCOMPARE(C.Faults[1].Nth, 4);
    QCOMPARE(C.ComNumber, 250);
    QVERIFY(C.Paced && C.Logging);

    // Each bad JSON must be refused, with an error message containing the key or path that caused
    // it.
    const struct {
        const char* Json;
        const char* Error;
    } Bad[] = {{R"({"colour": 1})", "unknown key"},
               {R"({"logfiles": [{"waveform": "square"}]})", "logfiles[0]"},
               {R"({"faults": [{"kind": "explode"}]})", "faults[0]"},
               {R"({"firmware": "one"})", "firmware"},
               {R"({"block_size": 0})", "block_size"},
               {R"({"serial": 1e300})", "serial"},
               {R"({"firmware": {"main": 1.5}})", "firmware: \"main\""},
               {R"({"logfiles": -1})", "logfiles"}};
    for (const auto& Case : Bad) {
        TSimConfig D;
        QVERIFY2(!ReadSimConfig(QJsonDocument::fromJson(Case.Json).object(), D, Error), Case.Json);
        QVERIFY2(Error.contains(QLatin1String(Case.Error)), qPrintable(Error));
    }

    // The example that scripts and manual runs use stays readable.
    TSimConfig Example;
    // TARVO_SIM_EXAMPLE is a path given at build time; that file must parse and list three
    // logfiles.
    QVERIFY2(ReadSimConfigFile(QStringLiteral(TARVO_SIM_EXAMPLE), Example, Error),
             qPrintable(Error));
    QCOMPARE(Example.Logfiles.size(), 3);

    TSimFault F;
    // The second field of a fault is either a number, read as Nth, or a command name; the third
    // field is the reply text, the length or the delay, depending on the kind.
    QVERIFY(ParseFault(QStringLiteral("bad:3:Bad index"), F, Error));
    QCOMPARE(F.Kind, TSimFault::Bad);
    QCOMPARE(F.Nth, 3);
    QCOMPARE(F.Text, QStringLiteral("Bad index"));
    QVERIFY(ParseFault(QStringLiteral("length:GSI:33"), F, Error));
    QCOMPARE(F.Length, 33);
    QCOMPARE(F.Command, QStringLiteral("GSI"));
    QVERIFY(ParseFault(QStringLiteral("split:GDI:150"), F, Error));
    QCOMPARE(F.Kind, TSimFault::Split);
    QCOMPARE(F.DelayMs, 150);
    // The star matches every command: no command name and Nth 0.
    QVERIFY(ParseFault(QStringLiteral("noreply:*"), F, Error));
    QVERIFY(F.Command.isEmpty() && F.Nth == 0);
    QVERIFY(!ParseFault(QStringLiteral("bogus:1"), F, Error));
    // A delay must be a number, so late:GDI:soon is refused.
    QVERIFY(!ParseFault(QStringLiteral("late:GDI:soon"), F, Error));
}

void TestSim::runsAsAProcess() {
    const QString Folder = fFixture.Folder();
    QProcess Sim;
    // The simulator is the built program TARVO_SIM, run with its port entries in the fixture's
    // folder under COM201 and without a logger.
    Sim.start(QStringLiteral(TARVO_SIM), {"--port-dir", Folder, "--com", "201", "--no-logger"});
    QVERIFY(Sim.waitForStarted());
    QVERIFY(Sim.waitForReadyRead(10000));
    // The first line of standard output names the device and the COM number, and the symlink
    // COM201 in the folder must point to that same device.
    const QString Line = QString::fromLocal8Bit(Sim.readLine()).trimmed();
    const QRegularExpressionMatch Match =
        QRegularExpression(QStringLiteral("^(/dev/\\S+) COM201$")).match(Line);
    QVERIFY2(Match.hasMatch(), qPrintable(Line));
    const QFileInfo Entry(Folder + QStringLiteral("/COM201"));
    QVERIFY(Entry.isSymLink());
    QCOMPARE(Entry.symLinkTarget(), Match.captured(1));

    // The link opens COM201 by number and must reach the separate process.
    QVERIFY(Link().Open(201));
    QString Reply;
    QCOMPARE(Ask(QStringLiteral("GDI\r"), Reply), seNone);
    TTarvo T;
    QCOMPARE(T.DecodeParamStr(Reply), seNone);
    QVERIFY(!T.HasLogger());
    Link().Close();

    Sim.terminate();
    QVERIFY(Sim.waitForFinished(10000));
    QCOMPARE(Sim.exitCode(), 0);
    // A normal termination exits with 0 and removes the COM201 entry.
    QVERIFY(!QFileInfo(Entry.filePath()).isSymLink());

    // An unplug ends the program on its own, and its entry goes with it.
    QProcess Pulled;
    // With no --com given, the unplug after 100 ms must end the process with exit code 0 and leave
    // the folder empty.
    Pulled.start(QStringLiteral(TARVO_SIM), {"--port-dir", Folder, "--unplug-after", "100"});
    QVERIFY(Pulled.waitForFinished(10000));
    QCOMPARE(Pulled.exitCode(), 0);
    QVERIFY(QDir(Folder).entryList(QDir::System | QDir::Files).isEmpty());
}

void TestSim::comNumberInUseIsRefused() {
    // The simulator numbers real ports as the program does.
    for (const char* Name :
         {"ttyS0", "/dev/ttyS31", "ttyS32", "ttyUSB5", "ttyACM31", "ttyAMA0", "/dev/pts/3"})
        QCOMPARE(SimRealPortNumber(QString::fromLatin1(Name)),
                 ComNumberForDevice(QString::fromLatin1(Name)));

    // Another live simulator holds the number.
    TSimConfig Config;
    // The fixture's simulator takes COM150 first; a second engine in the same folder must refuse
    // the number and name it in its error.
    Config.ComNumber = 150;
    QVERIFY(fFixture.Start(Config));
    Config.PortDir = fFixture.Folder();
    TSimEngine Second(Config);
    QString Error;
    QVERIFY(!Second.Start(&Error));
    QVERIFY2(Error.contains(QLatin1String("COM150 is in use")), qPrintable(Error));
    // ComPortLocation resolves number 150 to the fixture's simulator entry.
    QCOMPARE(ComPortLocation(150), fFixture.Sim().EntryPath());

    // A real port holds the number: the program would open it, never the simulator.
    int Real = 0;
    // Real keeps the number of the last non-virtual device found; with none the rest of the test
    // is skipped.
    for (const TSerialDevice& D : GetSerialDevices())
        if (D.Enumerator != QLatin1String("VIRTUAL")) Real = GetPortNumber(D.FriendlyName);
    if (!Real) QSKIP("this machine has no serial port");
    QVERIFY(SimRealPorts().contains(Real));
    const QString Folder = fFixture.Folder();
    QProcess Sim;
    Sim.start(QStringLiteral(TARVO_SIM), {"--port-dir", Folder, "--com", QString::number(Real)});
    QVERIFY(Sim.waitForFinished(10000));
    // Exit code 2 is the refusal: stderr names the number and no entry is created in the folder.
    QCOMPARE(Sim.exitCode(), 2);
    QVERIFY2(
        Sim.readAllStandardError().contains(QStringLiteral("COM%1 is in use").arg(Real).toLatin1()),
        "the refusal names the number");
    QVERIFY(!QFileInfo::exists(Folder + QStringLiteral("/COM%1").arg(Real)));
}

QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"
