// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

class TLogChart;

// The chart as a page or a picture shows it: what From shows (series with their data shared,
// colours, markers, hidden curves, axis ranges and titles, limits, the measuring cursors with
// their labels and the marks drawn over the curves) with the legend in a centred row below
// the curves and plain entries without check boxes. From is not changed, so the chart
// on screen never has to be put back.
void CopyChart(const TLogChart& From, TLogChart& To);

// Lines of Text (the statistics of the range shown) below the legend of a copied chart.
void AddChartNote(TLogChart& Chart, const QString& Text);

// Lays Chart out at Size as a drawing would, scale steps included, without drawing it.
void LayOutChart(TLogChart& Chart, QSize Size);
