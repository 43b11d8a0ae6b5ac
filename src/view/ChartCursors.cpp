// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartCursors.h"

#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "view/CursorReadout.h"
#include "view/LogChart.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {
// How far from a line (in pixels) a press still takes hold of it.
constexpr double GrabDistance = 4;
// Index 0 belongs to cursor A and index 1 to cursor B; each cursor's line, label text and label
// frame take its colour.
const QColor LineColor[2] = {QColor(0, 128, 0), QColor(160, 0, 160)};
// The cursors' items live on this layer, so Redraw can replot it alone and the chart copy finds
// the measuring cursors here.
const QString LayerName = QStringLiteral("overlay");
} // namespace

// ---------------------------------------------------------------- cursors

TChartCursors::TChartCursors(TLogChart& Chart, std::function<const TLogfile*()> File)
    : QObject(&Chart), fChart(Chart), fFile(std::move(File)) {
    // The filter sees the chart's mouse events before the chart does; eventFilter returns true
    // only for the events the cursors take for themselves.
    fChart.installEventFilter(this);
}

// A press, drag or pending click is dropped so that a gesture begun before the switch does not
// finish after it; cursors already set stay.
void TChartCursors::SetEnabled(bool On) {
    fEnabled = On;
    fDrag = -1;
    fClickPending = false;
}

// With an origin the key is seconds since it: an origin of 10 000 ms and MSecs 12 500 give 2.5.
// MSecsOf turns a key back the same way.
double TChartCursors::KeyOf(std::int64_t MSecs) const {
    return fOrigin ? double(MSecs - *fOrigin) / 1000.0 : MSecsToChartKey(MSecs);
}

std::int64_t TChartCursors::MSecsOf(double Key) const {
    return fOrigin ? StartKeyToMSecs(Key, *fOrigin) : ChartKeyToMSecs(Key);
}

// The time of the sample nearest the pixel's key, so a cursor always stands on a sample; empty
// without a file or when NearestPoint finds no point.
std::optional<std::int64_t> TChartCursors::TimeAt(int X) const {
    const TLogfile* file = fFile ? fFile() : nullptr;
    if (!file) return std::nullopt;
    const std::int64_t point = NearestPoint(*file, MSecsOf(fChart.xAxis->pixelToCoord(X)));
    if (point < 0) return std::nullopt;
    return SampleMSecs(*file, point);
}

// Snaps MSecs to the nearest sample. Returns false and changes nothing without a file, without a
// nearest point or for a Which other than 0 or 1.
bool TChartCursors::Set(int Which, std::int64_t MSecs) {
    const TLogfile* file = fFile ? fFile() : nullptr;
    const std::int64_t point = file ? NearestPoint(*file, MSecs) : -1;
    if (point < 0 || Which < 0 || Which > 1) return false;
    fTime[Which] = SampleMSecs(*file, point);
    Place(Which);
    Redraw();
    emit Changed();
    return true;
}

void TChartCursors::Clear() {
    fDrag = -1;
    fClickPending = false;
    const bool had = AnySet();
    for (int i = 0; i < 2; ++i) {
        fTime[i].reset();
        if (fLine[i]) fChart.removeItem(fLine[i]);
        if (fLabel[i]) fChart.removeItem(fLabel[i]);
    }
    // Clearing nothing neither redraws nor emits Changed.
    if (!had) return;
    Redraw();
    emit Changed();
}

// Null for a cursor without a time, even while its item still exists, and for an index outside
// 0..1.
QCPItemStraightLine* TChartCursors::Line(int Which) const {
    return Which >= 0 && Which < 2 && fTime[Which] ? fLine[Which].data() : nullptr;
}

QCPItemText* TChartCursors::Label(int Which) const {
    return Which >= 0 && Which < 2 && fTime[Which] ? fLabel[Which].data() : nullptr;
}

