// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/LogChart.h"

#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Units.h"
#include "view/ChartAxis.h"
#include "view/CursorReadout.h"
#include "view/SummaryGraph.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {
// Marker of a shown point: a small white square outlined in the series colour.
constexpr double MarkerSize = 5;

// Zoom times are kept as TDateTime while the time axis works in chart keys, so the time goes
// through milliseconds first.
double ChartKey(TDateTime Time) {
    return MSecsToChartKey(DateTimeToMSecs(Time));
}

// Seconds shown for a logfile without samples: one interval, at least a second.
double EmptyTimeSpan(const TLogfile& L) {
    // For example, an interval of 250 ms gives max(250, 1000) / 1000 = 1.0 s, and an interval of
    // 5000 ms gives 5.0 s.
    return std::max(L.IntervalMs(), 1000) / 1000.0;
}

// The same text serves as the pressure series' name and as the left axis label.
QString PressTitle(const TLogfile& L) {
    return QStringLiteral("Pressure [") + L.PressUnitStr() + QLatin1Char(']');
}
QString TempTitle(const TLogfile& L) {
    return QStringLiteral("Temperature [") + L.TempUnitStr() + QLatin1Char(']');
}

// Min .. Max as SetAxisRange shows it: an empty range opened a little around its value.
QCPRange AxisSpan(double Min, double Max) {
    // Reversed ends are swapped first. Any span that QCPRange::validRange rejects, such as equal
    // ends, is padded by 1 % of the value, or by 1 when the value is 0. For example, 50..50
    // becomes 49.5..50.5 and 0..0 becomes -1..1.
    if (Max < Min) std::swap(Min, Max);
    if (!QCPRange::validRange(Min, Max)) {
        // An empty range (equal ends) still needs an axis to draw on.
        const double pad = Min != 0 ? std::fabs(Min) * 0.01 : 1.0;
        Min -= pad;
        Max += pad;
    }
    return QCPRange(Min, Max);
}

// Range moved, not resized, to lie within Limit where it fits.
QCPRange ShiftInto(QCPRange Range, const QCPRange& Limit) {
    // A Range as wide as the Limit or wider is replaced by the Limit itself. For example, 8..12
    // inside 0..10 is moved down by 2 to 6..10, and 14..20 inside 0..10 becomes 0..10.
    if (Range.size() >= Limit.size()) return Limit;
    if (Range.lower < Limit.lower) Range += Limit.lower - Range.lower;
    if (Range.upper > Limit.upper) Range -= Range.upper - Limit.upper;
    return Range;
}

// Returns the union of both ranges. Limits are widened by the current view so that a view which
// already lies outside them is not pulled back.
QCPRange Widened(QCPRange A, const QCPRange& B) {
    A.expand(B);
    return A;
}
} // namespace

// ---------------------------------------------------------------- legend entry

TCheckLegendItem::TCheckLegendItem(QCPLegend* Parent, QCPAbstractPlottable* Plottable)
    : QCPPlottableLegendItem(Parent, Plottable) {}

// The check box is BoxSize square, sits at the item's left edge and is centred vertically in the
// item's rect.
QRect TCheckLegendItem::BoxRect() const {
    return QRect(mRect.left(), mRect.top() + (mRect.height() - BoxSize) / 2, BoxSize, BoxSize);
}

// The box is drawn first, with a tick mark only while the plottable is visible, so the box mirrors
// what ClickLegendItem toggles. The base item is then drawn translated right by the box and its
// gap. Each save/restore pair keeps its pen and translation out of the other drawing.
void TCheckLegendItem::draw(QCPPainter* Painter) {
    if (!mPlottable) return;
    const QRect box = BoxRect();
    Painter->save();
    Painter->setPen(QPen(QColor(96, 96, 96), 0));
    Painter->setBrush(Qt::white);
    Painter->drawRect(box.adjusted(0, 0, -1, -1));
    if (mPlottable->visible()) {
        Painter->setPen(QPen(Qt::black, 1.6));
        const QPointF mark[] = {QPointF(box.left() + 2.5, box.top() + 5.5),
                                QPointF(box.left() + 4.5, box.top() + 8),
                                QPointF(box.left() + 8.5, box.top() + 2.5)};
        Painter->drawPolyline(mark, 3);
    }
    Painter->restore();
    Painter->save();
    Painter->translate(BoxSize + BoxGap, 0);
    QCPPlottableLegendItem::draw(Painter);
    Painter->restore();
}

// The width grows by the box and gap drawn in front of the base item. The height is at least the
// box plus the vertical margins, so a short text line cannot clip the box.
QSize TCheckLegendItem::minimumOuterSizeHint() const {
    QSize s = QCPPlottableLegendItem::minimumOuterSizeHint();
    s.rwidth() += BoxSize + BoxGap;
    s.setHeight(std::max(s.height(), BoxSize + mMargins.top() + mMargins.bottom()));
    return s;
}

// ---------------------------------------------------------------- chart

