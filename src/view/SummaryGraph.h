// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/SampleSummary.h"

#include <memory>
#include <qcustomplot.h>

// A chart curve that draws a logfile's samples in place instead of a copy in the graph's
// container. For each pixel column it needs only the first, lowest, highest and last value,
// which the min/max summary gives without visiting the points in between, so drawing costs
// the pixels of the plot and not the points of the logfile. What it draws is what the graph
// would draw from a copy of every point with adaptive sampling (the same markers wherever a
// column holds fewer than two points), except that a column's extremes follow the order of
// the points, so a falling slope is drawn as cleanly as a rising one. Cosmetic pens are as
// many device pixels wide as the device has to a pixel.
//
// Without a curve it is a plain graph of its container (the live chart appends to that).
class TSummaryGraph : public QCPGraph {
    Q_OBJECT
public:
    TSummaryGraph(QCPAxis* KeyAxis, QCPAxis* ValueAxis);

    void SetCurve(std::shared_ptr<const TSampleSummary> Curve);
    const std::shared_ptr<const TSampleSummary>& Curve() const { return fCurve; }
    // The points of the curve, or those of the container without one.
    int dataCount() const override;
    // Key and value of point Index, from the curve or else the container.
    double PointKey(int Index) const;
    double PointValue(int Index) const;
    // Bytes held for the points: the container's and the summary's.
    std::size_t PointBytes() const;

    // The line and marker points of the visible range, in plot coordinates, as drawn.
    QVector<QCPGraphData> LineData() const;
    QVector<QCPGraphData> ScatterData() const;

protected:
    void draw(QCPPainter* Painter) override;

private:
    // The drawing with the pens as they are set when draw() is called.
    void DrawCurve(QCPPainter* Painter);
    // The points First .. Last - 1 that lie in the key range, plus one either side.
    bool VisibleRange(std::size_t& First, std::size_t& Last) const;
    // Fewer points than two a pixel (or no adaptive sampling): all of First .. Last - 1 into
    // Out, true. Otherwise false and Out untouched: the columns are summarised.
    bool AllPoints(std::size_t First, std::size_t Last, QVector<QCPGraphData>& Out) const;

    std::shared_ptr<const TSampleSummary> fCurve;
};
