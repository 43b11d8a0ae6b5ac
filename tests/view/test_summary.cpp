// SPDX-License-Identifier: GPL-3.0-or-later
// The min/max summary of a curve and the chart curve drawn through it: the summary against a
// walk over every point, the drawing against a graph that holds a copy of every point.
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"
#include "view/SampleSummary.h"
#include "view/SummaryGraph.h"

#include <QImage>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <qcustomplot.h>
#include <random>

namespace {
constexpr double Start = 46000.5;

// Count raw values from Values(i), 0 .. 10 bar, -40 .. 85 °C, at the rate's interval.
template <typename F>
void Fill(TLogfile& L, int Code, std::size_t Count, F Values, std::uint8_t Rate = 0) {
    L.Clear();
    L.SetMeasurands(std::uint8_t(Code));
    L.SetSamplerate(Rate);
    L.Reserve(std::int32_t(Count));
    for (std::size_t i = 0; i < Count; ++i)
        L.AddData(Values(i));
    L.SetPMIN(0);
    L.SetPMAX(10);
    L.SetTMIN(-40);
    L.SetTMAX(85);
    L.SetStartTime(Start);
}

std::uint16_t Noise(std::size_t i) {
    std::uint32_t x = std::uint32_t(i) * 2654435761u;
    x ^= x >> 13;
    return std::uint16_t(x);
}

std::pair<double, double> WalkMinMax(const TCurveSamples& C, std::size_t First, std::size_t Last) {
    double lo = C.Value(First), hi = lo;
    for (std::size_t i = First; i < Last; ++i) {
        lo = std::min(lo, C.Value(i));
        hi = std::max(hi, C.Value(i));
    }
    return {lo, hi};
}

// A plot of Width x Height with the same axes for both graphs.
struct TPlot {
    QCustomPlot Plot;
    explicit TPlot(const QCPRange& Keys, const QCPRange& Values) {
        Plot.resize(600, 300);
        Plot.xAxis->setRange(Keys);
        Plot.yAxis->setRange(Values);
        Plot.setNoAntialiasingOnDrag(false);
    }
    QImage Render() { return Plot.toPixmap(600, 300).toImage(); }
};

// The graph of a copy of every point, with each summarised pixel column's extremes in the
// order a walk over its points meets them (the graph's own sampling always puts the lowest
// first, which draws a falling slope as a zigzag).
class TOrderedCopy : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void getOptimizedLineData(QVector<QCPGraphData>* Out,
                              const QCPGraphDataContainer::const_iterator& Begin,
                              const QCPGraphDataContainer::const_iterator& End) const override {
        QCPGraph::getOptimizedLineData(Out, Begin, End);
        const QCPAxis* k = keyAxis();
        for (qsizetype i = 0; i + 1 < Out->size(); ++i) {
            // A column's extremes: a point a quarter into a pixel, the next three quarters in.
            const double px = k->coordToPixel((*Out)[i].key);
            const double column = std::round(px - 0.25);
            if (std::fabs(px - column - 0.25) > 1e-3 ||
                std::fabs(k->coordToPixel((*Out)[i + 1].key) - column - 0.75) > 1e-3)
                continue;
            const double lo = (*Out)[i].value, hi = (*Out)[i + 1].value;
            const double start = k->pixelToCoord(column), stop = k->pixelToCoord(column + 1);
            std::optional<double> firstLo, firstHi;
            for (auto it = data()->findBegin(start, false); it != End && it->key < stop; ++it) {
                if (it->key < start) continue;
                if (!firstLo && it->value == lo) firstLo = it->key;
                if (!firstHi && it->value == hi) firstHi = it->key;
            }
            if (lo != hi && firstLo && firstHi && *firstHi < *firstLo)
                std::swap((*Out)[i].value, (*Out)[i + 1].value);
            ++i;
        }
    }
};

void Style(QCPGraph* G, bool Points) {
    G->setPen(QPen(Qt::blue, 0));
    G->setAdaptiveSampling(true);
    if (Points)
        G->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::blue, 0), QBrush(Qt::white), 5));
}
} // namespace