TLogChart::TLogChart(QWidget* Parent) : QCustomPlot(Parent) {
    setObjectName(QStringLiteral("LogChart"));
    // Each series gets a TCheckLegendItem added by hand. An automatic add would give the same
    // series a second, plain entry.
    setAutoAddPlottableToLegend(false);
    // Move events then arrive with no button held, which the pointer read-out needs.
    setMouseTracking(true);
    setBackground(palette().window());
    plotLayout()->setMargins(QMargins(2, 5, 2, 2));

    // Legend in a column of its own right of the plot: it never hides a curve, and the tool
    // bar panel below it does not either.
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setIconBorderPen(Qt::NoPen);
    legend->setRowSpacing(3);
    legend->setIconSize(20, 12);
    // A layout element belongs to one layout at a time, so the legend leaves the axis rect's inset
    // layout before it goes into the side grid.
    axisRect()->insetLayout()->take(legend);
    auto* side = new QCPLayoutGrid;
    plotLayout()->addElement(0, 1, side);
    side->addElement(0, 0, legend);
    // The empty element below the legend takes nearly all the stretch, which keeps the legend at
    // the top of its column.
    side->addElement(1, 0, new QCPLayoutElement(this));
    side->setRowStretchFactors({0.001, 1});
    side->setRowSpacing(0);
    // The near-zero stretch keeps the side column at the legend's minimum width and gives the rest
    // of the width to the plot.
    plotLayout()->setColumnStretchFactor(1, 0.001);

    // Both x tickers are kept so that SetTimeTicker can swap them without building new ones. Dates
    // are the default.
    auto dates = QSharedPointer<TDateTimeTicker>::create();
    dates->SetAxis(xAxis);
    fDateTicker = dates;
    auto elapsed = QSharedPointer<QCPAxisTickerTime>::create();
    elapsed->setTimeFormat(QStringLiteral("%h:%m:%s"));
    fElapsedTicker = elapsed;
    xAxis->setTicker(fDateTicker);
    auto left = QSharedPointer<TStepTicker>::create();
    auto right = QSharedPointer<TStepTicker>::create();
    // The axes own the tickers through shared pointers. The raw pointers let SetAxisStep set steps
    // without casting the axis' ticker back.
    fLeftTicker = left.data();
    fRightTicker = right.data();
    yAxis->setTicker(left);
    yAxis2->setTicker(right);
    // The right axis stays hidden until a graph uses it; see UpdateRightAxis.
    yAxis2->setVisible(false);
    yAxis2->setTickLabels(true);
    const QPen black(Qt::black, 0);
    for (QCPAxis* a : {xAxis, yAxis, yAxis2}) {
        a->setBasePen(black);
        a->setTickPen(black);
        a->setSubTickPen(black);
        a->setTickLength(0, 5);
        a->setSubTickLength(0, 3);
        a->grid()->setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
        a->grid()->setSubGridVisible(false);
        // With no zero-line pen, the zero line is drawn like any other grid line.
        a->grid()->setZeroLinePen(Qt::NoPen);
    }
    // Only the left axis draws grid lines, so two value scales never put two grids on the plot.
    yAxis2->grid()->setVisible(false);

    axisRect()->setRangeZoomAxes({xAxis}, {yAxis, yAxis2});
    selectionRect()->setPen(QPen(Qt::black, 1, Qt::DotLine));
    selectionRect()->setBrush(Qt::NoBrush);
    // The rubber band is off until SetRubberBand turns it on.
    setSelectionRectMode(QCP::srmNone);

    // Tick steps depend on the plot height, so they are worked out before every draw.
    connect(this, &QCustomPlot::beforeReplot, this, &TLogChart::LogChartBeforeDrawChart);
    connect(
        this, &QCustomPlot::legendClick, this,
        [this](QCPLegend*, QCPAbstractLegendItem* Item, QMouseEvent*) { ClickLegendItem(Item); });
    // LegendMoved is emitted only when the legend's rect really changed, not after every layout.
    connect(this, &QCustomPlot::afterLayout, this, [this] {
        const QRect r = LegendRect();
        if (r != fLegendRect) {
            fLegendRect = r;
            emit LegendMoved(r);
        }
    });
}

// Only the colours are stored here. Existing series keep their pens until Recolor or the next
// load.
void TLogChart::SetColors(const QColor& Press, const QColor& Temp) {
    fPressColor = Press;
    fTempColor = Temp;
}

// Every series is a TSummaryGraph, so SetCurve and PointBytes can reach its summary.
TSummaryGraph* TLogChart::AddSeries(QCPAxis* ValueAxis) {
    return new TSummaryGraph(xAxis, ValueAxis); // the plot takes it as its next graph
}

// A graph that is not a TSummaryGraph is left unchanged. The curve is moved into a shared, const
// summary.
void TLogChart::SetCurve(QCPGraph* Graph, TCurveSamples Curve) {
    if (auto* g = qobject_cast<TSummaryGraph*>(Graph))
        g->SetCurve(std::make_shared<const TSampleSummary>(std::move(Curve)));
}

// Adds up the point memory of every summary graph. Other graphs add nothing.
std::size_t TLogChart::PointBytes() const {
    std::size_t n = 0;
    for (int i = 0; i < graphCount(); ++i)
        if (auto* g = qobject_cast<TSummaryGraph*>(graph(i))) n += g->PointBytes();
    return n;
}

// Returns null for any index out of range, so callers such as AppendLivePoint cope with fewer
// graphs.
QCPGraph* TLogChart::Series(int Index) const {
    return Index >= 0 && Index < graphCount() ? graph(Index) : nullptr;
}

// Either graph may be null, as for a logfile with one measurand. It is skipped and gets no legend
// entry.
void TLogChart::SetupDefaultSeries(QCPGraph* SeriesPress, QCPGraph* SeriesTemp,
                                   const TLogfile& Logfile) {
    const auto setup = [this](QCPGraph* g, const QString& Title, const QColor& Color) {
        if (!g) return;
        g->setName(Title);
        g->setPen(QPen(Color, 0));
        g->setLineStyle(QCPGraph::lsLine);
        g->setAdaptiveSampling(true);
        g->setKeyAxis(xAxis);
        g->setSelectable(QCP::stNone);
        ApplyMarkers(g, Color);
        legend->addItem(new TCheckLegendItem(legend, g));
    };
    setup(SeriesPress, PressTitle(Logfile), fPressColor);
    setup(SeriesTemp, TempTitle(Logfile), fTempColor);
    // New legend entries change the width the legend needs.
    UpdateLegendWidth();
}

// The markers follow fPoints, so callers set that flag before calling here.
void TLogChart::ApplyMarkers(QCPGraph* Graph, const QColor& Color) {
    if (!Graph) return;
    Graph->setScatterStyle(fPoints ? QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Color, 0),
                                                     QBrush(Qt::white), MarkerSize)
                                   : QCPScatterStyle(QCPScatterStyle::ssNone));
}

