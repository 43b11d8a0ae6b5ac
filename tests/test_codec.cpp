// SPDX-License-Identifier: GPL-3.0-or-later
// Device information, sensor information, settings command and symbol characters.
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"

#include <QTest>

namespace {
// A device information reply of a logger, assembled field by field from the layout.
QString LoggerReply() {
    // Each field sits at fixed 1-based character columns, given in the comments and passed
    // straight to Replace by the tests below. Every two-digit field from column 47 to 58 and every
    // eight-digit field is hexadecimal, so "20" is 32, "0D" is 13 and "0001E240" is 123456. The
    // date field reads as day 1F=31, month 01, year 07E7=2023, then hour 0D=13, minute 05 and
    // second 09.
    return QStringLiteral("TARVO LOG   ")      // 1-12 device id
           + QStringLiteral("L01 1.05  ")      // 13-22 software revision
           + QStringLiteral("0001E240")        // 23-30 serial 123456
           + QStringLiteral("BF800000")        // 31-38 PMIN -1.0
           + QStringLiteral("41200000")        // 39-46 PMAX 10.0
           + QStringLiteral("02")              // damping
           + QStringLiteral("03")              // sample rate
           + QStringLiteral("01")              // temperature unit
           + QStringLiteral("20")              // pressure unit 32
           + QStringLiteral("04")              // decimal place
           + QStringLiteral("0D")              // sleep timer
           + QStringLiteral("3F800000")        // 59-66 user unit factor 1.0
           + QStringLiteral(" kg/cm^ ")        // 67-74 user unit symbol
           + QStringLiteral("X")               // 75 not interpreted
           + QStringLiteral("1")               // 76 pressure type
           + QStringLiteral("270F")            // 77-80 password 9999
           + QStringLiteral("03")              // 81-82 sensor count
           + QStringLiteral("05")              // 83-84 memory file count
           + QStringLiteral("000186A0")        // 85-92 value count 100000
           + QStringLiteral("1F0107E70D0509"); // 93-106 31 Jan 2023 13:05:09
}

// Overwrites with.size() characters starting at the 1-based column pos and keeps the total length.
// For example, Replace(r, 23, "0001E24G") swaps columns 23-30, the serial field, for text whose
// last digit is not hexadecimal.
QString Replace(QString s, int pos, const QString& with) {
    return s.replace(pos - 1, with.size(), with);
}

// Builds the expected timestamp for a calendar date with zero milliseconds. The success flag of
// TryEncodeDateTime is ignored, so an impossible date would give 0.
TDateTime Date(int y, int mo, int d, int h, int mi, int s) {
    TDateTime t = 0;
    TryEncodeDateTime({y, mo, d, h, mi, s, 0}, t);
    return t;
}
} // namespace

// QTest runs each slot in declaration order, and each _data slot supplies the rows for the slot of
// the same name without the suffix.
class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void fullReply();
    void paramErrors_data();
    void paramErrors();
    void replyWithoutLogger();
    void softwareRevision_data();
    void softwareRevision();
    void encodeParams();
    void sensorInfo_data();
    void sensorInfo();
    void symbolCharacters();
    void checkString_data();
    void checkString();
    void fileInfo_data();
    void fileInfo();
    void errorTexts();
};

