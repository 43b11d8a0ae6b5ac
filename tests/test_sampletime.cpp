// SPDX-License-Identifier: GPL-3.0-or-later
// Sample times: exact in whole milliseconds for any sample, total for any stored start time.
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QTest>
#include <limits>

namespace {
// Returns 0 if the parts do not encode, since TryEncodeDateTime's result is ignored; every call
// here passes a real date.
TDateTime Make(int Y, int M, int D, int h = 0, int m = 0, int s = 0, int ms = 0) {
    TDateTime v = 0;
    TryEncodeDateTime({Y, M, D, h, m, s, ms}, v);
    return v;
}
} // namespace

class TestSampleTime : public QObject {
    Q_OBJECT
private slots:
    // The expected times fix each rate code's period: 0 is 125 ms, 3 is 333 ms, 5 is 1 s and 18 is
    // 150 s. A sample time is the start plus index times that period in exact milliseconds, so 4 ×
    // 333 = 1332 ms past 23:59:59 gives 00:00:00.332.
    void sampleTimes_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint64>("index");
        QTest::addColumn<QString>("expected"); // yyyy-MM-dd hh:mm:ss.zzz

        const double dst = Make(2026, 3, 29, 1, 0, 0); // an hour before the spring-forward gap
        QTest::newRow("first") << dst << 0 << qint64(0) << "2026-03-29 01:00:00.000";
        // The wall clock goes on through 02:00-03:00 that a local clock would skip.
        QTest::newRow("in the gap") << dst << 5 << qint64(5400) << "2026-03-29 02:30:00.000";
        // 9 999 999 x 125 ms = 14 d 11:13:19.875
        QTest::newRow("sample 9 999 999")
            << dst << 0 << qint64(9999999) << "2026-04-12 12:13:19.875";
        QTest::newRow("333 ms, leap day")
            << Make(2020, 2, 29, 23, 59, 59) << 3 << qint64(4) << "2020-03-01 00:00:00.332";
        // Two samples of 150 s end 300 s after 23:58, carrying the date into a new year.
        QTest::newRow("150 s, past a year end")
            << Make(1999, 12, 31, 23, 58) << 18 << qint64(2) << "2000-01-01 00:03:00.000";
        // 7200 samples of 1 s add two hours to a start before 1899-12-30, and the next row crosses
        // that date by 2 s; both must come out exact.
        QTest::newRow("before 1899-12-30")
            << Make(1899, 12, 29, 18) << 5 << qint64(7200) << "1899-12-29 20:00:00.000";
        QTest::newRow("across 1899-12-30")
            << Make(1899, 12, 29, 23, 59, 59) << 5 << qint64(2) << "1899-12-30 00:00:01.000";
    }
    void sampleTimes() {
        QFETCH(double, start);
        QFETCH(int, code);
        QFETCH(qint64, index);
        QFETCH(QString, expected);
        TLogfile f;
        f.SetSamplerate(std::uint8_t(code));
        f.SetStartTime(start);
        const TDateParts p = DecodeDateTime(SampleTime(f, index));
        const QString got = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month,
                                              p.Day, p.Hour, p.Minute, p.Second, p.MSec);
        QCOMPARE(got, expected);
        // Milliseconds and date-time values convert into each other without loss.
        const qint64 ms = SampleMSecs(f, index);
        QCOMPARE(DateTimeToMSecs(MSecsToDateTime(ms)), ms);
    }

    // An unusable start (NaN, infinite, far out of range or in the year 10000) converts to 0 ms
    // instead of failing. Sample times are then counted from 0, so 150000 × 1000 ms gives
    // 150000000.
    void totalForAnyStart_data() {
        QTest::addColumn<double>("start");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-3e22") << -3e22;
        QTest::newRow("year 10000") << 2958466.0 + 1;
    }
    void totalForAnyStart() {
        QFETCH(double, start);
        QCOMPARE(DateTimeToMSecs(start), qint64(0));
        QCOMPARE(SampleMSecs(start, 150000, 1000), qint64(150000000));
    }

    // 2000-01-01 lies 10957 days after 1970-01-01, and 10957 × 86400 = 946684800 s. A time inside
    // the spring-forward gap round-trips to the same millisecond, and a NaN key gives 0.
    void chartKeys() {
        // The chart's keys are seconds since 1970-01-01 of the wall clock.
        QCOMPARE(MSecsToChartKey(DateTimeToMSecs(Make(1970, 1, 1))), 0.0);
        QCOMPARE(MSecsToChartKey(DateTimeToMSecs(Make(2000, 1, 1))), 946684800.0);
        const qint64 ms = DateTimeToMSecs(Make(2026, 3, 29, 2, 30, 0, 125));
        QCOMPARE(ChartKeyToMSecs(MSecsToChartKey(ms)), ms);
        QCOMPARE(ChartKeyToMSecs(std::numeric_limits<double>::quiet_NaN()), qint64(0));
    }

    // ISO 8601 text of a time and back: the wall clock, milliseconds optional on reading.
    void isoText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("time"); // the TDateTime it names
        QTest::addColumn<QString>("written");
        const auto row = [](const char* Name, const char* Text, TDateTime T, const char* Out) {
            QTest::newRow(Name) << QString::fromLatin1(Text) << true << T
                                << QString::fromLatin1(Out);
        };
        row("ms", "2026-03-14T09:30:00.250", Make(2026, 3, 14, 9, 30, 0, 250),
            "2026-03-14T09:30:00.250");
        row("no ms", "2026-03-14T09:30:00", Make(2026, 3, 14, 9, 30), "2026-03-14T09:30:00.000");
        row("one digit", "2026-03-14T09:30:00.5", Make(2026, 3, 14, 9, 30, 0, 500),
            "2026-03-14T09:30:00.500");
        row("two digits", "2026-03-14T09:30:00.05", Make(2026, 3, 14, 9, 30, 0, 50),
            "2026-03-14T09:30:00.050");
        row("before 1899", "1850-07-01T23:59:59.999", Make(1850, 7, 1, 23, 59, 59, 999),
            "1850-07-01T23:59:59.999");
        row("year 1", "0001-01-01T00:00:00.000", Make(1, 1, 1), "0001-01-01T00:00:00.000");
        row("leap day", "2024-02-29T12:00:00", Make(2024, 2, 29, 12), "2024-02-29T12:00:00.000");
        row("no seconds", "2026-03-14T09:30", Make(2026, 3, 14, 9, 30), "2026-03-14T09:30:00.000");
        for (const char* bad :
             {"2026-02-29T00:00:00", "2026-03-14T24:00:00", "2026-03-14T09:60:00",
              "2026-03-14T09:30:60", "2026-03-14 09:30:00", "2026-03-14T09:60",
              "2026-03-14T09:30.5", "2026-03-14T09", "2026-3-14T09:30:00",
              "2026-03-14T09:30:00.1234", "2026-03-14T09:30:00Z", "0000-01-01T00:00:00", ""})
            QTest::newRow(bad) << QString::fromLatin1(bad) << false << 0.0 << QString();
    }
    // ms starts at -1; for refused text only the return value is checked.
    void isoText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, time);
        QFETCH(QString, written);
        std::int64_t ms = -1;
        QCOMPARE(IsoDateTimeToMSecs(text, ms), valid);
        if (!valid) return;
        QCOMPARE(ms, DateTimeToMSecs(time));
        QCOMPARE(IsoDateTimeText(ms), written);
    }

    // A sample after the last day of 9999 (a logfile that starts at its end) keeps its date.
    void isoTextAfterTheYear9999() {
        const std::int64_t last = DateTimeToMSecs(Make(9999, 12, 31, 23, 59, 59));
        QCOMPARE(IsoDateTimeText(last), QStringLiteral("9999-12-31T23:59:59.000"));
        QCOMPARE(IsoDateTimeText(last + 2000), QStringLiteral("10000-01-01T00:00:01.000"));
    }
};

QTEST_APPLESS_MAIN(TestSampleTime)
#include "test_sampletime.moc"
