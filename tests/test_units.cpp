// SPDX-License-Identifier: GPL-3.0-or-later
// Units, conversions, number and date formatting.
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Units.h"
#include "support/TestLocale.h"

#include <QTest>
#include <cmath>
#include <ctime>
#include <limits>

namespace {
struct RecordSetup {
    Extended pmin, pmax;
    std::uint8_t unit, type;
    Extended factor;
};

// Applies every field of a RecordSetup to the logfile and gives the user unit a fixed name, so
// that checks on code 32 can look for that text.
void Setup(TLogfile& r, const RecordSetup& s) {
    r.SetPressunit(s.unit);
    r.SetPresstype(s.type);
    r.SetUserUnitFactor(s.factor);
    r.SetUserUnitString(QStringLiteral("USERUNIT"));
    r.SetPMIN(s.pmin);
    r.SetPMAX(s.pmax);
}
} // namespace

class TestUnits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void factorsAreSingles();
    void unitNames();
    void samplerates();
    void incToFloatPress_data();
    void incToFloatPress();
    void rangeInUnit();
    void incToFloatTemp_data();
    void incToFloatTemp();
    void pressDecimals_data();
    void pressDecimals();
    void formatting_data();
    void formatting();
    void dateTimeText_data();
    void dateTimeText();
    void dateTimeValues();
    void wallClock_data();
    void wallClock();
    void anyDouble_data();
    void anyDouble();
    void hexDateTime_data();
    void hexDateTime();
};

void TestUnits::initTestCase() {
    // A zone with daylight saving, so that a conversion through local time shows.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library read TZ again after qputenv; without it, conversions through local
    // time could keep using the zone the process started with.
    tzset();
    // Two hours of offset in July and one in January show that the zone took effect. If the system
    // lacks it, the run stops here instead of letting the summer and fall-back rows of wallClock
    // pass without crossing a change.
    QCOMPARE(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 2 * 3600);
    QCOMPARE(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).offsetFromUtc(), 3600);
}

void TestUnits::factorsAreSingles() {
    // The product is formed in extended precision from the single-precision constant.
    QCOMPARE(PressToUnit(7, 1.0L), static_cast<Extended>(0.1f));
    // The factor is a float widened before the multiplication, so a constant held at double
    // precision would differ in its last bits and fail this exact comparison.
    QCOMPARE(PressToUnit(2, 3.0L), 3.0L * static_cast<Extended>(14.503775f));
    QCOMPARE(PressToUnit(31, 1.0L), static_cast<Extended>(0.9869233f));
    QCOMPARE(PressToUnit(32, 2.5L), 2.5L); // outside the table: unchanged
    // Code 200, far past the table, also leaves the value unchanged.
    QCOMPARE(PressToUnit(200, 2.5L), 2.5L);
    // Code 1 is Fahrenheit, 100 × 1.8 + 32 = 212; code 2 adds 273.15; code 3 is not in the table
    // and passes through.
    QCOMPARE(TempToUnit(1, 100.0L), 212.0L);
    QCOMPARE(TempToUnit(2, 0.0L), 273.15L);
    QCOMPARE(TempToUnit(3, 12.5L), 12.5L);
}

void TestUnits::unitNames() {
    QCOMPARE(PressUnitName(0), QStringLiteral("bar"));
    // Names are compared as Latin-1 text, in which \xB2 and \xB0 are each a single character.
    QCOMPARE(PressUnitName(3), QString::fromLatin1("kgf/cm\xB2"));
    QCOMPARE(PressUnitName(19), QString::fromLatin1("inH2O(39,2\xB0"
                                                    "F)"));
    QCOMPARE(PressUnitName(31), QStringLiteral("atm"));
    // One past the last pressure code 31 gives an empty name, as code 3 does for temperature.
    QCOMPARE(PressUnitName(32), QString());
    QCOMPARE(TempUnitName(0), QString::fromLatin1("\xB0"
                                                  "C"));
    QCOMPARE(TempUnitName(1), QString::fromLatin1("\xB0"
                                                  "F"));
    QCOMPARE(TempUnitName(2), QStringLiteral("K"));
    QCOMPARE(TempUnitName(3), QString());
    // The degree sign must be the single code point 176, not the two bytes of a UTF-8 sequence
    // read as Latin-1.
    QCOMPARE(TempUnitName(0).at(0).unicode(), char16_t(176));
}