void TestCodec::fullReply() {
    const QString reply = LoggerReply();
    // The assembled reply must cover all 106 columns of a logger's layout, so that this test
    // reaches every field rather than stopping at the length check.
    QCOMPARE(reply.size(), 106);
    TTarvo t;
    QCOMPARE(t.DecodeParamStr(reply), seNone);
    // The trailing padding of the 12-column id and the 10-column revision field is dropped on
    // decoding.
    QCOMPARE(t.DeviceId(), QStringLiteral("TARVO LOG"));
    QCOMPARE(t.SoftwareRev(), QStringLiteral("L01 1.05"));
    QVERIFY(t.HasLogger());
    // Main and minor version come from the "1.05" part of the revision, the leading zero of "05"
    // giving minor 5. The "L01" prefix makes HasLogger true.
    QCOMPARE(t.MainVersion(), 1);
    QCOMPARE(t.MinorVersion(), 5);
    QCOMPARE(t.Serial(), 123456);
    QCOMPARE(t.StoredPMIN(), -1.0L);
    QCOMPARE(t.StoredPMAX(), 10.0L);
    QCOMPARE(t.Damping(), 2);
    QCOMPARE(t.Samplerate(), 3);
    QCOMPARE(t.Tempunit(), 1);
    QCOMPARE(t.Pressunit(), 32);
    QCOMPARE(t.Decimalplace(), 4);
    QCOMPARE(t.Sleeptimer(), 13);
    QCOMPARE(t.UserUnitFactor(), 1.0L);
    // The stored symbol " kg/cm^ " comes back trimmed, with '^' turned into the superscript-two
    // character.
    QCOMPARE(t.UserUnitString(), QString::fromLatin1("kg/cm\xB2"));
    QCOMPARE(t.Presstype(), 1);
    QCOMPARE(t.Password(), 9999);
    QCOMPARE(t.SensorCount(), 3);
    QCOMPARE(t.MemoryFileCount(), 5);
    QCOMPARE(t.ValueCount(), 100000);
    QCOMPARE(t.DateTime(), Date(2023, 1, 31, 13, 5, 9));
    // Identifying an instrument leaves no unsaved data: a file opened before stays saved.
    QVERIFY(!t.Changed());
    // Lower-case digits are accepted; an 8-digit field of 80000000 or more is negative.
    QCOMPARE(t.DecodeParamStr(Replace(reply, 23, "fffffffe")), seNone);
    // 0xFFFFFFFE is 4294967294, and subtracting 2^32 gives -2.
    QCOMPARE(t.Serial(), -2);
}

// Each row pairs a damaged reply with the code DecodeParamStr must return. The columns given to
// Replace follow LoggerReply's field layout.
void TestCodec::paramErrors_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    const QString r = LoggerReply();
    // A bare "ERLOG" is reported as an active logger, not as a reply of the wrong length.
    QTest::newRow("ERLOG short") << "ERLOG" << int(seLoggerActive);
    QTest::newRow("81 characters") << r.left(81) << int(seLengthError);
    // At 82 characters the length suits a device without logger, so the identity check runs and
    // rejects the id whose fifth character was changed.
    QTest::newRow("82 characters TARVX") << Replace(r.left(82), 5, "X") << int(seBadID);
    // The same 82 characters with an "L01" revision announce a logger, which needs all 106
    // columns.
    QTest::newRow("82 characters of a logger") << r.left(82) << int(seLengthError);
    QTest::newRow("serial") << Replace(r, 23, "0001E24G") << int(seInteger);
    QTest::newRow("PMIN") << Replace(r, 31, "BF80000Z") << int(seFloat);
    // Eight spaces are no number, so an empty float field fails just like a field with a bad
    // digit.
    QTest::newRow("PMAX empty") << Replace(r, 39, "        ") << int(seFloat);
    QTest::newRow("damping") << Replace(r, 47, "0-") << int(seInteger);
    QTest::newRow("sleep timer") << Replace(r, 57, "  ") << int(seInteger);
    QTest::newRow("user factor") << Replace(r, 59, "3F80000?") << int(seFloat);
    // Column 76 holds "1" in the good reply, and "3" is refused with its own code instead of
    // seInteger.
    QTest::newRow("pressure type 3") << Replace(r, 76, "3") << int(sePresstype);
    QTest::newRow("password") << Replace(r, 77, "27 F") << int(seInteger);
    QTest::newRow("sensor count") << Replace(r, 81, "x3") << int(seInteger);
    QTest::newRow("memory file count") << Replace(r, 83, "0x") << int(seInteger);
    // A sign is refused in a hexadecimal field even though the remaining digits are valid.
    QTest::newRow("value count") << Replace(r, 85, "+00186A0") << int(seInteger);
    // Day 1E=30 of month 02 does not exist, so this field parses as numbers but fails as a date,
    // giving seDatetime.
    QTest::newRow("date") << Replace(r, 93, "1E0207E70D0509") << int(seDatetime);
}