// The line and the label are made on the first placement of each cursor and only moved afterwards.
// X is in plot coordinates on the time axis, Y a ratio of the plot's height, so the line runs from
// top to bottom at any zoom.
void TChartCursors::Place(int Which) {
    if (!fTime[Which]) return;
    const double key = KeyOf(*fTime[Which]);
    const auto position = [this](QCPItemPosition* P) {
        // Across the whole height of the plot at the cursor's time, whatever the value axes.
        P->setAxes(fChart.xAxis, fChart.yAxis);
        P->setAxisRect(fChart.axisRect());
        P->setTypeX(QCPItemPosition::ptPlotCoords);
        P->setTypeY(QCPItemPosition::ptAxisRectRatio);
    };
    if (!fLine[Which]) {
        auto* line = new QCPItemStraightLine(&fChart);
        line->setLayer(LayerName);
        line->setSelectable(false);
        line->setPen(QPen(LineColor[Which], 1));
        position(line->point1);
        position(line->point2);
        fLine[Which] = line;
    }
    if (!fLabel[Which]) {
        auto* label = new QCPItemText(&fChart);
        label->setLayer(LayerName);
        label->setSelectable(false);
        label->setColor(LineColor[Which]);
        label->setPen(QPen(LineColor[Which], 0));
        label->setBrush(QBrush(Qt::white));
        label->setPadding(QMargins(3, 1, 3, 1));
        position(label->position);
        fLabel[Which] = label;
    }
    // Ratio 0 is the top edge of the plot and 1 its bottom edge.
    fLine[Which]->point1->setCoords(key, 0);
    fLine[Which]->point2->setCoords(key, 1);
    // A's time at the top, B's at the bottom, so that they never cover each other; on the side
    // of the line where there is more room.
    const QCPRange shown = fChart.xAxis->range();
    // Past 60% of the shown range the label goes left of the line: on 0..100 a key of 70 exceeds
    // 60, so AlignRight puts the text to its left.
    const bool left = key > shown.lower + shown.size() * 0.6;
    QCPItemText* label = fLabel[Which];
    QString time;
    if (fOrigin) {
        // Since the start, as the axis shows it: +h:mm:ss.zzz.
        const std::int64_t ms = *fTime[Which] - *fOrigin;
        // An offset of -3 723 004 ms gives a = 3 723 004 and the text "-1:02:03.004 from start".
        const std::int64_t a = ms < 0 ? -ms : ms;
        time = QStringLiteral("%1%2:%3:%4.%5 from start")
                   .arg(ms < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                   .arg(a / 3600000)
                   .arg(a / 60000 % 60, 2, 10, QLatin1Char('0'))
                   .arg(a / 1000 % 60, 2, 10, QLatin1Char('0'))
                   .arg(a % 1000, 3, 10, QLatin1Char('0'));
    } else {
        time = DateTimeToStrMs(MSecsToDateTime(*fTime[Which]));
    }
    label->setText((Which == 0 ? QStringLiteral("A  ") : QStringLiteral("B  ")) + time);
    label->position->setCoords(key, Which == 0 ? 0 : 1);
    label->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) |
                                (Which == 0 ? Qt::AlignTop : Qt::AlignBottom));
}

// A buffered layer is drawn again by itself; otherwise the whole chart is replotted in the next
// event-loop pass.
void TChartCursors::Redraw() {
    // Only the cursors' layer: the curves of a long logfile are not drawn again for a drag.
    QCPLayer* layer = fChart.layer(LayerName);
    if (layer && layer->mode() == QCPLayer::lmBuffered)
        layer->replot();
    else
        fChart.replot(QCustomPlot::rpQueuedReplot);
}

// Returns -1 outside the plot's height. Otherwise it returns the cursor nearest Pos within
// GrabDistance pixels; on a tie B wins, as the comparison accepts equal distances.
int TChartCursors::LineAt(const QPoint& Pos) const {
    const QRect plot = fChart.axisRect()->rect();
    if (Pos.y() < plot.top() || Pos.y() > plot.top() + plot.height()) return -1;
    int found = -1;
    double nearest = GrabDistance;
    for (int i = 0; i < 2; ++i) {
        if (!fTime[i]) continue;
        const double x = fChart.xAxis->coordToPixel(KeyOf(*fTime[i]));
        const double d = std::fabs(x - Pos.x());
        if (d <= nearest) {
            nearest = d;
            found = i;
        }
    }
    return found;
}

