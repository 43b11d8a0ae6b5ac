// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/SummaryGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

TSummaryGraph::TSummaryGraph(QCPAxis* KeyAxis, QCPAxis* ValueAxis) : QCPGraph(KeyAxis, ValueAxis) {}

void TSummaryGraph::SetCurve(std::shared_ptr<const TSampleSummary> Curve) {
    fCurve = std::move(Curve);
}

int TSummaryGraph::dataCount() const {
    return fCurve ? int(fCurve->Curve().Count()) : QCPGraph::dataCount();
}

double TSummaryGraph::PointKey(int Index) const {
    return fCurve ? fCurve->Curve().Key(std::size_t(Index)) : data()->at(Index)->key;
}

double TSummaryGraph::PointValue(int Index) const {
    return fCurve ? fCurve->Curve().Value(std::size_t(Index)) : data()->at(Index)->value;
}

std::size_t TSummaryGraph::PointBytes() const {
    return std::size_t(QCPGraph::dataCount()) * sizeof(QCPGraphData) +
           (fCurve ? fCurve->Bytes() : 0);
}

bool TSummaryGraph::VisibleRange(std::size_t& First, std::size_t& Last) const {
    const TCurveSamples& c = fCurve->Curve();
    if (!keyAxis() || !valueAxis() || c.Count() == 0 || !c.Valid()) return false;
    // As the graph finds its visible data: one point beyond each end, so lines leave the plot.
    const QCPRange r = keyAxis()->range();
    First = c.LowerBound(r.lower);
    if (First > 0) --First;
    Last = c.UpperBound(r.upper);
    if (Last < c.Count()) ++Last;
    return First < Last;
}

bool TSummaryGraph::AllPoints(std::size_t Begin, std::size_t End,
                              QVector<QCPGraphData>& Out) const {
    const TCurveSamples& c = fCurve->Curve();
    const QCPAxis* k = keyAxis();
    const std::size_t count = End - Begin;
    std::size_t maxCount = std::numeric_limits<int>::max();
    if (mAdaptiveSampling) {
        const double span =
            std::fabs(k->coordToPixel(c.Key(Begin)) - k->coordToPixel(c.Key(End - 1)));
        if (2 * span + 2 < double(std::numeric_limits<int>::max()))
            maxCount = std::size_t(2 * span + 2);
    }
    if (mAdaptiveSampling && count >= maxCount) return false;
    Out.reserve(int(count));
    for (std::size_t i = Begin; i < End; ++i)
        Out.append(QCPGraphData(c.Key(i), c.Value(i)));
    return true;
}

QVector<QCPGraphData> TSummaryGraph::LineData() const {
    QVector<QCPGraphData> out;
    std::size_t begin = 0, end = 0;
    if (!fCurve || mLineStyle == lsNone || !VisibleRange(begin, end)) return out;
    if (AllPoints(begin, end, out)) return out;
    const TCurveSamples& c = fCurve->Curve();
    const QCPAxis* k = keyAxis();
    // Two points or more a pixel: each pixel column becomes its first value, its extremes and
    // its last, placed inside the column as the graph's own sampling places them.
    const int reversed = k->pixelOrientation();
    const int reversedRound = reversed == -1 ? 1 : 0;
    const auto columnStart = [&](double Key) {
        return k->pixelToCoord(int(k->coordToPixel(Key) + reversedRound));
    };
    double start = columnStart(c.Key(begin));
    double lastEnd = start;
    const double eps = std::fabs(start - k->pixelToCoord(k->coordToPixel(start) + 1.0 * reversed));
    std::size_t first = begin;
    for (;;) {
        // The column holds first .. next - 1: keys rise with the index.
        const std::size_t next = std::max(c.LowerBound(start + eps, first + 1), first + 1);
        const std::size_t stop = std::min(next, end);
        const bool last = stop == end;
        if (stop - first >= 2) {
            const auto [lo, hi] = fCurve->MinMax(first, stop);
            if (lastEnd < start - eps) out.append(QCPGraphData(start + eps * 0.2, c.Value(first)));
            // The extremes in the order the curve passes them: lowest first on a rising slope,
            // highest first on a falling one. Always lowest first would turn every falling
            // column back up and down again, a jagged band three pixels wide.
            const bool falling = lo != hi && fCurve->FindFirst(first, stop, false, hi) <
                                                 fCurve->FindFirst(first, stop, true, lo);
            out.append(QCPGraphData(start + eps * 0.25, falling ? hi : lo));
            out.append(QCPGraphData(start + eps * 0.75, falling ? lo : hi));
            if (!last && c.Key(stop) > start + eps * 2)
                out.append(QCPGraphData(start + eps * 0.8, c.Value(stop - 1)));
        } else {
            out.append(QCPGraphData(c.Key(first), c.Value(first)));
        }
        if (last) break;
        lastEnd = c.Key(stop - 1);
        first = stop;
        start = columnStart(c.Key(first));
    }
    return out;
}