void TestCodec::paramErrors() {
    QFETCH(QString, reply);
    QFETCH(int, code);
    TTarvo t;
    QCOMPARE(int(t.DecodeParamStr(reply)), code);
    // Whatever the failure, decoding never marks the instrument as changed.
    QVERIFY(!t.Changed());
    // The pressure type (column 76) and the date (column 93) come after the serial (23) and the
    // symbol (67). Those two are therefore already stored when decoding stops.
    if (code == seDatetime || code == sePresstype) {
        // The fields before the failing one keep their new values.
        QCOMPARE(t.Serial(), 123456);
        QCOMPARE(t.UserUnitString(), QString::fromLatin1("kg/cm\xB2"));
    }
}

void TestCodec::replyWithoutLogger() {
    TTarvo t;
    // The values set before decoding show which fields the shorter reply leaves alone.
    t.SetMemoryFileCount(7);
    t.SetValueCount(77);
    t.SetDateTime(1234.5);
    // "L00" marks a device without logger, whose reply ends after the sensor count at column 82.
    const QString reply = Replace(LoggerReply(), 13, "L00 1.05  ").left(82);
    QCOMPARE(t.DecodeParamStr(reply), seNone);
    QVERIFY(!t.HasLogger());
    // The sensor count in columns 81-82 is still read, while memory file count, value count and
    // date keep the values set above.
    QCOMPARE(t.SensorCount(), 3);
    QCOMPARE(t.MemoryFileCount(), 7);
    QCOMPARE(t.ValueCount(), 77);
    QCOMPARE(t.DateTime(), 1234.5);
}

void TestCodec::softwareRevision_data() {
    QTest::addColumn<QString>("rev");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("logger");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("minor");
    // Each row gives the revision text, whether SetSoftwareRev accepts it, the logger flag and the
    // expected main and minor numbers. A -1 expects 0 in the check below.
    QTest::newRow("1.05 logger") << "L01 1.05" << true << true << 1 << 5;
    QTest::newRow("0.8 no logger") << "L00 0.8" << true << false << 0 << 8;
    // With two dots, the numbers on either side of the last dot are used, so "1.2.3" gives 2 and
    // 3.
    QTest::newRow("two dots") << "L01 1.2.3" << true << true << 2 << 3;
    // A failed parse keeps the logger flag and any main number already read, and only the missing
    // part reads back as 0.
    QTest::newRow("empty minor") << "L01 1." << false << true << 1 << -1;
    QTest::newRow("empty main") << "L01 .5" << false << true << -1 << -1;
    QTest::newRow("letters") << "L01 1.0a" << false << true << 1 << -1;
    // Text too short to hold the "L01" prefix leaves the logger flag false.
    QTest::newRow("too short") << "L0" << false << false << -1 << -1;
}

void TestCodec::softwareRevision() {
    QFETCH(QString, rev);
    QFETCH(bool, ok);
    QFETCH(bool, logger);
    QFETCH(int, main);
    QFETCH(int, minor);
    TTarvo t;
    QCOMPARE(t.SetSoftwareRev(rev), ok);
    // The text is stored as given, even when it cannot be parsed.
    QCOMPARE(t.SoftwareRev(), rev);
    QCOMPARE(t.HasLogger(), logger);
    QCOMPARE(t.MainVersion(), main < 0 ? 0 : main);
    QCOMPARE(t.MinorVersion(), minor < 0 ? 0 : minor);
    if (!ok) {
        // Inside the device information the same failure ends the decoding with its code;
        // the caller's message (DecodeParamMessage) is the only one.
        ScriptedResponder answers; // any message fails the test
        const TSerialError err =
            t.DecodeParamStr(Replace(LoggerReply(), 13, rev.leftJustified(10)));
        QCOMPARE(err, seSomeError);
        // The generic code maps to one caller-side text, so the failing revision itself produces
        // no message of its own.
        QCOMPARE(DecodeParamMessage(err), QStringLiteral("Error reading device info block"));
    }
}