void TestUnits::samplerates() {
    // Pairs of sample-rate code and interval in milliseconds; codes 24 and 200 both give 250 ms,
    // the same as code 2.
    const std::pair<int, int> cases[] = {{0, 125}, {2, 250},  {3, 333},  {5, 1000}, {18, 150000},
                                         {19, 10}, {23, 100}, {24, 250}, {200, 250}};
    for (auto [code, ms] : cases)
        QCOMPARE(SamplerateToMs(std::uint8_t(code)), ms);
}

// Raw 6554 maps to the low end of the range and 58981 to the high end, a span of 52427 counts.
// "bar below range" extends the line to raw 0: (0 − 6554) × 10 / 52427 ≈ −1.25 bar.
void TestUnits::incToFloatPress_data() {
    QTest::addColumn<double>("pmin");
    QTest::addColumn<double>("pmax");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("expected");

    QTest::newRow("bar low end") << 0.0 << 10.0 << 0 << 0 << 1.0 << 6554 << 0.0;
    QTest::newRow("bar high end") << 0.0 << 10.0 << 0 << 0 << 1.0 << 58981 << 10.0;
    QTest::newRow("bar below range") << 0.0 << 10.0 << 0 << 0 << 1.0 << 0 << -6554 * 10.0 / 52427;
    // The same high end in mbar: 10 bar × 1000.
    QTest::newRow("mbar high end") << 0.0 << 10.0 << 1 << 0 << 1.0 << 58981 << 10000.0;
    // Type 2 reads the range one bar lower (0..11 becomes −1..10) and then subtracts a further
    // 1.01325, so the low end gives −1 − 1.01325 = −2.01325.
    QTest::newRow("tared low end") << 0.0 << 11.0 << 0 << 2 << 1.0 << 6554 << -2.01325;
    QTest::newRow("tared high end") << 0.0 << 11.0 << 0 << 2 << 1.0 << 58981 << 10.0 - 1.01325;
    // With factor 2, both the shifted range and the 1.01325 are scaled: −1 × 2 − 2 × 1.01325.
    QTest::newRow("user unit tared") << 0.0 << 11.0 << 32 << 2 << 2.0 << 6554 << -2.0 - 2 * 1.01325;
    // Codes above the user unit: range with the user factor, atmosphere with factor 1.
    QTest::newRow("code 33 tared") << 0.0 << 11.0 << 33 << 2 << 2.0 << 6554 << -2.0 - 1.01325;
    // psi uses the same widened single-precision factor as factorsAreSingles.
    QTest::newRow("psi") << 0.0 << 10.0 << 2 << 0 << 1.0 << 58981 << 10.0 * double(14.503775f);
}

void TestUnits::incToFloatPress() {
    QFETCH(double, pmin);
    QFETCH(double, pmax);
    QFETCH(int, unit);
    QFETCH(int, type);
    QFETCH(double, factor);
    QFETCH(int, raw);
    QFETCH(double, expected);
    TLogfile r;
    Setup(r, {pmin, pmax, std::uint8_t(unit), std::uint8_t(type), factor});
    // Absolute tolerance 1e-9; on failure the message prints the actual value with 17 significant
    // digits, so a difference in the last bits is visible.
    QVERIFY2(std::fabs(double(r.IncToFloatPress(std::uint16_t(raw))) - expected) < 1e-9,
             qPrintable(QString::number(double(r.IncToFloatPress(std::uint16_t(raw))), 'g', 17)));
}

