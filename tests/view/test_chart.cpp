// SPDX-License-Identifier: GPL-3.0-or-later
// The log chart: series and sample times by measurands code, axis steps, legend check boxes,
// point markers, zoom records, the measuring read-out and the settings dialog's chart part.
#include "app/SettingsForm.h"
#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "support/ChartFixture.h"
#include "view/ChartAxis.h"
#include "view/ChartCursors.h"
#include "view/ChartHost.h"
#include "view/ChartPage.h"
#include "view/ChartSettings.h"
#include "view/DataSet.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"
#include "view/SummaryGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {
constexpr double Start = 46000.5; // 2025-12-09 12:00:00

// A logfile of Count raw values: 0 .. 10 bar, -40 .. 85 °C, 1 s apart.
void Fill(TLogfile& F, int Code, int Count, std::uint8_t Rate = 5) {
    F.Clear();
    F.SetMeasurands(std::uint8_t(Code));
    F.SetSamplerate(Rate);
    F.Reserve(Count);
    for (int i = 0; i < Count; ++i)
        F.AddData(std::uint16_t(6554 + (std::int64_t(i) * 977) % 52427));
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    F.SetStartTime(Start);
}

double Key(TDateTime T) {
    return MSecsToChartKey(DateTimeToMSecs(T));
}

