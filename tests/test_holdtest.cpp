// SPDX-License-Identifier: GPL-3.0-or-later
// The pressure hold test and the excursions beyond limits, on small logfiles worked out by hand.
#include "logdata/Excursions.h"
#include "logdata/HoldTest.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// NaN stands for "no value" in the data columns below; each test turns it into a false Has flag
// with std::isnan and then stores 0 in the value beside it.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Points one second apart from 2026-03-14 00:00, in bar with one bar per increment, so that
// the pressures below are exactly the values read. Temperatures (raw increments) interleaved
// when given.
void Fill(TLogfile& F, const QList<int>& Bar, const QList<int>& TempRaw = {}) {
    // With no temperatures given, the logfile holds pressure alone (0). Otherwise it holds two
    // measurands, and each point adds a pressure word followed by a temperature word. The errors
    // test sets 1 afterwards to get a logfile without pressure.
    F.SetMeasurands(TempRaw.isEmpty() ? 0 : 2);
    F.SetSamplerate(5); // 1 s
    F.SetPressunit(0);
    F.SetPMIN(0);
    F.SetPMAX(52427);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 0, 0, 0, 0}, start);
    F.SetStartTime(start);
    for (int k = 0; k < Bar.size(); ++k) {
        // The offset lines up with the range set above, so the tests can compare every reading
        // with Bar[k] directly, e.g. a raw 6564 reads as 10 bar.
        F.AddData(std::uint16_t(6554 + Bar[k]));
        // The temperature goes right after its pressure, so TempRaw must be at least as long as
        // Bar.
        if (!TempRaw.isEmpty()) F.AddData(std::uint16_t(TempRaw[k]));
    }
}

// Gives window bounds as offsets from the time of point 0. Negative or late offsets are allowed,
// so the errors test can reach before the logfile.
THoldTestInput Window(const TLogfile& F, qint64 FromMs, qint64 ToMs) {
    THoldTestInput in;
    in.FromMSecs = SampleMSecs(F, 0) + FromMs;
    in.ToMSecs = SampleMSecs(F, 0) + ToMs;
    return in;
}

// Excursions as "high 1..2 9, low 4..4 1": side, first and last point, extreme.
QString Describe(const TExcursionList& L) {
    QStringList parts;
    // Each event shows its side, first and last point, and extreme value, using QString::arg's
    // default double format. The temperature row builds its expectation with the same formatting.
    for (const TExcursion& e : L.Events)
        parts << QStringLiteral("%1 %2..%3 %4")
                     .arg(e.Side == TLimitSide::High ? "high" : "low")
                     .arg(e.FirstPoint)
                     .arg(e.LastPoint)
                     .arg(e.Extreme);
    return parts.join(QLatin1String(", "));
}
} // namespace

// Each data function feeds rows to the slot of the same name. Each slot builds a fresh TLogfile
// with Fill, runs EvaluateHoldTest or FindExcursions, and compares the result.
class TestHoldTest : public QObject {
    Q_OBJECT
private slots:
    // Reasons for people: two decimals beyond the logfile's, without binary noise; two values
    // that would round alike keep all their digits.
    void reasonsInTheResolution_data() {
        QTest::addColumn<double>("drop");
        QTest::addColumn<double>("allowed");
        QTest::addColumn<QString>("reason");
        // Binary noise must not show. Passing 1 below gives three decimals under the rule above,
        // so 412.9170084000001 reads as 412.917.
        QTest::newRow("noise") << 412.9170084000001 << 0.0
                               << "The pressure dropped by 412.917 mbar, more than the allowed "
                                  "0 mbar.";
        QTest::newRow("typed criterion") << 10.5 << 10.4
                                         << "The pressure dropped by 10.5 mbar, more than the "
                                            "allowed 10.4 mbar.";
        // At three decimals both values would show as 0.050, so the reason keeps the full digits
        // to make the drop visibly larger than the allowed value.
        QTest::newRow("alike when rounded") << 0.05004 << 0.05
                                            << "The pressure dropped by 0.05004 mbar, more than "
                                               "the allowed 0.05 mbar.";
    }
    void reasonsInTheResolution() {
        QFETCH(double, drop);
        QFETCH(double, allowed);
        THoldTestResult r;
        // Only the fields the reason text reads are set. Ok and DropExceeded are needed for the
        // drop reason to appear at all.
        r.Ok = true;
        r.DropExceeded = true;
        r.Drop = drop;
        r.AllowedDrop = allowed;
        QFETCH(QString, reason);
        QCOMPARE(HoldTestReasons(r, QStringLiteral("mbar"), QLocale::c(), 1), QStringList{reason});
    }

