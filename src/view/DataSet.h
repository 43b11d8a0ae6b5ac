// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTabWidget>

class QCustomPlot;
class QTableWidget;
class QToolBar;

// The data view shared by the "Logger Memory" and "Live Measurement" pages: the chart page
// with its tool bar and the table page.
class TDataSet : public QTabWidget {
    Q_OBJECT
public:
    explicit TDataSet(QWidget* Parent = nullptr);
    QCustomPlot* LogChart() const { return fLogChart; }
    QToolBar* ChartToolBar() const { return fChartToolBar; }
    QTableWidget* StringGrid() const { return fStringGrid; }
    // Empties every column of the table and leaves its heading row only.
    void ClearGrid();

private:
    QCustomPlot* fLogChart;
    QToolBar* fChartToolBar;
    QTableWidget* fStringGrid;
};
