// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's clock against the PC's: the difference in whole seconds and its text.
#include "device/InstrumentClock.h"
#include "protocol/DateTime.h"

#include <QTest>

namespace {
// "2026-03-14 09:30:05.250" on the wall clock.
TDateTime At(const char* Text) {
    // The format string includes milliseconds, so every row must give a full time such as
    // "2026-03-14 09:30:05.250"; a mismatch yields an invalid QDateTime.
    const QDateTime t =
        QDateTime::fromString(QString::fromLatin1(Text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // qFatal aborts the whole run, so a mistyped row fails loudly instead of passing an invalid
    // time on to DateTimeFromQt.
    if (!t.isValid()) qFatal("bad time %s", Text);
    return DateTimeFromQt(t);
}
} // namespace

// Data-driven test: each _data slot fills a table, and QTest runs the slot of the same name once
// per row, reading the columns by name and type with QFETCH.
class TestInstrumentClock : public QObject {
    Q_OBJECT
private slots:
    void difference_data() {
        QTest::addColumn<TDateTime>("instrument");
        QTest::addColumn<TDateTime>("pc");
        QTest::addColumn<int>("secs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("setIt");
        // The PC's milliseconds are dropped before subtracting: 09:30:01.000 against 09:30:00.900
        // expects +1, not 0, and 09:29:59.000 expects -1, not -2.
        const char* pc = "2026-03-14 09:30:00.900";
        // The instrument shows whole seconds: the same second is no difference, whatever
        // the PC's milliseconds.
        QTest::newRow("same second")
            << At("2026-03-14 09:30:00.000") << At(pc) << 0 << "in step with this PC" << false;
        // A difference of one second either way still reads as in step; two seconds (the "2 s
        // ahead" row) is already named.
        QTest::newRow("1 s behind is reading time")
            << At("2026-03-14 09:29:59.000") << At(pc) << -1 << "in step with this PC" << false;
        QTest::newRow("1 s ahead")
            << At("2026-03-14 09:30:01.000") << At(pc) << 1 << "in step with this PC" << false;
        QTest::newRow("12 s behind")
            << At("2026-03-14 09:29:48.000") << At(pc) << -12 << "12 s behind this PC" << false;
        QTest::newRow("2 s ahead")
            << At("2026-03-14 09:30:02.000") << At(pc) << 2 << "2 s ahead of this PC" << false;
        // Rows show that text appears before setting is advised: magnitude 60 gives false, 61
        // gives true.
        QTest::newRow("a minute is not yet worth it")
            << At("2026-03-14 09:29:00.000") << At(pc) << -60 << "1 min behind this PC" << false;
        QTest::newRow("61 s") << At("2026-03-14 09:31:01.000") << At(pc) << 61
                              << "1 min 1 s ahead of this PC" << true;
        QTest::newRow("3 min 12 s behind") << At("2026-03-14 09:26:48.000") << At(pc) << -192
                                           << "3 min 12 s behind this PC" << true;
        // 7200 s is exactly 2 h, so the zero minutes are left out of the text.
        QTest::newRow("whole hours drop the minutes")
            << At("2026-03-14 11:30:00.000") << At(pc) << 7200 << "2 h ahead of this PC" << true;
        // -3930 s is 1 h 5 min 30 s; once hours appear, the 30 s are not shown.
        QTest::newRow("hours and minutes, seconds left out")
            << At("2026-03-14 08:24:30.000") << At(pc) << -3930 << "1 h 5 min behind this PC"
            << true;
        // The date takes part in the difference: 23:59:50 against 00:00:10 of the next day is -20,
        // not a day apart.
        QTest::newRow("across midnight")
            << At("2026-03-13 23:59:50.000") << At("2026-03-14 00:00:10.100") << -20
            << "20 s behind this PC" << false;
        QTest::newRow("one day") << At("2026-03-15 09:30:00.000") << At(pc) << 86400
                                 << "1 day ahead of this PC" << true;
        // 3 × 86400 + 5 × 3600 = 277200 s, shown as days and hours only.
        QTest::newRow("days and hours, a clock never set")
            << At("2020-01-01 00:00:00.000") << At("2020-01-04 05:00:00.000") << -277200
            << "3 days 5 h behind this PC" << true;
    }
    // One row checks all four functions, so the line must be "Instrument clock: " plus exactly the
    // text of the same difference.
    void difference() {
        QFETCH(TDateTime, instrument);
        QFETCH(TDateTime, pc);
        QFETCH(int, secs);
        QFETCH(QString, text);
        QFETCH(bool, setIt);
        const std::int64_t d = ClockDifferenceSecs(instrument, pc);
        // The expected int is widened so that QCOMPARE compares two values of the same type.
        QCOMPARE(d, std::int64_t(secs));
        QCOMPARE(ClockDifferenceText(d), text);
        QCOMPARE(InstrumentClockLine(instrument, pc), QStringLiteral("Instrument clock: ") + text);
        QCOMPARE(ClockNeedsSetting(d), setIt);
    }

    // The advice names the choice that sets the clock.
    void advice() {
        // The instrument is 120 s behind, which is above the setting threshold seen in the
        // difference rows.
        const QString a = ClockAdvice(At("2026-03-14 09:28:00.000"), At("2026-03-14 09:30:00.000"));
        QCOMPARE(a, QStringLiteral("Instrument clock: 2 min behind this PC. To set it, choose "
                                   "\"Use System Time\" under Date / Time and press "
                                   "\"Transfer Settings\"."));
    }

    // What the window shows: nothing without a logger, a valid clock or the time of reading;
    // the advice only for a clock worth setting.
    void report_data() {
        QTest::addColumn<bool>("logger");
        QTest::addColumn<TDateTime>("instrument");
        QTest::addColumn<TDateTime>("pc");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("advice");
        const TDateTime pc = At("2026-03-14 09:30:00.000");
        QTest::newRow("in step") << true << At("2026-03-14 09:30:01.000") << pc
                                 << "Instrument clock: in step with this PC" << false;
        QTest::newRow("worth setting") << true << At("2026-03-14 09:28:00.000") << pc
                                       << "Instrument clock: 2 min behind this PC" << true;
        QTest::newRow("no logger") << false << At("2026-03-14 09:28:00.000") << pc << "" << false;
        // An instrument time named "clock unset" must yield an empty line and no advice even with
        // a logger present.
        QTest::newRow("clock unset") << true << TDateTime(-1e9) << pc << "" << false;
        // A PC time of TDateTime(0) is the "never read" case: no line, no advice.
        QTest::newRow("never read")
            << true << At("2026-03-14 09:28:00.000") << TDateTime(0) << "" << false;
    }
    void report() {
        QFETCH(bool, logger);
        QFETCH(TDateTime, instrument);
        QFETCH(TDateTime, pc);
        QFETCH(QString, line);
        QFETCH(bool, advice);
        const TClockReport r = InstrumentClockReport(logger, instrument, pc);
        QCOMPARE(r.Line, line);
        // The advice must equal ClockAdvice exactly when the row expects it, and otherwise be an
        // empty QString.
        QCOMPARE(r.Advice, advice ? ClockAdvice(instrument, pc) : QString());
    }
};

// QTEST_GUILESS_MAIN builds main on a QCoreApplication; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestInstrumentClock)
#include "test_instrumentclock.moc"
