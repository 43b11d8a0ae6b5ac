// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartAxis.h"

#include <QFontMetrics>
#include <cmath>

namespace {
constexpr double Powers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4};
constexpr double Mantissas[] = {1, 2, 2.5, 5};
constexpr int Minors[] = {4, 3, 4, 4};
} // namespace

TAxisStep OptimizeAxisStep(double Min, double Max, double PlotHeight) {
    const double d = Max - Min;
    for (double power : Powers) {
        for (int m = 0; m < 4; ++m) {
            const double step = Mantissas[m] * power;
            const double density = d / step / PlotHeight * 100;
            if (!(density >= 4)) return {step, Minors[m]}; // NaN counts as below 4
        }
    }
    return {};
}

double SmoothEdge(double Value, double Step) {
    double q = Value / Step;
    const double whole = std::round(q);
    // 1.1 / 0.1 gives 11.000000000000002: that end is a multiple already.
    if (std::fabs(q - whole) <= 1e-9 * std::max(1.0, std::fabs(q))) q = whole;
    if (Value > 0 || std::isnan(Value)) return Step * std::ceil(q);
    return Step * std::floor(q);
}

double TStepTicker::getTickStep(const QCPRange& Range) {
    const double step = QCPAxisTickerFixed::getTickStep(Range);
    const double need = Range.size() / step / MaxTicks;
    if (!(need > 1) || !std::isfinite(need)) return step;
    const double power = std::pow(10.0, std::floor(std::log10(need)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= need) return step * m * power;
    return step * 10 * power;
}

int TStepTicker::getSubTickCount(double) {
    return fMinor;
}

TDateTimeTicker::TDateTimeTicker() {
    setDateTimeSpec(Qt::UTC);
    setTickCount(6);
}

QString TDateTimeTicker::FormatForStep(double Step, const QLocale& Locale) {
    // Every tick shows the part of the time in which it differs from its neighbours: a
    // 150 s step needs its seconds although it is longer than a minute.
    const auto whole = [Step](double Unit) {
        const double q = Step / Unit;
        return std::fabs(q - std::round(q)) < 1e-6;
    };
    const QString date = Locale.dateFormat(QLocale::ShortFormat);
    if (!whole(1)) return QStringLiteral("hh:mm:ss.zzz\n") + date;
    if (!whole(60)) return QStringLiteral("hh:mm:ss\n") + date;
    if (!whole(86400)) return QStringLiteral("hh:mm\n") + date;
    return date;
}

double TDateTimeTicker::getTickStep(const QCPRange& Range) {
    // Fewer ticks while the labels would run into each other: a label with milliseconds or a
    // long date is far wider than the room six ticks leave on a narrow chart.
    constexpr int MostTicks = 6;
    for (int count = MostTicks; count >= 1; --count) {
        setTickCount(count);
        fStep = QCPAxisTickerDateTime::getTickStep(Range);
        if (LabelsFit(Range, fStep)) break;
    }
    setTickCount(MostTicks);
    return fStep;
}

bool TDateTimeTicker::LabelsFit(const QCPRange& Range, double Step) const {
    // Ticks are worked out before the layout: a chart not laid out yet has no width to go by.
    if (!fAxis || !fAxis->axisRect() || fAxis->axisRect()->width() <= 0 || Range.size() <= 0 ||
        !(Step > 0))
        return true;
    const double pixels = fAxis->axisRect()->width() * Step / Range.size();
    const QFontMetrics metrics(fAxis->tickLabelFont());
    const QLocale locale = fAxis->parentPlot() ? fAxis->parentPlot()->locale() : QLocale();
    const QString format = FormatForStep(Step, locale);
    int widest = 0;
    // The labels at both ends stand for all: their digits and month names are of the range.
    for (const double tick : {Range.lower, Range.upper, Range.center()}) {
        const qint64 ms = qint64(std::llround(tick * 1000.0));
        const QString label = locale.toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), format);
        widest = std::max(widest, metrics.boundingRect(QRect(), 0, label).width());
    }
    // A gap of two digits keeps neighbouring labels apart.
    return widest + 2 * metrics.horizontalAdvance(QLatin1Char('0')) < pixels;
}

QString TDateTimeTicker::getTickLabel(double Tick, const QLocale& Locale, QChar, int) {
    const qint64 ms = qint64(std::llround(Tick * 1000.0));
    return Locale.toString(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                           FormatForStep(fStep, Locale));
}