void TestUnits::rangeInUnit() {
    TLogfile r;
    // Range 0..11 bar, pressure type 2, factor 1.
    Setup(r, {0, 11, 0, 2, 1});
    QCOMPARE(r.PMIN(), -1.0L); // reading subtracts 1 bar for pressure type 2 ...
    QCOMPARE(r.PMAX(), 10.0L);
    QCOMPARE(r.StoredPMAX(), 11.0L); // ... writing stores the value unchanged
    // PMAX reads as 10, which gives 3 decimals, as in the "10" row of pressDecimals.
    QCOMPARE(r.PressDecimals(), 3);

    // User unit 32 with factor 2: a stored PMAX of 5 reads as 10 in the unit, and the unit text is
    // the logfile's user unit string.
    Setup(r, {0, 5, 32, 0, 2});
    QCOMPARE(r.PMAX_Unit(), 10.0L);
    QCOMPARE(r.PressUnitStr(), QStringLiteral("USERUNIT"));
    // Code 33 still scales by the user factor but has no name.
    r.SetPressunit(33);
    QCOMPARE(r.PMAX_Unit(), 10.0L);
    QCOMPARE(r.PressUnitStr(), QString());
    r.SetPressunit(1);
    QCOMPARE(r.PressUnitStr(), QStringLiteral("mbar"));
    // mbar ignores the user factor: 5 bar × 1000.
    QCOMPARE(r.PMAX_Unit(), 5000.0L);

    r.SetTempunit(1);
    // −40 is the same in Celsius and Fahrenheit, so only TMAX shows the conversion: 85 × 1.8 + 32
    // = 185.
    r.SetTMIN(-40);
    r.SetTMAX(85);
    QCOMPARE(r.TMIN_Unit(), -40.0L);
    QCOMPARE(r.TMAX_Unit(), 185.0L);
    QCOMPARE(r.TempUnitStr(), QString::fromLatin1("\xB0"
                                                  "F"));
}

// Raw 0 is −40 °C, and each count adds 0.00190734 °C, so 65535 counts span about 125 degrees, up
// to 85 °C. Fahrenheit steps are 1.8 times larger and start at −40, where both scales meet; Kelvin
// is the Celsius value plus 273.15.
void TestUnits::incToFloatTemp_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("expected");
    QTest::newRow("C zero") << 0 << 0 << -40.0;
    QTest::newRow("F zero") << 1 << 0 << -40.0;
    QTest::newRow("K zero") << 2 << 0 << 233.15;
    QTest::newRow("C top") << 0 << 65535 << 65535 * 0.00190734 - 40;
    QTest::newRow("F top") << 1 << 65535 << 65535 * 0.00343322 - 40;
    QTest::newRow("K top") << 2 << 65535 << 65535 * 0.00190734 + 233.15;
    // Unit 9 is not a known code and is read as Celsius.
    QTest::newRow("unknown unit as C") << 9 << 32768 << 32768 * 0.00190734 - 40;
}

void TestUnits::incToFloatTemp() {
    QFETCH(int, unit);
    QFETCH(int, raw);
    QFETCH(double, expected);
    TLogfile r;
    r.SetTempunit(std::uint8_t(unit));
    QVERIFY(std::fabs(double(r.IncToFloatTemp(std::uint16_t(raw))) - expected) < 1e-9);
    // A second check at the top of the raw range uses a looser 0.01, because 65535 × 0.00190734 is
    // only close to 125: 85 °C, 185 °F, 358.15 K.
    QVERIFY(std::fabs(double(r.IncToFloatTemp(65535)) - (unit == 1   ? 185
                                                         : unit == 2 ? 358.15
                                                                     : 85)) < 0.01);
}

// Decimals drop by one as PMAX passes each power of ten: 4 below 10, 3 from 10, 2 at 100, 1 from
// 1000 to 9999.9 and 0 at 10000; NaN gives 0.
void TestUnits::pressDecimals_data() {
    QTest::addColumn<double>("pmax");
    QTest::addColumn<int>("decimals");
    QTest::newRow("9.9999") << 9.9999 << 4;
    QTest::newRow("10") << 10.0 << 3;
    QTest::newRow("99.99") << 99.99 << 3;
    QTest::newRow("100") << 100.0 << 2;
    QTest::newRow("1000") << 1000.0 << 1;
    QTest::newRow("9999.9") << 9999.9 << 1;
    QTest::newRow("10000") << 10000.0 << 0;
    QTest::newRow("NaN") << std::nan("") << 0;
}

void TestUnits::pressDecimals() {
    QFETCH(double, pmax);
    QFETCH(int, decimals);
    TLogfile r;
    Setup(r, {0, pmax, 0, 0, 1});
    QCOMPARE(r.PressDecimals(), decimals);
    // en_US, so the decimal separator in the expected text is a point.
    LocaleScope c("en_US");
    const QString text = r.PressToStr(1.5L);
    // Builds the expected text: for 3 decimals, "000" becomes "500" and then "1.500"; with no
    // decimals, 1.5 rounds to "2".
    QCOMPARE(text, decimals ? QStringLiteral("1.") + QString(decimals, u'0').replace(0, 1, u'5')
                            : QStringLiteral("2"));
}

