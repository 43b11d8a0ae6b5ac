// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DataTable.h"

#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace {
// Grid lines in the colour of a classic scroll-bar track, as the fixed grid always had them.
const QColor GridLineColor(200, 200, 200);

// Fill, one right and one bottom grid line, and the text left-aligned 3 pixels in and
// vertically centred. Neighbouring cells share their lines.
void PaintCell(QPainter* Painter, const QRect& Rect, const QBrush& Fill, const QString& Text) {
    // save and restore leave the caller's pen and brush as they were, so the next cell starts from
    // the same state.
    Painter->save();
    Painter->fillRect(Rect, Fill);
    Painter->setPen(GridLineColor);
    Painter->drawLine(Rect.topRight(), Rect.bottomRight());
    Painter->drawLine(Rect.bottomLeft(), Rect.bottomRight());
    if (!Text.isEmpty()) {
        Painter->setPen(Qt::black);
        // The text rectangle keeps 3 pixels clear on the left and 1 pixel on the right and bottom,
        // so text never covers the grid lines.
        Painter->drawText(Rect.adjusted(3, 0, -1, -1), Qt::AlignLeft | Qt::AlignVCenter, Text);
    }
    Painter->restore();
}

// Draws every cell of the table the same way whatever its selection state; the "#" column
// has the look of the fixed cells.
class TGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Option's selection and focus state are ignored, so a selected cell gets the base fill like
    // any other. The tcNumber column gets the button colour, the same as the header.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        const QPalette& pal = Option.palette;
        const bool fixed = Index.column() == TDataTableModel::tcNumber;
        PaintCell(Painter, Option.rect, fixed ? pal.button() : pal.base(),
                  Index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override {
        // Clamping the column keeps the lookup within the first four entries of ColumnWidths for
        // any index.
        return QSize(TDataGrid::ColumnWidths[std::clamp(Index.column(), 0, 3)],
                     TDataGrid::RowHeight);
    }
};
} // namespace

// ------------------------------------------------------------------------- TDataTableModel

TDataTableModel::TDataTableModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// With two or more measurands the samples come in pairs, a row per pair: 10 samples give 5 rows.
// Otherwise each sample is a row.
int TDataTableModel::RowsOf(const TLogfile& File) {
    return File.Measurands() >= 2 ? File.Count() / 2 : File.Count();
}

// For nullptr the cells are emptied but their number is kept, so HeaderText can still index any
// column.
void TDataTableModel::SetHeader(const TLogfile* File) {
    if (!File) {
        fHeader.fill(QString());
        return;
    }
    fHeader = {QStringLiteral("#"), QStringLiteral("Date/Time"),
               QStringLiteral("Pressure [") + File->PressUnitStr() + u']',
               QStringLiteral("Temperature [") + File->TempUnitStr() + u']'};
}

// Caches the row count, sample count and measurand count. CellText compares fCount with the file's
// current count to tell that the file changed. The begin/end reset pair makes views drop their
// rows, and modelReset makes TDataGrid::TableReset run.
void TDataTableModel::Load(const TLogfile* File) {
    beginResetModel();
    fFile = File;
    fRows = File ? RowsOf(*File) : 0;
    fCount = File ? File->Count() : 0;
    fMeasurands = File ? File->Measurands() : 0;
    SetHeader(File);
    endResetModel();
}

// A header without rows: fFile is null, so CellText and RowTime return nothing until Load.
void TDataTableModel::ShowHeader(const TLogfile& File) {
    beginResetModel();
    fFile = nullptr;
    fRows = 0;
    fCount = 0;
    SetHeader(&File);
    endResetModel();
}

void TDataTableModel::Clear() {
    Load(nullptr);
}

QString TDataTableModel::HeaderText(int Column) const {
    return Column >= 0 && Column < ColumnCount ? fHeader[std::size_t(Column)] : QString();
}

TDateTime TDataTableModel::RowTime(int Row) const {
    // 0 for a row outside the table or when no file is loaded.
    return fFile && Row >= 0 && Row < fRows ? SampleTime(*fFile, Row) : 0;
}

