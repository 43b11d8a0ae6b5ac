// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <qcustomplot.h>

// Increment of a vertical axis and the minor ticks between two increments.
struct TAxisStep {
    double Step = 50000;
    int MinorTicks = 4;
};

// The first step of 1, 2, 2.5 and 5 times 10^-4 .. 10^4 whose increments lie more than 25
// pixels apart (fewer than 4 per 100 pixels) on an axis of PlotHeight pixels; a density that
// is not a number counts as below 4. Without one: 50000 with 4 minor ticks.
TAxisStep OptimizeAxisStep(double Min, double Max, double PlotHeight);

// Both ends moved away from zero to whole multiples of Step: an end above zero (or not a
// number) rounds up, an end at or below zero rounds down. An end that already is a multiple
// within rounding noise stays where it is, so smoothing at every drawing never creeps.
double SmoothEdge(double Value, double Step);

// Vertical axis ticks at a fixed step with a fixed number of minor ticks.
class TStepTicker : public QCPAxisTickerFixed {
public:
    // No range gets more ticks than this, whatever the step: one that the step would crowd
    // takes the smallest whole multiple of it (1, 2 or 5 times a power of ten) that fits.
    // Steps 25 pixels apart stay as they are on any plot below 25 000 pixels.
    static constexpr int MaxTicks = 1000;

    TStepTicker() { setScaleStrategy(ssNone); }
    void SetMinorTicks(int Count) { fMinor = Count; }
    int MinorTicks() const { return fMinor; }

protected:
    double getTickStep(const QCPRange& Range) override;
    int getSubTickCount(double TickStep) override;

private:
    int fMinor = 4;
};

// Bottom axis: wall-clock times keyed as seconds since 1970 and drawn as UTC, so no time zone
// or daylight saving shifts them. The label shows as much of the time as the tick step needs,
// with the date under it, from milliseconds up to whole days.
class TDateTimeTicker : public QCPAxisTickerDateTime {
public:
    TDateTimeTicker();
    // The axis whose labels these are: the ticks lie as far apart as its widest label needs.
    void SetAxis(const QCPAxis* Axis) { fAxis = Axis; }
    // The label format for ticks Step seconds apart (public for tests).
    static QString FormatForStep(double Step, const QLocale& Locale);

protected:
    double getTickStep(const QCPRange& Range) override;
    QString getTickLabel(double Tick, const QLocale& Locale, QChar FormatChar,
                         int Precision) override;

private:
    // Labels at Step on Range, with room between them, fit the axis's width.
    bool LabelsFit(const QCPRange& Range, double Step) const;

    double fStep = 1;
    const QCPAxis* fAxis = nullptr;
};