bool TChartCursors::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != &fChart) return false;
    switch (Event->type()) {
    // Only an enabled left press inside the plot, without the pan key, counts. A press on a line
    // starts its drag and is swallowed; any other press becomes a pending click and still reaches
    // the chart.
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        // With Space held the left button pans the chart.
        if (!fEnabled || e->button() != Qt::LeftButton || fChart.PanKeyHeld()) break;
        const QPoint pos = e->position().toPoint();
        const QRect plot = fChart.axisRect()->rect();
        if (pos.x() < plot.left() || pos.x() > plot.left() + plot.width() || pos.y() < plot.top() ||
            pos.y() > plot.top() + plot.height())
            break;
        if (const int hit = LineAt(pos); hit >= 0) {
            fDrag = hit;
            fClickPending = false;
            return true;
        }
        fClickPending = true;
        fPressPos = pos;
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        const QPoint pos = e->position().toPoint();
        // The cursor moves only when the pointer reaches another sample, so movement within one
        // sample neither redraws nor signals.
        if (fDrag >= 0) {
            if (const auto t = TimeAt(pos.x()); t && t != fTime[fDrag]) {
                fTime[fDrag] = t;
                Place(fDrag);
                Redraw();
                emit Changed();
            }
        } else if (fClickPending &&
                   (pos - fPressPos).manhattanLength() > QApplication::startDragDistance()) {
            fClickPending = false;
        }
        break; // the chart's own read-out follows the pointer as well
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() != Qt::LeftButton) break;
        // Ending a cursor drag swallows the release so the chart does not act on it.
        if (fDrag >= 0) {
            fDrag = -1;
            emit Changed(); // the read-out where the drag ended, no longer a dragged one
            return true;
        }
        if (!fClickPending) break;
        fClickPending = false;
        const QPoint pos = e->position().toPoint();
        // The release point is checked again, as no move event has to come between press and
        // release.
        if ((pos - fPressPos).manhattanLength() > QApplication::startDragDistance()) break;
        // The first click sets A; the next ones, and a Shift+click at any time, set B.
        const int which = (e->modifiers() & Qt::ShiftModifier) || fTime[0] ? 1 : 0;
        if (const auto t = TimeAt(pos.x())) {
            fTime[which] = t;
            Place(which);
            Redraw();
            emit Changed();
        }
        break;
    }
    default:
        break;
    }
    // Every event not swallowed above goes on to the chart.
    return false;
}

// ---------------------------------------------------------------- read-out panel

TCursorPanel::TCursorPanel(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("CursorPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    // The table scrolls sideways in a narrow window instead of widening it.
    fScroll = new QScrollArea(this);
    fScroll->setFrameShape(QFrame::NoFrame);
    fScroll->setWidgetResizable(true);
    fScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fScroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fGrid = new QWidget;
    auto* g = new QGridLayout(fGrid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(1);
    // The stretch column past the last used one takes the spare width.
    g->setColumnStretch(MaxColumns, 1); // the cells keep to the left
    fScroll->setWidget(fGrid);
    l->addWidget(fScroll, 1);
    // In the table's empty top left corner: beside it, it took the room of a column.
    fCopy = new QPushButton(QStringLiteral("Copy"), fGrid);
    fCopy->setObjectName(QStringLiteral("CursorCopyButton"));
    fCopy->setToolTip(QStringLiteral("Copy the read-out to the clipboard as text"));
    g->addWidget(fCopy, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    connect(fCopy, &QPushButton::clicked, this, &TCursorPanel::CopyClick);
    // The panel starts hidden.
    hide();
}

// Labels are reused across calls: more are made only when the rows need them, and surplus ones are
// hidden. The header row and the first column are bold, the first column left-aligned and the
// others right-aligned.
void TCursorPanel::ShowRows(const QList<QStringList>& Rows) {
    fRows = Rows;
    fText = RowsText(Rows);
    auto* g = static_cast<QGridLayout*>(fGrid->layout());
    int used = 0;
    for (int r = 0; r < Rows.size(); ++r) {
        for (int c = 0; c < Rows[r].size(); ++c) {
            if (r == 0 && c == 0) continue; // "Copy" stands there
            if (used == fCells.size()) {
                auto* cell = new QLabel(fGrid);
                cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
                fCells << cell;
            }
            QLabel* cell = fCells[used];
            // Adding a label that already sits in the grid moves it to this cell.
            g->addWidget(cell, r, std::min(c, MaxColumns - 1)); // moves one that stood elsewhere
            QFont font = cell->font();
            font.setBold(r == 0 || c == 0);
            cell->setFont(font);
            cell->setAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            cell->setText(Rows[r][c]);
            cell->show();
            ++used;
        }
    }
    for (int i = used; i < fCells.size(); ++i)
        fCells[i]->hide();
    // Room for the rows and for a scroll bar below them, which a narrow window needs.
    g->activate();
    fScroll->setFixedHeight(fGrid->sizeHint().height() +
                            fScroll->horizontalScrollBar()->sizeHint().height());
}

// Copies the text built from the rows of the last ShowRows call.
void TCursorPanel::CopyClick() {
    QGuiApplication::clipboard()->setText(fText);
}