void TestUnits::formatting_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    for (const char* loc : {"en_US", "de_DE"}) {
        // Each row is written once with "." and added for de_DE with the point replaced by a
        // comma, so both locales are checked on the same digits.
        const QString sep = QLatin1String(loc) == QLatin1String("de_DE") ? "," : ".";
        auto row = [&](const char* name, double v, int d, QString text) {
            QTest::addRow("%s %s", loc, name)
                << QString::fromLatin1(loc) << v << d << text.replace(u'.', sep);
        };
        row("four decimals", 1.23456789, 4, "1.2346");
        // Neither locale groups thousands.
        row("no group separator", 1234567.25, 1, "1234567.3");
        row("zero decimals", 12345.6, 0, "12346");
        row("negative", -2.01325, 3, "-2.013");
        // A negative value that rounds to zero loses its minus sign.
        row("rounds to zero", -0.00001, 4, "0.0000");
        // Only 15 significant digits are kept and the rest print as zeros, hence "3460" rather
        // than "3457".
        row("15 significant digits", 123456789012.34567, 4, "123456789012.3460");
        row("temperature", 21.349, 1, "21.3");
        // −0.125 rounds away from zero to −0.13, not to the even −0.12.
        row("half away from zero", -0.125, 2, "-0.13");
        // Rounding carries into a new integer digit: 9.99996 gives 10.0000.
        row("carry into a new digit", 9.99996, 4, "10.0000");
        row("small value", 0.000049, 4, "0.0000");
    }
    // NaN prints as "NAN".
    QTest::newRow("nan") << "en_US" << std::nan("") << 2 << "NAN";
}

void TestUnits::formatting() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    LocaleScope scope{QLocale(locale)};
    QCOMPARE(FormatFixed(value, decimals), expected);
}

void TestUnits::dateTimeText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("msec");
    QTest::addColumn<QString>("expected");
    // The expected texts follow each locale's short form: en_US uses a 12-hour clock without a
    // leading zero, de_DE a zero-padded 24-hour clock.
    QTest::newRow("en_US") << "en_US" << 9 << 0 << "3/14/2026 9:05:07 AM";
    QTest::newRow("de_DE") << "de_DE" << 9 << 0 << "14.03.2026 09:05:07";
    // msec −1 marks the midnight rows: an exact midnight prints as the date alone.
    QTest::newRow("de_DE midnight") << "de_DE" << 0 << -1 << "14.03.2026";
    QTest::newRow("en_US midnight") << "en_US" << 0 << -1 << "3/14/2026";
    // One millisecond past midnight is enough for the time to appear, even though it prints as
    // 00:00:00.
    QTest::newRow("de_DE one ms after midnight") << "de_DE" << 0 << 1 << "14.03.2026 00:00:00";
}

void TestUnits::dateTimeText() {
    QFETCH(QString, locale);
    QFETCH(int, hour);
    QFETCH(int, msec);
    QFETCH(QString, expected);
    LocaleScope scope{QLocale(locale)};
    TDateTime t = 0;
    const bool midnight = msec < 0;
    // Midnight rows encode 0:00:00.000, the one-millisecond row 0:00:00 plus its msec, and every
    // other row hour:05:07, which is where "9:05:07" in the expected texts comes from.
    QVERIFY(TryEncodeDateTime({2026, 3, 14, hour, midnight ? 0 : (msec ? 0 : 5),
                               midnight ? 0 : (msec ? 0 : 7), midnight ? 0 : msec},
                              t));
    QCOMPARE(DateTimeToStr(t), expected);
}