    // Start and end (averaged or not), change, direction, minimum, the pass rules and the
    // checkpoints with their "faster" marks ('x' at a faster checkpoint).
    void rules_data() {
        QTest::addColumn<QList<int>>("bar");
        QTest::addColumn<qint64>("from"); // ms after the first point
        QTest::addColumn<qint64>("to");
        QTest::addColumn<double>("maxDrop");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<double>("nominal"); // kNone: none
        QTest::addColumn<double>("average");
        QTest::addColumn<int>("checkpoints");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("min");
        QTest::addColumn<int>("minAt");
        QTest::addColumn<QList<int>>("checkpointPoints");
        QTest::addColumn<QString>("faster");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("reasons");
        const int falling = int(THoldDirection::Falling), rising = int(THoldDirection::Rising),
                  stable = int(THoldDirection::Stable);
        // Window 0..4000 with 4 checkpoints gives five targets at 0, 1, 2, 3 and 4 s, one on each
        // point. The changes 0, -1, 0, -1 mark 'x' at indices 2 and 4, where the change is larger
        // than the one before.
        const QList<int> steps{10, 10, 9, 9, 8};
        // A drop of 10 - 8 = 2 against an allowed 2 passes, so the limit is inclusive. In the next
        // row 1.5 fails with one reason.
        QTest::newRow("drop equal to the allowed passes")
            << steps << 0ll << 4000ll << 2.0 << false << kNone << 0.0 << 4 << 10.0 << 8.0 << falling
            << 8.0 << 4 << QList<int>{0, 1, 2, 3, 4} << "..x.x" << true << 0;
        QTest::newRow("drop over the allowed")
            << steps << 0ll << 4000ll << 1.5 << false << kNone << 0.0 << 4 << 10.0 << 8.0 << falling
            << 8.0 << 4 << QList<int>{0, 1, 2, 3, 4} << "..x.x" << false << 1;
        // In per cent mode the allowed drop is a share of the start. 200 to 196 is a 2 % drop,
        // which passes at 2 % and fails at 1.5 %. One checkpoint gives two entries, at the first
        // and the last point.
        QTest::newRow("per cent of the start")
            << QList<int>{200, 199, 198, 197, 196} << 0ll << 4000ll << 2.0 << true << kNone << 0.0
            << 1 << 200.0 << 196.0 << falling << 196.0 << 4 << QList<int>{0, 4} << ".." << true
            << 0;
        QTest::newRow("per cent of the start, over")
            << QList<int>{200, 199, 198, 197, 196} << 0ll << 4000ll << 1.5 << true << kNone << 0.0
            << 1 << 200.0 << 196.0 << falling << 196.0 << 4 << QList<int>{0, 4} << ".." << false
            << 1;
        // Start: points at 0 s and 1 s; end: at 4 s and 5 s.
        QTest::newRow("averaging")
            << QList<int>{10, 12, 11, 9, 7, 8} << 0ll << 5000ll << 4.0 << false << kNone << 1.0 << 1
            << 11.0 << 7.5 << falling << 7.0 << 4 << QList<int>{0, 5} << ".." << true << 0;
        // Targets 0, 1.67, 3.33 and 5 s.
        QTest::newRow("checkpoints between points")
            << QList<int>{10, 10, 9, 8, 7, 7} << 0ll << 5000ll << 3.0 << false << kNone << 0.0 << 3
            << 10.0 << 7.0 << falling << 7.0 << 4 << QList<int>{0, 2, 3, 5} << "...." << true << 0;
        // 2.5 s lies as near to the point at 2 s as to that at 3 s.
        QTest::newRow("a tie takes the earlier point")
            << QList<int>{10, 10, 9, 8, 7, 7} << 0ll << 5000ll << 3.0 << false << kNone << 0.0 << 2
            << 10.0 << 7.0 << falling << 7.0 << 4 << QList<int>{0, 2, 5} << "..x" << true << 0;
        // The readings 5, 5, 6, 7 rise. A minimum equal to the nominal 5 passes, and the minimum
        // ties between points 0 and 1 and is reported at point 0.
        QTest::newRow("rising hold")
            << QList<int>{5, 5, 6, 7} << 0ll << 3000ll << 0.0 << false << 5.0 << 0.0 << 3 << 5.0
            << 7.0 << rising << 5.0 << 0 << QList<int>{0, 1, 2, 3} << "..x." << true << 0;
        // The start equals the end at 10, so the hold is stable and the drop is 0. The minimum of
        // 8 lies below the nominal 9, which alone fails the test with one reason.
        QTest::newRow("stable, minimum below the nominal")
            << QList<int>{10, 8, 8, 10} << 0ll << 3000ll << 1.0 << false << 9.0 << 0.0 << 1 << 10.0
            << 10.0 << stable << 8.0 << 1 << QList<int>{0, 3} << ".." << false << 1;
        // A drop of 3 over the allowed 1 and a minimum of 7 below the nominal 9 each add a reason.
        QTest::newRow("both reasons")
            << QList<int>{10, 8, 8, 7} << 0ll << 3000ll << 1.0 << false << 9.0 << 0.0 << 1 << 10.0
            << 7.0 << falling << 7.0 << 3 << QList<int>{0, 3} << ".." << false << 2;
        // Targets 1, 1.25, 1.5 (a tie), 1.75 and 2 s on the two points at 1 s and 2 s.
        QTest::newRow("a window with two points")
            << QList<int>{10, 9, 6, 5} << 1000ll << 2000ll << 3.0 << false << kNone << 0.0 << 4
            << 9.0 << 6.0 << falling << 6.0 << 2 << QList<int>{1, 1, 1, 2, 2} << "...x." << true
            << 0;
        // Bounds between points: the first and last point inside stand for start and end.
        QTest::newRow("bounds between points")
            << QList<int>{12, 10, 9, 8, 3} << 500ll << 3500ll << 2.0 << false << kNone << 0.0 << 1
            << 10.0 << 8.0 << falling << 8.0 << 3 << QList<int>{1, 3} << ".." << true << 0;
        // An averaging time longer than the window takes every point at both ends.
        QTest::newRow("averaging over the whole window")
            << QList<int>{10, 6, 8} << 0ll << 2000ll << 0.0 << false << kNone << 60.0 << 1 << 8.0
            << 8.0 << stable << 6.0 << 1 << QList<int>{0, 2} << ".." << true << 0;
    }
    void rules() {
        QFETCH(QList<int>, bar);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(double, maxDrop);
        QFETCH(bool, percent);
        QFETCH(double, nominal);
        QFETCH(double, average);
        QFETCH(int, checkpoints);
        TLogfile f;
        Fill(f, bar);
        THoldTestInput in = Window(f, from, to);
        in.MaxDrop = maxDrop;
        in.MaxDropPercent = percent;
        // Nominal stays 0 when absent, so only HasNominal switches the minimum rule.
        in.HasNominal = !std::isnan(nominal);
        in.Nominal = in.HasNominal ? nominal : 0;
        in.AverageSeconds = average;
        in.Checkpoints = checkpoints;
        const THoldTestResult r = EvaluateHoldTest(f, in);
        // A failed evaluation carries its message in Error, which is printed here before any value
        // is compared.
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QTEST(r.StartPressure, "start");
        QTEST(r.EndPressure, "end");
        QCOMPARE(r.Change, r.EndPressure - r.StartPressure);
        QTEST(int(r.Direction), "direction");
        QTEST(r.MinPressure, "min");
        QTEST(int(r.MinPoint), "minAt");
        // MinMSecs must be the time of the point that holds the minimum.
        QCOMPARE(r.MinMSecs, SampleMSecs(f, r.MinPoint));
        QFETCH(QList<int>, checkpointPoints);
        QFETCH(QString, faster);
        QList<int> points;
        QString marks;
        for (const THoldCheckpoint& c : r.Checkpoints) {
            points << int(c.Point);
            marks += c.Faster ? u'x' : u'.';
            // A checkpoint reads the pressure at its chosen point, not a value in between. Its
            // Delta is the change since the previous checkpoint, and the first entry has none.
            QCOMPARE(c.Pressure, double(bar[int(c.Point)]));
            QCOMPARE(c.HasDelta, &c != &r.Checkpoints.front());
            if (c.HasDelta) QCOMPARE(c.Delta, c.Pressure - (&c - 1)->Pressure);
        }
        QCOMPARE(points, checkpointPoints);
        QCOMPARE(marks, faster);
        QTEST(r.Passed, "passed");
        // The reasons must name the logfile's unit. With pressure unit 0, Fill's logfile reports "
        // bar".
        const QStringList reasons = HoldTestReasons(r, f.PressUnitStr(), QLocale::c());
        QTEST(int(reasons.size()), "reasons");
        for (const QString& reason : reasons)
            QVERIFY2(reason.contains(QLatin1String(" bar")), qPrintable(reason));
    }