QString TDataTableModel::CellText(int Row, int Column) const {
    if (!fFile || Row < 0 || Row >= fRows || Column < 0 || Column >= ColumnCount) return {};
    // A logfile that was emptied or refilled since it was loaded shows nothing until it is
    // loaded again: no read past its end, and no mix of its old header with new samples.
    if (fFile->Count() != fCount) return {};
    // A row's first sample is 2 * Row in pairs, else Row. Traced through the cases: with 1
    // measurand that sample is shown as temperature, with 0 as pressure, and in pairs pressure
    // comes first and temperature follows.
    const bool pairs = fMeasurands >= 2;
    const std::int32_t first = pairs ? 2 * Row : Row;
    switch (Column) {
    case tcNumber:
        // Row numbers start at 1.
        return QString::number(Row + 1);
    case tcDateTime:
        // Samples less than a second apart show their milliseconds: rows of one second would
        // otherwise read the same.
        if (fFile->IntervalMs() < 1000) return DateTimeToStrMs(SampleTime(*fFile, Row));
        return DateTimeToStr(SampleTime(*fFile, Row));
    case tcPressure:
        if (fMeasurands == 1) return LogfileText::NoValue;
        // The stored sample goes through IncToFloatPress before it is formatted in the file's
        // pressure unit.
        return fFile->PressToStr(fFile->IncToFloatPress(fFile->GetData(first)));
    default: // tcTemperature
        if (fMeasurands == 0) return LogfileText::NoValue;
        return fFile->TempToStr(fFile->IncToFloatTemp(fFile->GetData(pairs ? first + 1 : first)));
    }
}

// A flat table: any valid parent has no children.
int TDataTableModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : fRows;
}

int TDataTableModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant TDataTableModel::data(const QModelIndex& Index, int Role) const {
    if (Role != Qt::DisplayRole || !Index.isValid()) return {};
    return CellText(Index.row(), Index.column());
}

QVariant TDataTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal) return {};
    return HeaderText(Section);
}

// Rows can be selected but never edited.
Qt::ItemFlags TDataTableModel::flags(const QModelIndex& Index) const {
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ------------------------------------------------------------------------ TDataWindowModel

// The rows of TDataTableModel from Offset on that the view shows at the moment.
class TDataWindowModel : public QAbstractTableModel {
public:
    // The view only ever holds VisibleRows() + 1 rows. Window row r is source row fOffset + r, so
    // a table of any length gives the view only a handful of rows.
    TDataWindowModel(const TDataTableModel* Source, QObject* Parent)
        : QAbstractTableModel(Parent), fSource(Source) {}

    int Offset() const { return fOffset; }
    int Count() const { return fCount; }

    // Moves the window; a changed size or Force rebuilds the view's rows, else only their
    // texts are asked for again.
    void SetWindow(int Offset, int Count, bool Force = false) {
        // A new row count needs a reset, because rowCount changes. A move of the offset alone
        // keeps the rows, and dataChanged for every cell makes the view read the texts again.
        if (Force || Count != fCount) {
            beginResetModel();
            fOffset = Offset;
            fCount = Count;
            endResetModel();
        } else if (Offset != fOffset) {
            fOffset = Offset;
            // With no rows, index(fCount - 1, ...) would be invalid, so no signal is sent.
            if (fCount > 0)
                emit dataChanged(index(0, 0), index(fCount - 1, TDataTableModel::ColumnCount - 1),
                                 {Qt::DisplayRole});
        }
    }

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        return Parent.isValid() ? 0 : fCount;
    }
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
        return Parent.isValid() ? 0 : TDataTableModel::ColumnCount;
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role != Qt::DisplayRole || !Index.isValid()) return {};
        // Source rows past the end come back empty through CellText's bounds check.
        return fSource->CellText(fOffset + Index.row(), Index.column());
    }
    // Header texts and flags come from the source, so both models look the same to the view.
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        return fSource->headerData(Section, Orientation, Role);
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override { return fSource->flags(Index); }

private:
    const TDataTableModel* fSource;
    int fOffset = 0;
    int fCount = 0;
};

// ----------------------------------------------------------------------------- TGridHeader

TGridHeader::TGridHeader(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent) {
    // Sections cannot be resized or clicked; TDataGrid sets the widths from ColumnWidths.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
}

QSize TGridHeader::sizeHint() const {
    // The header's height is RowHeight, the same as a data row.
    return QSize(QHeaderView::sizeHint().width(), TDataGrid::RowHeight);
}

void TGridHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
    const QString text =
        model() ? model()->headerData(LogicalIndex, Qt::Horizontal).toString() : QString();
    // Header cells get the button fill, like the "#" column.
    PaintCell(Painter, Rect, palette().button(), text);
}

// ------------------------------------------------------------------------------- TDataGrid

