// SPDX-License-Identifier: GPL-3.0-or-later
// The measuring cursors A and B: the read-out's numbers against values worked out here, the
// clicks, drags and Escape on the chart, the statistics of the visible range and "Copy".
#include "app/SettingsForm.h"
#include "logdata/LogStats.h"
#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "support/ChartHostFixture.h"
#include "support/ScriptedModal.h"
#include "view/ChartCursors.h"
#include "view/ChartPage.h"
#include "view/CursorReadout.h"
#include "view/LogChart.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// Points from 2026-03-14 00:00, Rate a sample-rate code (2: 250 ms, 5: 1 s); pressure 0 .. 10
// bar, temperature -40 .. 85 °C; for code 2 Samples alternate pressure and temperature.
void Fill(TLogfile& F, int Code, std::uint8_t Rate, const std::vector<std::uint16_t>& Samples) {
    F.Clear();
    F.SetMeasurands(std::uint8_t(Code));
    F.SetSamplerate(Rate);
    for (std::uint16_t s : Samples)
        F.AddData(s);
    // After the samples: these setters also set the zoom record, the time range to the end.
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 0, 0, 0, 0}, start);
    F.SetStartTime(start);
}

// Count points of both measurands 1 s apart, values spread over the ranges.
void FillLong(TLogfile& F, int Count) {
    std::vector<std::uint16_t> s;
    for (int i = 0; i < Count; ++i) {
        s.push_back(std::uint16_t(6554 + (i * 7919) % 52427));
        s.push_back(std::uint16_t((i * 3331) % 65536));
    }
    Fill(F, 2, 5, s);
}

// The chart page with its read-outs still fits a window this narrow.
constexpr int NarrowPage = 400;

bool Near(double A, double B, double Tolerance = 1e-9) {
    return std::fabs(A - B) <= Tolerance * std::max(1.0, std::fabs(B));
}

// Minimum, maximum, mean and sample standard deviation the plain two-pass way.
struct TExpected {
    double Min, Max, Mean, Std;
};
TExpected Expect(const std::vector<double>& V) {
    TExpected e{V[0], V[0], 0, 0};
    for (double v : V) {
        e.Min = std::min(e.Min, v);
        e.Max = std::max(e.Max, v);
        e.Mean += v;
    }
    e.Mean /= double(V.size());
    for (double v : V)
        e.Std += (v - e.Mean) * (v - e.Mean);
    e.Std = V.size() > 1 ? std::sqrt(e.Std / double(V.size() - 1)) : 0;
    return e;
}

// Chart settings whose statistics line can be switched.
struct TStatsSettings : TTestChartSettings {
    bool Stats = false;
    bool StatsLine() const override { return Stats; }
};

// A chart page on its own over one logfile, shown offscreen.
struct TPageFixture {
    TLogfile File;
    TTestChartHost Host;
    TStatsSettings Settings;
    TChartPage Page;
    TLogChart& Chart;

    explicit TPageFixture(IChartSettings* Other = nullptr) : Chart(*Page.LogChart()) {
        Host.Index = 0;
        Host.Files = [this](int I) { return I == 0 ? &File : nullptr; };
        Page.Attach(Host, Other ? *Other : Settings);
        Page.resize(1000, 600);
        Page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Page));
    }
    void Load() {
        Page.LoadLogChart(0);
        Chart.replot();
    }
    // Where point K's time lies on the plot, halfway down. The read-out appearing below the
    // chart changes its layout: the pixel is taken from the layout as it now is.
    QPoint PixelOf(std::int64_t K) {
        QCoreApplication::sendPostedEvents();
        Chart.replot();
        const QRect r = Chart.axisRect()->rect();
        const double x = Chart.xAxis->coordToPixel(MSecsToChartKey(SampleMSecs(File, K)));
        return QPoint(int(std::lround(x)), r.center().y());
    }
    std::int64_t TimeOf(std::int64_t K) const { return SampleMSecs(File, K); }
    TChartCursors& Cursors() { return *Page.Cursors(); }
};

QStringList SplitLines(const QString& Text) {
    QStringList lines = Text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
} // namespace