    // Cooling looks like a leak and warming hides one: the corrected change decides and the
    // change is kept beside it.
    void temperatureCorrection_data() {
        QTest::addColumn<QList<int>>("bar");
        QTest::addColumn<QList<int>>("tempRaw"); // 5243 increments are 10.0 °C
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("passedUncorrected");
        QTest::addColumn<double>("change");
        // The tempRaw values fall from 36700 to 31457 over 5243 increments, which is 10 °C of
        // cooling. The plain change of -1 bar fails against 0.5. Corrected, it is -1 - 0.1 × (-10)
        // = 0, which passes.
        QTest::newRow("cooling looks like a leak")
            << QList<int>{10, 10, 9} << QList<int>{36700, 34000, 31457} << true << false << -1.0;
        // Warming by 10 °C leaves the plain change at 0, which passes. The corrected change of 0 -
        // 0.1 × 10 = -1 fails.
        QTest::newRow("warming hides a leak")
            << QList<int>{10, 11, 10} << QList<int>{31457, 34000, 36700} << false << true << 0.0;
    }
    void temperatureCorrection() {
        QFETCH(QList<int>, bar);
        QFETCH(QList<int>, tempRaw);
        TLogfile f;
        Fill(f, bar, tempRaw);
        THoldTestInput in = Window(f, 0, 2000);
        in.MaxDrop = 0.5;
        const THoldTestResult plain = EvaluateHoldTest(f, in);
        QVERIFY2(plain.Ok, qPrintable(plain.Error));
        QTEST(plain.Passed, "passedUncorrected");
        // Without a coefficient no corrected change is produced, even though the logfile has
        // temperatures.
        QVERIFY(!plain.HasCorrectedChange);
        in.HasTempCoefficient = true;
        in.TempCoefficient = 0.1; // bar per °C
        const THoldTestResult r = EvaluateHoldTest(f, in);
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QVERIFY(r.HasTemperature && r.HasCorrectedChange);
        const double t0 = double(f.IncToFloatTemp(std::uint16_t(tempRaw.first())));
        const double t1 = double(f.IncToFloatTemp(std::uint16_t(tempRaw.last())));
        QCOMPARE(r.StartTemperature, t0);
        QCOMPARE(r.EndTemperature, t1);
        QCOMPARE(r.MinTemperature, std::min(t0, t1));
        QCOMPARE(r.MaxTemperature, std::max(t0, t1));
        QTEST(r.Change, "change");
        // The correction takes away the coefficient times the temperature rise between the start
        // and end averages. With AverageSeconds left at its default here, those averages equal the
        // single readings t0 and t1.
        QCOMPARE(r.CorrectedChange, r.Change - 0.1 * (t1 - t0));
        QTEST(r.Passed, "passed");
        // When the correction decides a failure, the first reason says so.
        if (!r.Passed)
            QVERIFY(HoldTestReasons(r, f.PressUnitStr(), QLocale::c())
                        .first()
                        .contains(QLatin1String("temperature correction")));
    }