void TLogChart::SetAxisRange(QCPAxis* Axis, double Min, double Max) {
    // With a non-finite end, the axis keeps its current range.
    if (!Axis || !std::isfinite(Min) || !std::isfinite(Max)) return;
    Axis->setRange(AxisSpan(Min, Max));
}

// An empty span is opened upward by EmptySpan seconds. For example, 1000..1000 with EmptySpan 1
// becomes 1000..1001.
void TLogChart::SetTimeRange(QCPAxis* Axis, double Min, double Max, double EmptySpan) {
    if (!Axis || !std::isfinite(Min) || !std::isfinite(Max)) return;
    if (Max < Min) std::swap(Min, Max);
    if (!QCPRange::validRange(Min, Max)) Max = Min + EmptySpan;
    Axis->setRange(Min, Max);
}

void TLogChart::SetFullTimeRange(const TLogfile& L) {
    // Two measurands interleave their samples, so 10 values make 5 points. The range ends at the
    // time of the point index one past the last.
    const std::int64_t points = L.Measurands() >= 2 ? L.Count() / 2 : L.Count(); // as EndTime
    SetTimeRange(xAxis, MSecsToChartKey(SampleMSecs(L, 0)), MSecsToChartKey(SampleMSecs(L, points)),
                 EmptyTimeSpan(L));
}

void TLogChart::SetTimeTicker(bool FromStart) {
    // The ticker is replaced only when it differs from the one already set.
    fFromStart = FromStart;
    if (xAxis->ticker() != (FromStart ? fElapsedTicker : fDateTicker))
        xAxis->setTicker(FromStart ? fElapsedTicker : fDateTicker);
}

QString TLogChart::FileTitle(const TLogfile& L) {
    // The start time and sensor serial number name each file's series in a chart of several
    // logfiles and prefix that file's statistics line.
    return DateTimeToStr(L.StartTime()) + QStringLiteral(", S/N ") +
           QString::number(L.SensorSerialNo());
}

QColor TLogChart::FileColor(int K) const {
    static const QColor others[] = {QColor(0, 150, 0),   QColor(230, 120, 0), QColor(150, 0, 150),
                                    QColor(0, 150, 150), QColor(130, 90, 40), QColor(110, 110, 110),
                                    QColor(200, 0, 80),  QColor(0, 80, 160)};
    // File 0 takes the pressure colour, and Recolor relies on this. Files 1 to 8 take the table in
    // order, and file 9 wraps back to the first entry, since (9 - 1) % 8 = 0.
    if (K <= 0) return fPressColor;
    return others[(K - 1) % int(std::size(others))];
}

namespace {
// One pressure unit in bar, in the unit of L.
double BarInUnit(const TLogfile& L) {
    // A user unit gives its own factor. Any other unit converts one bar through PressToUnit.
    return L.Pressunit() >= UserUnitCode ? double(L.UserUnitFactor())
                                         : double(PressToUnit(L.Pressunit(), 1));
}
// Bar to add to a reading of pressure type Code to have the absolute pressure; NaN for a
// type of no known relation.
double AbsoluteOffset(std::uint8_t Code) {
    // The absolute pressure is the reading plus this offset, in bar.
    switch (Code) {
    case 0: // relative to the atmosphere
    case 2: // absolute less the standard atmosphere
        return double(StandardAtmosphere);
    case 1:
        return 0;
    default:
        return qQNaN();
    }
}
// Temperature in L's unit as a * °C + b.
std::pair<double, double> CelsiusInUnit(const TLogfile& L) {
    // The values for 0 °C and 1 °C give the slope and the intercept, which is exact for a linear
    // unit. For example, if TempToUnit gives 32 and 33.8, then a = 1.8 and b = 32.
    const double b = double(TempToUnit(L.Tempunit(), 0));
    return {double(TempToUnit(L.Tempunit(), 1)) - b, b};
}
} // namespace

TPressRelation PressRelation(const TLogfile& From, const TLogfile& To) {
    TPressRelation r;
    // Scale turns a reading in From's unit into To's unit. For example, 1 bar in From and 100 in
    // To gives 100.
    r.Scale = BarInUnit(To) / BarInUnit(From);
    if (!std::isfinite(r.Scale) || &From == &To) r.Scale = 1;
    // With the same pressure type only the unit changes, with no Shift and no Note.
    if (From.Presstype() == To.Presstype()) return r;
    const double from = AbsoluteOffset(From.Presstype()), to = AbsoluteOffset(To.Presstype());
    // An unknown type keeps the unit scaling but gets no shift, and Known becomes false.
    if (std::isnan(from) || std::isnan(to)) {
        r.Known = false;
        r.Note = QStringLiteral("pressure type unknown, not converted");
        return r;
    }
    // The difference of both offsets in bar, converted into To's unit. For example, a relative
    // reading shown as absolute gets the standard atmosphere added.
    r.Shift = (from - to) * BarInUnit(To);
    if (!std::isfinite(r.Shift)) r.Shift = 0;
    r.Note =
        PresstypeName(From.Presstype()) + QStringLiteral(" as ") + PresstypeName(To.Presstype());
    // The note shows a nonzero shift with its sign, six significant digits and To's unit.
    if (r.Shift != 0)
        r.Note += QStringLiteral(", ") + (r.Shift > 0 ? QStringLiteral("+") : QString()) +
                  QString::number(r.Shift, 'g', 6) + u' ' + To.PressUnitStr();
    return r;
}