void TestCodec::encodeParams() {
    TTarvo t;
    t.SetSamplerate(3);
    t.SetDamping(2);
    t.SetTempunit(1);
    t.SetPressunit(32);
    t.SetDecimalplace(4);
    t.SetSleeptimer(13);
    t.SetPassword(42);
    t.SetUserUnitFactor(1.0L);
    // The degree sign is stored as it is and only turned into '*' inside the command.
    t.SetUserUnitString(QString::fromLatin1("\xB0"
                                            "C"));
    t.SetSerial(123456);
    // The 0.4 s past the full second is dropped in the command, so the seconds field still reads
    // 09.
    const TDateTime when = Date(2023, 1, 31, 13, 5, 9) + 0.4 / 86400; // milliseconds dropped
    const QString full = t.EncodeParamStr(true, true, when);
    // The command is "SDP" followed by sample rate, damping, temperature unit, pressure unit,
    // decimal place, sleep timer and password 002A=42. Then come the factor, an 8-column
    // right-justified symbol, the serial and the date, ended by '\r'. The sample rate comes before
    // damping here, unlike in the device information reply.
    QCOMPARE(full, QStringLiteral("SDP0302012004"
                                  "0D"
                                  "002A"
                                  "3F800000"
                                  "      *C"
                                  "0001E240"
                                  "1F0107E70D0509\r"));
    // 3 + 6*2 + 4 + 8 + 8 + 8 + 14 + 1 = 58 characters.
    QCOMPARE(full.size(), 58);
    QCOMPARE(t.UserUnitString(), QString::fromLatin1("\xB0"
                                                     "C")); // the record keeps its text
    // Offset 35 follows 3+12+4+8+8 characters, where the serial starts. With both flags false, its
    // 8 columns and the date's 14 are all zeros.
    QCOMPARE(t.EncodeParamStr(false, false, when).mid(35), QString(22, u'0') + u'\r');
    // A factor rounds to single precision; a long symbol is written whole.
    t.SetUserUnitFactor(0.1L);
    t.SetUserUnitString(QStringLiteral("ABCDEFGHIJ"));
    const QString longer = t.EncodeParamStr(false, false, 0);
    // Offset 19 is where the factor begins: 0.1 becomes the single-precision pattern 3DCCCCCD, and
    // the 10-character symbol follows without padding or truncation.
    QCOMPARE(longer.mid(19, 18), QStringLiteral("3DCCCCCDABCDEFGHIJ"));
    // This is two characters longer than 58, because the symbol exceeds its 8 columns by two.
    QCOMPARE(longer.size(), 60);
}