    // Temperatures are averaged over the same points as the pressures.
    void temperatureAveraged() {
        TLogfile f;
        Fill(f, {10, 10, 10, 10}, {30000, 30010, 30020, 30040});
        THoldTestInput in = Window(f, 0, 3000);
        // In a four-point window 0..3000, one second at each end takes points 0 and 1 for the
        // start and points 2 and 3 for the end.
        in.AverageSeconds = 1;
        const THoldTestResult r = EvaluateHoldTest(f, in);
        QVERIFY(r.Ok);
        QCOMPARE(r.StartPoints, std::int64_t(2));
        QCOMPARE(r.EndPoints, std::int64_t(2));
        const auto t = [&f](int Raw) { return double(f.IncToFloatTemp(std::uint16_t(Raw))); };
        // Averages are compared within 1e-12, leaving room for rounding between the sum order here
        // and in the evaluation.
        QVERIFY(std::fabs(r.StartTemperature - (t(30000) + t(30010)) / 2) < 1e-12);
        QVERIFY(std::fabs(r.EndTemperature - (t(30020) + t(30040)) / 2) < 1e-12);
    }

    // Nothing is evaluated when the input cannot give a sound result.
    void errors_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("checkpoints");
        QTest::addColumn<bool>("temperatureOnly");
        QTest::addColumn<bool>("coefficient");
        QTest::addColumn<QString>("error");
        // The window 1000..1500 holds only the point at 1 s, and a hold test needs at least two
        // points. A window wholly before the logfile holds none.
        QTest::newRow("one point") << 1000ll << 1500ll << 4 << false << false << "two points";
        QTest::newRow("before the logfile")
            << -9000ll << -1ll << 4 << false << false << "two points";
        QTest::newRow("to before from") << 3000ll << 1000ll << 4 << false << false << "ends";
        // Checkpoint counts outside 1 to 24 are refused, both 0 and 25.
        QTest::newRow("no checkpoint") << 0ll << 3000ll << 0 << false << false << "1 to 24";
        QTest::newRow("25 checkpoints") << 0ll << 3000ll << 25 << false << false << "1 to 24";
        QTest::newRow("no temperature for the coefficient")
            << 0ll << 3000ll << 4 << false << true << "temperature";
        QTest::newRow("no pressure") << 0ll << 3000ll << 4 << true << false << "no pressure";
    }
    void errors() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, checkpoints);
        QFETCH(bool, temperatureOnly);
        QFETCH(bool, coefficient);
        QFETCH(QString, error);
        TLogfile f;
        Fill(f, {10, 9, 8, 7});
        // One measurand is set over data that Fill wrote as pressure, giving a logfile the
        // evaluation must refuse for lacking pressure.
        if (temperatureOnly) f.SetMeasurands(1);
        THoldTestInput in = Window(f, from, to);
        in.Checkpoints = checkpoints;
        in.HasTempCoefficient = coefficient;
        const THoldTestResult r = EvaluateHoldTest(f, in);
        QVERIFY(!r.Ok);
        QVERIFY2(r.Error.contains(error), qPrintable(r.Error));
        // A refused input yields no reasons, so nothing reads as a failed hold.
        QVERIFY(HoldTestReasons(r, f.PressUnitStr(), QLocale::c()).isEmpty());
    }

    // Runs strictly beyond a limit, split where the side changes, within a range of points;
    // the same for temperature in an interleaved logfile.
    void excursions_data() {
        QTest::addColumn<QList<int>>("values"); // bar, or temperature increments
        QTest::addColumn<bool>("temperature");
        QTest::addColumn<double>("high"); // kNone: none
        QTest::addColumn<double>("low");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("events");
        QTest::addColumn<qint64>("outside");
        // The points are 0..8. With a high limit of 6 and a low limit of 3, points 3 and 4 (7) are
        // high. Point 6 (2) and point 8 (1) are low. Point 7 equals 3 and stays inside, so it
        // splits the lows into two events and four points lie outside.
        const QList<int> v{5, 6, 5, 7, 7, 5, 2, 3, 1};
        // The range 0..9 runs one past the last point. "A range cuts a run" shows the last bound
        // is excluded.
        QTest::newRow("no limits") << v << false << kNone << kNone << 0ll << 9ll << "" << 0ll;
        QTest::newRow("on the limit is inside") << v << false << 6.0 << 3.0 << 0ll << 9ll
                                                << "high 3..4 7, low 6..6 2, low 8..8 1" << 4ll;
        QTest::newRow("high only")
            << v << false << 5.0 << kNone << 0ll << 9ll << "high 1..1 6, high 3..4 7" << 3ll;
        QTest::newRow("low only") << v << false << kNone << 5.0 << 0ll << 9ll << "low 6..8 1"
                                  << 3ll;
        // Adjacent points on opposite sides form two events, split where the side changes.
        QTest::newRow("high straight into low")
            << QList<int>{5, 9, 8, 1, 1, 5} << false << 6.0 << 3.0 << 0ll << 6ll
            << "high 1..2 9, low 3..4 1" << 4ll;
        QTest::newRow("all outside")
            << QList<int>{9, 8, 9} << false << 6.0 << 3.0 << 0ll << 3ll << "high 0..2 9" << 3ll;
        // The range 1..4 drops point 0 and point 4, both at 9, so only points 1 and 2 remain as
        // one event.
        QTest::newRow("a range cuts a run") << QList<int>{9, 9, 9, 5, 9} << false << 6.0 << kNone
                                            << 1ll << 4ll << "high 1..2 9" << 2ll;
        // A range reaching before and past the logfile is limited to its points.
        QTest::newRow("beyond the logfile")
            << QList<int>{5, 9} << false << 6.0 << kNone << -5ll << 50ll << "high 1..1 9" << 1ll;
        // Increments 30000..31000 are about 17.2 to 19.1 degrees.
        QTest::newRow("temperature")
            << QList<int>{30000, 31000, 30900, 30000} << true << 18.0 << 17.0 << 0ll << 4ll
            << QStringLiteral("high 1..2 %1").arg(double(TLogfile().IncToFloatTemp(31000))) << 2ll;
    }
    void excursions() {
        QFETCH(QList<int>, values);
        QFETCH(bool, temperature);
        QFETCH(double, high);
        QFETCH(double, low);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, outside);
        TLogfile f;
        // Temperatures beside a pressure on the high limit, inside.
        if (temperature)
            Fill(f, QList<int>(values.size(), 18), values);
        else
            Fill(f, values);
        TLimits limits;
        limits.HasHigh = !std::isnan(high);
        limits.High = limits.HasHigh ? high : 0;
        limits.HasLow = !std::isnan(low);
        limits.Low = limits.HasLow ? low : 0;
        const TExcursionList l = FindExcursions(
            f, temperature ? TMeasurand::Temperature : TMeasurand::Pressure, limits, first, last);
        QTEST(Describe(l), "events");
        QCOMPARE(qint64(l.PointsOutside), outside);
        // Each point counts as one sample interval of 1000 ms, so a single-point event lasts 1000
        // ms rather than zero.
        QCOMPARE(qint64(l.TimeOutsideMs), outside * 1000);
        for (const TExcursion& e : l.Events) {
            QCOMPARE(e.Points, e.LastPoint - e.FirstPoint + 1);
            QCOMPARE(e.DurationMs, e.Points * 1000);
            QCOMPARE(e.FirstMSecs, SampleMSecs(f, e.FirstPoint));
            QCOMPARE(e.LastMSecs, SampleMSecs(f, e.LastPoint));
        }
        // The other measurand has limits of its own: none here.
        const TExcursionList other = FindExcursions(
            f, temperature ? TMeasurand::Pressure : TMeasurand::Temperature, limits, first, last);
        // In the pressure rows the logfile has no temperatures. In the temperature row every
        // pressure sits on the high limit, so the other measurand finds nothing.
        QCOMPARE(other.PointsOutside, std::int64_t(0));
    }
};

// The test runs without a GUI. The .moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestHoldTest)
#include "test_holdtest.moc"