void TLogChart::LoadLogCharts(const std::vector<const TLogfile*>& Files, bool ShowPointsFlag,
                              bool FromStartFlag) {
    // Logfiles that are null or have more than two measurands are left out.
    std::vector<const TLogfile*> files;
    for (const TLogfile* f : Files)
        if (f && f->Measurands() <= 2) files.push_back(f);
    if (files.size() < 2) {
        // With fewer than two usable files, the single-file chart is shown. It gets the first
        // usable file if there is one, or else the first file given, which LoadLogChart shows
        // without curves when it has too many measurands.
        LoadLogChart(files.empty() ? (Files.empty() ? nullptr : Files.front()) : files.front(),
                     ShowPointsFlag);
        return;
    }
    clearGraphs();
    fCode = SeveralCode;
    fPoints = ShowPointsFlag;
    SetTimeTicker(FromStartFlag);
    yAxis->setTickLabels(true);
    xAxis->setTickLabels(true);
    yAxis2->grid()->setVisible(false);
    // Units of the first logfile with each measurand; the others are converted into them.
    const TLogfile* pressUnit = nullptr;
    const TLogfile* tempUnit = nullptr;
    for (const TLogfile* f : files) {
        if (!pressUnit && f->Measurands() != 1) pressUnit = f;
        if (!tempUnit && f->Measurands() != 0) tempUnit = f;
    }
    QCPAxis* pressAxis = yAxis;
    // Temperature goes to the right axis only when some pressure curve holds the left one.
    QCPAxis* tempAxis = pressUnit ? yAxis2 : yAxis;
    // Every bound starts at infinity, so the first value sets it.
    double pLo = qInf(), pHi = -qInf(), tLo = qInf(), tHi = -qInf();
    double kLo = qInf(), kHi = -qInf();
    using K = TCurveSamples::TKind;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const TLogfile& f = *files[k];
        const int code = f.Measurands();
        const QColor color = FileColor(int(k));
        // In a two-measurand file the samples alternate, with offset 0 for pressure and 1 for
        // temperature.
        const std::size_t stride = code == 2 ? 2 : 1;
        const auto add = [&](QCPAxis* Axis, const QString& What, K Kind, std::size_t Offset,
                             TCurveSamples::TView View, Qt::PenStyle Style) {
            QCPGraph* g = AddSeries(Axis);
            g->setName(FileTitle(f) + QStringLiteral(": ") + What);
            // All curves of one file share its colour. Pressure is solid and temperature dashed,
            // which tells them apart.
            g->setPen(QPen(color, 0, Style));
            g->setLineStyle(QCPGraph::lsLine);
            g->setAdaptiveSampling(true);
            g->setSelectable(QCP::stNone);
            ApplyMarkers(g, color);
            legend->addItem(new TCheckLegendItem(legend, g));
            SetCurve(g, TCurveSamples(f, Kind, Offset, stride, View));
        };
        if (code != 1) {
            // Another pressure type is converted where the relation is known, and the legend
            // says so; where it is not, the legend marks the curve.
            const TPressRelation rel = PressRelation(f, *pressUnit);
            TCurveSamples::TView v;
            v.Scale = rel.Scale;
            v.Shift = rel.Shift;
            v.FromStart = FromStartFlag;
            add(pressAxis,
                rel.Note.isEmpty() ? QStringLiteral("Pressure")
                                   : QStringLiteral("Pressure (") + rel.Note + u')',
                K::Pressure, 0, v, Qt::SolidLine);
            // The axis covers each file's declared PMIN..PMAX, converted like its curve, rather
            // than the sample values.
            for (const double p : {double(f.PMIN_Unit()), double(f.PMAX_Unit())}) {
                pLo = std::min(pLo, p * v.Scale + v.Shift);
                pHi = std::max(pHi, p * v.Scale + v.Shift);
            }
        }
        if (code != 0) {
            TCurveSamples::TView v;
            const auto [a1, b1] = CelsiusInUnit(f);
            const auto [a0, b0] = CelsiusInUnit(*tempUnit);
            // From t1 = a1·c + b1 and t0 = a0·c + b0 it follows that t0 = (a0/a1)·t1 + b0 −
            // b1·a0/a1. For example, if °F gives a1 = 1.8, b1 = 32 and °C gives a0 = 1, b0 = 0,
            // then 212 maps to 100.
            if (tempUnit != &f && a1 != 0) {
                v.Scale = a0 / a1;
                v.Shift = b0 - b1 * a0 / a1;
            }
            v.FromStart = FromStartFlag;
            add(tempAxis, QStringLiteral("Temperature"), K::Temperature, code == 2 ? 1 : 0, v,
                Qt::DashLine);
            for (const double t : {double(f.TMIN_Unit()), double(f.TMAX_Unit())}) {
                tLo = std::min(tLo, t * v.Scale + v.Shift);
                tHi = std::max(tHi, t * v.Scale + v.Shift);
            }
        }
        const std::int64_t points = code == 2 ? f.Count() / 2 : f.Count();
        const std::int64_t from = SampleMSecs(f, 0), to = SampleMSecs(f, points);
        // From the start, every file begins at key 0 and kHi is the longest duration in seconds.
        // For example, 3,600,000 ms gives 3600.
        kLo = std::min(kLo, FromStartFlag ? 0.0 : MSecsToChartKey(from));
        kHi = std::max(kHi, FromStartFlag ? double(to - from) / 1000.0 : MSecsToChartKey(to));
    }
    UpdateLegendWidth();
    SetTimeRange(xAxis, kLo, kHi, 1);
    // The left limit is the pressure span, or the temperature span when no file has pressure. A
    // right limit exists only when both axes are used.
    SetLimits(xAxis->range(), pressUnit ? AxisSpan(pLo, pHi) : AxisSpan(tLo, tHi),
              pressUnit && tempUnit ? AxisSpan(tLo, tHi) : QCPRange());
    if (pressUnit) {
        yAxis->setLabel(PressTitle(*pressUnit));
        SetAxisRange(yAxis, pLo, pHi);
    }
    if (tempUnit) {
        tempAxis->setLabel(TempTitle(*tempUnit));
        SetAxisRange(tempAxis, tLo, tHi);
    }
    // Temperature then sits on the left axis, and the hidden right axis loses its label.
    if (!pressUnit) yAxis2->setLabel(QString());
    UpdateRightAxis();
    replot(rpQueuedReplot);
}