TDataGrid::TDataGrid(QWidget* Parent)
    : QTableView(Parent), fTable(new TDataTableModel(this)),
      fWindow(new TDataWindowModel(fTable, this)) {
    setHorizontalHeader(new TGridHeader(this));
    // The view shows the window model; fTable is a child of the grid and feeds the window.
    setModel(fWindow);
    setItemDelegate(new TGridDelegate(this));

    // A hidden vertical header with fixed RowHeight sections lets VisibleRows find the row count
    // by dividing the viewport height by RowHeight.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(RowHeight);
    QHeaderView* columns = horizontalHeader();
    columns->setFixedHeight(RowHeight);
    for (int c = 0; c < TDataTableModel::ColumnCount; ++c)
        columns->resizeSection(c, ColumnWidths[c]);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // In ScrollPerItem mode one scroll-bar unit is one row, matching fTop.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false); // the delegate draws the lines
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // Any Load, ShowHeader or Clear of the source resets the scroll position and the cursor.
    connect(fTable, &QAbstractItemModel::modelReset, this, &TDataGrid::TableReset);
}

int TDataGrid::VisibleRows() const {
    // At least 1, so the window and a page step never shrink to zero in a tiny viewport.
    return std::max(1, viewport()->height() / RowHeight);
}

int TDataGrid::MaxTop() const {
    // The highest top row that still fills the viewport: 100 rows with 20 visible give 80; fewer
    // rows than fit give 0.
    return std::max(0, fTable->RowCount() - VisibleRows());
}

int TDataGrid::RowAtWindow(int WindowRow) const {
    return WindowRow >= 0 && WindowRow < fWindow->Count() ? fTop + WindowRow : -1;
}

void TDataGrid::TableReset() {
    fTop = 0;
    fCurrentRow = -1;
    fWheelAngle = 0;
    // One row more than fits fills a partly visible bottom row. Force rebuilds the rows even when
    // their count stays the same, because the source's contents changed.
    fWindow->SetWindow(0, std::min(VisibleRows() + 1, fTable->RowCount()), true);
    updateGeometries();
    viewport()->update();
}

void TDataGrid::UpdateWindow() {
    // Near the end fewer rows remain: 100 rows, top 90 and 20 visible give a window of 10.
    fWindow->SetWindow(fTop, std::clamp(fTable->RowCount() - fTop, 0, VisibleRows() + 1));
    // After the window moves, the view's current index, a window row, must point at fCurrentRow's
    // data row again.
    SyncCurrent();
    viewport()->update();
}