void TestCodec::sensorInfo_data() {
    QTest::addColumn<QString>("rev");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sensorSerial");
    // All rows share this 32-character layout: serial 0000D431=54321, PMIN 0, PMAX 10.0, then
    // pressure unit 1, temperature unit 0, decimal place 4 and pressure type 2 as two-digit hex.
    const QString v0 = QStringLiteral("0000D431"
                                      "00000000"
                                      "41200000"
                                      "01"
                                      "00"
                                      "04"
                                      "02");
    // For revision 0.9 the reply carries no active flag. Decoding the sensor at index 2 of a count
    // of 3 copies its serial into the instrument.
    QTest::newRow("v0 last sensor") << "L01 0.9" << v0 << 2 << int(seNone) << 54321;
    // Index 1 decodes without error but leaves the instrument's sensor serial at -1.
    QTest::newRow("v0 other sensor") << "L01 0.9" << v0 << 1 << int(seNone) << -1;
    // Revision 0.9 expects exactly 32 characters, so an appended active flag is a length error.
    QTest::newRow("v0 with 34") << "L01 0.9" << v0 + "01" << 2 << int(seLengthError) << -1;
    // From revision 1.0 a two-digit active flag follows the 32 characters. "01" copies the serial
    // for index 0, and "00" leaves it.
    QTest::newRow("v1 active") << "L01 1.0" << v0 + "01" << 0 << int(seNone) << 54321;
    QTest::newRow("v1 inactive") << "L01 1.0" << v0 + "00" << 0 << int(seNone) << -1;
    // Revision 1.0 expects exactly 34 characters, so both the bare 32 and the odd 33 are length
    // errors.
    QTest::newRow("v1 with 32") << "L01 1.0" << v0 << 0 << int(seLengthError) << -1;
    QTest::newRow("33 characters") << "L01 1.0" << v0 + "0" << 0 << int(seLengthError) << -1;
    QTest::newRow("serial") << "L01 0.9"
                            << "Z" + v0.mid(1) << 0 << int(seInteger) << -1;
    QTest::newRow("range") << "L01 0.9" << v0.left(8) + "0000000Q" + v0.mid(16) << 0 << int(seFloat)
                           << -1;
    QTest::newRow("pressure type") << "L01 0.9" << v0.left(30) + "0?" << 0 << int(seInteger) << -1;
    QTest::newRow("active flag") << "L01 1.0" << v0 + "0?" << 0 << int(seInteger) << -1;
    // Index 12 lies beyond the sensor count of 3 that the test sets.
    QTest::newRow("no such sensor") << "L01 0.9" << v0 << 12 << int(seRangeError) << -1;
}

void TestCodec::sensorInfo() {
    QFETCH(QString, rev);
    QFETCH(QString, reply);
    QFETCH(int, index);
    QFETCH(int, code);
    QFETCH(int, sensorSerial);
    TTarvo t;
    QVERIFY(t.SetSoftwareRev(rev));
    t.SetSensorCount(3);
    // -1 marks "not set", so the last column can tell whether decoding copied the sensor's serial.
    t.SetSensorSerial(-1);
    QCOMPARE(int(t.DecodeSensorInfo(reply, std::uint8_t(index))), code);
    QCOMPARE(t.SensorSerial(), sensorSerial);
    if (code == seNone) {
        // On success the sensor's own record holds every field of the layout, whatever happened to
        // the instrument's sensor serial.
        const TSensor& s = t.Sensor(index);
        QCOMPARE(s.Serial(), 54321);
        QCOMPARE(s.PMIN(), 0.0L);
        QCOMPARE(s.PMAX(), 10.0L);
        QCOMPARE(s.Pressunit(), 1);
        QCOMPARE(s.Tempunit(), 0);
        QCOMPARE(s.Decplace(), 4);
        QCOMPARE(s.Presstype(), 2);
    }
}

void TestCodec::symbolCharacters() {
    QString s = QStringLiteral("*C");
    // DecodeChars turns the '*' code into the degree sign and returns whether anything changed, so
    // "bar" comes back untouched with false.
    QVERIFY(TTarvo::DecodeChars(s));
    QCOMPARE(s, QString::fromLatin1("\xB0"
                                    "C"));
    s = QStringLiteral("bar");
    QVERIFY(!TTarvo::DecodeChars(s));
    QCOMPARE(s, QStringLiteral("bar"));
    s = QString::fromLatin1("\xB0\xB2\xB3x");
    // EncodeChars maps the degree sign, superscript two and superscript three to '*', '^' and '`'.
    // A second pass finds nothing left to change and returns false.
    QVERIFY(TTarvo::EncodeChars(s));
    QCOMPARE(s, QStringLiteral("*^`x"));
    QVERIFY(!TTarvo::EncodeChars(s));
}