void TLogChart::LoadLogChart(const TLogfile* L, bool ShowPointsFlag) {
    clearGraphs();
    // fCode stays -1 and navigation stays off until a chart with curves is set up. A null or
    // unusable logfile ends with neither.
    fCode = -1;
    fNavigable = false;
    SetTimeTicker(false);
    fPoints = ShowPointsFlag;
    yAxis->setLabel(QString());
    yAxis2->setLabel(QString());
    yAxis->setTickLabels(L != nullptr);
    xAxis->setTickLabels(L != nullptr);
    // A null logfile leaves an empty chart without tick labels.
    if (!L) {
        UpdateRightAxis();
        replot(rpQueuedReplot);
        return;
    }
    const int code = L->Measurands();
    SetFullTimeRange(*L);
    yAxis2->grid()->setVisible(false);

    // More than two measurands gives a time axis only, with no curves and no limits.
    if (code > 2) {
        UpdateRightAxis();
        replot(rpQueuedReplot);
        return;
    }
    // Code 0 puts pressure on the left axis. Code 1 puts temperature on the left axis. Code 2 puts
    // pressure on the left and temperature on the right.
    QCPGraph* press = code != 1 ? AddSeries(yAxis) : nullptr;
    QCPGraph* temp = code == 1 ? AddSeries(yAxis) : code == 2 ? AddSeries(yAxis2) : nullptr;
    SetupDefaultSeries(press, temp, *L);
    fCode = code;
    // A zoom stored with the logfile restores its value ranges. Otherwise the declared ranges
    // apply.
    const TZoom& z = L->CurrentZoom();
    if (press) {
        yAxis->setLabel(press->name());
        if (z.PressAssigned())
            SetAxisRange(yAxis, z.PressMin(), z.PressMax());
        else
            SetAxisRange(yAxis, double(L->PMIN_Unit()), double(L->PMAX_Unit()));
    }
    if (temp) {
        QCPAxis* a = temp->valueAxis();
        a->setLabel(temp->name());
        if (z.TempAssigned())
            SetAxisRange(a, z.TempMin(), z.TempMax());
        else
            SetAxisRange(a, double(L->TMIN_Unit()), double(L->TMAX_Unit()));
    }

    // The curves read the logfile's samples where they are; only a summary of each is built.
    using K = TCurveSamples::TKind;
    const std::size_t stride = code == 2 ? 2 : 1;
    if (press) SetCurve(press, TCurveSamples(*L, K::Pressure, 0, stride));
    if (temp) SetCurve(temp, TCurveSamples(*L, K::Temperature, code == 2 ? 1 : 0, stride));

    // The full time range is read before the stored zoom's time is applied below, so the limit
    // stays the whole logfile.
    const QCPRange fullTime = xAxis->range();
    const QCPRange pressFull = AxisSpan(double(L->PMIN_Unit()), double(L->PMAX_Unit()));
    const QCPRange tempFull = AxisSpan(double(L->TMIN_Unit()), double(L->TMAX_Unit()));
    SetLimits(fullTime, press ? pressFull : tempFull, press && temp ? tempFull : QCPRange());
    if (z.TimeAssigned())
        SetTimeRange(xAxis, ChartKey(z.TimeMin()), ChartKey(z.TimeMax()), EmptyTimeSpan(*L));
    UpdateRightAxis();
    replot(rpQueuedReplot);
}

void TLogChart::SetupLiveChart(const TLogfile& Live, bool ShowPointsFlag) {
    // navigation stays off because SetLimits is never called here.
    clearGraphs();
    fNavigable = false; // its time axis follows the readings
    SetTimeTicker(false);
    fPoints = ShowPointsFlag;
    QCPGraph* press = AddSeries(yAxis);
    QCPGraph* temp = AddSeries(yAxis2);
    SetupDefaultSeries(press, temp, Live);
    // The live chart always has two series: pressure as series 0 and temperature as series 1.
    // AppendLivePoint depends on that order.
    fCode = 2;
    yAxis->setTickLabels(true);
    xAxis->setTickLabels(true);
    yAxis->setLabel(press->name());
    yAxis2->setLabel(temp->name());
    yAxis2->grid()->setVisible(false);
    SetAxisRange(yAxis, double(Live.PMIN_Unit()), double(Live.PMAX_Unit()));
    SetAxisRange(yAxis2, double(Live.TMIN_Unit()), double(Live.TMAX_Unit()));
    const double first = MSecsToChartKey(SampleMSecs(Live, 0));
    // The time axis starts one interval wide at the first sample, and AppendLivePoint widens it.
    xAxis->setRange(first, first + EmptyTimeSpan(Live));
    UpdateRightAxis();
    replot(rpQueuedReplot);
}

void TLogChart::AppendLivePoint(std::int64_t MSecs, double Press, double Temp) {
    const double key = MSecsToChartKey(MSecs);
    // A NaN reading is not added to its series.
    if (QCPGraph* p = Series(0); p && !std::isnan(Press)) p->addData(key, Press);
    if (QCPGraph* t = Series(1); t && !std::isnan(Temp)) t->addData(key, Temp);
    // Only the upper end of the time axis grows, so the view keeps everything from the first
    // reading on.
    if (key > xAxis->range().upper) xAxis->setRangeUpper(key);
    // Many readings per frame are drawn once, at the next turn of the event loop.
    replot(rpQueuedReplot);
}

void TLogChart::ShowPoints(bool Visible) {
    fPoints = Visible;
    // In a chart of several files, each graph keeps its own pen colour for the markers.
    if (Several()) {
        for (int i = 0; i < graphCount(); ++i)
            ApplyMarkers(graph(i), graph(i)->pen().color());
        replot(rpQueuedReplot);
        return;
    }
    if (fCode < 0 || fCode > 2) return;
    // With code 1 the only series is temperature.
    ApplyMarkers(Series(0), fCode == 1 ? fTempColor : fPressColor);
    if (fCode == 2) ApplyMarkers(Series(1), fTempColor);
    replot(rpQueuedReplot);
}