// The view's own current row is a window row: point it at the data row of the cursor again.
void TDataGrid::SyncCurrent() {
    QItemSelectionModel* sel = selectionModel();
    if (!sel) return;
    // The old value of fSyncing is restored rather than cleared, so a nested call (SetTopRow to
    // UpdateWindow to SyncCurrent) keeps an outer caller's guard. While it is set, currentChanged
    // keeps fCurrentRow and scrollTo does nothing.
    const bool was = fSyncing;
    fSyncing = true;
    const int w = fCurrentRow - fTop;
    // When the cursor's row lies outside the window the selection is cleared, but fCurrentRow
    // keeps the row.
    if (fCurrentRow >= 0 && w >= 0 && w < fWindow->Count())
        sel->setCurrentIndex(fWindow->index(w, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        sel->clear();
    fSyncing = was;
}

void TDataGrid::SetTopRow(int Row) {
    Row = std::clamp(Row, 0, MaxTop());
    if (Row != fTop) {
        fTop = Row;
        UpdateWindow();
    }
    const bool was = fSyncing;
    fSyncing = true;
    // The scroll bar is moved under the guard, so scrollContentsBy does not take this as a scroll
    // by the user.
    verticalScrollBar()->setValue(fTop);
    fSyncing = was;
}

void TDataGrid::SetCurrentRow(int Row) {
    // A row outside the table clears the cursor. Otherwise the view scrolls as little as needed:
    // with top 10 and 20 visible, row 35 gives top 16, and row 5 gives top 5.
    fCurrentRow = Row >= 0 && Row < fTable->RowCount() ? Row : -1;
    if (fCurrentRow >= 0) {
        if (fCurrentRow < fTop)
            SetTopRow(fCurrentRow);
        else if (fCurrentRow >= fTop + VisibleRows())
            SetTopRow(fCurrentRow - VisibleRows() + 1);
    }
    SyncCurrent();
}

void TDataGrid::wheelEvent(QWheelEvent* Event) {
    // One row per wheel step, never the platform's three; a high-resolution wheel adds up
    // its partial turns to whole steps.
    fWheelAngle += Event->angleDelta().y();
    // 120 angle units make one wheel step; three turns of 40 from a fine wheel move one row. The
    // remainder is kept in fWheelAngle for the next event.
    while (fWheelAngle >= 120) {
        fWheelAngle -= 120;
        if (fTop > 0) SetTopRow(fTop - 1);
    }
    while (fWheelAngle <= -120) {
        fWheelAngle += 120;
        if (fTop < fTable->RowCount() - VisibleRows()) SetTopRow(fTop + 1);
    }
    Event->accept();
}

void TDataGrid::resizeEvent(QResizeEvent* Event) {
    QTableView::resizeEvent(Event);
    // A taller viewport lowers MaxTop, so fTop is clamped to keep the last page full before the
    // window is resized.
    fTop = std::min(fTop, MaxTop());
    UpdateWindow();
    updateGeometries();
}

void TDataGrid::updateGeometries() {
    // The table view sizes the scroll bar to the window rows; it spans the whole table.
    const bool was = fSyncing;
    fSyncing = true;
    QTableView::updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    // The range and page step count data rows, so the thumb stands for the whole table, not for
    // the window.
    bar->setRange(0, MaxTop());
    bar->setPageStep(VisibleRows());
    bar->setSingleStep(1);
    bar->setValue(fTop);
    fSyncing = was;
}

void TDataGrid::scrollContentsBy(int DX, int DY) {
    if (DX != 0) QTableView::scrollContentsBy(DX, 0);
    // A guarded change comes from the code's own setValue and must not move fTop again.
    if (DY == 0 || fSyncing) return;
    // The scroll bar (dragged, clicked or moved by the view's auto-scroll) names the top row;
    // the rows themselves never move inside the viewport.
    const int top = std::clamp(verticalScrollBar()->value(), 0, MaxTop());
    if (top != fTop) {
        fTop = top;
        UpdateWindow();
    }
}

void TDataGrid::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
    // A click or key sets fCurrentRow from the window row; during SyncCurrent the guard keeps it
    // unchanged.
    if (!fSyncing && Current.isValid()) fCurrentRow = fTop + Current.row();
    QTableView::currentChanged(Current, Previous);
}

void TDataGrid::scrollTo(const QModelIndex& Index, ScrollHint) {
    if (fSyncing || !Index.isValid()) return;
    const int row = fTop + Index.row();
    // Only scrolls down: window rows start at fTop, so none lies above it. The extra partly
    // visible row at the bottom triggers the scroll.
    if (row >= fTop + VisibleRows()) SetTopRow(row - VisibleRows() + 1);
}

// Finds the new data row, makes it current (which scrolls it into view) and returns its window
// index. Without a cursor, the first key lands on the top row.
QModelIndex TDataGrid::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
    const int rows = fTable->RowCount();
    if (rows == 0) return {};
    int row = fCurrentRow;
    if (row < 0) {
        row = fTop;
    } else {
        switch (Action) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= VisibleRows();
            break;
        case MovePageDown:
            row += VisibleRows();
            break;
        case MoveHome:
            // Home and End only act with Ctrl; without it the row stays, since whole rows are
            // selected.
            if (Modifiers & Qt::ControlModifier) row = 0;
            break;
        case MoveEnd:
            if (Modifiers & Qt::ControlModifier) row = rows - 1;
            break;
        default:
            break;
        }
    }
    // Clamping keeps paging at the ends on the first or last row.
    SetCurrentRow(std::clamp(row, 0, rows - 1));
    return fWindow->index(fCurrentRow - fTop, 0);
}

void TDataGrid::paintEvent(QPaintEvent* Event) {
    QTableView::paintEvent(Event);
    // Selected rows look like all others; a dotted frame shows the keyboard's row.
    const int w = fCurrentRow - fTop;
    // The frame is drawn only with focus, and only when the cursor's row lies in the window.
    if (!hasFocus() || fCurrentRow < 0 || w < 0 || w >= fWindow->Count()) return;
    QPainter p(viewport());
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    const QRect first = visualRect(fWindow->index(w, 0));
    const QRect last = visualRect(fWindow->index(w, TDataTableModel::ColumnCount - 1));
    // Shrinking by one keeps the right and bottom edges inside the cells.
    p.drawRect(first.united(last).adjusted(0, 0, -1, -1));
}