void TestCodec::checkString_data() {
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("message");
    QTest::newRow("cubic metre") << QString::fromLatin1("m\xB3/h") << QString();
    // These are the accepted characters besides letters and digits. The superscript three in the
    // row above is accepted as well.
    QTest::newRow("all allowed") << QStringLiteral(" %*+,-./09AZaz^`") << QString();
    QTest::newRow("hash") << QStringLiteral("m#")
                          << QStringLiteral(
                                 "Invalid character \"#\" in field \"User unit symbol\"");
    // Only the first invalid character is named, even when others follow.
    QTest::newRow("first of several")
        << QStringLiteral("a_b#")
        << QStringLiteral("Invalid character \"_\" in field \"User unit symbol\"");
    // A character outside Latin-1 is refused and named as it is.
    QTest::newRow("beyond 8 bits")
        << QString::fromUtf8("k\u20AC")
        << QString::fromUtf8("Invalid character \"\u20AC\" in field \"User unit symbol\"");
}

void TestCodec::checkString() {
    QFETCH(QString, symbol);
    QFETCH(QString, message);
    // A scripted responder fails the test on any message: the check only returns its text.
    ScriptedResponder answers;
    const QString before = symbol;
    QString got;
    // The result is true exactly when no message is expected. The message text goes into got, and
    // the symbol itself is not rewritten.
    QCOMPARE(TTarvo::CheckString(symbol, QStringLiteral("in field \"User unit symbol\""), &got),
             message.isEmpty());
    QCOMPARE(symbol, before);
    QCOMPARE(got, message);
}

void TestCodec::fileInfo_data() {
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Entries have the form flag, one skipped character, name, ';' and value. A flag of "0"
    // disables, while "1", "2" and even an empty text enable.
    QTest::newRow("new entry") << "0;Name;Value" << false << "Name"
                               << "Value";
    QTest::newRow("enabled") << "1;Site;Well 4" << true << "Site"
                             << "Well 4";
    // The value follows the last ';', and the name is the text between it and the ';' before it,
    // so "1;a;b;c" gives "b" and "c".
    QTest::newRow("more separators") << "1;a;b;c" << true << "b"
                                     << "c";
    // With a single ';' the value is taken, but the name stays as the caller passed it.
    QTest::newRow("no name") << "1;abc" << true << "(untouched)"
                             << "abc";
    // The second character is skipped whatever it is, and the name begins at the third.
    QTest::newRow("second character skipped") << "2xName;Value" << true << "Name"
                                              << "Value";
    QTest::newRow("empty") << "" << true << "(untouched)"
                           << "";
    QTest::newRow("one character") << "0" << false << "(untouched)"
                                   << "";
}

void TestCodec::fileInfo() {
    QFETCH(QString, info);
    QFETCH(bool, enabled);
    QFETCH(QString, name);
    QFETCH(QString, value);
    // Outputs start from a marker and from the opposite of the expected flag, so that untouched
    // outputs and a flag that was really written can both be told apart.
    QString n = QStringLiteral("(untouched)"), v = QStringLiteral("(untouched)");
    bool e = !enabled;
    TTarvo::DecodeFileInfo(info, n, v, e);
    QCOMPARE(e, enabled);
    QCOMPARE(n, name);
    QCOMPARE(v, value);
    // Only entries in canonical form, with ';' second and exactly two separators, must come back
    // unchanged from EncodeFileInfo.
    if (info.size() > 2 && info[1] == u';' && info.count(u';') == 2)
        QCOMPARE(TTarvo::EncodeFileInfo(name, value, enabled), info);
}

void TestCodec::errorTexts() {
    // An empty name and value still give both separators after the flag.
    QCOMPARE(TTarvo::EncodeFileInfo(QString(), QString(), true), QStringLiteral("1;;"));
    QCOMPARE(TTarvo::EncodeFileInfo(QString(), QString(), false), QStringLiteral("0;;"));
    QCOMPARE(SerialErrorMessage(seNone), QString());
    QCOMPARE(SerialErrorMessage(seBadCommand),
             QStringLiteral("Instrument sinals a bad comand error"));
    // The timeout message is several lines joined by CRLF, with the second line left empty.
    const QStringList lines = SerialErrorMessage(seComTimeout).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("ERROR: Device is not responding."));
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[4], QStringLiteral("- Check the wiring."));
    QCOMPARE(SerialErrorName(seInvalidChar), "seInvalidChar");
}

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