void TLogChart::Recolor() {
    // The first file's graphs come first and share one colour. The loop recolours graphs until the
    // colour changes.
    if (Several()) {
        // The first logfile follows the pressure colour; the others keep theirs.
        const QColor old = graphCount() > 0 ? graph(0)->pen().color() : QColor();
        for (int i = 0; i < graphCount(); ++i) {
            QCPGraph* g = graph(i);
            if (g->pen().color() != old) break;
            // The pen is copied so that a dashed temperature curve stays dashed.
            QPen pen = g->pen();
            pen.setColor(fPressColor);
            g->setPen(pen);
            ApplyMarkers(g, fPressColor);
        }
        replot(rpQueuedReplot);
        return;
    }
    if (fCode < 0 || fCode > 2) return;
    const auto color = [this](QCPGraph* g, const QColor& c) {
        if (!g) return;
        g->setPen(QPen(c, 0));
        ApplyMarkers(g, c);
    };
    color(Series(0), fCode == 1 ? fTempColor : fPressColor);
    if (fCode == 2) color(Series(1), fTempColor);
    replot(rpQueuedReplot);
}

QCPAxis* TLogChart::PressAxis() const {
    // Codes 0 and 2 have pressure as series 0. Any other code gives null.
    return fCode == 0 || fCode == 2 ? Series(0)->valueAxis() : nullptr;
}

QCPAxis* TLogChart::TempAxis() const {
    if (fCode == 1) return Series(0)->valueAxis();
    if (fCode == 2) return Series(1)->valueAxis();
    return nullptr;
}

void TLogChart::SetAxisStep(QCPAxis* Axis, const TAxisStep& Step, double Height) {
    // The right axis has its own ticker; every other axis uses the left one.
    TStepTicker* ticker = Axis == yAxis2 ? fRightTicker : fLeftTicker;
    ticker->setTickStep(Step.Step);
    ticker->SetMinorTicks(Step.MinorTicks);
    // A range that even the largest step crowds (a huge pressure range in Pa) takes whole
    // multiples of it, so labels stay apart and the tick count stays small.
    const double density = Axis->range().size() / Step.Step / std::max(Height, 1.0) * 100;
    ticker->setScaleStrategy(density >= 4 ? QCPAxisTickerFixed::ssMultiples
                                          : QCPAxisTickerFixed::ssNone);
}

void TLogChart::OptimizeAxis(QCPAxis* Axis) {
    const double height = axisRect()->height();
    const QCPRange r = Axis->range();
    const TAxisStep s = OptimizeAxisStep(r.lower, r.upper, height);
    // Smoothing moves both ends out to step edges. The axis is changed only when the result is
    // valid and differs.
    if (fSmooth) {
        const double lo = SmoothEdge(r.lower, s.Step);
        const double hi = SmoothEdge(r.upper, s.Step);
        if (QCPRange::validRange(lo, hi) && (lo != r.lower || hi != r.upper))
            Axis->setRange(lo, hi);
    }
    SetAxisStep(Axis, s, height);
}

void TLogChart::LogChartBeforeDrawChart() {
    // The layout measures the plot height for the steps, and it makes the ticks as well: with
    // a step left from another range (or the ticker's default of 1), a range of 10^8 Pa would
    // ask for 10^8 ticks. So the axes take the steps for the height of the last layout (the
    // whole chart before the first) first, without moving their ends.
    const int last = axisRect()->height() > 0 ? axisRect()->height() : viewport().height();
    for (QCPAxis* a : {yAxis, yAxis2}) {
        const TAxisStep s = OptimizeAxisStep(a->range().lower, a->range().upper, last);
        SetAxisStep(a, s, last);
    }
    // This layout is measured with the preset steps.
    updateLayout();
    const auto steps = [this] {
        return std::make_tuple(fLeftTicker->tickStep(), fLeftTicker->scaleStrategy(),
                               fRightTicker->tickStep(), fRightTicker->scaleStrategy());
    };
    // A snapshot of both steps and strategies, to see whether optimizing changed them.
    const auto preset = steps();
    OptimizeAxis(yAxis);
    // With a single graph the right axis is never used, and its step is left as preset.
    if (graphCount() > 1) OptimizeAxis(yAxis2);
    // The plot's height changed the steps: lay out again, so that what the layout measured
    // (a picture's proposed size) belongs to the steps that are drawn.
    if (steps() != preset) updateLayout();
}

void TLogChart::ClickLegendItem(QCPAbstractLegendItem* Item) {
    // Only plottable entries toggle. The signal and replot follow any click on the legend.
    if (auto* li = qobject_cast<QCPPlottableLegendItem*>(Item))
        li->plottable()->setVisible(!li->plottable()->visible());
    emit LegendClicked();
    replot(rpQueuedReplot);
}

void TLogChart::LogChartClickLegend(const TLogfile& Current) {
    // This applies only to a single logfile with both measurands shown as code 2.
    if (Current.Measurands() != 2 || fCode != 2) return;
    QCPGraph* press = Series(0);
    QCPGraph* temp = Series(1);
    // With pressure hidden and temperature shown, temperature moves to the left axis at its
    // declared range. Otherwise it returns to the right axis and the left axis goes back to the
    // declared pressure range. Either way, any zoom on the left axis is dropped.
    if (!press->visible() && temp->visible()) {
        temp->setValueAxis(yAxis);
        SetAxisRange(yAxis, double(Current.TMIN_Unit()), double(Current.TMAX_Unit()));
        yAxis->setLabel(temp->name());
    } else {
        temp->setValueAxis(yAxis2);
        SetAxisRange(yAxis, double(Current.PMIN_Unit()), double(Current.PMAX_Unit()));
        yAxis->setLabel(press->name());
    }
    // The left axis' limit follows the quantity it now shows.
    SetLimits(fLimits.Time, yAxis->range(), fLimits.Right);
    UpdateRightAxis();
    replot(rpQueuedReplot);
}

void TLogChart::SetLegendMinWidth(int Width) {
    fLegendMinWidth = Width;
    UpdateLegendWidth();
}