QVector<QCPGraphData> TSummaryGraph::ScatterData() const {
    QVector<QCPGraphData> out;
    std::size_t begin = 0, end = 0;
    if (!fCurve || mScatterStyle.isNone() || !VisibleRange(begin, end)) return out;
    if (AllPoints(begin, end, out)) return out;
    const TCurveSamples& c = fCurve->Curve();
    const QCPAxis* k = keyAxis();
    const QCPAxis* v = valueAxis();
    // Many points a column: about one marker every four pixels of the column's value span,
    // its first lowest and first highest point among them, in the order of the points, as the
    // graph samples markers; only those inside the value range.
    const double vLo = v->range().lower, vHi = v->range().upper;
    const auto inside = [&](double Value) { return Value > vLo && Value < vHi; };
    const auto mark = [&](std::size_t I) {
        if (const double val = c.Value(I); inside(val)) out.append(QCPGraphData(c.Key(I), val));
    };
    const int reversed = k->pixelOrientation();
    const int reversedRound = reversed == -1 ? 1 : 0;
    const auto columnStart = [&](double Key) {
        return k->pixelToCoord(int(k->coordToPixel(Key) + reversedRound));
    };
    const double eps =
        std::fabs(columnStart(c.Key(begin)) -
                  k->pixelToCoord(k->coordToPixel(columnStart(c.Key(begin))) + 1.0 * reversed));
    std::size_t first = begin;
    while (first < end) {
        const double start = columnStart(c.Key(first));
        const std::size_t stop =
            std::min(std::max(c.LowerBound(start + eps, first + 1), first + 1), end);
        const std::size_t n = stop - first;
        if (n == 1) {
            mark(first);
            first = stop;
            continue;
        }
        const auto [lo, hi] = fCurve->MinMax(first, stop);
        const double spanPx = std::fabs(v->coordToPixel(lo) - v->coordToPixel(hi));
        // A flat column (no value span) takes its first point and its extremes only.
        const double per = double(n) / (spanPx / 4.0);
        const std::size_t step = spanPx > 0 && per < double(n)
                                     ? std::max<std::size_t>(1, std::size_t(std::lround(per)))
                                     : n;
        if (inside(lo) && inside(hi)) {
            std::size_t extra[2] = {fCurve->FindFirst(first, stop, true, lo),
                                    fCurve->FindFirst(first, stop, false, hi)};
            if (extra[0] > extra[1]) std::swap(extra[0], extra[1]);
            int next = 0; // the extremes not sampled anyway go in between, in order
            const auto markExtrasBefore = [&](std::size_t Limit) {
                for (; next < 2 && extra[next] < Limit; ++next)
                    if ((extra[next] - first) % step != 0 && (next == 0 || extra[1] != extra[0]))
                        mark(extra[next]);
            };
            for (std::size_t i = first; i < stop; i += step) {
                markExtrasBefore(i);
                mark(i);
            }
            markExtrasBefore(stop);
        } else {
            // An extreme beyond the axis: the markers of the sampled points, and the extremes
            // inside the range at the middle of the column.
            const double mid = c.Key(first + n / 2);
            for (std::size_t i = first; i < stop; i += step)
                mark(i);
            if (inside(lo)) out.append(QCPGraphData(mid, lo));
            if (inside(hi)) out.append(QCPGraphData(mid, hi));
        }
        first = stop;
    }
    return out;
}

namespace {
// A pen of width 0 is a hair line of one device pixel, thin on a screen of two device pixels
// a pixel. There it becomes a cosmetic pen as many device pixels wide as the device has to a
// pixel (a pen of width 1 would not do: the graph draws that one as a hair line too).
// Pictures and print-outs (ratio 1) keep the pen as it is.
QPen DevicePen(const QPen& Pen, const QPaintDevice* Device) {
    const qreal ratio = Device ? Device->devicePixelRatioF() : 1.0;
    if (ratio <= 1 || Pen.widthF() != 0) return Pen;
    QPen scaled(Pen);
    scaled.setWidthF(ratio);
    scaled.setCosmetic(true);
    return scaled;
}
} // namespace

void TSummaryGraph::draw(QCPPainter* Painter) {
    // The pens as the device needs them for this drawing only: the graph keeps its own.
    const QPen pen = mPen;
    const QCPScatterStyle scatter = mScatterStyle;
    mPen = DevicePen(pen, Painter->device());
    if (scatter.isPenDefined()) mScatterStyle.setPen(DevicePen(scatter.pen(), Painter->device()));
    DrawCurve(Painter);
    mPen = pen;
    mScatterStyle = scatter;
}

void TSummaryGraph::DrawCurve(QCPPainter* Painter) {
    if (!fCurve) {
        QCPGraph::draw(Painter);
        return;
    }
    QCPAxis* k = keyAxis();
    QCPAxis* v = valueAxis();
    if (!k || !v || k->range().size() <= 0) return;
    if (mLineStyle == lsNone && mScatterStyle.isNone()) return;
    const bool reverse = k->rangeReversed() != (k->orientation() == Qt::Vertical);
    if (mLineStyle != lsNone) {
        QVector<QCPGraphData> data = LineData();
        if (reverse) std::reverse(data.begin(), data.end());
        QVector<QPointF> lines;
        switch (mLineStyle) {
        case lsStepLeft:
            lines = dataToStepLeftLines(data);
            break;
        case lsStepRight:
            lines = dataToStepRightLines(data);
            break;
        case lsStepCenter:
            lines = dataToStepCenterLines(data);
            break;
        case lsImpulse:
            lines = dataToImpulseLines(data);
            break;
        default:
            lines = dataToLines(data);
            break;
        }
        Painter->setBrush(mBrush);
        Painter->setPen(Qt::NoPen);
        if (mBrush.style() != Qt::NoBrush) drawFill(Painter, &lines);
        Painter->setPen(mPen);
        Painter->setBrush(Qt::NoBrush);
        if (mLineStyle == lsImpulse)
            drawImpulsePlot(Painter, lines);
        else
            drawLinePlot(Painter, lines);
    }
    if (!mScatterStyle.isNone()) {
        QVector<QCPGraphData> data = ScatterData();
        if (reverse) std::reverse(data.begin(), data.end());
        QVector<QPointF> points;
        points.reserve(data.size());
        for (const QCPGraphData& d : data)
            if (!std::isnan(d.value))
                points.append(QPointF(k->coordToPixel(d.key), v->coordToPixel(d.value)));
        drawScatterPlot(Painter, points, mScatterStyle);
    }
}
