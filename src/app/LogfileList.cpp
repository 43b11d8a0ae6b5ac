// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LogfileList.h"

#include "logdata/LogfileText.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Columns of the logfile list and their least widths.
constexpr int FileViewColumns = 8;
// FitColumns gives each column the part of its width here that exceeds what its heading and cells
// need, as far as the list has room.
constexpr int kFileViewWidths[FileViewColumns] = {130, 130, 160, 100, 140, 100, 75, 75};
} // namespace

TLogfileList::TLogfileList(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ListViewPanel"));
    auto* vl = new QVBoxLayout(this);
    vl->setContentsMargins(2, 2, 2, 4);
    vl->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("Choose logfile to display"), this);
    label->setObjectName(QStringLiteral("Label21"));
    vl->addWidget(label);
    auto* hl = new QHBoxLayout;
    hl->setSpacing(0);
    fileView = new QTreeWidget(this);
    fileView->setObjectName(QStringLiteral("fileView"));
    fileView->setRootIsDecorated(false);
    fileView->setItemsExpandable(false);
    fileView->setUniformRowHeights(true);
    fileView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl and Shift add rows to the selection; fOrder keeps them in the order they were selected.
    fileView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileView->setSortingEnabled(false);
    fileView->header()->setSectionsClickable(false);
    fileView->header()->setStretchLastSection(false);
    fileView->setHeaderLabels({"Start time", "End time", "Pressure Range", "Pressure Type",
                               "Temperature Range", "Sensor Serial No.", "Values", "Samplerate"});
    FitColumns();
    // The selection stays visible when the list has no focus.
    QPalette pal = fileView->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    fileView->setPalette(pal);
    fileView->setMinimumHeight(110);
    // Only a new selection loads the view; a row left without a new one is remembered, so
    // that a click on the empty list selects it again. Ctrl+click and Shift+click select
    // several rows, kept in the order they were selected: the first is the one shown in the
    // table, and every change of several rows loads the view anew.
    connect(fileView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                // With whole rows selected, each row brings one index per column, so only column 0
                // is counted, once per row.
                QList<int> added, removed;
                for (const QModelIndex& i : Selected.indexes())
                    if (i.column() == 0) added << i.row();
                for (const QModelIndex& i : Deselected.indexes())
                    if (i.column() == 0) removed << i.row();
                // Rows added in one change, such as a Shift+click range, enter the order by row
                // number.
                std::sort(added.begin(), added.end());
                for (int r : removed)
                    fOrder.removeAll(r);
                for (int r : added)
                    if (!fOrder.contains(r)) fOrder << r;
                // Rebuilt through SelectedFiles, which keeps only rows still selected and appends
                // any selected row missing from the order.
                fOrder = SelectedFiles();
                if (fOrder.isEmpty()) {
                    // The row given up is remembered so that RestoreSelection can select it again;
                    // no load is signalled.
                    if (!removed.isEmpty()) fLastFileIndex = std::uint8_t(removed.first());
                    return;
                }
                if (added.isEmpty() && removed.isEmpty()) return;
                // The first row is signalled on every change, even when it stayed the same. For
                // example, with row 2 selected, Ctrl+click on row 5 gives the order {2, 5} and
                // signals row 2 again.
                fLastFileIndex = std::uint8_t(fOrder.first());
                emit RowSelected(fOrder.first());
            });
    // The viewport reports resizes and clicks, the view itself reports focus changes, and
    // eventFilter tells them apart by Watched.
    fileView->viewport()->installEventFilter(this);
    fileView->installEventFilter(this);
    hl->addWidget(fileView, 1);
    FileToolBar = new QToolBar(this);
    FileToolBar->setObjectName(QStringLiteral("FileToolBar"));
    FileToolBar->setOrientation(Qt::Vertical);
    FileToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FileToolBar->setIconSize(QSize(16, 16));
    FileToolBar->setContentsMargins(2, 0, 2, 0);
    // Adds a tool bar action with a standard icon. Its button is named after the action plus
    // "Tool" and expands horizontally, so the buttons of the vertical bar share one width.
    auto action = [this](const char* name, QStyle::StandardPixmap icon, const char* text,
                         const char* hint) {
        QAction* a = FileToolBar->addAction(style()->standardIcon(icon), QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        if (QWidget* w = FileToolBar->widgetForAction(a)) {
            w->setObjectName(QString::fromLatin1(name) + QStringLiteral("Tool"));
            w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        return a;
    };
    SaveButton = action("SaveButton", QStyle::SP_DialogSaveButton, "Save File",
                        "Save only selected File as TarvoView File (.tvl)");
    SaveAllButton = action("SaveAllButton", QStyle::SP_DriveFDIcon, "Save All ",
                           "Save all Files in one TarvoView File (.tvl)");
    PropsButton =
        action("PropsButton", QStyle::SP_FileDialogInfoView, "Properties", "Show File Properties");
    DeleteButton =
        action("DeleteButton", QStyle::SP_TrashIcon, "Delete File", "Delete selected File");
    hl->addWidget(FileToolBar);
    vl->addLayout(hl, 1);

    // A frame drawn around both list and tool bar. It lets mouse events through to the list and
    // sits behind its siblings; PlaceDecorations positions it.
    BorderShape1 = new QFrame(this);
    BorderShape1->setObjectName(QStringLiteral("BorderShape1"));
    BorderShape1->setFrameShape(QFrame::Box);
    BorderShape1->setFrameShadow(QFrame::Plain);
    BorderShape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    BorderShape1->lower();

    // A hint box in tool-tip colours outside any layout, centred over the list by PlaceDecorations
    // and shown only when ShowState passes Hint.
    LogfileInfoPanel = new QFrame(this);
    LogfileInfoPanel->setObjectName(QStringLiteral("LogfileInfoPanel"));
    LogfileInfoPanel->setFrameShape(QFrame::Box);
    LogfileInfoPanel->setAutoFillBackground(true);
    QPalette info = LogfileInfoPanel->palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    LogfileInfoPanel->setPalette(info);
    auto* il = new QHBoxLayout(LogfileInfoPanel);
    auto* icon = new QLabel(LogfileInfoPanel);
    icon->setObjectName(QStringLiteral("InfoIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text =
        new QLabel(QStringLiteral("Instrument memory contains files of logged measurement data.\n"
                                  "Click \"Read out Logger Memory\" to download."),
                   LogfileInfoPanel);
    text->setObjectName(QStringLiteral("InfoText"));
    il->addWidget(icon);
    il->addWidget(text, 1);
    LogfileInfoPanel->adjustSize();
    LogfileInfoPanel->hide();
    // Resizes, layout requests and showing of the panel itself reposition the frame and the hint.
    installEventFilter(this);
}

// At most MaxLogfiles rows are built. If building a row throws, an error is shown and the rows
// built so far remain. The return value is the number of rows.
int TLogfileList::Rebuild(const TTarvo& Tarvo) {
    fOrder.clear();
    fileView->clear();
    const int count = std::min<int>(Tarvo.LoadedFileCount(), MaxLogfiles);
    try {
        for (int i = 0; i < count; ++i) {
            const TLogfile& f = *Tarvo.GetFile(i);
            const QStringList cells{
                DateTimeToStr(f.StartTime()),     DateTimeToStr(f.EndTime()),
                LogfileText::PressureRange(f),    LogfileText::PressureType(f),
                LogfileText::TemperatureRange(f), QString::number(f.SensorSerialNo()),
                QString::number(f.Count()),       LogfileText::Samplerate(f),
            };
            auto* item = new QTreeWidgetItem(cells);
            // Serial number, count of values and sample rate are right-aligned.
            for (int c : {5, 6, 7})
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            fileView->addTopLevelItem(item);
        }
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Error writing file list"));
    }
    FitColumns();
    const int n = fileView->topLevelItemCount();
    if (n > 0) {
        // The last entry is selected, which loads the view through RowSelected.
        fileView->setCurrentItem(fileView->topLevelItem(n - 1));
        fLastFileIndex = std::uint8_t(n - 1);
    }
    RestoreSelection();
    return n;
}

void TLogfileList::Clear() {
    fOrder.clear();
    fileView->clear();
}

// Hint shows the info box. The tool bar appears only with log data, and its actions and the list
// are disabled while Busy.
void TLogfileList::ShowState(bool LogData, bool Busy, bool Hint) {
    LogfileInfoPanel->setVisible(Hint);
    FileToolBar->setVisible(LogData);
    for (QAction* a : {SaveButton, SaveAllButton, PropsButton, DeleteButton})
        a->setEnabled(LogData && !Busy);
    fileView->setEnabled(!Busy);
}

int TLogfileList::SelectedFile() const {
    const QList<int> rows = SelectedFiles();
    // The first row in selection order is the one the table shows.
    return rows.isEmpty() ? -1 : rows.first();
}

// First come the ordered rows that are still selected, then the other selected rows by row number.
// For example, with order {4, 1} and rows 1, 3 and 4 selected, the result is {4, 1, 3}.
QList<int> TLogfileList::SelectedFiles() const {
    QList<int> rows;
    for (int r : fOrder)
        if (QTreeWidgetItem* item = fileView->topLevelItem(r); item && item->isSelected())
            rows << r;
    // Rows selected without a signal (a rebuild) follow in their order.
    for (int r = 0; r < fileView->topLevelItemCount(); ++r)
        if (fileView->topLevelItem(r)->isSelected() && !rows.contains(r)) rows << r;
    return rows;
}

void TLogfileList::SelectFile(int Index) {
    // An index outside the list is ignored.
    if (Index >= 0 && Index < fileView->topLevelItemCount())
        fileView->setCurrentItem(fileView->topLevelItem(Index));
}

// Returns false without a change when the current row is selected and below Loaded, or when the
// list is empty. Otherwise row 0 becomes current, and the result is true when row 0 now leads the
// selection and was not the selected current row before. For example, with Loaded 3 and current
// row 5 selected, row 0 is selected and true is returned.
bool TLogfileList::SelectFirstUnlessValid(int Loaded) {
    QTreeWidgetItem* current = fileView->currentItem();
    const int sel = current && current->isSelected() ? fileView->indexOfTopLevelItem(current) : -1;
    if ((sel >= 0 && sel < Loaded) || fileView->topLevelItemCount() == 0) return false;
    // Also the current row that lost its selection (Ctrl+Space) is selected again.
    fileView->setCurrentItem(fileView->topLevelItem(0));
    return SelectedFile() == 0 && sel != 0;
}

void TLogfileList::RestoreSelection() {
    const int n = fileView->topLevelItemCount();
    if (fileView->selectedItems().isEmpty() && n > 0)
        fileView->setCurrentItem(fileView->topLevelItem(std::min<int>(fLastFileIndex, n - 1)));
}

void TLogfileList::FitColumns() {
    // Every column shows its heading and its longest cell. The listed widths are given on
    // top as far as the list has room, so that a narrow window shows all eight columns
    // rather than a horizontal scroll bar.
    QHeaderView* header = fileView->header();
    const QAbstractItemView* view = fileView; // the widest cell of a column
    int need[FileViewColumns], extra[FileViewColumns];
    int needSum = 0, extraSum = 0;
    for (int c = 0; c < FileViewColumns; ++c) {
        need[c] = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        extra[c] = std::max(0, kFileViewWidths[c] - need[c]);
        needSum += need[c];
        extraSum += extra[c];
    }
    // Room left in the viewport once every column has what it needs; never negative.
    const int spare = std::max(0, fileView->viewport()->width() - needSum);
    for (int c = 0; c < FileViewColumns; ++c) {
        // With too little room, the spare width is shared in proportion to each extra: with 60
        // spare and extras summing to 120, an extra of 30 gets 15. The product is widened to 64
        // bits, and rounding down may leave a few pixels unused.
        const int given = spare >= extraSum ? extra[c] : int(qint64(spare) * extra[c] / extraSum);
        header->resizeSection(c, need[c] + given);
    }
}

void TLogfileList::PlaceDecorations() {
    // The frame lies one pixel outside the list and also spans the tool bar and its margins when
    // the bar is visible. The hint is centred on the list, 15 pixels below its middle.
    const QRect list = fileView->geometry();
    const int barWidth = FileToolBar->isVisible() ? FileToolBar->width() : 0;
    const QMargins m = FileToolBar->contentsMargins();
    BorderShape1->setGeometry(list.left() - 1, list.top() - 1,
                              list.width() + barWidth + m.left() + m.right() + 2,
                              list.height() + 2);
    LogfileInfoPanel->adjustSize();
    LogfileInfoPanel->move(list.left() + list.width() / 2 - LogfileInfoPanel->width() / 2,
                           list.top() + list.height() / 2 - LogfileInfoPanel->height() / 2 + 15);
    LogfileInfoPanel->raise();
}

bool TLogfileList::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == this &&
        (Event->type() == QEvent::Resize || Event->type() == QEvent::LayoutRequest ||
         Event->type() == QEvent::Show)) {
        // Deferred to the event loop, so geometries are read after the layout has settled.
        QTimer::singleShot(0, this, [this] { PlaceDecorations(); });
    } else if (Watched == fileView &&
               (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut)) {
        // The frame around list and tool bar shows where the keyboard is.
        QPalette p = BorderShape1->palette();
        // Focus in gives the highlight colour and a 2-pixel line; focus out gives the normal text
        // colour and a 1-pixel line.
        p.setColor(QPalette::WindowText, Event->type() == QEvent::FocusIn
                                             ? palette().color(QPalette::Highlight)
                                             : palette().color(QPalette::WindowText));
        BorderShape1->setPalette(p);
        BorderShape1->setLineWidth(Event->type() == QEvent::FocusIn ? 2 : 1);
    } else if (Watched == fileView->viewport() && Event->type() == QEvent::Resize) {
        FitColumns();
    } else if (Watched == fileView->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        // A click on the empty part of the list selects the row left again.
        QTimer::singleShot(0, this, [this] { RestoreSelection(); });
    }
    // No event is consumed; each one continues to its target.
    return QWidget::eventFilter(Watched, Event);
}
