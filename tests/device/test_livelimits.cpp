// SPDX-License-Identifier: GPL-3.0-or-later
// The limits of a recording while it grows: the samples taken in the chunks in which they
// arrive give the excursions of the finished recording, and the status says what lies
// outside since when.
#include "device/LiveLimits.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QTest>

namespace {
void Prepare(TLogfile& F, int Code) {
    F.Clear();
    F.SetMeasurands(std::uint8_t(Code));
    F.SetSamplerate(5);
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    F.SetStartTime(46000.5);
}

TLimits Limits(bool HasHigh, double High, bool HasLow, double Low) {
    TLimits l;
    l.HasHigh = HasHigh;
    l.High = High;
    l.HasLow = HasLow;
    l.Low = Low;
    return l;
}

bool Same(const TExcursionList& A, const TExcursionList& B) {
    if (A.Events.size() != B.Events.size() || A.PointsOutside != B.PointsOutside ||
        A.TimeOutsideMs != B.TimeOutsideMs)
        return false;
    for (std::size_t i = 0; i < A.Events.size(); ++i) {
        const TExcursion &a = A.Events[i], &b = B.Events[i];
        if (a.Side != b.Side || a.FirstPoint != b.FirstPoint || a.LastPoint != b.LastPoint ||
            a.FirstMSecs != b.FirstMSecs || a.Points != b.Points || a.Extreme != b.Extreme)
            return false;
    }
    return true;
}
} // namespace

class TestLiveLimits : public QObject {
    Q_OBJECT
private slots:
    // Raw values that swing through the whole range, taken after every few samples: the
    // lists equal those of the whole recording, for each measurands code.
    void chunksGiveTheWholeList_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("chunk");
        QTest::newRow("both, one by one") << 2 << 1;
        QTest::newRow("both, by seven") << 2 << 7;
        QTest::newRow("pressure, by three") << 0 << 3;
        QTest::newRow("temperature, by five") << 1 << 5;
    }
    void chunksGiveTheWholeList() {
        QFETCH(int, code);
        QFETCH(int, chunk);
        TLogfile live;
        Prepare(live, code);
        const TLimits press = Limits(true, 7, true, 2), temp = Limits(true, 40, true, 0);
        TLiveLimitWatch watch;
        watch.Start(live, press, temp);
        QVERIFY(watch.Limited());
        for (int i = 0; i < 200; ++i) {
            const auto raw = std::uint16_t((i * 7919) % 65536);
            if (code != 1) live.AddData(raw);
            if (code != 0) live.AddData(std::uint16_t(65535 - raw));
            if (i % chunk == 0) watch.Update(live);
        }
        watch.Update(live);
        const std::int64_t all = LogPointCount(live);
        const TExcursionList p = FindExcursions(live, TMeasurand::Pressure, press, 0, all);
        const TExcursionList t = FindExcursions(live, TMeasurand::Temperature, temp, 0, all);
        QVERIFY(code == 1 || p.Events.size() > 3);
        QVERIFY(code == 0 || t.Events.size() > 3);
        QVERIFY(Same(watch.PressList(), p));
        QVERIFY(Same(watch.TempList(), t));
    }

    // The status names each measurand outside, with the time of its run's first sample;
    // inside again, the line goes.
    void status() {
        TLogfile live;
        Prepare(live, 2);
        TLiveLimitWatch watch;
        watch.Start(live, Limits(true, 5, false, 0), Limits(false, 0, true, 0));
        const auto add = [&](double Bar, std::uint16_t Temp) {
            live.AddData(std::uint16_t(6554 + Bar * 5242.7));
            live.AddData(Temp);
            watch.Update(live);
        };
        const auto since = [&live](int K) {
            return TimeToStr(MSecsToDateTime(SampleMSecs(live, K)));
        };
        add(1, 40000);
        QCOMPARE(watch.StatusText(), QString());
        add(6, 40000);
        add(7, 0); // -40 °C
        QVERIFY(watch.PressOutside() && watch.TempOutside());
        QCOMPARE(watch.StatusText(),
                 QStringLiteral("Pressure above the high limit since ") + since(1) +
                     QStringLiteral("\nTemperature below the low limit since ") + since(2));
        add(2, 0);
        QVERIFY(!watch.PressOutside());
        QCOMPARE(watch.StatusText(),
                 QStringLiteral("Temperature below the low limit since ") + since(2));
        add(2, 40000);
        QCOMPARE(watch.StatusText(), QString());
        QCOMPARE(watch.PressList().Events.size(), std::size_t(1));
        QCOMPARE(watch.TempList().Events.size(), std::size_t(1));
    }

    // Without a limit that applies to the recording nothing is watched.
    void noLimits() {
        TLogfile live;
        Prepare(live, 0);
        TLiveLimitWatch watch;
        watch.Start(live, TLimits(), Limits(true, 1, false, 0)); // no temperature recorded
        QVERIFY(!watch.Limited());
        live.AddData(65000);
        watch.Update(live);
        QVERIFY(!watch.PressOutside() && !watch.TempOutside());
        QCOMPARE(watch.StatusText(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLiveLimits)
#include "test_livelimits.moc"