class TestCursors : public QObject {
    Q_OBJECT
private slots:
    void spanText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.000s";
        QTest::newRow("one point at 250 ms") << qint64(250) << "0.250s";
        QTest::newRow("below a minute") << qint64(59999) << "59.999s";
        QTest::newRow("a minute") << qint64(60000) << "1m 0s";
        QTest::newRow("above a minute, seconds cut") << qint64(75750) << "1m 15s";
        QTest::newRow("hours") << qint64(3725250) << "1h 2m 5s";
        QTest::newRow("days") << qint64(86400000 + 303000) << "1d 0h 5m 3s";
        QTest::newRow("backwards below a minute") << qint64(-1500) << "-1.500s";
        QTest::newRow("backwards above a minute") << qint64(-61000) << "-1m 1s";
    }
    void spanText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(SpanText(ms), text);
    }

    void significantText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("two before the point") << 72.168784 << "72.17";
        QTest::newRow("keeps trailing zeros") << 1.5 << "1.500";
        QTest::newRow("small") << 0.00123456 << "0.001235";
        QTest::newRow("four digits") << 1234.4 << "1234";
        QTest::newRow("five digits rounded") << 12345.0 << "12350";
        QTest::newRow("negative") << -0.5 << "-0.5000";
        QTest::newRow("tiny") << 1.23456e-9 << "1.235e-09";
        QTest::newRow("huge") << 2.5e12 << "2.5e+12";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "- - -";
    }
    void significantText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SignificantText(value), text);
    }

    // Values worked out by hand: one increment is 1 bar, so the pressures are whole bars, a
    // quarter second apart: 2, 4, 4, 4, 5, 5, 7, 9 (mean 5, squared deviations 32).
    void readoutWorkedByHand() {
        TLogfile f;
        Fill(f, 0, 2, {6556, 6558, 6558, 6558, 6559, 6559, 6561, 6563});
        f.SetPMAX(52427);
        const std::int64_t t0 = SampleMSecs(f, 0);
        const TCursorReadout r(f, t0 + 10, t0 + 1700); // snap to points 0 and 7
        QCOMPARE(r.A().Point, std::int64_t(0));
        QCOMPARE(r.B().Point, std::int64_t(7));
        QCOMPARE(r.A().Press, 2.0);
        QCOMPARE(r.B().Press, 9.0);
        QCOMPARE(r.DeltaMSecs(), std::int64_t(1750));
        QCOMPARE(r.DeltaPress(), 7.0);
        QVERIFY(Near(r.SlopePress(), 240)); // 7 bar in 1.75 s = 7/60 min
        QVERIFY(std::isnan(r.DeltaTemp()));
        const TRangeStats& s = r.Stats();
        QCOMPARE(s.Points, std::int64_t(8));
        QVERIFY(!s.HasTemperature);
        QCOMPARE(s.Pressure.Min, 2.0);
        QCOMPARE(s.Pressure.Max, 9.0);
        QVERIFY(Near(s.Pressure.Mean, 5));
        QVERIFY(Near(s.Pressure.Std, std::sqrt(32.0 / 7))); // n - 1 = 7
        const QList<QStringList> rows = r.Rows();
        QCOMPARE(rows.size(), 3); // header, time, pressure
        QCOMPARE(rows[1][3], QStringLiteral("1.750s"));
        QCOMPARE(rows[1][5], QStringLiteral("8"));
        QCOMPARE(rows[2][0], QStringLiteral("Pressure"));
        QCOMPARE(rows[2][1], f.PressToStr(2) + QStringLiteral(" bar"));
        QCOMPARE(rows[2][3], f.PressToStr(7) + QStringLiteral(" bar"));
        QCOMPARE(rows[2][4], QStringLiteral("240.0 bar/min"));
        QCOMPARE(rows[2][8], f.PressToStr(5) + QStringLiteral(" bar"));
        QCOMPARE(rows[2][9], QStringLiteral("2.138 bar"));
    }

    // Both measurands, the cursors in either order, on one point, at and beyond the ends.
    void readoutAgainstPoints_data() {
        QTest::addColumn<qint64>("a"); // cursor times as offsets from the start in ms
        QTest::addColumn<qint64>("b");
        QTest::addColumn<int>("pointA"); // the points they snap to
        QTest::addColumn<int>("pointB");
        QTest::newRow("forward") << qint64(260) << qint64(1420) << 1 << 6;
        QTest::newRow("backward") << qint64(1500) << qint64(240) << 6 << 1;
        QTest::newRow("halfway takes the earlier") << qint64(125) << qint64(875) << 0 << 3;
        QTest::newRow("one point") << qint64(750) << qint64(800) << 3 << 3;
        QTest::newRow("beyond the ends") << qint64(-5000) << qint64(99000) << 0 << 7;
    }
    void readoutAgainstPoints() {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(int, pointA);
        QFETCH(int, pointB);
        TLogfile f;
        const std::vector<std::uint16_t> press{6554,  12000, 30000, 58981,
                                               20000, 6554,  40000, 25000};
        const std::vector<std::uint16_t> temp{0, 65535, 30000, 1000, 20000, 50000, 33000, 100};
        std::vector<std::uint16_t> s;
        for (std::size_t i = 0; i < press.size(); ++i)
            s.insert(s.end(), {press[i], temp[i]});
        Fill(f, 2, 2, s);
        const std::int64_t t0 = SampleMSecs(f, 0);
        const TCursorReadout r(f, t0 + a, t0 + b);
        QCOMPARE(r.A().Point, std::int64_t(pointA));
        QCOMPARE(r.B().Point, std::int64_t(pointB));
        QCOMPARE(r.A().MSecs, t0 + pointA * 250);
        const auto p = [&](int K) { return double(f.IncToFloatPress(press[std::size_t(K)])); };
        const auto t = [&](int K) { return double(f.IncToFloatTemp(temp[std::size_t(K)])); };
        QVERIFY(Near(r.A().Press, p(pointA)));
        QVERIFY(Near(r.B().Temp, t(pointB)));
        const std::int64_t dt = (pointB - pointA) * 250;
        QCOMPARE(r.DeltaMSecs(), dt);
        QVERIFY(Near(r.DeltaPress(), p(pointB) - p(pointA)));
        QVERIFY(Near(r.DeltaTemp(), t(pointB) - t(pointA)));
        if (dt == 0) {
            QVERIFY(std::isnan(r.SlopePress()));
            QCOMPARE(r.Rows()[2][4], LogfileText::NoValue);
        } else {
            QVERIFY(Near(r.SlopePress(), (p(pointB) - p(pointA)) / (dt / 60000.0)));
            QVERIFY(Near(r.SlopeTemp(), (t(pointB) - t(pointA)) / (dt / 60000.0)));
        }
        std::vector<double> pv, tv;
        for (int k = std::min(pointA, pointB); k <= std::max(pointA, pointB); ++k) {
            pv.push_back(p(k));
            tv.push_back(t(k));
        }
        const TRangeStats& st = r.Stats();
        QCOMPARE(st.Points, std::int64_t(pv.size()));
        for (const auto& [got, values] :
             {std::pair{st.Pressure, pv}, std::pair{st.Temperature, tv}}) {
            const TExpected e = Expect(values);
            QVERIFY(Near(got.Min, e.Min));
            QVERIFY(Near(got.Max, e.Max));
            QVERIFY(Near(got.Mean, e.Mean));
            QVERIFY(Near(got.Std, e.Std));
        }
        // The table: header, time, pressure, temperature; Δt in the time row.
        const QList<QStringList> rows = r.Rows();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0], (QStringList{"", "A", "B", "Δ", "per min", "Points", "Min", "Max", "Mean",
                                       "Std. dev."}));
        QCOMPARE(rows[1][3], SpanText(dt));
        QCOMPARE(rows[1][1], DateTimeToStrMs(MSecsToDateTime(t0 + pointA * 250)));
        QCOMPARE(rows[2][1], f.PressToStr(p(pointA)) + QStringLiteral(" bar"));
        QCOMPARE(rows[2][6], f.PressToStr(Expect(pv).Min) + QStringLiteral(" bar"));
        QCOMPARE(rows[3][7], f.TempToStr(Expect(tv).Max) + QStringLiteral(" °C"));
    }

    // One cursor: its own column only; no difference, no statistics.
    void readoutOneCursor() {
        TLogfile f;
        Fill(f, 0, 5, {6554, 58981, 30000});
        const std::int64_t t0 = SampleMSecs(f, 0);
        const TCursorReadout r(f, std::nullopt, t0 + 1900);
        QVERIFY(!r.A().IsSet());
        QCOMPARE(r.B().Point, std::int64_t(2));
        QCOMPARE(r.Stats().Points, std::int64_t(0));
        const QList<QStringList> rows = r.Rows();
        QCOMPARE(rows.size(), 3); // header, time, pressure
        const QString none = LogfileText::NoValue;
        QCOMPARE(rows[1][1], none);
        QCOMPARE(rows[1][2], DateTimeToStrMs(MSecsToDateTime(t0 + 2000)));
        QCOMPARE(rows[1][3], none);
        QCOMPARE(rows[2][2], f.PressToStr(f.IncToFloatPress(30000)) + QStringLiteral(" bar"));
        for (int c : {1, 3, 4, 6, 7, 8, 9})
            QCOMPARE(rows[2][c], none);
        // Text is the table, tab-separated.
        const QStringList lines = SplitLines(r.Text());
        QCOMPARE(lines.size(), rows.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i].split(u'\t'), rows[i]);
        // A logfile without points has nothing to snap to.
        TLogfile empty;
        Fill(empty, 2, 5, {});
        QCOMPARE(NearestPoint(empty, t0), std::int64_t(-1));
        QVERIFY(!TCursorReadout(empty, t0, t0).B().IsSet());
    }

    // Click, second click and Shift+click on the chart, snapping to the nearest point; Escape
    // removes both.
    void clicks_data() {
        QTest::addColumn<QList<int>>("points"); // clicked near these points, in order
        QTest::addColumn<QList<int>>("shift");  // 1: with Shift
        QTest::addColumn<int>("a");             // -1: not set
        QTest::addColumn<int>("b");
        QTest::newRow("click, click") << QList<int>{10, 40} << QList<int>{0, 0} << 10 << 40;
        QTest::newRow("shift-click first") << QList<int>{25} << QList<int>{1} << -1 << 25;
        QTest::newRow("shift-click after a click")
            << QList<int>{10, 30} << QList<int>{0, 1} << 10 << 30;
        QTest::newRow("a third click moves B")
            << QList<int>{10, 40, 20} << QList<int>{0, 0, 0} << 10 << 20;
        QTest::newRow("click after shift-click sets A")
            << QList<int>{25, 5} << QList<int>{1, 0} << 5 << 25;
    }
    void clicks() {
        QFETCH(QList<int>, points);
        QFETCH(QList<int>, shift);
        QFETCH(int, a);
        QFETCH(int, b);
        TPageFixture f;
        FillLong(f.File, 60);
        f.Load();
        f.Page.CrossButton->click();
        QVERIFY(f.Page.CursorPanel()->isHidden()); // nothing shown before a cursor is set
        for (int i = 0; i < points.size(); ++i)
            QTest::mouseClick(&f.Chart, Qt::LeftButton,
                              shift[i] ? Qt::ShiftModifier : Qt::NoModifier,
                              f.PixelOf(points[i]) + QPoint(i % 2 ? -3 : 3, 0));
        TChartCursors& c = f.Cursors();
        const auto expect = [&](std::optional<std::int64_t> Got, int Point) {
            if (Point < 0)
                QVERIFY(!Got);
            else
                QCOMPARE(Got, std::optional<std::int64_t>(f.TimeOf(Point)));
        };
        expect(c.A(), a);
        expect(c.B(), b);
        for (int which : {0, 1}) {
            const int point = which == 0 ? a : b;
            QCOMPARE(c.Line(which) != nullptr, point >= 0);
            if (point < 0) continue;
            // The line stands on the point's time; its label names it.
            QCOMPARE(ChartKeyToMSecs(c.Line(which)->point1->coords().x()), f.TimeOf(point));
            QCOMPARE(ChartKeyToMSecs(c.Line(which)->point2->coords().x()), f.TimeOf(point));
            QVERIFY(
                c.Label(which)->text().endsWith(DateTimeToStrMs(MSecsToDateTime(f.TimeOf(point)))));
        }
        // The read-out shows what the readout class works out for these cursors; it does not
        // make the window wider than it was.
        QVERIFY(f.Page.CursorPanel()->isVisible());
        QVERIFY(f.Page.minimumSizeHint().width() <= NarrowPage);
        const TCursorReadout expected(f.File, c.A(), c.B());
        QCOMPARE(f.Page.CursorPanel()->Rows(), expected.Rows());

        // The click gave the chart the focus, so Escape goes to it.
        QTRY_COMPARE(QApplication::focusWidget(), &f.Chart);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!c.AnySet());
        QCOMPARE(f.Chart.itemCount(), 0);
        QVERIFY(f.Page.CursorPanel()->isHidden());
    }

    // Dragging a line moves it (snapped); a drag elsewhere on the plot sets nothing.
    void drag() {
        TPageFixture f;
        FillLong(f.File, 60);
        f.Load();
        f.Page.CrossButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(10));
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(40));
        TChartCursors& c = f.Cursors();
        QCOMPARE(c.B(), std::optional<std::int64_t>(f.TimeOf(40)));

        const QPoint grab = f.PixelOf(40) + QPoint(2, 0);
        QCOMPARE(c.LineAt(grab), 1);
        // Over a line the pointer shows that it can be moved sideways.
        QTest::mouseMove(&f.Chart, grab);
        QCOMPARE(f.Chart.cursor().shape(), Qt::SizeHorCursor);
        QTest::mouseMove(&f.Chart, f.PixelOf(25));
        QCOMPARE(f.Chart.cursor().shape(), Qt::CrossCursor);
        QTest::mousePress(&f.Chart, Qt::LeftButton, {}, grab);
        QCOMPARE(c.Dragged(), 1);
        QTest::mouseMove(&f.Chart, f.PixelOf(45));
        QCOMPARE(c.B(), std::optional<std::int64_t>(f.TimeOf(45)));
        // The read-out follows the drag, with the statistics of the points passed.
        QCOMPARE(f.Page.CursorPanel()->Rows(), TCursorReadout(f.File, c.A(), c.B()).Rows());
        QTest::mouseMove(&f.Chart, f.PixelOf(50) + QPoint(3, 0));
        QTest::mouseRelease(&f.Chart, Qt::LeftButton, {}, f.PixelOf(50) + QPoint(3, 0));
        QCOMPARE(c.Dragged(), -1);
        QCOMPARE(c.A(), std::optional<std::int64_t>(f.TimeOf(10)));
        QCOMPARE(c.B(), std::optional<std::int64_t>(f.TimeOf(50)));
        QCOMPARE(ChartKeyToMSecs(c.Line(1)->point1->coords().x()), f.TimeOf(50));
        QCOMPARE(f.Page.CursorPanel()->Rows(), TCursorReadout(f.File, c.A(), c.B()).Rows());
        QCOMPARE(f.Page.CursorPanel()->Rows()[1][5], QStringLiteral("41")); // points 10 .. 50

        // A drag that starts away from both lines is no click.
        QTest::mousePress(&f.Chart, Qt::LeftButton, {}, f.PixelOf(25));
        QTest::mouseMove(&f.Chart, f.PixelOf(30));
        QTest::mouseRelease(&f.Chart, Qt::LeftButton, {}, f.PixelOf(30));
        QCOMPARE(c.A(), std::optional<std::int64_t>(f.TimeOf(10)));
        QCOMPARE(c.B(), std::optional<std::int64_t>(f.TimeOf(50)));
    }

    // Only "Measure" sets cursors; "Zoom Range" keeps them on the chart, releasing "Measure"
    // by its own click removes them, and so does loading a logfile.
    void modes() {
        TPageFixture f;
        FillLong(f.File, 60);
        f.Load();
        TChartCursors& c = f.Cursors();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(10));
        QVERIFY(!c.AnySet());

        f.Page.CrossButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(10));
        QVERIFY(c.A());
        f.Page.ZoomButton->click();
        QVERIFY(!f.Page.CrossButton->isChecked());
        QVERIFY(c.Line(0));
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(30));
        QVERIFY(!c.B());
        f.Page.CrossButton->click();
        QVERIFY(c.A());
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(30));
        QCOMPARE(c.B(), std::optional<std::int64_t>(f.TimeOf(30)));
        f.Page.CrossButton->click();
        QVERIFY(!c.AnySet());
        QCOMPARE(f.Chart.itemCount(), 0);
        QVERIFY(f.Page.CursorPanel()->isHidden());

        f.Page.CrossButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(10));
        QVERIFY(c.A());
        f.Load();
        QVERIFY(!c.AnySet());
        QCOMPARE(f.Chart.itemCount(), 0);
        QVERIFY(f.Page.CursorPanel()->isHidden());
    }

    // Several logfiles side by side: a line of statistics for each, named as in the legend.
    void visibleRangeStatsOfSeveral() {
        TPageFixture f;
        f.Settings.Stats = true;
        TLogfile second;
        FillLong(f.File, 300);
        FillLong(second, 120);
        second.SetSensorSerialNo(4711);
        f.Host.Files = [&](int I) { return I == 0 ? &f.File : I == 1 ? &second : nullptr; };
        f.Host.Selected = {0, 1};
        f.Load();
        QVERIFY(f.Chart.Several());
        QLabel& line = *f.Page.StatsLine();
        QTRY_VERIFY(line.isVisible());
        const QStringList lines = line.text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(TLogChart::FileTitle(f.File) +
                                     QStringLiteral(": Visible range: 300 points")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(TLogChart::FileTitle(second) +
                                     QStringLiteral(": Visible range: 120 points")),
                 qPrintable(lines[1]));
    }

    // Without cursors the line below the chart holds the statistics of the visible range, and
    // follows a zoom; with a cursor set it gives way to the cursors' read-out.
    void visibleRangeStats() {
        TPageFixture f;
        f.Settings.Stats = true;
        FillLong(f.File, 300);
        f.Load();
        QLabel& line = *f.Page.StatsLine();
        QTRY_VERIFY(line.isVisible());
        QVERIFY2(line.text().startsWith(QStringLiteral("Visible range: 300 points")),
                 qPrintable(line.text()));

        f.Page.ZoomButton->click();
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint from = r.topLeft() + QPoint(r.width() / 4, 5);
        const QPoint to = r.topLeft() + QPoint(r.width() / 2, r.height() - 5);
        QTest::mousePress(&f.Chart, Qt::LeftButton, {}, from);
        QTest::mouseMove(&f.Chart, from + QPoint(10, 10));
        QTest::mouseMove(&f.Chart, to);
        QTest::mouseRelease(&f.Chart, Qt::LeftButton, {}, to);
        // The points in the zoomed time range and their pressures, counted here.
        const QCPRange shown = f.Chart.xAxis->range();
        std::vector<double> pv, tv;
        for (int k = 0; k < 300; ++k) {
            const std::int64_t t = f.TimeOf(k);
            if (t < ChartKeyToMSecs(shown.lower) || t > ChartKeyToMSecs(shown.upper)) continue;
            pv.push_back(double(f.File.IncToFloatPress(f.File.Data()[std::size_t(2 * k)])));
            tv.push_back(double(f.File.IncToFloatTemp(f.File.Data()[std::size_t(2 * k + 1)])));
        }
        QVERIFY(pv.size() > 10 && pv.size() < 200);
        const TExpected p = Expect(pv), t = Expect(tv);
        // A unit stays with its number (no-break space) when the line wraps.
        const QString expected =
            QString(QStringLiteral("Visible range: %1 points").arg(pv.size()) +
                    QStringLiteral("    Pressure: min %1_bar, max %2_bar, mean %3_bar")
                        .arg(f.File.PressToStr(p.Min), f.File.PressToStr(p.Max),
                             f.File.PressToStr(p.Mean)) +
                    QStringLiteral(", std. dev. %1_bar").arg(SignificantText(p.Std)) +
                    QStringLiteral("    Temperature: min %1_°C, max %2_°C, mean %3_°C")
                        .arg(f.File.TempToStr(t.Min), f.File.TempToStr(t.Max),
                             f.File.TempToStr(t.Mean)) +
                    QStringLiteral(", std. dev. %1_°C").arg(SignificantText(t.Std)))
                .replace(u'_', QChar(0x00A0));
        QTRY_COMPARE(line.text(), expected);
        QVERIFY(f.Page.minimumSizeHint().width() <= NarrowPage); // the long line wraps

        f.Page.CrossButton->click();
        f.Page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.Page));
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, r.center());
        QTRY_VERIFY(line.isHidden());
        QVERIFY(f.Page.CursorPanel()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), &f.Chart); // Escape goes to the focus
        QTest::keyClick(&f.Chart, Qt::Key_Escape);
        QTRY_VERIFY(line.isVisible());
        QCOMPARE(line.text(), expected);

        // Switched off, it goes.
        f.Settings.Stats = false;
        f.Load();
        QTRY_VERIFY(line.isHidden());
    }

    // A user who never turns it on sees no new line below the chart; the settings dialog's
    // chart page has the check that turns it on.
    void statsLineOffByDefault() {
        TSettingsForm form;
        QVERIFY(!form.StatsLine());
        TPageFixture f(&form);
        FillLong(f.File, 60);
        f.Load();
        QTest::qWait(20);
        QVERIFY(f.Page.StatsLine()->isHidden());
        QVERIFY(f.Page.CursorPanel()->isHidden());
        QCOMPARE(f.Chart.itemCount(), 0);

        ScriptedModal modal;
        modal.Expect(QStringLiteral("SettingsForm"), [](QDialog& D) {
            auto* check = D.findChild<QCheckBox*>(QStringLiteral("StatsLineCheck"));
            QVERIFY(check);
            QVERIFY(!check->isChecked());
            QVERIFY(check->isVisibleTo(&D));
            check->click();
            D.accept();
        });
        f.Page.ChartSettingsButton->click();
        QVERIFY(form.StatsLine());
        QTRY_VERIFY(f.Page.StatsLine()->isVisible());
        QVERIFY(f.Page.StatsLine()->text().startsWith(QStringLiteral("Visible range: 60 points")));
    }

    // At the window's first size (a chart page of about 960 pixels, or the same at twice the
    // pixels) the whole read-out shows, Std. dev. included, without scrolling sideways.
    void readoutFits() {
        TPageFixture f;
        FillLong(f.File, 120);
        f.Load();
        f.Page.resize(960, 600);
        f.Page.CrossButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(20));
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(95));
        QCoreApplication::sendPostedEvents();
        auto* scroll = f.Page.CursorPanel()->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->isVisible());
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(scroll->widget()->width())
                                .arg(scroll->viewport()->width())));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    // "Copy" puts the read-out on the clipboard as tab-separated text.
    void copy() {
        TPageFixture f;
        FillLong(f.File, 120);
        f.Load();
        f.Page.CrossButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(20));
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.PixelOf(95));
        QGuiApplication::clipboard()->clear();
        auto* button =
            f.Page.CursorPanel()->findChild<QPushButton*>(QStringLiteral("CursorCopyButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Copy"));
        QTest::mouseClick(button, Qt::LeftButton);
        const QString text = QGuiApplication::clipboard()->text();
        const QStringList lines = SplitLines(text);
        const QList<QStringList> rows = f.Page.CursorPanel()->Rows();
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i].split(u'\t'), rows[i]);
        QCOMPARE(rows[1][3], QStringLiteral("1m 15s"));
        QCOMPARE(rows[1][5], QStringLiteral("76"));
        QCOMPARE(lines[1].split(u'\t')[1], DateTimeToStrMs(MSecsToDateTime(f.TimeOf(20))));

        // The click left the focus on "Copy": Escape still removes the cursors.
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Escape);
        QVERIFY(!f.Cursors().AnySet());
        QVERIFY(f.Page.CursorPanel()->isHidden());
    }
};

QTEST_MAIN(TestCursors)
#include "test_cursors.moc"
