// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics over a range of points and the points of a time range.
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {
// Ten points one second apart from 2026-03-14 00:00, pressure and temperature interleaved.
void Fill(TLogfile& F, const std::vector<std::uint16_t>& Samples, int Measurands = 2) {
    F.SetMeasurands(std::uint8_t(Measurands));
    F.SetSamplerate(5);
    F.SetPressunit(1); // mbar
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 0, 0, 0, 0}, start);
    F.SetStartTime(start);
    for (std::uint16_t s : Samples)
        F.AddData(s);
}

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
} // namespace

class TestLogStats : public QObject {
    Q_OBJECT
private slots:
    void pointsInTime_data() {
        QTest::addColumn<qint64>("from"); // offset from the start in ms, or an open end
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("open ends") << kMin << kMax << qint64(0) << qint64(10);
        QTest::newRow("between points") << qint64(500) << qint64(2500) << qint64(1) << qint64(3);
        QTest::newRow("on one point") << qint64(1000) << qint64(1000) << qint64(1) << qint64(2);
        QTest::newRow("last point on") << qint64(9000) << kMax << qint64(9) << qint64(10);
        QTest::newRow("after the last") << qint64(9001) << kMax << qint64(10) << qint64(10);
        QTest::newRow("before the first") << kMin << qint64(-1) << qint64(0) << qint64(0);
        QTest::newRow("from after to") << qint64(3000) << qint64(2000) << qint64(0) << qint64(0);
    }
    void pointsInTime() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        TLogfile f;
        Fill(f, std::vector<std::uint16_t>(20, 30000));
        const std::int64_t start = SampleMSecs(f, 0);
        const auto at = [&](qint64 Offset) {
            return Offset == kMin || Offset == kMax ? Offset : start + Offset;
        };
        std::int64_t a = -1, b = -1;
        PointsInTime(f, at(from), at(to), a, b);
        QCOMPARE(qint64(b - a), last - first);
        if (last > first) QCOMPARE(qint64(a), first); // where an empty range lies is no matter
    }

    // A range of points: extremes at their first point, mean and sample deviation of that
    // range only; pressure at even, temperature at odd positions.
    void rangeOfPoints() {
        TLogfile f;
        Fill(f, {6554, 0, 58981, 65535, 6554, 0, 58981, 65535, 20000, 100, 6554, 7});
        const TRangeStats s = RangeStats(f, 1, 5);
        QCOMPARE(s.Points, std::int64_t(4));
        QVERIFY(s.HasPressure && s.HasTemperature);
        const double p[] = {double(f.IncToFloatPress(58981)), double(f.IncToFloatPress(6554)),
                            double(f.IncToFloatPress(58981)), double(f.IncToFloatPress(20000))};
        const double mean = (p[0] + p[1] + p[2] + p[3]) / 4;
        double sq = 0;
        for (double v : p)
            sq += (v - mean) * (v - mean);
        QCOMPARE(s.Pressure.Max, p[0]);
        QCOMPARE(s.Pressure.MaxAt, std::int64_t(1)); // the first of two
        QCOMPARE(s.Pressure.Min, p[1]);
        QCOMPARE(s.Pressure.MinAt, std::int64_t(2));
        QVERIFY(std::fabs(s.Pressure.Mean - mean) < 1e-9);
        QVERIFY(std::fabs(s.Pressure.Std - std::sqrt(sq / 3)) < 1e-9);
        QCOMPARE(s.Temperature.Max, double(f.IncToFloatTemp(65535)));
        QCOMPARE(s.Temperature.MaxAt, std::int64_t(1));
        QCOMPARE(s.Temperature.Min, double(f.IncToFloatTemp(0)));
        QCOMPARE(s.Temperature.MinAt, std::int64_t(2));
        // Beyond the logfile the range is cut: the trailing unpaired value is no point.
        QCOMPARE(RangeStats(f, 4, 100).Points, std::int64_t(2));
        QCOMPARE(RangeStats(f, -5, 1).Points, std::int64_t(1));
    }

    // Many equal values: no deviation at all, where a sum of squares minus the square of the
    // sum leaves rounding noise (or the root of a negative number).
    void equalValuesHaveNoDeviation() {
        TLogfile f;
        Fill(f, std::vector<std::uint16_t>(200001, 58980), 0);
        const TRangeStats s = RangeStats(f, 0, 200001);
        QCOMPARE(s.Pressure.Std, 0.0);
        QCOMPARE(s.Pressure.Mean, double(f.IncToFloatPress(58980)));
        QVERIFY(!s.HasTemperature);
        QCOMPARE(RangeStats(f, 7, 8).Pressure.Std, 0.0); // one point
    }

    // The block index gives RangeStats' extremes and their points exactly, and its mean and
    // deviation to rounding, for ranges within a block, across blocks, on their bounds and
    // beyond the logfile; blocks of 7 points so that every case lies in a short logfile.
    void indexAgreesWithRangeStats_data() {
        QTest::addColumn<int>("measurands");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        const std::pair<qint64, qint64> ranges[] = {{0, 100},  {3, 5},   {7, 14},  {6, 15},
                                                    {1, 98},   {50, 51}, {-9, 40}, {90, 500},
                                                    {98, 100}, {20, 20}};
        for (int m = 0; m < 3; ++m)
            for (const auto& [first, last] : ranges)
                QTest::addRow("m%d %lld..%lld", m, first, last) << m << first << last;
    }
    void indexAgreesWithRangeStats() {
        QFETCH(int, measurands);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        // 100 points (200 values interleaved) from a few levels, so extremes repeat.
        std::vector<std::uint16_t> samples;
        std::uint32_t x = 12345;
        for (int i = 0; i < 200; ++i) {
            x = x * 1103515245u + 12345u;
            samples.push_back(std::uint16_t(((x >> 16) % 9) * 7000));
        }
        if (measurands != 2) samples.resize(100);
        TLogfile f;
        Fill(f, samples, measurands);
        const TRangeStatsIndex index(f, 7);
        QVERIFY(index.Covers(f));
        const TRangeStats want = RangeStats(f, first, last);
        const TRangeStats got = index.Stats(first, last);
        QCOMPARE(got.Points, want.Points);
        QCOMPARE(got.HasPressure, want.HasPressure);
        QCOMPARE(got.HasTemperature, want.HasTemperature);
        const auto same = [](const TMeasurandStats& G, const TMeasurandStats& W) {
            QCOMPARE(G.Min, W.Min);
            QCOMPARE(G.MinAt, W.MinAt);
            QCOMPARE(G.Max, W.Max);
            QCOMPARE(G.MaxAt, W.MaxAt);
            QVERIFY(std::fabs(G.Mean - W.Mean) <= 1e-12 * (1 + std::fabs(W.Mean)));
            QVERIFY(std::fabs(G.Std - W.Std) <= 1e-9 * (1 + W.Std));
        };
        if (want.HasPressure) same(got.Pressure, want.Pressure);
        if (want.HasTemperature) same(got.Temperature, want.Temperature);

        // A logfile that grew, or another one, is not the one indexed.
        TLogfile other;
        Fill(other, samples, measurands);
        QVERIFY(!index.Covers(other));
        f.AddData(1);
        QVERIFY(!index.Covers(f));
    }

    void noPoints() {
        TLogfile f;
        Fill(f, {1, 2, 3}, 3); // a measurands code no view knows
        QCOMPARE(RangeStats(f, 0, 3).Points, std::int64_t(0));
        TLogfile empty;
        Fill(empty, {}, 1);
        const TRangeStats s = RangeStats(empty, 0, 10);
        QCOMPARE(s.Points, std::int64_t(0));
        QVERIFY(s.HasTemperature && !s.HasPressure);
    }
};

QTEST_APPLESS_MAIN(TestLogStats)
#include "test_logstats.moc"
