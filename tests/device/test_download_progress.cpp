// SPDX-License-Identifier: GPL-3.0-or-later
// The download's progress and time left, on a clock the test moves.
#include "device/DownloadProgress.h"

#include <QTest>

class TestDownloadProgress : public QObject {
    Q_OBJECT
private slots:
    // Each step: after StepMs, a block brings the count to the step's value.
    void estimate_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<QList<qint64>>("done");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<int>>("seconds");
        // 100 values a second against 1000: 10 s in all.
        QTest::newRow("steady rate")
            << qint64(1000) << 1000 << QList<qint64>{100, 200, 300, 400, 1000}
            << QList<int>{10, 20, 30, 40, 100} << QList<int>{-1, -1, 7, 6, 0};
        QTest::newRow("no total") << qint64(0) << 1000 << QList<qint64>{100, 200, 300, 400}
                                  << QList<int>{-1, -1, -1, -1} << QList<int>{-1, -1, -1, -1};
        // A clock that does not move gives no rate, not an estimate of 0 or less.
        QTest::newRow("no time passed") << qint64(1000) << 0 << QList<qint64>{100, 200, 300}
                                        << QList<int>{10, 20, 30} << QList<int>{-1, -1, -1};
        // More values than reported (a shifted download): full, nothing left, never negative.
        QTest::newRow("more than reported")
            << qint64(300) << 500 << QList<qint64>{100, 200, 300, 450}
            << QList<int>{33, 66, 100, 100} << QList<int>{-1, -1, 0, 0};
        // Blocks without values (empty logfiles) give no rate.
        QTest::newRow("nothing read yet") << qint64(500) << 400 << QList<qint64>{0, 0, 0, 50}
                                          << QList<int>{0, 0, 0, 10} << QList<int>{-1, -1, -1, 15};
    }
    void estimate() {
        QFETCH(qint64, total);
        QFETCH(int, stepMs);
        QFETCH(QList<qint64>, done);
        QFETCH(QList<int>, percents);
        QFETCH(QList<int>, seconds);
        std::int64_t now = 5000;
        TDownloadProgress p(total, [&now] { return now; });
        QCOMPARE(p.Percent(), total > 0 ? 0 : -1);
        QCOMPARE(p.SecondsLeft(), -1);
        QList<int> gotPercents, gotSeconds;
        for (qint64 d : done) {
            now += stepMs;
            p.BlockRead(d, false);
            gotPercents << p.Percent();
            gotSeconds << p.SecondsLeft();
        }
        QCOMPARE(gotPercents, percents);
        QCOMPARE(gotSeconds, seconds);
    }

    void texts_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << -1 << "Estimating time left...";
        QTest::newRow("none") << 0 << "0 s left";
        QTest::newRow("seconds") << 59 << "59 s left";
        QTest::newRow("minutes") << 185 << "3 min 05 s left";
        QTest::newRow("hours") << 3720 << "1 h 02 min left";
    }
    void texts() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeLeftText(seconds), text);
    }

    void combinedText() {
        std::int64_t now = 0;
        TDownloadProgress p(1000, [&now] { return now; });
        p.BlockRead(100, false);
        QCOMPARE(p.Text(), QStringLiteral("10 %, Estimating time left..."));
        QCOMPARE(TDownloadProgress(0).Text(), QString()); // no total, no percentage
    }
};

QTEST_GUILESS_MAIN(TestDownloadProgress)
#include "test_download_progress.moc"
