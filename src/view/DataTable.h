// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QString>
#include <QTableView>
#include <array>
#include <cstdint>

class TLogfile;
class TDataWindowModel;

// The samples of one logfile as table rows: "#", "Date/Time", pressure, temperature. Nothing is
// stored per row: each cell is converted from the logfile's raw value when it is asked for, so
// a logfile of millions of samples loads at once and costs no memory here.
//
// The model points to the logfile it was loaded from. Its owner reloads or clears the model
// whenever that logfile is cleared, refilled or deleted; until then a logfile whose sample
// count changed since the load shows empty cells, and nothing is read past its end.
class TDataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { tcNumber, tcDateTime, tcPressure, tcTemperature, ColumnCount };

    explicit TDataTableModel(QObject* Parent = nullptr);

    // Shows File: its unit texts in the header, one row per sample (per pair for interleaved
    // logfiles). nullptr is the same as Clear.
    void Load(const TLogfile* File);
    // The header with File's unit texts and no rows, as a new recording starts; the model
    // keeps no pointer to File.
    void ShowHeader(const TLogfile& File);
    // No logfile, no rows and empty header texts.
    void Clear();

    const TLogfile* Logfile() const { return fFile; }
    int RowCount() const { return fRows; }
    // Data rows of File: Count div 2 for interleaved logfiles, else Count.
    static int RowsOf(const TLogfile& File);

    // Text of a data cell (Row 0 is the first sample) and of a header cell; empty outside.
    QString CellText(int Row, int Column) const;
    QString HeaderText(int Column) const;
    // Time of a data row, the same as the chart's point of that sample.
    TDateTime RowTime(int Row) const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    void SetHeader(const TLogfile* File);

    const TLogfile* fFile = nullptr;
    int fRows = 0;
    std::int32_t fCount = 0; // raw values at the load
    std::uint8_t fMeasurands = 0;
    std::array<QString, ColumnCount> fHeader;
};

// Header row of the table, drawn like the fixed cells of the grid.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* Parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
};

// The data table view. An item view lays out one section per row, which for ten million
// samples takes hundreds of milliseconds and megabytes; so the view only ever holds the rows
// that fit on the screen (a window into TDataTableModel) while its scroll bar spans all rows.
// One wheel step moves one row; the top row stays between the first row and the one that
// puts the last row at the bottom.
class TDataGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int ColumnWidths[TDataTableModel::ColumnCount] = {75, 160, 120, 120};

    explicit TDataGrid(QWidget* Parent = nullptr);

    TDataTableModel* Table() const { return fTable; }
    // Data row (0-based) shown at the top, and how many rows fit completely.
    int TopRow() const { return fTop; }
    void SetTopRow(int Row);
    int VisibleRows() const;
    // Data row of the keyboard cursor, -1 for none.
    int CurrentRow() const { return fCurrentRow; }
    void SetCurrentRow(int Row);
    // The data row shown at a window row of the view, -1 for none.
    int RowAtWindow(int WindowRow) const;

protected:
    void wheelEvent(QWheelEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void updateGeometries() override;
    void scrollContentsBy(int DX, int DY) override;
    void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

public:
    void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;

private:
    void TableReset();
    void UpdateWindow();
    void SyncCurrent();
    int MaxTop() const;

    TDataTableModel* fTable;
    TDataWindowModel* fWindow;
    int fTop = 0;
    int fCurrentRow = -1;
    int fWheelAngle = 0; // wheel turn not yet taken as a whole step
    bool fSyncing = false;
};