void TestUnits::dateTimeValues() {
    TDateTime t = -1;
    // 30 Dec 1899 at midnight is the value 0.
    QVERIFY(TryEncodeDateTime({1899, 12, 30, 0, 0, 0, 0}, t));
    QCOMPARE(t, 0.0);
    QVERIFY(TryEncodeDateTime({1900, 1, 1, 12, 0, 0, 0}, t));
    // Two days after the epoch, plus half a day for noon: 2.5.
    QCOMPARE(t, 2.5);
    // Before the epoch the days count backwards and the fraction stays the time of day.
    QVERIFY(TryEncodeDateTime({1899, 12, 29, 6, 0, 0, 0}, t));
    // One day back, with 06:00 as a quarter of a day: −1 − 0.25.
    QCOMPARE(t, -1.25);
    const TDateParts p = DecodeDateTime(-1.25);
    QCOMPARE(p.Day, 29);
    QCOMPARE(p.Hour, 6);
    // 2023 is not a leap year, so 29 February is refused, and so is hour 24 on the next line.
    QVERIFY(!TryEncodeDateTime({2023, 2, 29, 0, 0, 0, 0}, t));
    QVERIFY(!TryEncodeDateTime({2023, 2, 1, 24, 0, 0, 0}, t));

    QVERIFY(TryEncodeDateTime({2026, 7, 1, 13, 14, 15, 250}, t));
    // IncMilliSecond works in days: adding 750 ms equals adding 1000 ms and then subtracting 250
    // ms as a fraction of MSecsPerDay. Second 15 plus 250 ms plus 750 ms reaches second 16.
    QCOMPARE(IncMilliSecond(t, 750), IncMilliSecond(t, 1000) - 250 / MSecsPerDay);
    QCOMPARE(DecodeDateTime(IncMilliSecond(t, 750)).Second, 16);
    // A fraction that rounds up to the next day carries into the date.
    const TDateParts carry = DecodeDateTime(1.0 - 1e-12);
    // 1.0 is 31 Dec 1899; a value 1e-12 short of it rounds up to that day at 00:00.
    QCOMPARE(carry.Day, 31);
    QCOMPARE(carry.Hour, 0);
}

void TestUnits::wallClock_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    // Summer time in Berlin, the days in 2026 on which its clock changes, and the first and last
    // moments the encoding accepts.
    QTest::newRow("summer") << QDate(2026, 7, 1) << QTime(13, 14, 15, 250);
    // Skipped by the local clock when it springs forward, doubled when it falls back.
    QTest::newRow("spring-forward gap") << QDate(2026, 3, 29) << QTime(2, 30);
    QTest::newRow("fall-back hour") << QDate(2026, 10, 25) << QTime(2, 30);
    QTest::newRow("first day") << QDate(1, 1, 1) << QTime(0, 0);
    QTest::newRow("last moment") << QDate(9999, 12, 31) << QTime(23, 59, 59, 999);
}

void TestUnits::wallClock() {
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    TDateTime v = 0;
    QVERIFY(TryEncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(),
                               time.second(), time.msec()},
                              v));
    // The value encoded from each of these dates is accepted as valid.
    QVERIFY(IsValidDateTime(v));
    // The instrument's clock has no zone: the fields go over unchanged, both ways.
    const QDateTime qt = DateTimeToQt(v);
    QVERIFY(qt.isValid());
    QCOMPARE(qt.date(), date);
    QCOMPARE(qt.time(), time);
    // Converting back gives the same value, and so does a UTC QDateTime with the same fields.
    QCOMPARE(DateTimeFromQt(qt), v);
    QCOMPARE(DateTimeFromQt(QDateTime(date, time, Qt::UTC)), v);
    if (date.year() < 1900 || date.year() >= 9999) return; // before the epoch days run backwards
    // A local time (the PC's "now") gives its fields as they read, on the day after too.
    QCOMPARE(DateTimeFromQt(QDateTime(date.addDays(1), time, Qt::LocalTime)), v + 1.0);
    // An hour's step across the change of the local clock is an hour on the wall clock.
    const TDateTime later = IncMilliSecond(v, 3600000.0);
    // For the spring-forward row, 02:30 does not exist on the local clock, so a zone-aware
    // conversion would move it; here it reads 03:30 an hour later and converts back to the same
    // value.
    const QDateTime laterQt = DateTimeToQt(later);
    QCOMPARE(laterQt.time(), time.addSecs(3600));
    QCOMPARE(DateTimeFromQt(laterQt), later);
}