class TestSummary : public QObject {
    Q_OBJECT
private slots:
    // Every block of every level and ranges across block edges hold the extremes a walk finds,
    // for a pressure curve and the interleaved temperature curve.
    void levelsAgainstWalk_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        for (int n :
             {0, 1, 2, 15, 16, 17, 63, 64, 65, 255, 256, 257, 1023, 1024, 1025, 5000, 70001}) {
            QTest::addRow("pressure %d", n) << 0 << n;
            QTest::addRow("interleaved %d", n) << 2 << n;
        }
        // A range given from high to low: values fall as the increments rise.
        QTest::newRow("falling pressure 70001") << -1 << 70001;
        QTest::newRow("falling pressure 300") << -1 << 300;
    }
    void levelsAgainstWalk() {
        QFETCH(int, code);
        QFETCH(int, count);
        TLogfile L;
        const bool falling = code < 0;
        code = std::max(code, 0);
        Fill(L, code, std::size_t(count), Noise);
        if (falling) {
            L.SetPMIN(10);
            L.SetPMAX(0);
        }
        using K = TCurveSamples::TKind;
        const std::size_t stride = code == 2 ? 2 : 1;
        for (const auto& [kind, offset] : {std::pair{K::Pressure, std::size_t(0)},
                                           std::pair{K::Temperature, std::size_t(code == 2)}}) {
            if (code == 0 && kind == K::Temperature) continue;
            const TSampleSummary s(TCurveSamples(L, kind, offset, stride));
            const TCurveSamples& c = s.Curve();
            // Long curves take the path of raw extremes, in the order the conversion keeps.
            if (c.Count() >= 65536) QCOMPARE(c.RawOrder(), falling ? -1 : 1);
            QCOMPARE(c.Count(),
                     (std::size_t(count) - std::min<std::size_t>(offset, count) + stride - 1) /
                         stride);
            std::size_t block = TSampleSummary::BaseBlock;
            for (std::size_t l = 0; l < s.LevelCount(); ++l, block *= TSampleSummary::Fanout) {
                QCOMPARE(s.BlockCount(l), c.Count() / block);
                for (std::size_t b = 0; b < s.BlockCount(l); ++b)
                    QCOMPARE(s.Block(l, b), WalkMinMax(c, b * block, (b + 1) * block));
            }
            // Every range of a small curve; for a large one ranges around block edges.
            std::vector<std::size_t> ends;
            if (c.Count() <= 300) {
                for (std::size_t i = 0; i <= c.Count(); ++i)
                    ends.push_back(i);
            } else {
                for (std::size_t e : {std::size_t(0), std::size_t(1), std::size_t(15),
                                      std::size_t(16), std::size_t(17), std::size_t(255),
                                      std::size_t(256), std::size_t(1023), std::size_t(4097)})
                    if (e <= c.Count()) ends.push_back(e);
                ends.push_back(c.Count() - 1);
                ends.push_back(c.Count());
                std::mt19937 rnd{std::uint32_t(count)};
                for (int k = 0; k < 30; ++k)
                    ends.push_back(rnd() % (c.Count() + 1));
            }
            // The first point of each extreme, found through the blocks.
            const auto walkFirst = [&](std::size_t A, std::size_t B, double V) {
                for (std::size_t i = A; i < B; ++i)
                    if (c.Value(i) == V) return i;
                return B;
            };
            for (std::size_t a : ends)
                for (std::size_t b : ends) {
                    if (a >= b) continue;
                    const auto mm = s.MinMax(a, b);
                    if (mm != WalkMinMax(c, a, b) ||
                        s.FindFirst(a, b, true, mm.first) != walkFirst(a, b, mm.first) ||
                        s.FindFirst(a, b, false, mm.second) != walkFirst(a, b, mm.second))
                        QFAIL(qPrintable(QStringLiteral("range %1 .. %2").arg(a).arg(b)));
                }
        }
    }

    // The curve drawn from the logfile through its summary is, pixel for pixel, the graph of
    // a copy of every point (a column's extremes in the order of its points): over the whole
    // logfile (thousands of points a pixel column) with single spikes, a wide extreme and the
    // first and last point off the baseline, and zoomed in until the points themselves (and
    // their markers) are drawn.
    void drawingMatchesCopy_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("from"); // share of the logfile's time span
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("points");
        QTest::newRow("whole, 1 M") << 1000000 << 0.0 << 1.0 << false;
        QTest::newRow("whole, odd count") << 333333 << 0.0 << 1.0 << false;
        QTest::newRow("around a spike, few a pixel") << 1000000 << 0.2999 << 0.3003 << false;
        QTest::newRow("around a spike, points") << 1000000 << 0.29995 << 0.30005 << true;
        QTest::newRow("some a pixel") << 1000000 << 0.299 << 0.301 << false;
        QTest::newRow("beyond the end") << 200000 << 0.9 << 1.2 << false;
        QTest::newRow("small, points") << 500 << 0.0 << 1.0 << true;
        // Markers over thousands of points a column: a sample of them and the extremes.
        QTest::newRow("whole, points") << 1000000 << 0.0 << 1.0 << true;
        QTest::newRow("some a pixel, points") << 1000000 << 0.299 << 0.301 << true;
    }
    void drawingMatchesCopy() {
        QFETCH(int, count);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, points);
        const std::size_t n = std::size_t(count);
        const std::size_t spikeUp = n * 3 / 10, spikeDown = n * 7 / 10;
        const std::size_t wideFrom = n / 2, wideTo = n / 2 + n / 500;
        TLogfile L;
        Fill(L, 0, n, [&](std::size_t i) {
            if (i == 0 || i + 1 == n) return std::uint16_t(50000); // first and last point
            if (i == spikeUp) return std::uint16_t(58000);
            if (i == spikeDown) return std::uint16_t(8000);
            if (i >= wideFrom && i < wideTo) return std::uint16_t(45000);
            return std::uint16_t(30000 + Noise(i) % 2000);
        });
        const TCurveSamples curve(L, TCurveSamples::TKind::Pressure, 0, 1);
        const double k0 = curve.Key(0), k1 = curve.Key(n - 1);
        const QCPRange keys(k0 + (k1 - k0) * from, k0 + (k1 - k0) * to);
        const QCPRange values(0, 10);

        TPlot lean(keys, values);
        auto* g = new TSummaryGraph(lean.Plot.xAxis, lean.Plot.yAxis);
        g->SetCurve(std::make_shared<const TSampleSummary>(curve));
        Style(g, points);
        TPlot copy(keys, values);
        QCPGraph* p = new TOrderedCopy(copy.Plot.xAxis, copy.Plot.yAxis);
        QVector<QCPGraphData> all{qsizetype(n), QCPGraphData{}};
        for (std::size_t i = 0; i < n; ++i)
            all[qsizetype(i)] = QCPGraphData(curve.Key(i), curve.Value(i));
        p->data()->set(all, true);
        Style(p, points);
        QCOMPARE(g->dataCount(), count);
        QCOMPARE(g->PointBytes(), g->Curve()->Bytes()); // no point copied

        const QImage a = lean.Render(), b = copy.Render();
        QCOMPARE(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        QCOMPARE(differ, 0);

        // The spikes reach their values in the picture (not merely both pictures miss them).
        const auto drawnAt = [&](std::size_t Index) {
            const double k = curve.Key(Index);
            if (!keys.contains(k)) return true;
            const int x = int(lean.Plot.xAxis->coordToPixel(k));
            const int y = int(lean.Plot.yAxis->coordToPixel(curve.Value(Index)));
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy)
                    if (const QColor c(a.pixel(x + dx, y + dy)); c.blue() > c.red() + 60)
                        return true;
            return false;
        };
        QVERIFY(drawnAt(spikeUp));
        QVERIFY(drawnAt(spikeDown));
        QVERIFY(drawnAt(wideFrom + (wideTo - wideFrom) / 2));
    }

    // A clean sine of many points a pixel column: falling slopes are drawn as thin and smooth
    // as rising ones, and both as a plain line through every point.
    void slopesLikePlainLine_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("300 points a column") << 180000;
        QTest::newRow("3 points a column") << 1800;
    }
    void slopesLikePlainLine() {
        QFETCH(int, count);
        const std::size_t n = std::size_t(count);
        TLogfile L;
        Fill(L, 0, n, [n](std::size_t i) {
            return std::uint16_t(32768 + 24000 * std::sin(2 * M_PI * 2.0 * double(i) / double(n)));
        });
        const TCurveSamples curve(L, TCurveSamples::TKind::Pressure, 0, 1);
        const QCPRange keys(curve.Key(0), curve.Key(n - 1));
        const QCPRange values(0, 10);
        TPlot lean(keys, values);
        auto* g = new TSummaryGraph(lean.Plot.xAxis, lean.Plot.yAxis);
        g->SetCurve(std::make_shared<const TSampleSummary>(curve));
        Style(g, false);
        TPlot plain(keys, values);
        QCPGraph* p = plain.Plot.addGraph();
        QVector<QCPGraphData> all{qsizetype(n), QCPGraphData{}};
        for (std::size_t i = 0; i < n; ++i)
            all[qsizetype(i)] = QCPGraphData(curve.Key(i), curve.Value(i));
        p->data()->set(all, true);
        Style(p, false);
        p->setAdaptiveSampling(false);
        const QImage a = lean.Render(), b = plain.Render();
        // Ink of a pixel column: how much the curve darkens it, in pixels.
        const auto ink = [](const QImage& I, int X) {
            double sum = 0;
            for (int y = 0; y < I.height(); ++y)
                sum += (255 - QColor(I.pixel(X, y)).red()) / 255.0;
            return sum;
        };
        // Columns of the plot on a rising and on a falling slope (sine of two periods).
        const QRect plot = lean.Plot.axisRect()->rect();
        double diff[2] = {0, 0}, sum[2] = {0, 0}, drawn[2] = {0, 0};
        for (int x = plot.left() + 2; x < plot.right() - 2; ++x) {
            const double phase = std::fmod(2.0 * (x - plot.left()) / plot.width(), 1.0);
            // Away from the crests, where a slope is steep.
            if (std::fabs(phase - 0.25) < 0.1 || std::fabs(phase - 0.75) < 0.1) continue;
            const int falling = phase > 0.25 && phase < 0.75 ? 1 : 0;
            const double s = ink(a, x), t = ink(b, x);
            diff[falling] += std::fabs(s - t);
            sum[falling] += t;
            drawn[falling] += s;
        }
        // Both slopes take about the ink of the plain line (the summary's four points a column
        // draw a little more), and the same share of it.
        for (int falling : {0, 1}) {
            QVERIFY(sum[falling] > 0);
            QVERIFY2(diff[falling] < 0.3 * sum[falling], falling ? "falling" : "rising");
        }
        QVERIFY(std::fabs(drawn[0] / sum[0] - drawn[1] / sum[1]) < 0.1);
        if (qEnvironmentVariableIsSet("SLOPES_PNG")) {
            a.save(qEnvironmentVariable("SLOPES_PNG") + "-lean.png");
            b.save(qEnvironmentVariable("SLOPES_PNG") + "-plain.png");
        }
    }

    // On a screen of two device pixels a pixel the curve is two device pixels wide, as on a
    // plain screen it is one; the graph keeps its pen.
    void pensFollowDevicePixelRatio_data() {
        QTest::addColumn<bool>("summary"); // a logfile's curve, or points held (live)
        QTest::addColumn<double>("ratio");
        QTest::newRow("curve, 1") << true << 1.0;
        QTest::newRow("curve, 2") << true << 2.0;
        QTest::newRow("live, 2") << false << 2.0;
        QTest::newRow("curve, 3") << true << 3.0;
    }
    void pensFollowDevicePixelRatio() {
        QFETCH(bool, summary);
        QFETCH(double, ratio);
        TLogfile L;
        Fill(L, 0, 1000, [](std::size_t) { return std::uint16_t(30000); });
        const TCurveSamples curve(L, TCurveSamples::TKind::Pressure, 0, 1);
        TPlot plot(QCPRange(curve.Key(0), curve.Key(999)), QCPRange(0, 10));
        auto* g = new TSummaryGraph(plot.Plot.xAxis, plot.Plot.yAxis);
        if (summary) {
            g->SetCurve(std::make_shared<const TSampleSummary>(curve));
        } else {
            for (std::size_t i = 0; i < 1000; ++i)
                g->addData(curve.Key(i), curve.Value(i));
        }
        Style(g, false);
        const QPen pen = g->pen();
        QImage image(int(600 * ratio), int(300 * ratio), QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.Plot.toPainter(&painter, 600, 300);
        painter.end();
        QCOMPARE(g->pen(), pen);
        // The ink across the line, in device pixels, in the middle of the plot.
        const int x = int(plot.Plot.axisRect()->rect().center().x() * ratio);
        double width = 0;
        for (int y = 0; y < image.height(); ++y)
            if (const QColor c(image.pixel(x, y)); c.blue() > c.red() + 30)
                width += (255 - c.red()) / 255.0;
        QVERIFY2(std::fabs(width - ratio) < 0.3 * ratio, qPrintable(QString::number(width)));
    }

    // A logfile emptied after its curve was taken (before the chart is loaded again) draws
    // nothing instead of reading past its samples.
    void emptiedLogfileDrawsNothing() {
        TLogfile L;
        Fill(L, 0, 100000, Noise);
        const TCurveSamples curve(L, TCurveSamples::TKind::Pressure, 0, 1);
        TPlot lean(QCPRange(curve.Key(0), curve.Key(99999)), QCPRange(0, 10));
        auto* g = new TSummaryGraph(lean.Plot.xAxis, lean.Plot.yAxis);
        g->SetCurve(std::make_shared<const TSampleSummary>(curve));
        Style(g, true);
        QVERIFY(!g->LineData().isEmpty());
        L.Clear();
        QVERIFY(!g->Curve()->Curve().Valid());
        QVERIFY(g->LineData().isEmpty());
        QVERIFY(g->ScatterData().isEmpty());
        const QImage drawn = lean.Render();
        TPlot empty(QCPRange(curve.Key(0), curve.Key(99999)), QCPRange(0, 10));
        QVERIFY(drawn == empty.Render());
    }
};

QTEST_MAIN(TestSummary)
#include "test_summary.moc"