// Answers each showing of the settings dialog (through the modal seam) with Script: OK when
// it returns true; records the page the dialog opened on.
class TScriptedSettings : public IModalResponder {
public:
    explicit TScriptedSettings(TSettingsForm& Form)
        : fForm(Form), fPrevious(SetModalResponder(this)) {}
    ~TScriptedSettings() override { SetModalResponder(fPrevious); }
    std::function<bool(TSettingsForm&)> Script;
    int Shown = 0;
    bool LastChartPage = false;
    int Run(QDialog& Dialog) override {
        if (&Dialog != &fForm) {
            QTest::qFail("not the settings dialog", __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        ++Shown;
        const auto* pages = fForm.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        LastChartPage = pages->currentIndex() == TSettingsForm::pgChart;
        return Script && Script(fForm) ? QDialog::Accepted : QDialog::Rejected;
    }

private:
    TSettingsForm& fForm;
    IModalResponder* fPrevious;
};

struct TFixture;
// The window around the fixture's page: its index, slots and data held.
struct TFixtureHost : IChartHost {
    TFixture& F;
    explicit TFixtureHost(TFixture& Fixture) : F(Fixture) {}
    int CurrentIndex() const override;
    TLogfile* File(int I) const override;
    bool DataHeld() const override;
    const TTarvo* Device() const override { return nullptr; }
    QString AskSaveFileName(const QString&, const QString&, const QString&) override {
        return QString();
    }
    void PictureSaved(const QString&) override {}
    QList<int> SelectedIndexes() const override;
};

// A data view over four logfile slots, as the main window wires it.
struct TFixture {
    std::array<TLogfile, 4> Files;
    int Index = 0;
    QList<int> Selected; // several rows of the list, the first selected first
    bool Held = true;
    TSettingsForm Form;
    TScriptedSettings Settings{Form};
    TFixtureHost Host{*this};
    TDataSet View;
    TChartPage& Page;
    TLogChart& Chart;

    TFixture() : Page(View.Chart()), Chart(*View.Chart().LogChart()) {
        Page.Attach(Host, Form);
        Page.SetZoomCursor(QCursor(Qt::PointingHandCursor));
        View.resize(1000, 600);
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
    }
    void Select(int I) {
        Index = I;
        Page.LoadLogChart(I);
        Chart.replot();
    }
    QLineEdit* Edit(const char* Name) { return Form.findChild<QLineEdit*>(Name); }
};

int TFixtureHost::CurrentIndex() const {
    return F.Index;
}
TLogfile* TFixtureHost::File(int I) const {
    return &F.Files[std::size_t(I)];
}
bool TFixtureHost::DataHeld() const {
    return F.Held;
}
QList<int> TFixtureHost::SelectedIndexes() const {
    return F.Selected;
}

QCPRange Range(QCPAxis* A) {
    return A->range();
}

// The index of the point nearest to chart key Key on a logfile of Last + 1 points, 1 s apart
// from Start.
std::int64_t NearestSecond(double Key, std::int64_t Last) {
    const double seconds = double(ChartKeyToMSecs(Key) - DateTimeToMSecs(Start)) / 1000.0;
    return std::clamp<std::int64_t>(std::llround(seconds), 0, Last);
}

// A wheel turned by Delta eighths of a degree (120: one step away from the user) at Pos.
void Wheel(QWidget& W, QPoint Pos, int Delta, Qt::KeyboardModifiers Keys = {}) {
    QWheelEvent e(QPointF(Pos), QPointF(W.mapToGlobal(Pos)), QPoint(), QPoint(0, Delta),
                  Qt::NoButton, Keys, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&W, &e);
}

// The ranges' equality up to a millionth of Span (the pixel-to-value conversions round).
bool Near(const QCPRange& A, const QCPRange& B, double Span) {
    return std::fabs(A.lower - B.lower) <= Span * 1e-6 &&
           std::fabs(A.upper - B.upper) <= Span * 1e-6;
}
} // namespace

class TestChart : public QObject {
    Q_OBJECT
private slots:
    void optimizeAxisStep_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("minor");
        QTest::newRow("0..10 on 300 px") << 0.0 << 10.0 << 300.0 << 1.0 << 4;
        QTest::newRow("0..10 on 200 px") << 0.0 << 10.0 << 200.0 << 2.0 << 3;
        QTest::newRow("0..0.001 on 300 px") << 0.0 << 0.001 << 300.0 << 0.0001 << 4;
        QTest::newRow("0..25 on 300 px: 2.5") << 0.0 << 25.0 << 300.0 << 2.5 << 4;
        QTest::newRow("0..25 on 400 px: 2") << 0.0 << 25.0 << 400.0 << 2.0 << 3;
        QTest::newRow("-40..85 on 300 px: 20") << -40.0 << 85.0 << 300.0 << 20.0 << 3;
        QTest::newRow("NaN density is below 4") << qQNaN() << 10.0 << 300.0 << 0.0001 << 4;
        QTest::newRow("beyond 5e4") << 0.0 << 1e9 << 300.0 << 50000.0 << 4;
        QTest::newRow("no height yet") << 0.0 << 10.0 << 0.0 << 50000.0 << 4;
    }
    void optimizeAxisStep() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, height);
        QFETCH(double, step);
        QFETCH(int, minor);
        const TAxisStep s = OptimizeAxisStep(min, max, height);
        QCOMPARE(s.Step, step);
        QCOMPARE(s.MinorTicks, minor);
    }

    void smoothEdge_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("expected");
        QTest::newRow("negative min down") << -1.23 << 2.0 << -2.0;
        QTest::newRow("positive max up") << 8.7 << 2.0 << 10.0;
        QTest::newRow("positive min moves up") << 1.3 << 0.5 << 1.5;
        QTest::newRow("negative max moves down") << -1.3 << 0.5 << -1.5;
        QTest::newRow("zero stays") << 0.0 << 2.0 << 0.0;
        QTest::newRow("a multiple within rounding noise stays") << 1.1 << 0.1 << 1.1;
    }
    void smoothEdge() {
        QFETCH(double, value);
        QFETCH(double, step);
        QFETCH(double, expected);
        QVERIFY(qFuzzyCompare(SmoothEdge(value, step) + 1, expected + 1));
        QVERIFY(std::isnan(SmoothEdge(qQNaN(), 2)));
    }

    // Smoothing at drawing time widens the axis; without it the ends stay exactly.
    void smoothingAtDrawing() {
        TFixture f;
        Fill(f.Files[0], 0, 10);
        f.Select(0);
        f.Chart.SetSmoothScales(false);
        f.Chart.yAxis->setRange(-1.23, 8.7);
        f.Chart.replot();
        QCOMPARE(Range(f.Chart.yAxis).lower, -1.23);
        QCOMPARE(Range(f.Chart.yAxis).upper, 8.7);
        f.Chart.SetSmoothScales(true);
        f.Chart.replot();
        const double step = OptimizeAxisStep(-1.23, 8.7, f.Chart.axisRect()->height()).Step;
        QCOMPARE(Range(f.Chart.yAxis).lower, SmoothEdge(-1.23, step));
        QCOMPARE(Range(f.Chart.yAxis).upper, SmoothEdge(8.7, step));
        QVERIFY(Range(f.Chart.yAxis).lower < -1.23);
    }

    // Whatever step the ticker holds, an axis gets few ticks: a range that the step would
    // crowd takes whole multiples of it.
    void stepTickerBoundsTicks_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("default step over 10 bar in Pa") << 1.0 << 0.0 << 1e6;
        QTest::newRow("largest step over 1000 bar in Pa") << 50000.0 << 0.0 << 1e8;
        QTest::newRow("smallest step, wide range") << 1e-4 << -10.0 << 10.0;
        QTest::newRow("few ticks keep their step") << 2.0 << -1.0 << 11.0;
    }
    void stepTickerBoundsTicks() {
        QFETCH(double, step);
        QFETCH(double, lower);
        QFETCH(double, upper);
        TStepTicker ticker;
        ticker.setTickStep(step);
        ticker.SetMinorTicks(4);
        QVector<double> ticks, subTicks;
        ticker.generate(QCPRange(lower, upper), QLocale::c(), u'g', 6, ticks, &subTicks, nullptr);
        QVERIFY2(ticks.size() >= 2 && ticks.size() <= TStepTicker::MaxTicks + 1,
                 qPrintable(QString::number(ticks.size())));
        QVERIFY(subTicks.size() <= 4 * ticks.size());
        const double spacing = ticks[1] - ticks[0];
        const double multiple = spacing / step;
        QVERIFY(multiple > 0.999 && std::fabs(multiple - std::round(multiple)) < 1e-6);
        if ((upper - lower) / step <= TStepTicker::MaxTicks) QCOMPARE(std::round(multiple), 1.0);
    }

    // A wide range in a small unit: every layout, the first of a chart that was never drawn
    // included, makes ticks at the steps of the range on show, not millions of ticks at a
    // step left from before (the ticker's default, or that of a logfile in bar).
    void wideRangeLayout_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("bar");
        QTest::newRow("0..10 bar in Pa") << 4 << 10.0;
        QTest::newRow("0..1000 bar in Pa") << 4 << 1000.0;
        QTest::newRow("0..1000 bar in mmH2O") << 8 << 1000.0;
    }
    void wideRangeLayout() {
        QFETCH(int, unit);
        QFETCH(double, bar);
        const auto fill = [&](TLogfile& L) {
            FillChartFixture(L);
            L.SetPressunit(std::uint8_t(unit));
            L.SetPMAX(bar);
        };
        // The most ticks of any layout of Chart, against increments 25 pixels apart and one
        // more at each end.
        const auto watch = [](TLogChart& Chart, int& Most, int& Allowed) {
            return QObject::connect(&Chart, &QCustomPlot::afterLayout, &Chart, [&] {
                for (QCPAxis* a : {Chart.yAxis, Chart.yAxis2})
                    Most = std::max(Most, int(a->tickVector().size()));
                Allowed = std::max(Allowed, Chart.axisRect()->height() / 25 + 3);
            });
        };

        TLogfile L;
        fill(L);
        TLogChart chart;
        chart.resize(1000, 600);
        chart.LoadLogChart(&L, false);
        int most = 0, allowed = 0;
        watch(chart, most, allowed);
        chart.setViewport(chart.rect());
        chart.LogChartBeforeDrawChart(); // the layout of a picture or a page
        QImage image(chart.size(), QImage::Format_RGB32);
        QCPPainter painter(&image);
        chart.toPainter(&painter, image.width(), image.height());
        painter.end();
        QVERIFY2(most >= 2 && most <= allowed, qPrintable(QString::number(most)));
        QVERIFY(chart.yAxis->range().upper >= double(L.PMAX_Unit()));

        // The window's chart, after a logfile in bar.
        TFixture f;
        Fill(f.Files[0], 0, 10);
        f.Select(0);
        fill(f.Files[1]);
        most = allowed = 0;
        const auto c = watch(f.Chart, most, allowed);
        f.Select(1);
        QObject::disconnect(c);
        QVERIFY2(most >= 2 && most <= allowed, qPrintable(QString::number(most)));
    }

    void points_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("temp");
        QTest::newRow("pressure, 10") << 0 << 10 << 10 << -1;
        QTest::newRow("pressure, 9") << 0 << 9 << 9 << -1;
        QTest::newRow("temperature, 10") << 1 << 10 << -1 << 10;
        QTest::newRow("temperature, 9") << 1 << 9 << -1 << 9;
        QTest::newRow("both, 10") << 2 << 10 << 5 << 5;
        QTest::newRow("both, 9") << 2 << 9 << 5 << 4;
        QTest::newRow("both, empty") << 2 << 0 << 0 << 0;
    }
    void points() {
        QFETCH(int, code);
        QFETCH(int, count);
        QFETCH(int, press);
        QFETCH(int, temp);
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, code, count);
        f.Select(0);
        QCOMPARE(f.Chart.Measurands(), code);
        QCOMPARE(f.Chart.SeriesCount(), (press >= 0) + (temp >= 0));
        const int step = code == 2 ? 2 : 1;
        const auto check = [&](QCPGraph* G, int N, int Offset, bool Pressure) {
            QCOMPARE(G->dataCount(), N);
            auto* g = qobject_cast<TSummaryGraph*>(G);
            QVERIFY(g);
            for (int i = 0; i < N; ++i) {
                QCOMPARE(g->PointKey(i), MSecsToChartKey(SampleMSecs(L, i)));
                const std::uint16_t raw = L.GetData(i * step + Offset);
                QCOMPARE(g->PointValue(i),
                         double(Pressure ? L.IncToFloatPress(raw) : L.IncToFloatTemp(raw)));
            }
        };
        if (press >= 0) {
            check(f.Chart.Series(0), press, 0, true);
            QCOMPARE(f.Chart.yAxis->label(), QStringLiteral("Pressure [bar]"));
            QCOMPARE(Range(f.Chart.yAxis).lower, 0.0);
        }
        if (temp >= 0) {
            QCPGraph* g = f.Chart.Series(code == 2 ? 1 : 0);
            check(g, temp, code == 2 ? 1 : 0, false);
            QCOMPARE(g->valueAxis(), code == 2 ? f.Chart.yAxis2 : f.Chart.yAxis);
            QCOMPARE(g->valueAxis()->label(), QStringLiteral("Temperature [°C]"));
        }
        QCOMPARE(f.Chart.yAxis2->visible(), code == 2);
        QVERIFY(!f.Chart.yAxis2->grid()->visible());
        // Bottom axis: StartTime .. EndTime, one interval after the last pair.
        QCOMPARE(Range(f.Chart.xAxis).lower, Key(Start));
        if (count > 0)
            QCOMPARE(Range(f.Chart.xAxis).upper, Key(L.EndTime()));
        else
            QVERIFY(Range(f.Chart.xAxis).upper > Key(Start));
    }

    // The chart's point times are the shared sample times, also far into a large logfile.
    void timesOfLargeLogfile() {
        TFixture f;
        TLogfile& L = f.Files[1];
        Fill(L, 0, 10000000, 0); // 125 ms
        f.Select(1);
        auto* g = qobject_cast<TSummaryGraph*>(f.Chart.Series(0));
        QVERIFY(g);
        QCOMPARE(g->dataCount(), 10000000);
        for (int i : {0, 1, 4999999, 9999999}) {
            const double key = g->PointKey(i);
            QCOMPARE(ChartKeyToMSecs(key), SampleMSecs(L, i));
            QCOMPARE(MSecsToDateTime(ChartKeyToMSecs(key)), SampleTime(L, i));
        }
        QCOMPARE(DateTimeToStr(SampleTime(L, 9999999)),
                 DateTimeToStr(MSecsToDateTime(ChartKeyToMSecs(g->PointKey(9999999)))));
        // The chart holds no copy of the points: its summary is a small part of the samples.
        QVERIFY(f.Chart.PointBytes() > 0);
        QVERIFY(f.Chart.PointBytes() <= L.Data().size() * sizeof(std::uint16_t) / 4);
    }

    void noLogfileAndUnknownCode() {
        TFixture f;
        Fill(f.Files[0], 7, 10);
        f.Select(0);
        QCOMPARE(f.Chart.SeriesCount(), 0);
        f.Select(-1);
        QCOMPARE(f.Chart.SeriesCount(), 0);
        QCOMPARE(f.Chart.Measurands(), -1);
    }

    void zoomWithOnlyTimeAssigned() {
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 100);
        L.CurrentZoom().Clear();
        L.CurrentZoom().SetTimeMin(IncMilliSecond(Start, 10000));
        L.CurrentZoom().SetTimeMax(IncMilliSecond(Start, 20000));
        f.Index = 0;
        f.Page.LoadLogChart(0);
        QCOMPARE(Range(f.Chart.yAxis).lower, 0.0);
        QCOMPARE(Range(f.Chart.yAxis).upper, 10.0);
        QCOMPARE(Range(f.Chart.yAxis2).lower, -40.0);
        QCOMPARE(Range(f.Chart.yAxis2).upper, 85.0);
        QCOMPARE(Range(f.Chart.xAxis).lower, Key(Start) + 10);
        QCOMPARE(Range(f.Chart.xAxis).upper, Key(Start) + 20);
    }

    // A click on a legend entry toggles its series; with pressure hidden, temperature moves
    // to the left axis with its full range, and back when pressure shows again.
    void legendRule() {
        TFixture f;
        Fill(f.Files[0], 2, 100);
        f.Files[0].CurrentZoom().SetPressMin(2);
        f.Files[0].CurrentZoom().SetPressMax(3);
        f.Select(0);
        QCPGraph* press = f.Chart.Series(0);
        QCPGraph* temp = f.Chart.Series(1);
        QCOMPARE(f.Chart.legend->itemCount(), 2);
        auto* item = qobject_cast<TCheckLegendItem*>(f.Chart.legend->item(0));
        QVERIFY(item);
        // A real click on the check box of the pressure entry.
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, item->BoxRect().center());
        QVERIFY(!press->visible());
        QCOMPARE(temp->valueAxis(), f.Chart.yAxis);
        QCOMPARE(Range(f.Chart.yAxis).lower, -40.0);
        QCOMPARE(Range(f.Chart.yAxis).upper, 85.0);
        QCOMPARE(f.Chart.yAxis->label(), temp->name());
        QVERIFY(!f.Chart.yAxis2->visible());
        f.Chart.ClickLegendItem(item);
        QVERIFY(press->visible());
        QCOMPARE(temp->valueAxis(), f.Chart.yAxis2);
        QCOMPARE(Range(f.Chart.yAxis).lower, 0.0); // the full range, not the zoom
        QCOMPARE(Range(f.Chart.yAxis).upper, 10.0);
        QCOMPARE(f.Chart.yAxis->label(), press->name());
        // Both hidden: pressure keeps the left axis.
        f.Chart.ClickLegendItem(f.Chart.legend->item(1));
        f.Chart.ClickLegendItem(item);
        QVERIFY(!press->visible() && !temp->visible());
        QCOMPARE(temp->valueAxis(), f.Chart.yAxis2);
        // With "Zoom Range" down a click on the legend still toggles its series.
        f.Page.ZoomButton->click();
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, item->BoxRect().center());
        QVERIFY(press->visible());
        QVERIFY(f.Chart.RubberBand());
    }

    void pointMarkers_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("pressure") << 0;
        QTest::newRow("temperature") << 1;
        QTest::newRow("both") << 2;
    }
    void pointMarkers() {
        QFETCH(int, code);
        TFixture f;
        Fill(f.Files[0], code, 10);
        f.Select(0);
        QCOMPARE(f.Chart.Series(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
        f.Page.PointsButton->click();
        const QColor first = code == 1 ? QColor(Qt::red) : QColor(Qt::blue);
        QCOMPARE(f.Chart.Series(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
        QCOMPARE(f.Chart.Series(0)->scatterStyle().pen().color(), first);
        QCOMPARE(f.Chart.Series(0)->scatterStyle().brush().color(), QColor(Qt::white));
        if (code == 2) QCOMPARE(f.Chart.Series(1)->scatterStyle().pen().color(), QColor(Qt::red));
        // The state goes with the next load.
        Fill(f.Files[1], code, 5);
        f.Select(1);
        QCOMPARE(f.Chart.Series(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
        f.Page.PointsButton->click();
        QCOMPARE(f.Chart.Series(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    }

    // OK in the settings dialog re-colours the curves; Cancel brings the colours back.
    void coloursAfterSettings() {
        TFixture f;
        Fill(f.Files[0], 2, 10);
        f.Select(0);
        QCOMPARE(f.Chart.Series(0)->pen().color(), QColor(Qt::blue));
        f.Settings.Script = [](TSettingsForm& Form) {
            Form.SetPressColor(0x008000); // green
            Form.SetTempColor(0x800080);  // purple
            return true;
        };
        f.Page.SettingsClick(false);
        QCOMPARE(f.Chart.Series(0)->pen().color(), QColor(0, 128, 0));
        QCOMPARE(f.Chart.Series(1)->pen().color(), QColor(128, 0, 128));
        f.Settings.Script = [](TSettingsForm& Form) {
            Form.SetPressColor(0x0000FF);
            return false;
        };
        f.Page.SettingsClick(false);
        QCOMPARE(f.Chart.Series(0)->pen().color(), QColor(0, 128, 0));
        // And the next load takes the colours of the settings.
        f.Select(0);
        QCOMPARE(f.Chart.Series(1)->pen().color(), QColor(128, 0, 128));
    }

    void settingsPage() {
        TFixture f;
        f.Page.ChartSettingsButton->click();
        QCOMPARE(f.Settings.Shown, 1);
        QVERIFY(f.Settings.LastChartPage);
        f.Page.SettingsClick(false);
        QVERIFY(!f.Settings.LastChartPage);
        // With nothing to show it (no responder), the dialog counts as cancelled.
        TSettingsForm form;
        IModalResponder* installed = SetModalResponder(nullptr);
        QVERIFY(!form.ShowModal(true));
        SetModalResponder(installed);
    }

    // A rubber band zooms all axes and is stored; the logfile shows it when selected again;
    // "Zoom All" returns to and stores the full ranges.
    void rubberBandZoomAndZoomAll() {
        TFixture f;
        Fill(f.Files[0], 2, 1000);
        Fill(f.Files[1], 0, 50);
        f.Select(0);
        f.Page.ZoomButton->click();
        QVERIFY(f.Chart.RubberBand());
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint a = r.topLeft() + QPoint(r.width() / 4, r.height() / 4);
        const QPoint b = r.topLeft() + QPoint(r.width() / 2, r.height() / 2);
        QTest::mousePress(&f.Chart, Qt::LeftButton, {}, a);
        QTest::mouseMove(&f.Chart, a + QPoint(10, 10));
        QTest::mouseMove(&f.Chart, b);
        QTest::mouseRelease(&f.Chart, Qt::LeftButton, {}, b);
        const QCPRange x = Range(f.Chart.xAxis), p = Range(f.Chart.yAxis),
                       t = Range(f.Chart.yAxis2);
        QVERIFY(x.size() < (Key(f.Files[0].EndTime()) - Key(Start)) / 3);
        QVERIFY(p.size() < 10.0 / 2);
        QVERIFY(t.size() < 125.0 / 2);
        const TZoom& z = f.Files[0].CurrentZoom();
        QCOMPARE(z.PressMin(), p.lower);
        QCOMPARE(z.PressMax(), p.upper);
        QCOMPARE(z.TempMin(), t.lower);
        QCOMPARE(z.TempMax(), t.upper);
        QCOMPARE(ChartKeyToMSecs(Key(z.TimeMin())), ChartKeyToMSecs(x.lower));

        f.Select(1);
        f.Index = 0;
        f.Page.LoadLogChart(0);
        QCOMPARE(Range(f.Chart.yAxis), p);
        QCOMPARE(Range(f.Chart.yAxis2), t);
        QCOMPARE(ChartKeyToMSecs(Range(f.Chart.xAxis).upper), ChartKeyToMSecs(x.upper));

        f.Page.ShowAllButton->click();
        QCOMPARE(Range(f.Chart.yAxis), QCPRange(0, 10));
        QCOMPARE(Range(f.Chart.yAxis2), QCPRange(-40, 85));
        QCOMPARE(z.PressMin(), 0.0);
        QCOMPARE(z.TempMax(), 85.0);
        QCOMPARE(z.TimeMin(), Start);
        QCOMPARE(z.TimeMax(), f.Files[0].EndTime());
        f.Select(1);
        f.Index = 0;
        f.Page.LoadLogChart(0);
        QCOMPARE(Range(f.Chart.xAxis).lower, Key(Start));
        QCOMPARE(Range(f.Chart.xAxis).upper, Key(f.Files[0].EndTime()));
    }

    // "Apply" shows and stores the manual zoom at once; Cancel afterwards restores both.
    void applyThenCancel() {
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 0, 100);
        f.Select(0);
        double applied = 0;
        f.Settings.Script = [&](TSettingsForm& Form) {
            f.Edit("PressMin")->setText(QStringLiteral("2"));
            f.Edit("PressMax")->setText(QStringLiteral("4"));
            Form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            applied = Range(f.Chart.yAxis).upper;
            [&] { QCOMPARE(L.CurrentZoom().PressMax(), 4.0); }();
            return false;
        };
        f.Page.ChartSettingsButton->click();
        QCOMPARE(applied, 4.0);
        QCOMPARE(L.CurrentZoom().PressMin(), 0.0);
        QCOMPARE(L.CurrentZoom().PressMax(), 10.0);
        QCOMPARE(Range(f.Chart.yAxis), QCPRange(0, 10));

        // OK keeps it.
        f.Settings.Script = [&](TSettingsForm& Form) {
            f.Edit("PressMax")->setText(QStringLiteral("6"));
            Form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            return true;
        };
        f.Page.SettingsClick(false);
        QCOMPARE(L.CurrentZoom().PressMax(), 6.0);
        QCOMPARE(Range(f.Chart.yAxis).upper, 6.0);

        // Without data held the manual zoom is not offered and nothing is stored.
        f.Held = false;
        f.Settings.Script = [&](TSettingsForm& Form) {
            return !Form.findChild<QWidget*>(QStringLiteral("ZoomBox"))->isEnabled();
        };
        f.Page.SettingsClick(false);
        QCOMPARE(L.CurrentZoom().PressMax(), 6.0);
    }

    void readout_data() {
        QTest::addColumn<QPoint>("offset"); // from the plot rectangle's left/top; -1: outside
        QTest::addColumn<int>("where");     // 0 relative to top left, 1 to bottom right
        QTest::addColumn<bool>("inside");
        QTest::newRow("inside") << QPoint(100, 80) << 0 << true;
        QTest::newRow("top left corner") << QPoint(0, 0) << 0 << true;
        QTest::newRow("bottom right corner") << QPoint(0, 0) << 1 << true;
        QTest::newRow("left of the border") << QPoint(-1, 50) << 0 << false;
        QTest::newRow("below the border") << QPoint(-50, 1) << 1 << false;
    }
    void readout() {
        QFETCH(QPoint, offset);
        QFETCH(int, where);
        QFETCH(bool, inside);
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 100);
        f.Select(0);
        f.Page.CrossButton->click();
        QVERIFY(f.View.MeasurePanel()->isVisible());
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint pos =
            (where == 0 ? r.topLeft() : QPoint(r.left() + r.width(), r.top() + r.height())) +
            offset;
        QCOMPARE(f.Page.InPlotRect(pos), inside);
        QTest::mouseMove(&f.Chart, pos);
        TMeasurePanel& m = *f.View.MeasurePanel();
        if (inside) {
            QCOMPARE(f.Chart.cursor().shape(), Qt::CrossCursor);
            // The point nearest in time to the pointer (50 points, 1 s apart), whatever its
            // height.
            const std::int64_t k = NearestSecond(f.Chart.xAxis->pixelToCoord(pos.x()), 49);
            QCOMPARE(m.YLabelPress->text(),
                     L.PressToStr(L.IncToFloatPress(L.GetData(2 * k))) + QStringLiteral(" bar"));
            QCOMPARE(m.YLabelTemp->text(),
                     L.TempToStr(L.IncToFloatTemp(L.GetData(2 * k + 1))) + QStringLiteral(" °C"));
            QCOMPARE(m.XLabel->text(),
                     DateTimeToStr(MSecsToDateTime(DateTimeToMSecs(Start) + k * 1000)));
        } else {
            QCOMPARE(f.Chart.cursor().shape(), Qt::ArrowCursor);
            for (QLabel* l : {m.XLabel, m.YLabelPress, m.YLabelTemp})
                QCOMPARE(l->text(), QStringLiteral("- - -"));
        }
        // "Zoom Range" releases "Measure"; the pointer then shows the zoom cursor and the
        // read-out goes with "Measure", on the table page as well.
        f.Page.ZoomButton->click();
        QVERIFY(!f.Page.CrossButton->isChecked());
        f.Page.LogChartMouseMove(pos);
        QCOMPARE(f.Chart.cursor().shape(), inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
        QVERIFY(!m.isVisible());
        f.View.setCurrentIndex(1);
        QVERIFY(!m.isVisible());
        f.View.setCurrentIndex(0);
        // Pressed again, it shows no old values.
        f.Page.CrossButton->click();
        QVERIFY(m.isVisible());
        for (QLabel* l : {m.XLabel, m.YLabelPress, m.YLabelTemp})
            QCOMPARE(l->text(), QStringLiteral("- - -"));
        QVERIFY(!f.Page.ZoomButton->isChecked());
        QVERIFY(!f.Chart.RubberBand());
        f.Page.CrossButton->click();
        QVERIFY(!m.isVisible());
    }

    void readoutSingleMeasurand() {
        TFixture f;
        Fill(f.Files[0], 1, 100);
        f.Select(0);
        f.Page.CrossButton->click();
        const QPoint pos = f.Chart.axisRect()->rect().center();
        f.Page.LogChartMouseMove(pos);
        TMeasurePanel& m = *f.View.MeasurePanel();
        QCOMPARE(m.YLabelPress->text(), QStringLiteral("- - -"));
        const TLogfile& L = f.Files[0];
        const std::int64_t k = NearestSecond(f.Chart.xAxis->pixelToCoord(pos.x()), 99);
        QCOMPARE(m.YLabelTemp->text(),
                 L.TempToStr(L.IncToFloatTemp(L.GetData(std::int32_t(k)))) + QStringLiteral(" °C"));
    }

    // Tool bar: the nine buttons below the legend, never over the plot.
    void toolBar() {
        TFixture f;
        Fill(f.Files[0], 2, 10);
        f.Select(0);
        const QStringList names{"ZoomButton",  "ShowAllButton", "CopyButton",
                                "CrossButton", "PrintButton",   "ExpBmpButton",
                                "ToolButton1", "PointsButton",  "ChartSettingsButton"};
        QStringList found;
        for (QToolButton* b : f.View.ChartToolBar()->findChildren<QToolButton*>())
            if (!b->objectName().isEmpty() && names.contains(b->objectName())) {
                found << b->objectName();
                QVERIFY2(!b->autoRaise(), "drawn as a button, not as plain text");
            }
        QCOMPARE(found.size(), 9);
        QCOMPARE(f.Page.CrossButton->toolTip(),
                 QStringLiteral("Show Measurement Values at Cursor Position"));
        const QRect legend = f.Chart.LegendRect();
        const QRect panel = f.Page.ToolBtnPanel()->geometry();
        QCOMPARE(panel.top(), legend.bottom() + 20);
        QCOMPARE(panel.left(), legend.left());
        QCOMPARE(panel.width(), legend.width());
        QVERIFY(!panel.intersects(f.Chart.axisRect()->rect()));
        QVERIFY(!legend.intersects(f.Chart.axisRect()->rect()));
    }

    // A clicked page tab takes the focus, and Ctrl+Tab switches between Chart and Table
    // while the focus is on the view: on the tab bar, in the chart or in the table.
    void ctrlTabSwitchesPages() {
        TFixture f;
        Fill(f.Files[0], 2, 10);
        f.Select(0);
        f.View.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.View));
        auto* bar = f.View.findChild<QTabBar*>();
        QVERIFY(bar);
        // A click on a tab gives the tab bar the focus; Ctrl+Tab and the arrows go on from it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(f.View.currentIndex(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), bar);
        QTest::keyClick(bar, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.View.currentIndex(), 0);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(f.View.currentIndex(), 1);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(f.View.currentIndex(), 0);
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, f.Chart.axisRect()->rect().center());
        QTRY_COMPARE(QApplication::focusWidget(), &f.Chart);
        QTest::keyClick(&f.Chart, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.View.currentIndex(), 1);
        QWidget* grid = f.View.StringGrid();
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.View.currentIndex(), 0);
    }

    // However low the chart (a small window, four logfiles' legend, their statistics), no tool
    // button lies outside it: those that find no room are in the menu of "More", which
    // acts as they do.
    void toolBarStaysInside_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("height"); // of the data view
        QTest::addColumn<bool>("all");   // every button fits
        QTest::newRow("one logfile, tall") << 1 << 600 << true;
        QTest::newRow("four logfiles, tall") << 4 << 600 << true;
        QTest::newRow("four logfiles, low") << 4 << 330 << false;
        QTest::newRow("one logfile, low") << 1 << 200 << false;
        QTest::newRow("one logfile, very low") << 1 << 160 << false;
    }
    void toolBarStaysInside() {
        QFETCH(int, files);
        QFETCH(int, height);
        QFETCH(bool, all);
        TFixture f;
        for (int i = 0; i < files; ++i) {
            Fill(f.Files[std::size_t(i)], 2, 100);
            f.Files[std::size_t(i)].SetSensorSerialNo(1000 + i);
        }
        f.Selected.clear();
        if (files > 1)
            for (int i = 0; i < files; ++i)
                f.Selected << i;
        f.Select(0);
        // Shrunk after loading, as a window is: the bar follows the chart.
        f.View.resize(1000, height);
        QTRY_COMPARE(f.View.height(), height);
        QCoreApplication::sendPostedEvents();
        f.Chart.replot();
        const QRect chart = f.Chart.rect();
        const auto inside = [&](QWidget* W) {
            const QRect r(W->mapTo(&f.Chart, QPoint(0, 0)), W->size());
            return chart.contains(r);
        };
        auto* more = f.View.ChartToolBar()->findChild<QToolButton*>(QStringLiteral("MoreButton"));
        QVERIFY(more);
        QStringList hidden;
        const QList<QToolButton*> buttons{
            f.Page.ZoomButton,    f.Page.ShowAllButton,       f.Page.BackButton,
            f.Page.ForwardButton, f.Page.CopyButton,          f.Page.CrossButton,
            f.Page.PrintButton,   f.Page.ExpBmpButton,        f.Page.ExportDataButton,
            f.Page.PointsButton,  f.Page.ChartSettingsButton, f.Page.HoldTestButton};
        for (QToolButton* b : buttons) {
            if (b->isVisible())
                QVERIFY2(inside(b), qPrintable(b->objectName()));
            else
                hidden << b->text();
        }
        QCOMPARE(hidden.isEmpty(), all);
        QCOMPARE(more->isVisible(), !all);
        QVERIFY(hidden.size() < buttons.size()); // at least one button stays in the bar
        if (all) return;
        QVERIFY(inside(more));
        // The menu holds the others, in their order; "Show Points" from it shows the points.
        QMenu* menu = more->menu();
        emit menu->aboutToShow();
        QStringList listed;
        for (QAction* a : menu->actions())
            listed << a->text();
        QCOMPARE(listed, hidden);
        QAction* points = menu->findChild<QAction*>(QStringLiteral("PointsButton"));
        QVERIFY(points && points->isCheckable() && !points->isChecked());
        points->trigger();
        QVERIFY(f.Page.PointsButton->isChecked());
        QVERIFY(f.Chart.PointsShown());
    }

    // Readable bottom-axis labels from a second to a year: distinct, and no wider than the
    // space between two ticks.
    // On a narrow chart (a small window, several logfiles' legend beside it) there are fewer
    // ticks, never overlapping labels: milliseconds of a live recording, dates alone.
    void dateLabels_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("width"); // of the data view
        QTest::addColumn<int>("least"); // labels at least
        QTest::newRow("1 s") << 1.0 << 1000 << 3;
        QTest::newRow("1 min") << 60.0 << 1000 << 3;
        QTest::newRow("1 h") << 3600.0 << 1000 << 3;
        QTest::newRow("1 d") << 86400.0 << 1000 << 3;
        QTest::newRow("1 y") << 86400.0 * 365 << 1000 << 3;
        QTest::newRow("2.5 s, narrow") << 2.5 << 560 << 2;
        QTest::newRow("12.5 s, narrow") << 12.5 << 560 << 2;
        QTest::newRow("6 days, narrow") << 6 * 86400.0 << 560 << 2;
        QTest::newRow("40 days, narrow") << 40 * 86400.0 << 560 << 2;
        QTest::newRow("1 s, very narrow") << 1.0 << 420 << 2;
    }
    void dateLabels() {
        QFETCH(double, span);
        QFETCH(int, width);
        QFETCH(int, least);
        TFixture f;
        f.View.resize(width, 600);
        Fill(f.Files[0], 0, 10);
        f.Select(0);
        f.Chart.xAxis->setRange(Key(Start), Key(Start) + span);
        f.Chart.replot();
        f.Chart.replot(); // the second drawing has the margins the first one's labels need
        const QVector<QString> labels = f.Chart.xAxis->tickVectorLabels();
        const QVector<double> ticks = f.Chart.xAxis->tickVector();
        QVERIFY2(labels.size() >= least, qPrintable(labels.join(' ')));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        const double gap =
            f.Chart.xAxis->coordToPixel(ticks[1]) - f.Chart.xAxis->coordToPixel(ticks[0]);
        const QFontMetrics fm(f.Chart.xAxis->tickLabelFont());
        for (const QString& l : labels)
            QVERIFY2(fm.boundingRect(QRect(), 0, l).width() < gap, qPrintable(l));
        // Wall clock as recorded: 12:00 shows as 12:00 whatever the machine's zone.
        if (span <= 3600) QVERIFY(labels.join(' ').contains(QStringLiteral("12:00")));
    }

    // A label shows every part of the time in which neighbouring ticks differ.
    void dateFormat_data() {
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("time");
        QTest::newRow("0.5 s") << 0.5 << "hh:mm:ss.zzz\n";
        QTest::newRow("10 s") << 10.0 << "hh:mm:ss\n";
        QTest::newRow("150 s") << 150.0 << "hh:mm:ss\n";
        QTest::newRow("30 min") << 1800.0 << "hh:mm\n";
        QTest::newRow("36 h") << 129600.0 << "hh:mm\n";
        QTest::newRow("2 days") << 172800.0 << "";
    }
    void dateFormat() {
        QFETCH(double, step);
        QFETCH(QString, time);
        const QLocale c(QLocale::C);
        QCOMPARE(TDateTimeTicker::FormatForStep(step, c),
                 time + c.dateFormat(QLocale::ShortFormat));
    }

    // Several logfiles selected: a curve per measurand of each, a colour per logfile (its
    // temperature dashed), legend names of start time and sensor serial, and pressure and
    // temperature converted into the units of the first logfile that has them.
    void severalLogfiles_data() {
        QTest::addColumn<QList<int>>("codes");      // measurands code of each logfile
        QTest::addColumn<QList<int>>("pressUnits"); // 0 bar, 1 mbar, 2 psi
        QTest::addColumn<QList<int>>("tempUnits");  // 0 °C, 1 °F, 2 K
        QTest::addColumn<QString>("pressLabel");
        QTest::addColumn<QString>("tempLabel");
        // The last row is selected first, then the others from the top.
        QTest::newRow("bar and °C into psi and °F")
            << QList<int>{2, 2} << QList<int>{0, 2} << QList<int>{0, 1} << "Pressure [psi]"
            << "Temperature [°F]";
        QTest::newRow("bar into mbar, °F into K, first without pressure")
            << QList<int>{2, 0, 1} << QList<int>{1, 0, 0} << QList<int>{1, 0, 2}
            << "Pressure [mbar]"
            << "Temperature [K]";
        QTest::newRow("first without temperature")
            << QList<int>{1, 0} << QList<int>{0, 2} << QList<int>{2, 0} << "Pressure [psi]"
            << "Temperature [K]";
        QTest::newRow("temperature only, on the left")
            << QList<int>{1, 1} << QList<int>{0, 0} << QList<int>{0, 2} << QString()
            << "Temperature [K]";
    }
    void severalLogfiles() {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, pressUnits);
        QFETCH(QList<int>, tempUnits);
        QFETCH(QString, pressLabel);
        QFETCH(QString, tempLabel);
        TFixture f;
        const int n = int(codes.size());
        for (int k = 0; k < n; ++k) {
            TLogfile& L = f.Files[std::size_t(k)];
            Fill(L, codes[k], 40 + k);
            L.SetPressunit(std::uint8_t(pressUnits[k]));
            L.SetTempunit(std::uint8_t(tempUnits[k]));
            L.SetSensorSerialNo(4700 + k);
            L.SetStartTime(Start + k * 0.25);
        }
        // The first selected is the last row: the order of selection counts, not the rows'.
        f.Selected = {n - 1};
        for (int k = 0; k < n - 1; ++k)
            f.Selected << k;
        f.Select(n - 1);
        QVERIFY(f.Chart.Several());
        QVERIFY(f.Page.AlignPanel->isVisible());

        // Engineering values worked out here: bar from the raw value over 0 .. 10 bar, °C
        // from the raw value over -40 .. 85 °C, then into the unit of the chart.
        const double barIn[] = {1, 1000, 14.503775};
        const auto inPress = [&](double Bar) {
            const int first = [&] {
                for (int k : f.Selected)
                    if (codes[k] != 1) return pressUnits[k];
                return 0;
            }();
            return Bar * barIn[first];
        };
        const auto inTemp = [&](double Celsius) {
            int unit = 0;
            for (int k : f.Selected)
                if (codes[k] != 0) {
                    unit = tempUnits[k];
                    break;
                }
            return unit == 1 ? Celsius * 1.8 + 32 : unit == 2 ? Celsius + 273.15 : Celsius;
        };
        int g = 0;
        QSet<QRgb> colours;
        for (int k : f.Selected) {
            const TLogfile& L = f.Files[std::size_t(k)];
            const QString title =
                DateTimeToStr(L.StartTime()) + ", S/N " + QString::number(4700 + k);
            const int step = codes[k] == 2 ? 2 : 1;
            QColor colour;
            for (const bool pressure : {true, false}) {
                if ((pressure && codes[k] == 1) || (!pressure && codes[k] == 0)) continue;
                auto* s = qobject_cast<TSummaryGraph*>(f.Chart.Series(g++));
                QVERIFY(s);
                QCOMPARE(s->name(), title + (pressure ? ": Pressure" : ": Temperature"));
                QCOMPARE(s->pen().style(), pressure ? Qt::SolidLine : Qt::DashLine);
                if (colour.isValid()) QCOMPARE(s->pen().color(), colour); // one per logfile
                colour = s->pen().color();
                QCOMPARE(s->valueAxis(),
                         pressure || pressLabel.isEmpty() ? f.Chart.yAxis : f.Chart.yAxis2);
                const int count = 40 + k; // an odd count leaves the last pressure alone
                QCOMPARE(s->dataCount(), codes[k] != 2 ? count : (count + pressure) / 2);
                for (int i : {0, 3, 17}) {
                    const int raw = L.GetData(i * step + (pressure ? 0 : step - 1));
                    // The logfile's own temperature unit, then back to °C.
                    const int u = tempUnits[k];
                    const double own = u == 1   ? raw * 0.00343322 - 40
                                       : u == 2 ? raw * 0.00190734 + 233.15
                                                : raw * 0.00190734 - 40;
                    const double celsius = u == 1 ? (own - 32) / 1.8 : u == 2 ? own - 273.15 : own;
                    const double want =
                        pressure ? inPress((raw - 6554) / 52427.0 * 10) : inTemp(celsius);
                    QVERIFY2(std::fabs(s->PointValue(i) - want) <=
                                 1e-5 * std::max(1.0, std::fabs(want)),
                             qPrintable(QStringLiteral("%1: %2 != %3")
                                            .arg(s->name())
                                            .arg(s->PointValue(i))
                                            .arg(want)));
                    QCOMPARE(s->PointKey(i), MSecsToChartKey(SampleMSecs(L, i)));
                }
            }
            QVERIFY(!colours.contains(colour.rgb()));
            colours.insert(colour.rgb());
        }
        QCOMPARE(f.Chart.SeriesCount(), g);
        QCOMPARE(f.Chart.legend->itemCount(), g);
        QCOMPARE(f.Chart.yAxis->label(), pressLabel.isEmpty() ? tempLabel : pressLabel);
        QCOMPARE(f.Chart.yAxis2->visible(), !pressLabel.isEmpty());
        if (!pressLabel.isEmpty()) QCOMPARE(f.Chart.yAxis2->label(), tempLabel);
        // The first logfile's colour is the pressure colour of the settings.
        QCOMPARE(f.Chart.Series(0)->pen().color(), f.Chart.PressColor());
        // "Show Points": every curve's markers outlined in its own colour.
        f.Page.PointsButton->click();
        for (int i = 0; i < g; ++i) {
            QCOMPARE(f.Chart.Series(i)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
            QCOMPARE(f.Chart.Series(i)->scatterStyle().pen().color(),
                     f.Chart.Series(i)->pen().color());
        }
        f.Page.PointsButton->click();
        QCOMPARE(f.Chart.Series(g - 1)->scatterStyle().shape(), QCPScatterStyle::ssNone);

        // One logfile selected again: its own chart, the choice gone.
        f.Selected = {1};
        f.Select(1);
        QVERIFY(!f.Chart.Several());
        QCOMPARE(f.Chart.Measurands(), codes[1]);
        QVERIFY(!f.Page.AlignPanel->isVisible());
        QCOMPARE(f.Chart.legend->itemCount(), codes[1] == 2 ? 2 : 1);
    }

    // Pressures of different types side by side: converted into the first logfile's type and
    // unit where the relation is known (absolute = relative + 1.01325 bar; a tared reading is
    // the absolute one less 1.01325 bar), the legend saying so; an unknown type is only
    // converted by unit and marked.
    void severalPressureTypes_data() {
        QTest::addColumn<int>("firstType");
        QTest::addColumn<int>("firstUnit"); // 0 bar, 1 mbar, 2 psi
        QTest::addColumn<int>("otherType");
        QTest::addColumn<int>("otherUnit");
        QTest::addColumn<double>("addBar"); // added to the other's pressure, in bar
        QTest::addColumn<QString>("note");  // in the other's legend entry
        QTest::newRow("same type") << 0 << 0 << 0 << 1 << 0.0 << QString();
        QTest::newRow("absolute beside relative")
            << 0 << 0 << 1 << 0 << -1.01325 << "absolute as relative, -1.01325 bar";
        QTest::newRow("relative beside absolute, mbar")
            << 1 << 1 << 0 << 0 << 1.01325 << "relative as absolute, +1013.25 mbar";
        QTest::newRow("tared beside absolute, psi")
            << 1 << 2 << 2 << 0 << 1.01325 << "absolute (tared) as absolute, +14.6959 psi";
        QTest::newRow("absolute beside tared")
            << 2 << 0 << 1 << 1 << -1.01325 << "absolute as absolute (tared), -1.01325 bar";
        QTest::newRow("tared beside relative")
            << 0 << 0 << 2 << 0 << 0.0 << "absolute (tared) as relative";
        QTest::newRow("unknown type")
            << 0 << 0 << 7 << 1 << 0.0 << "pressure type unknown, not converted";
    }
    void severalPressureTypes() {
        QFETCH(int, firstType);
        QFETCH(int, firstUnit);
        QFETCH(int, otherType);
        QFETCH(int, otherUnit);
        QFETCH(double, addBar);
        QFETCH(QString, note);
        TFixture f;
        for (int k = 0; k < 2; ++k) {
            TLogfile& L = f.Files[std::size_t(k)];
            Fill(L, 0, 30);
            L.SetPresstype(std::uint8_t(k == 0 ? firstType : otherType));
            L.SetPressunit(std::uint8_t(k == 0 ? firstUnit : otherUnit));
            L.SetSensorSerialNo(4800 + k);
        }
        f.Selected = {0, 1};
        f.Select(0);
        QVERIFY(f.Chart.Several());
        const TLogfile& other = f.Files[1];
        auto* s = qobject_cast<TSummaryGraph*>(f.Chart.Series(1));
        QVERIFY(s);
        QCOMPARE(s->name(), TLogChart::FileTitle(other) + ": Pressure" +
                                (note.isEmpty() ? QString() : " (" + note + ")"));
        QCOMPARE(f.Chart.Series(0)->name(), TLogChart::FileTitle(f.Files[0]) + ": Pressure");
        const double barIn[] = {1, 1000, 14.503775};
        for (int i : {0, 7, 21}) {
            const double own = double(other.IncToFloatPress(other.GetData(i)));
            const double want = (own / barIn[otherUnit] + addBar) * barIn[firstUnit];
            QVERIFY2(std::fabs(s->PointValue(i) - want) <= 1e-5 * std::max(1.0, std::fabs(want)),
                     qPrintable(QStringLiteral("%1 != %2").arg(s->PointValue(i)).arg(want)));
        }
        // The pressure axis spans the converted range of both.
        const double otherLo =
            (double(other.PMIN_Unit()) / barIn[otherUnit] + addBar) * barIn[firstUnit];
        QVERIFY(f.Chart.yAxis->range().lower <= otherLo + 1e-9);
    }

    // "by time of day" puts each logfile at its wall-clock times; "from start" puts each at
    // the time since its own start, the axis then showing elapsed time.
    void severalAlignment() {
        TFixture f;
        Fill(f.Files[0], 0, 100, 5); // 1 s apart
        Fill(f.Files[1], 2, 60, 5);
        f.Files[1].SetStartTime(Start + 1.5); // a day and a half later
        f.Selected = {0, 1};
        f.Select(0);
        QVERIFY(f.Chart.Several());
        QVERIFY(f.Page.TimeOfDayButton->isChecked());
        const auto curve = [&](int I) { return qobject_cast<TSummaryGraph*>(f.Chart.Series(I)); };
        QCOMPARE(curve(0)->PointKey(99), Key(Start) + 99);
        QCOMPARE(curve(1)->PointKey(0), Key(Start + 1.5));
        QCOMPARE(Range(f.Chart.xAxis).lower, Key(Start));
        QCOMPARE(Range(f.Chart.xAxis).upper, Key(f.Files[1].EndTime()));
        QVERIFY(f.Chart.xAxis->ticker().dynamicCast<QCPAxisTickerTime>().isNull());

        f.Page.FromStartButton->click();
        QVERIFY(f.Chart.FromStart());
        for (int s = 0; s < 3; ++s) {
            QCOMPARE(curve(s)->PointKey(0), 0.0);
            QCOMPARE(curve(s)->PointKey(29), 29.0);
        }
        QCOMPARE(curve(0)->dataCount(), 100);
        QCOMPARE(Range(f.Chart.xAxis).lower, 0.0);
        QCOMPARE(Range(f.Chart.xAxis).upper, 100.0); // the longer one ends after 100 s
        QVERIFY(!f.Chart.xAxis->ticker().dynamicCast<QCPAxisTickerTime>().isNull());
        // "Zoom All" keeps the alignment chosen; one logfile goes back to the wall clock.
        f.Chart.xAxis->setRange(10, 20);
        f.Page.ShowAllButton->click();
        QCOMPARE(Range(f.Chart.xAxis).upper, 100.0);
        QVERIFY(f.Chart.FromStart());
        f.Selected.clear();
        f.Select(1);
        QVERIFY(!f.Chart.FromStart());
        QCOMPARE(Range(f.Chart.xAxis).lower, Key(Start + 1.5));
    }

    // The measuring cursors beside several logfiles on the wall clock: they stand on the
    // first logfile's points, and the table reads each logfile in its own rows (nothing where
    // a cursor lies outside its time); from each start they stay, each logfile read at the
    // same time since its start.
    void cursorsOnSeveralLogfiles() {
        TFixture f;
        Fill(f.Files[0], 0, 100, 5); // 1 s apart
        Fill(f.Files[1], 0, 50, 5);
        Fill(f.Files[2], 1, 40, 5);
        f.Files[2].SetStartTime(IncMilliSecond(Start, 20000)); // begins 20 s later
        for (int k = 0; k < 3; ++k)
            f.Files[std::size_t(k)].SetSensorSerialNo(4700 + k);
        f.Selected = {0, 1, 2};
        f.Select(0);
        TChartCursors& c = *f.Page.Cursors();
        QVERIFY(c.Set(0, SampleMSecs(f.Files[0], 10)));
        QVERIFY(c.Set(1, SampleMSecs(f.Files[0], 30)));
        QList<QStringList> rows = f.Page.CursorPanel()->Rows();
        const auto row = [&](int K, const QString& What) {
            const QString name = TLogChart::FileTitle(f.Files[std::size_t(K)]) + ": " + What;
            for (const QStringList& r : rows)
                if (r.first() == name) return r;
            return QStringList();
        };
        const int points = 5; // the column of "Points" in the header
        QCOMPARE(rows.first()[points], QStringLiteral("Points"));
        QCOMPARE(row(0, "Time")[points], QStringLiteral("21"));
        QCOMPARE(row(1, "Time")[points], QStringLiteral("21"));
        const TLogfile& L1 = f.Files[1];
        QCOMPARE(row(1, "Pressure")[1], L1.PressToStr(L1.IncToFloatPress(L1.GetData(10))) + " bar");
        // The third begins after A: nothing at A, B on its point 10 (30 s from the first).
        QCOMPARE(row(2, "Time")[1], LogfileText::NoValue);
        const TLogfile& L2 = f.Files[2];
        QCOMPARE(row(2, "Temperature")[2], L2.TempToStr(L2.IncToFloatTemp(L2.GetData(10))) + " °C");
        QVERIFY(row(2, "Pressure").isEmpty());

        // From each start the cursors stay on the first logfile's points; each logfile reads at
        // the same time since its own start, and the labels give that time.
        f.Page.FromStartButton->click();
        QCOMPARE(c.A(), std::optional<std::int64_t>(SampleMSecs(f.Files[0], 10)));
        QCOMPARE(c.B(), std::optional<std::int64_t>(SampleMSecs(f.Files[0], 30)));
        QCOMPARE(c.Line(0)->point1->coords().x(), 10.0);
        QCOMPARE(c.Label(1)->text(), QStringLiteral("B  +0:00:30.000 from start"));
        rows = f.Page.CursorPanel()->Rows();
        QVERIFY(!f.Page.CursorPanel()->isHidden());
        QCOMPARE(row(1, "Pressure")[1], L1.PressToStr(L1.IncToFloatPress(L1.GetData(10))) + " bar");
        QCOMPARE(row(2, "Temperature")[1], L2.TempToStr(L2.IncToFloatTemp(L2.GetData(10))) + " °C");
        QCOMPARE(row(2, "Temperature")[2], L2.TempToStr(L2.IncToFloatTemp(L2.GetData(30))) + " °C");
        // A click on the plot puts A on the first logfile's point at that time since its start,
        // and the read-out under the pointer gives that point.
        f.Page.CrossButton->click();
        QVERIFY(c.Enabled());
        c.Clear();
        const QPoint at(int(f.Chart.xAxis->coordToPixel(42.2)),
                        f.Chart.axisRect()->rect().center().y());
        QTest::mouseMove(&f.Chart, at);
        const TLogfile& L0 = f.Files[0];
        QCOMPARE(f.View.MeasurePanel()->XLabel->text(),
                 DateTimeToStr(MSecsToDateTime(SampleMSecs(L0, 42))));
        QCOMPARE(f.View.MeasurePanel()->YLabelPress->text(),
                 L0.PressToStr(L0.IncToFloatPress(L0.GetData(42))) + " bar");
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, at);
        QCOMPARE(c.A(), std::optional<std::int64_t>(SampleMSecs(L0, 42)));
        c.Clear();

        // The statistics line reads each logfile over the same seconds since its start.
        f.Form.findChild<QCheckBox*>(QStringLiteral("StatsLineCheck"))->click();
        QVERIFY(f.Form.StatsLine());
        f.Select(0);
        QVERIFY(f.Chart.FromStart());
        f.Chart.xAxis->setRange(5, 15);
        for (int k : {0, 2})
            QTRY_VERIFY2(
                f.Page.StatsLine()->text().contains(TLogChart::FileTitle(f.Files[std::size_t(k)]) +
                                                    ": Visible range: 11 points"),
                qPrintable(f.Page.StatsLine()->text()));

        // The view of logfiles side by side is kept as one logfile's zoom is: back to it after
        // another selection, and "Zoom All" shows all again for good.
        f.Page.LogChartZoom();
        f.Selected = {1};
        f.Select(1);
        QVERIFY(!f.Chart.Several());
        f.Selected = {0, 1, 2};
        f.Select(0);
        QCOMPARE(Range(f.Chart.xAxis).lower, 5.0);
        QCOMPARE(Range(f.Chart.xAxis).upper, 15.0);
        f.Page.ShowAllButton->click();
        QCOMPARE(Range(f.Chart.xAxis).upper, 100.0);
        f.Select(0);
        QCOMPARE(Range(f.Chart.xAxis).upper, 100.0);
    }

    // The wheel zooms around the pointer: the time axis, with Shift the value axes, with Ctrl
    // both; the values under the pointer stay there, out again gives the view back, and no
    // turn of the wheel goes beyond the data's full ranges.
    void wheelZoom_data() {
        QTest::addColumn<int>("keys");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("values");
        QTest::newRow("plain: time") << int(Qt::NoModifier) << true << false;
        QTest::newRow("Shift: values") << int(Qt::ShiftModifier) << false << true;
        QTest::newRow("Ctrl: both") << int(Qt::ControlModifier) << true << true;
    }
    void wheelZoom() {
        QFETCH(int, keys);
        QFETCH(bool, time);
        QFETCH(bool, values);
        const auto mods = Qt::KeyboardModifiers(keys);
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 2000);
        f.Select(0);
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint pos = r.topLeft() + QPoint(r.width() * 3 / 10, r.height() * 6 / 10);
        QCPAxis* axes[] = {f.Chart.xAxis, f.Chart.yAxis, f.Chart.yAxis2};
        const QCPRange full[] = {Range(axes[0]), Range(axes[1]), Range(axes[2])};
        double under[3];
        for (int a = 0; a < 3; ++a)
            under[a] = axes[a]->pixelToCoord(a == 0 ? pos.x() : pos.y());

        Wheel(f.Chart, pos, 120, mods);
        Wheel(f.Chart, pos, 120, mods);
        for (int a = 0; a < 3; ++a) {
            const bool zoomed = a == 0 ? time : values;
            const double span = full[a].size();
            QVERIFY(std::fabs(Range(axes[a]).size() - (zoomed ? 0.64 : 1.0) * span) < span * 1e-9);
            QVERIFY(std::fabs(axes[a]->pixelToCoord(a == 0 ? pos.x() : pos.y()) - under[a]) <
                    span * 1e-9);
        }
        // Stored as a rubber band's zoom is.
        const TZoom& z = L.CurrentZoom();
        QCOMPARE(z.PressMin(), Range(f.Chart.yAxis).lower);
        QCOMPARE(z.TempMax(), Range(f.Chart.yAxis2).upper);
        QCOMPARE(ChartKeyToMSecs(Key(z.TimeMin())), ChartKeyToMSecs(Range(f.Chart.xAxis).lower));

        // Out again: the view as before; further out (here near the right end) the full
        // ranges stay.
        Wheel(f.Chart, pos, -240, mods);
        for (int a = 0; a < 3; ++a)
            QVERIFY2(Near(Range(axes[a]), full[a], full[a].size()), qPrintable(QString::number(a)));
        // Zoomed in near the start and out at the other side, the view would reach before the
        // start.
        const QPoint right = r.topLeft() + QPoint(r.width() - 3, 5);
        Wheel(f.Chart, r.topLeft() + QPoint(3, r.height() - 3), 240, mods);
        for (int i = 0; i < 5; ++i) {
            Wheel(f.Chart, right, -120, mods);
            for (int a = 0; a < 3; ++a) {
                QVERIFY(Range(axes[a]).lower >= full[a].lower - full[a].size() * 1e-9);
                QVERIFY(Range(axes[a]).upper <= full[a].upper + full[a].size() * 1e-9);
            }
        }
        for (int a = 0; a < 3; ++a)
            QVERIFY(Near(Range(axes[a]), full[a], full[a].size()));
        // In without end: the span stops at a millionth of the full one.
        for (int i = 0; i < 100; ++i)
            Wheel(f.Chart, pos, 120, mods);
        for (int a = 0; a < 3; ++a) {
            const bool zoomed = a == 0 ? time : values;
            QVERIFY(Range(axes[a]).size() >= full[a].size() * (zoomed ? 0.99e-6 : 1.0 - 1e-9));
            QVERIFY(Range(axes[a]).lower >= full[a].lower && Range(axes[a]).upper <= full[a].upper);
        }
        // Off the plot (on the legend) the wheel does nothing.
        const QCPRange before = Range(f.Chart.xAxis);
        Wheel(f.Chart, f.Chart.LegendRect().center(), 120, mods);
        QCOMPARE(Range(f.Chart.xAxis), before);
    }

    // A drag with the middle button, or the left one with Space held, moves the view with
    // the pointer, never beyond the data, sets no cursor and is stored.
    void pan_data() {
        QTest::addColumn<bool>("space");
        QTest::newRow("middle button") << false;
        QTest::newRow("Space and left button") << true;
    }
    void pan() {
        QFETCH(bool, space);
        const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 2000);
        f.Select(0);
        f.Page.CrossButton->click(); // a left click would set a cursor
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint c = r.center();
        const QCPRange fullTime = Range(f.Chart.xAxis), fullPress = Range(f.Chart.yAxis);
        Wheel(f.Chart, c, 360, Qt::ControlModifier);
        const QCPRange time = Range(f.Chart.xAxis), press = Range(f.Chart.yAxis);
        const double grabbed = f.Chart.xAxis->pixelToCoord(c.x());
        const double grabbedP = f.Chart.yAxis->pixelToCoord(c.y());

        if (space) QTest::keyPress(&f.Chart, Qt::Key_Space);
        QTest::mousePress(&f.Chart, button, {}, c);
        QTest::mouseMove(&f.Chart, c + QPoint(-50, 0));
        QTest::mouseMove(&f.Chart, c + QPoint(-100, 30));
        // The point grabbed is under the pointer.
        QVERIFY(std::fabs(f.Chart.xAxis->pixelToCoord(c.x() - 100) - grabbed) < time.size() * 1e-9);
        QVERIFY(std::fabs(f.Chart.yAxis->pixelToCoord(c.y() + 30) - grabbedP) <
                press.size() * 1e-9);
        QCOMPARE(Range(f.Chart.xAxis).size(), time.size());
        QTest::mouseRelease(&f.Chart, button, {}, c + QPoint(-100, 30));
        QVERIFY(!f.Page.Cursors()->AnySet());
        QCOMPARE(ChartKeyToMSecs(Key(L.CurrentZoom().TimeMin())),
                 ChartKeyToMSecs(Range(f.Chart.xAxis).lower));
        QCOMPARE(L.CurrentZoom().PressMax(), Range(f.Chart.yAxis).upper);

        // Far beyond the data the view stops at its ends.
        QTest::mousePress(&f.Chart, button, {}, c);
        QTest::mouseMove(&f.Chart, c + QPoint(5000, -5000));
        QTest::mouseRelease(&f.Chart, button, {}, c + QPoint(5000, -5000));
        QCOMPARE(Range(f.Chart.xAxis).lower, fullTime.lower);
        QCOMPARE(Range(f.Chart.yAxis).lower, fullPress.lower);
        QVERIFY(std::fabs(Range(f.Chart.xAxis).size() - time.size()) < time.size() * 1e-9);
        if (space) QTest::keyRelease(&f.Chart, Qt::Key_Space);

        // Without Space the left button is the cursors' again.
        QTest::mouseClick(&f.Chart, Qt::LeftButton, {}, c);
        QVERIFY(f.Page.Cursors()->AnySet());
    }

    // Back and forward go through the views: each run of wheel steps, pan and "Zoom All" is a
    // step; the buttons, Alt+Left / Backspace and Alt+Right, and the stored zoom follow.
    void history() {
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 2000);
        f.Select(0);
        const QRect r = f.Chart.axisRect()->rect();
        // As drawn: the drawing puts the value axes' ends on whole steps.
        const auto view = [&f] {
            f.Chart.replot();
            return f.Chart.View();
        };
        const TChartView full = view();
        QVERIFY(!f.Page.BackButton->isEnabled() && !f.Page.ForwardButton->isEnabled());
        // One step however many notches at one place.
        Wheel(f.Chart, r.center(), 120);
        Wheel(f.Chart, r.center(), 120);
        const TChartView zoomed = view();
        QTest::mousePress(&f.Chart, Qt::MiddleButton, {}, r.center());
        QTest::mouseMove(&f.Chart, r.center() + QPoint(80, 0));
        QTest::mouseRelease(&f.Chart, Qt::MiddleButton, {}, r.center() + QPoint(80, 0));
        const TChartView panned = view();
        QVERIFY(!(panned == zoomed) && !(zoomed == full));
        f.Page.ShowAllButton->click();
        QVERIFY(view() == full);
        f.Page.ShowAllButton->click(); // already there: no step of its own
        QVERIFY(f.Page.BackButton->isEnabled() && !f.Page.ForwardButton->isEnabled());

        f.Page.BackButton->click();
        QVERIFY(view() == panned);
        QCOMPARE(ChartKeyToMSecs(Key(L.CurrentZoom().TimeMax())),
                 ChartKeyToMSecs(panned.Time.upper));
        QTest::keyClick(&f.Chart, Qt::Key_Backspace);
        QVERIFY(view() == zoomed);
        QTest::keyClick(&f.Chart, Qt::Key_Left, Qt::AltModifier);
        QVERIFY(view() == full);
        QVERIFY(!f.Page.BackButton->isEnabled());
        QTest::keyClick(&f.Chart, Qt::Key_Left, Qt::AltModifier); // nothing further back
        QVERIFY(view() == full);
        QTest::keyClick(&f.Chart, Qt::Key_Right, Qt::AltModifier);
        QVERIFY(view() == zoomed);
        f.Page.ForwardButton->click();
        QVERIFY(view() == panned);
        QTest::keyClick(&f.Chart, Qt::Key_Right, Qt::AltModifier);
        QVERIFY(view() == full);
        QVERIFY(!f.Page.ForwardButton->isEnabled());
        QCOMPARE(L.CurrentZoom().TimeMax(), L.EndTime());

        // A new step drops the way forward; another logfile starts anew.
        f.Page.ZoomBack();
        f.Page.ZoomBack();
        Wheel(f.Chart, r.topLeft() + QPoint(10, 10), -120);
        QVERIFY(!f.Page.CanZoomForward());
        QVERIFY(f.Page.CanZoomBack());
        Fill(f.Files[1], 0, 50);
        f.Select(1);
        QVERIFY(!f.Page.CanZoomBack() && !f.Page.CanZoomForward());
    }

    // A manual zoom taken with OK is a step back; a dialog closed without zooming is none.
    void historyManualZoom() {
        TFixture f;
        Fill(f.Files[0], 0, 100);
        f.Select(0);
        f.Chart.replot();
        const TChartView full = f.Chart.View();
        f.Settings.Script = [&](TSettingsForm&) { return true; };
        f.Page.SettingsClick(false);
        QVERIFY(!f.Page.CanZoomBack());
        f.Settings.Script = [&](TSettingsForm& Form) {
            f.Edit("PressMin")->setText(QStringLiteral("2"));
            f.Edit("PressMax")->setText(QStringLiteral("4"));
            Form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            return true;
        };
        f.Page.SettingsClick(false);
        QCOMPARE(Range(f.Chart.yAxis), QCPRange(2, 4));
        f.Page.ZoomBack();
        QVERIFY(f.Chart.View() == full);
        QCOMPARE(f.Files[0].CurrentZoom().PressMax(), full.Left.upper);
    }

    // "Zoom All" of logfiles side by side loads them anew and still is a step back.
    void historySeveral() {
        TFixture f;
        Fill(f.Files[0], 2, 200);
        Fill(f.Files[1], 0, 300);
        f.Selected = {0, 1};
        f.Select(0);
        QVERIFY(f.Chart.Several());
        const auto view = [&f] {
            f.Chart.replot();
            return f.Chart.View();
        };
        const TChartView full = view();
        Wheel(f.Chart, f.Chart.axisRect()->rect().center(), 240, Qt::ControlModifier);
        const TChartView zoomed = view();
        QVERIFY(!(zoomed == full));
        f.Page.ShowAllButton->click();
        QVERIFY(view() == full);
        f.Page.ZoomBack();
        QVERIFY(view() == zoomed);
        f.Page.ZoomBack();
        QVERIFY(view() == full);
    }

    // With "Measure" down the read-out gives the point nearest in time to the pointer: its
    // time and what each curve measured there, at any height of the pointer.
    void readoutNearestPoint_data() {
        QTest::addColumn<double>("at");     // seconds from the start
        QTest::addColumn<double>("height"); // share of the plot's height
        QTest::addColumn<int>("point");
        QTest::newRow("just after a point") << 7.3 << 0.2 << 7;
        QTest::newRow("just before a point") << 7.7 << 0.9 << 8;
        QTest::newRow("first") << 0.2 << 0.5 << 0;
        QTest::newRow("past the last") << 19.8 << 0.5 << 19;
    }
    void readoutNearestPoint() {
        QFETCH(double, at);
        QFETCH(double, height);
        QFETCH(int, point);
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, 40); // 20 points of two curves
        f.Select(0);
        f.Page.CrossButton->click();
        const QRect r = f.Chart.axisRect()->rect();
        const QPoint pos(qRound(f.Chart.xAxis->coordToPixel(Key(Start) + at)),
                         r.top() + qRound(r.height() * height));
        QTest::mouseMove(&f.Chart, pos);
        TMeasurePanel& m = *f.View.MeasurePanel();
        QCOMPARE(m.XLabel->text(),
                 DateTimeToStr(MSecsToDateTime(DateTimeToMSecs(Start) + point * 1000)));
        QCOMPARE(m.YLabelPress->text(),
                 L.PressToStr(L.IncToFloatPress(L.GetData(2 * point))) + QStringLiteral(" bar"));
        QCOMPARE(m.YLabelTemp->text(),
                 L.TempToStr(L.IncToFloatTemp(L.GetData(2 * point + 1))) + QStringLiteral(" °C"));
    }

    // Live points are appended and drawn together at the next turn of the event loop.
    void livePoints() {
        TFixture f;
        TLogfile& live = f.Files[3];
        Fill(live, 2, 0);
        const std::int64_t start = SampleMSecs(live, 0);
        f.Page.StartLiveChart(live, start);
        QCOMPARE(f.Chart.SeriesCount(), 2);
        // The time axis shows the first second until the recording is longer.
        QCOMPARE(Range(f.Chart.xAxis).lower, MSecsToChartKey(start));
        QCOMPARE(Range(f.Chart.xAxis).upper, MSecsToChartKey(start + 1000));
        QCoreApplication::processEvents();
        int replots = 0;
        connect(&f.Chart, &QCustomPlot::afterReplot, this, [&] { ++replots; });
        for (int i = 0; i < 100; ++i)
            f.Page.AppendLivePoint(SampleMSecs(live, i), 1.0 + i * 0.01, i % 2 ? qQNaN() : 20.0,
                                   start);
        QCOMPARE(f.Chart.Series(0)->dataCount(), 100);
        QCOMPARE(f.Chart.Series(1)->dataCount(), 50);
        QCOMPARE(f.Chart.Series(0)->data()->at(99)->key, MSecsToChartKey(SampleMSecs(live, 99)));
        QTRY_COMPARE(replots, 1);
        QCoreApplication::processEvents();
        QCOMPARE(replots, 1);
        QCOMPARE(Range(f.Chart.xAxis).lower, MSecsToChartKey(start));
        QCOMPARE(Range(f.Chart.xAxis).upper,
                 std::max(MSecsToChartKey(SampleMSecs(live, 99)), MSecsToChartKey(start + 1000)));
    }
};

QTEST_MAIN(TestChart)
#include "test_chart.moc"