void TestUnits::anyDouble_data() {
    // Every double gives a defined date: not a number is the epoch, values beyond the
    // years 1 to 9999 the nearest end.
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    const double inf = std::numeric_limits<double>::infinity();
    const double dmax = std::numeric_limits<double>::max();
    // Values above the range, down to just below 2958466.0, clamp to the last second of 9999 and
    // are invalid. Values below the range clamp to 1 Jan 0001 at midnight, which prints without a
    // time.
    QTest::newRow("1e300") << 1e300 << false << "31.12.9999 23:59:59"
                           << "1F0C270F173B3B";
    QTest::newRow("-3e22") << -3e22 << false << "01.01.0001"
                           << "01010001000000";
    QTest::newRow("max") << dmax << false << "31.12.9999 23:59:59"
                         << "1F0C270F173B3B";
    QTest::newRow("lowest") << -dmax << false << "01.01.0001"
                            << "01010001000000";
    QTest::newRow("inf") << inf << false << "31.12.9999 23:59:59"
                         << "1F0C270F173B3B";
    QTest::newRow("-inf") << -inf << false << "01.01.0001"
                          << "01010001000000";
    // NaN gives the epoch, 30 Dec 1899, at midnight.
    QTest::newRow("nan") << std::nan("") << false << "30.12.1899"
                         << "1E0C076B000000";
    QTest::newRow("year 10000") << 2958466.0 << false << "31.12.9999 23:59:59"
                                << "1F0C270F173B3B";
    // 1e-10 of a day is far less than a millisecond, so rounding lands on the invalid value
    // 2958466.0.
    QTest::newRow("rounds into year 10000") << 2958466.0 - 1e-10 << false << "31.12.9999 23:59:59"
                                            << "1F0C270F173B3B";
    QTest::newRow("year 0") << -693594.0 << false << "01.01.0001"
                            << "01010001000000";
    // Noon on the last and the first day lies inside the range and is valid.
    QTest::newRow("last day") << 2958465.5 << true << "31.12.9999 12:00:00"
                              << "1F0C270F0C0000";
    QTest::newRow("first day") << -693593.5 << true << "01.01.0001 12:00:00"
                               << "01010001"
                                  "0C0000";
    // The smallest positive double is valid and rounds to the epoch at midnight, so only the date
    // is printed.
    QTest::newRow("tiny") << std::numeric_limits<double>::denorm_min() << true << "30.12.1899"
                          << "1E0C076B000000";
}

void TestUnits::anyDouble() {
    QFETCH(double, value);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    QFETCH(QString, hex);
    // de_DE, so the texts read day.month.year with a 24-hour time.
    LocaleScope scope{QLocale(QStringLiteral("de_DE"))};
    QCOMPARE(IsValidDateTime(value), valid);
    QCOMPARE(DateTimeToStr(value), text);
    QCOMPARE(EncodeHexDateTime(value), hex);
    // Even the invalid and clamped values convert to a valid QDateTime.
    QVERIFY(DateTimeToQt(value).isValid());
}

void TestUnits::hexDateTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Each row name gives the moment its string stands for. Lower-case digits are accepted; an
    // impossible day or hour, a non-hex character or a string one character short is refused.
    QTest::newRow("31 Jan 2023 13:05:09") << "1F0107E70D0509" << true;
    QTest::newRow("lower case") << "1f0107e70d0509" << true;
    QTest::newRow("30 Feb") << "1E0207E70D0509" << false;
    QTest::newRow("hour 24") << "1F0107E7180509" << false;
    QTest::newRow("not hex") << "1F0107E70D05G9" << false;
    QTest::newRow("too short") << "1F0107E70D050" << false;
    QTest::newRow("day 0") << "000107E70D0509" << false;
}

void TestUnits::hexDateTime() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // 42 marks the output: a refused string must leave it untouched.
    TDateTime t = 42;
    QCOMPARE(DecodeHexDateTime(text, t), valid);
    if (!valid) {
        QCOMPARE(t, 42.0);
        return;
    }
    const TDateParts p = DecodeDateTime(t);
    QCOMPARE(QDate(p.Year, p.Month, p.Day), QDate(2023, 1, 31));
    QCOMPARE(QTime(p.Hour, p.Minute, p.Second), QTime(13, 5, 9));
    // Encoding writes upper-case digits, so the lower-case row comes back in upper case.
    QCOMPARE(EncodeHexDateTime(t), text.toUpper());
}

QTEST_GUILESS_MAIN(TestUnits)
#include "test_units.moc"