void TLogChart::UpdateLegendWidth() {
    // A minimum size set on the legend replaces its own need: ask for the larger of both.
    legend->setMinimumSize(0, 0);
    const int need = legend->minimumOuterSizeHint().width();
    // For example, a need of 180 with a minimum of 220 gives 220.
    legend->setMinimumSize(std::max(need, fLegendMinWidth), 0);
}

QRect TLogChart::LegendRect() const {
    return legend->outerRect();
}

void TLogChart::UpdateRightAxis() {
    bool used = false;
    // The right axis is shown only while some graph draws on it.
    for (int i = 0; i < graphCount(); ++i)
        used = used || graph(i)->valueAxis() == yAxis2;
    yAxis2->setVisible(used);
}

void TLogChart::SetRubberBand(bool On) {
    setSelectionRectMode(On ? QCP::srmZoom : QCP::srmNone);
}

bool TLogChart::RubberBand() const {
    return selectionRectMode() == QCP::srmZoom;
}

void TLogChart::mousePressEvent(QMouseEvent* Event) {
    // The press position lets processRectZoom see which way the band was dragged. A click also
    // ends a run of wheel steps.
    fPressPos = Event->pos();
    fWheelRun = false;
    if (fPanning) return; // a second button during a pan
    // Panning starts with the middle button, or the left button while Space is held, inside the
    // plot of a navigable chart.
    const bool panButton =
        Event->button() == Qt::MiddleButton || (Event->button() == Qt::LeftButton && fSpaceHeld);
    if (fNavigable && panButton && axisRect()->rect().contains(Event->pos())) {
        fPanning = true;
        fPanMoved = false;
        fPanButton = Event->button();
        fPanStart = Event->pos();
        // The pan is measured from this snapshot of the view, so move events do not add up
        // rounding.
        fPanFrom = View();
        setCursor(Qt::ClosedHandCursor);
        Event->accept();
        return;
    }
    if (RubberBand() && !axisRect()->rect().contains(Event->pos())) {
        // The band only starts over the plot; elsewhere (the legend) a click stays a click.
        setSelectionRectMode(QCP::srmNone);
        QCustomPlot::mousePressEvent(Event);
        setSelectionRectMode(QCP::srmZoom);
        return;
    }
    QCustomPlot::mousePressEvent(Event);
}

void TLogChart::processRectZoom(QRect Rect, QMouseEvent* Event) {
    // A band dragged up and to the left zooms nothing. It asks for the zoom to be undone.
    if (Event && Event->pos().x() < fPressPos.x() && Event->pos().y() < fPressPos.y()) {
        replot(rpQueuedReplot); // the band disappears
        emit ZoomUndone();
        return;
    }
    fWheelRun = false;
    // ViewChanging is emitted while the old ranges are still set, and Zoomed after the new ones.
    emit ViewChanging();
    QCustomPlot::processRectZoom(Rect, Event);
    emit Zoomed();
}

// ---------------------------------------------------------------- navigation

TLogChart::TView TLogChart::View() const {
    return {xAxis->range(), yAxis->range(), yAxis2->range()};
}

void TLogChart::SetView(const TView& View) {
    // A set view ends the wheel run, so the next wheel step reports a new change.
    fWheelRun = false;
    xAxis->setRange(View.Time);
    yAxis->setRange(View.Left);
    yAxis2->setRange(View.Right);
    replot(rpQueuedReplot);
}

void TLogChart::SetLimits(const QCPRange& Time, const QCPRange& Left, const QCPRange& Right) {
    fLimits = {Time, Left, Right};
    // Limits are what make the chart navigable.
    fNavigable = true;
    fWheelRun = false;
}

QCPRange TLogChart::Smoothed(const QCPAxis* Axis, const QCPRange& Range) const {
    // This matches OptimizeAxis: the time axis is never smoothed, and the right axis only when
    // more than one graph exists.
    if (!fSmooth || Axis == xAxis || (Axis == yAxis2 && graphCount() < 2)) return Range;
    const TAxisStep s = OptimizeAxisStep(Range.lower, Range.upper, axisRect()->height());
    const double lo = SmoothEdge(Range.lower, s.Step);
    const double hi = SmoothEdge(Range.upper, s.Step);
    return QCPRange::validRange(lo, hi) ? QCPRange(lo, hi) : Range;
}

TLogChart::TView TLogChart::DrawnView() const {
    // These are the ranges as the next draw will show them, after smoothing.
    return {xAxis->range(), Smoothed(yAxis, yAxis->range()), Smoothed(yAxis2, yAxis2->range())};
}

QCPRange TLogChart::LimitOf(const QCPAxis* Axis) const {
    const QCPRange& full = Axis == xAxis   ? fLimits.Time
                           : Axis == yAxis ? fLimits.Left
                                           : fLimits.Right;
    // No limit of its own (an unused right axis): what it shows.
    if (!QCPRange::validRange(full)) return Axis->range();
    // The full range as the drawing widens it to whole steps.
    return Widened(Smoothed(Axis, full), Axis->range());
}

void TLogChart::ZoomAround(const QPoint& Pos, double Factor, bool Time, bool Values) {
    // A Factor below 1 zooms in. A Factor of zero, below zero or NaN is ignored.
    if (!fNavigable || !(Factor > 0)) return;
    const auto zoom = [&](QCPAxis* Axis, int Pixel) {
        const QCPRange limit = LimitOf(Axis);
        const QCPRange now = Axis->range();
        // The point under the pointer, clamped into the range, stays at the same share of the
        // axis.
        const double at = std::clamp(Axis->pixelToCoord(Pixel), now.lower, now.upper);
        // Down to a millionth of the full span: the axis labels still tell the ends apart.
        const double span = std::clamp(now.size() * Factor, limit.size() * 1e-6, limit.size());
        // For example, with a range of 0..100, a point at 25 and a factor of 0.5, the span is 50
        // and the share is 0.25. The new range is 12.5..62.5, with 25 still at a quarter.
        const double share = (at - now.lower) / now.size();
        const QCPRange next(at - share * span, at - share * span + span);
        Axis->setRange(ShiftInto(next, limit));
    };
    if (Time) zoom(xAxis, Pos.x());
    if (Values) {
        zoom(yAxis, Pos.y());
        // A hidden right axis is left alone.
        if (yAxis2->visible()) zoom(yAxis2, Pos.y());
    }
    replot(rpQueuedReplot);
}

