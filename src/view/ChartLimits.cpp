// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartLimits.h"

#include "view/LogChart.h"

#include "protocol/Logfile.h"
#include "protocol/Units.h"

#include <cmath>

namespace {
// A light tint of Color, opaque: an output that knows no hatching (a metafile) fills the
// outside with it.
QColor Tint(const QColor& Color) {
    // Keeps 45% of each channel's distance from white, in integer steps: a channel of 0 becomes
    // 255 - 11475/100 = 255 - 114 = 141, a channel of 255 stays 255, so every tint is paler than
    // its colour and fully opaque.
    const auto mix = [](int C) { return 255 - (255 - C) * 45 / 100; };
    return QColor(mix(Color.red()), mix(Color.green()), mix(Color.blue()));
}
} // namespace

// The chart is the parent, so the object lives and dies with it; Of and Find rely on it being a
// direct child of the chart.
TChartLimits::TChartLimits(TLogChart& Chart) : QObject(&Chart), fChart(Chart) {
    setObjectName(QStringLiteral("ChartLimits"));
    // Before each drawing the items follow what the chart shows (a legend click moves the
    // temperature curve to the left axis).
    connect(&fChart, &QCustomPlot::beforeReplot, this, &TChartLimits::Update);
}

// Looks for an existing direct child first, so repeated calls on one chart share one object; only
// the first call creates it, owned by the chart.
TChartLimits& TChartLimits::Of(TLogChart& Chart) {
    if (auto* own = Chart.findChild<TChartLimits*>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new TChartLimits(Chart);
}

const TChartLimits* TChartLimits::Find(const TLogChart& Chart) {
    return Chart.findChild<TChartLimits*>(QString(), Qt::FindDirectChildrenOnly);
}

// Clearing fState makes the next Update rebuild the items even if its state string came out the
// same as before.
void TChartLimits::Set(const TLimits& Press, const TLimits& Temp) {
    fPress = Press;
    fTemp = Temp;
    fState.clear();
    Update();
}

// Update runs first, so the items reflect the current series and axes even when no replot has
// happened since they changed.
const std::vector<QCPAbstractItem*>& TChartLimits::Items() {
    Update();
    return fItems;
}

// Each item is removed from the chart, so the pointers in fItems no longer refer to live items;
// the list is emptied right after.
void TChartLimits::Clear() {
    for (QCPAbstractItem* item : fItems)
        fChart.removeItem(item);
    fItems.clear();
}

// x uses axis-rect ratios 0 to 1, so the line and the shade span the plot's full width whatever
// the time range; y is in plot coordinates of Axis, so they stay on the limit's value through
// zooms.
void TChartLimits::Add(QCPAxis* Axis, double Value, bool High, bool Pressure, const QColor& Color,
                       const QString& Name) {
    // The line across the whole plot, whatever the time range.
    auto* line = new QCPItemStraightLine(&fChart);
    line->setObjectName(Name + QStringLiteral("Line"));
    line->setClipAxisRect(fChart.axisRect());
    for (QCPItemPosition* p : {line->point1, line->point2}) {
        p->setAxes(fChart.xAxis, Axis);
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    line->point1->setCoords(0, Value);
    line->point2->setCoords(1, Value);
    line->setPen(QPen(Color, 1.5, Qt::DashLine));
    line->setSelectable(false);
    // The outside: from the line to the plot's edge beyond it.
    auto* shade = new QCPItemRect(&fChart);
    shade->setObjectName(Name + QStringLiteral("Shade"));
    shade->setClipAxisRect(fChart.axisRect());
    // On the background layer the shade lies under the grid and the curves.
    shade->setLayer(QStringLiteral("background"));
    for (QCPItemPosition* p : {shade->topLeft, shade->bottomRight}) {
        p->setAxes(fChart.xAxis, Axis);
        p->setAxisRect(fChart.axisRect());
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
    }
    // A high limit shades from the top of the rect (ratio 0) down to Value; a low limit shades
    // from Value down to the bottom (ratio 1). So only the edge at the limit follows the value
    // axis.
    shade->topLeft->setTypeY(High ? QCPItemPosition::ptAxisRectRatio
                                  : QCPItemPosition::ptPlotCoords);
    shade->bottomRight->setTypeY(High ? QCPItemPosition::ptPlotCoords
                                      : QCPItemPosition::ptAxisRectRatio);
    shade->topLeft->setCoords(0, High ? 0 : Value);
    shade->bottomRight->setCoords(1, High ? Value : 1);
    shade->setPen(Qt::NoPen);
    // Hatched, pressure one way and temperature the other: where both are outside both
    // show, and a print in black and white tells the outside from the inside.
    shade->setBrush(QBrush(Tint(Color), Pressure ? Qt::BDiagPattern : Qt::FDiagPattern));
    shade->setSelectable(false);
    // Line first, then its shade: the order Items promises to callers.
    fItems.push_back(line);
    fItems.push_back(shade);
}

// Both outputs start null, so any early return means "no axis".
void TChartLimits::Axes(QCPAxis*& Press, QCPAxis*& Temp) const {
    Press = Temp = nullptr;
    if (fFixed) {
        Press = fFixedPress;
        Temp = fFixedTemp;
        return;
    }
    // None beside other logfiles (their units differ) or for a hidden curve.
    const int code = fChart.Measurands();
    // Measurand codes as used here: 0 pressure only in series 0, 1 temperature only in series 0, 2
    // both with temperature in series 1. Any other code gives no limits.
    if (code < 0 || code > 2) return;
    if (code != 1 && fChart.Series(0) && fChart.Series(0)->visible())
        Press = fChart.Series(0)->valueAxis();
    QCPGraph* t = code == 1 ? fChart.Series(0) : code == 2 ? fChart.Series(1) : nullptr;
    if (t && t->visible()) Temp = t->valueAxis();
}

void TChartLimits::FixAxes(QCPAxis* Press, QCPAxis* Temp) {
    fFixed = true;
    fFixedPress = Press;
    fFixedTemp = Temp;
    fState.clear();
    Update();
}

// Update runs before every replot, so it compares a state string and returns early when nothing
// changed; rebuilding the items only happens when something did.
void TChartLimits::Update() {
    QCPAxis* press = nullptr;
    QCPAxis* temp = nullptr;
    Axes(press, temp);
    const int code = fChart.Measurands();
    const auto key = [](const TLimits& L) {
        return QStringLiteral("%1%2%3%4")
            .arg(L.HasHigh)
            .arg(L.High, 0, 'g', 17)
            .arg(L.HasLow)
            .arg(L.Low, 0, 'g', 17);
    };
    // The string holds the two axis pointers, both curve colours, each limit's flags and values
    // (17 significant digits, so any change to a value shows) and the measurand code.
    const QString state =
        QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
            .arg(quintptr(press))
            .arg(quintptr(temp))
            .arg(fChart.PressColor().name(), fChart.TempColor().name(), key(fPress), key(fTemp))
            .arg(code);
    if (state == fState) return;
    fState = state;
    Clear();
    // A null axis skips both of its limits; each bound that is set adds one line and one shade.
    const auto add = [this](QCPAxis* Axis, const TLimits& L, bool Pressure, const QColor& Color,
                            const QString& Name) {
        if (!Axis) return;
        if (L.HasHigh) Add(Axis, L.High, true, Pressure, Color, Name + QStringLiteral("High"));
        if (L.HasLow) Add(Axis, L.Low, false, Pressure, Color, Name + QStringLiteral("Low"));
    };
    add(press, fPress, true, fChart.PressColor(), QStringLiteral("PressLimit"));
    add(temp, fTemp, false, fChart.TempColor(), QStringLiteral("TempLimit"));
}

// Does nothing when From never had limits, so the copy gets no limits object.
void CopyLimits(const TLogChart& From, TLogChart& To) {
    const TChartLimits* limits = TChartLimits::Find(From);
    if (!limits) return;
    QCPAxis* press = nullptr;
    QCPAxis* temp = nullptr;
    limits->Axes(press, temp);
    // Maps the right-hand value axis of From to that of To and any other axis to To's left axis; a
    // null axis stays null.
    const auto same = [&From, &To](QCPAxis* A) -> QCPAxis* {
        if (!A) return nullptr;
        return A == From.yAxis2 ? To.yAxis2 : To.yAxis;
    };
    TChartLimits& copy = TChartLimits::Of(To);
    // Set first and then FixAxes: FixAxes clears the state again and rebuilds on the given axes.
    copy.Set(limits->Press(), limits->Temp());
    copy.FixAxes(same(press), same(temp));
}

namespace {
// A non-finite or non-positive scale returns empty limits, which is how a unit without a
// conversion yields "no limits"; the HasHigh and HasLow flags are kept from L.
TLimits Converted(const TLimits& L, double Scale, double Shift) {
    if (!std::isfinite(Scale) || !std::isfinite(Shift) || Scale <= 0) return TLimits();
    TLimits out = L;
    out.High = L.High * Scale + Shift;
    out.Low = L.Low * Scale + Shift;
    return out;
}
} // namespace

TLimits PressLimitsIn(const TLogfile& File, const TLimits& Limits, int UnitCode) {
    // The same unit returns the limits unconverted, so no rounding is introduced.
    if (File.Pressunit() == UnitCode) return Limits; // exactly as typed
    // Pressure units are proportional, so only the ratio of what one unit converts to matters and
    // the shift is 0.
    const double from = double(PressToUnit(std::uint8_t(UnitCode), 1));
    const double to = File.Pressunit() >= UserUnitCode ? double(File.UserUnitFactor())
                                                       : double(PressToUnit(File.Pressunit(), 1));
    return Converted(Limits, to / from, 0);
}

TLimits TempLimitsIn(const TLogfile& File, const TLimits& Limits, int UnitCode) {
    if (File.Tempunit() == UnitCode) return Limits;
    // Each unit as a * °C + b.
    const auto line = [](int Code) {
        // b is the unit's value at 0 °C and a the change per °C; for a unit with a = 1.8 and b =
        // 32, a limit of 25 in a unit with a = 1, b = 0 becomes 25 * 1.8 + 32 = 77.
        const double b = double(TempToUnit(std::uint8_t(Code), 0));
        return std::make_pair(double(TempToUnit(std::uint8_t(Code), 1)) - b, b);
    };
    const auto [a0, b0] = line(UnitCode);
    const auto [a1, b1] = line(File.Tempunit());
    // From v0 = a0 * c + b0 and v1 = a1 * c + b1 follows v1 = v0 * a1 / a0 + (b1 - b0 * a1 / a0),
    // the scale and shift passed here.
    return Converted(Limits, a1 / a0, b1 - b0 * a1 / a0);
}
