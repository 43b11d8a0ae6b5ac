// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/ChartPage.h"
#include "view/DataTable.h"

#include <QTabWidget>

class QToolBar;
class TLogChart;

// The data view shared by the "Logger Memory" and "Live Measurement" pages: the chart page
// with its tool bar and the table page.
class TDataSet : public QTabWidget {
    Q_OBJECT
public:
    explicit TDataSet(QWidget* Parent = nullptr);
    // The chart page: chart, tool bar, zoom and measuring cursor.
    TChartPage& Chart() const { return *fChart; }
    TLogChart* LogChart() const { return fChart->LogChart(); }
    QToolBar* ChartToolBar() const { return fChart->ChartToolBar(); }
    // The measuring read-out, beside the page tabs.
    TMeasurePanel* MeasurePanel() const { return fChart->MeasurePanel(); }
    TDataGrid* StringGrid() const { return fStringGrid; }
    // Shows File in the table, or nothing for nullptr. The table reads File's samples while
    // it is shown: reload or clear it whenever File is cleared, refilled or deleted.
    void LoadStringGrid(const TLogfile* File);
    // Empties the table and gives it the header of File's units, as a new recording starts.
    void ResetStringGrid(const TLogfile& File);
    // Empties every cell of the table, its header included.
    void ClearGrid();

private:
    TChartPage* fChart;
    TDataGrid* fStringGrid;
};