void TLogChart::wheelEvent(QWheelEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    if (!fNavigable || !axisRect()->rect().contains(pos)) {
        QCustomPlot::wheelEvent(Event);
        return;
    }
    Event->accept();
    // Some systems turn a wheel with Shift held into a sideways one.
    const int delta = Event->angleDelta().y() ? Event->angleDelta().y() : Event->angleDelta().x();
    if (delta == 0) return;
    const Qt::KeyboardModifiers keys =
        Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Consecutive steps count as one view change. ViewChanging is emitted only when a run starts,
    // when the modifiers change or when the pointer moves more than 4 pixels.
    if (!fWheelRun || keys != fWheelKeys || (pos - fWheelPos).manhattanLength() > 4) {
        emit ViewChanging();
        fWheelRun = true;
        fWheelPos = pos;
        fWheelKeys = keys;
    }
    // No modifier zooms time only and Shift zooms values only. Ctrl, with or without Shift, zooms
    // both.
    const bool values = keys != Qt::NoModifier;
    const bool time = keys != Qt::ShiftModifier;
    ZoomAround(pos, std::pow(WheelFactor, delta / 120.0), time, values);
    emit Zoomed();
}

void TLogChart::keyPressEvent(QKeyEvent* Event) {
    // The keypad flag is masked out, so keypad arrows act like the others.
    const Qt::KeyboardModifiers keys = Event->modifiers() & ~Qt::KeypadModifier;
    if (Event->key() == Qt::Key_Space && keys == Qt::NoModifier) {
        // An auto-repeated Space is accepted without changing state.
        if (!Event->isAutoRepeat()) {
            fSpaceHeld = true;
            if (fNavigable && !fPanning) setCursor(Qt::OpenHandCursor);
        }
        Event->accept();
        return;
    }
    // Alt+Left or Backspace goes back. Alt+Right goes forward.
    if ((Event->key() == Qt::Key_Left && keys == Qt::AltModifier) ||
        (Event->key() == Qt::Key_Backspace && keys == Qt::NoModifier)) {
        emit HistoryBack();
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Right && keys == Qt::AltModifier) {
        emit HistoryForward();
        Event->accept();
        return;
    }
    QCustomPlot::keyPressEvent(Event);
}

void TLogChart::keyReleaseEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Space && !Event->isAutoRepeat()) {
        fSpaceHeld = false;
        // During a pan, the release of the pan button sets the cursor instead.
        if (!fPanning) unsetCursor();
        Event->accept();
        return;
    }
    QCustomPlot::keyReleaseEvent(Event);
}

void TLogChart::focusOutEvent(QFocusEvent* Event) {
    // The release of a Space held while the focus left is never seen here.
    if (fSpaceHeld && !fPanning) unsetCursor();
    fSpaceHeld = false;
    QCustomPlot::focusOutEvent(Event);
}

void TLogChart::mouseMoveEvent(QMouseEvent* Event) {
    if (!fPanning) {
        QCustomPlot::mouseMoveEvent(Event);
        return;
    }
    const QPoint pos = Event->position().toPoint();
    if (!fPanMoved) {
        // A 2-pixel dead zone keeps a plain click from being reported as a view change.
        if ((pos - fPanStart).manhattanLength() < 2) return;
        fPanMoved = true;
        emit ViewChanging();
    }
    // The point grabbed stays under the pointer, within the limits.
    const QRect plot = axisRect()->rect();
    // The drag is a share of the plot size. Time moves against the drag, while values move with it
    // because pixel y grows downward. For example, a drag of 100 px right on a 500 px plot showing
    // 0..60 shifts the range by -12 to -12..48.
    const double dx = double(pos.x() - fPanStart.x()) / std::max(1, plot.width());
    const double dy = double(pos.y() - fPanStart.y()) / std::max(1, plot.height());
    const auto pan = [this](QCPAxis* Axis, const QCPRange& From, double Shift) {
        // The limit is widened by the start view, so a view that began outside the limits does not
        // jump.
        Axis->setRange(ShiftInto(From + Shift * From.size(), Widened(LimitOf(Axis), From)));
    };
    pan(xAxis, fPanFrom.Time, -dx);
    pan(yAxis, fPanFrom.Left, dy);
    if (yAxis2->visible()) pan(yAxis2, fPanFrom.Right, dy);
    replot(rpQueuedReplot);
    emit mouseMove(Event); // the read-out follows the pointer as on any move
}

void TLogChart::mouseReleaseEvent(QMouseEvent* Event) {
    if (!fPanning) {
        QCustomPlot::mouseReleaseEvent(Event);
        return;
    }
    // Releases of other buttons are swallowed while the pan lasts.
    if (Event->button() != fPanButton) return;
    fPanning = false;
    if (fSpaceHeld)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
    // A press without movement reports no zoom.
    if (fPanMoved) emit Zoomed();
}

QString VisibleStatsText(const TLogChart& Chart, const QList<const TLogfile*>& Files) {
    const QCPRange shown = Chart.xAxis->range();
    QStringList lines;
    for (const TLogfile* f : Files) {
        // From the start, keys are seconds from each file's own first sample. Otherwise they are
        // absolute chart keys.
        const auto at = [&Chart, f](double Key) {
            return Chart.FromStart() ? StartKeyToMSecs(Key, SampleMSecs(*f, 0))
                                     : ChartKeyToMSecs(Key);
        };
        const QString line = RangeStatsLine(*f, at(shown.lower), at(shown.upper));
        // In a chart of several files, each line is prefixed with its file's title.
        lines << (Chart.Several() ? TLogChart::FileTitle(*f) + QStringLiteral(": ") + line : line);
    }
    return lines.join(u'\n');
}
