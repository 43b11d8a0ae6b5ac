// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QCPItemStraightLine;
class QCPItemText;
class QLabel;
class QPushButton;
class QScrollArea;
class TLogChart;
class TLogfile;

// The two measuring cursors A and B on a log chart: vertical lines with their times, drawn as
// items on top of the curves. While enabled, a click on the plot sets A, the next click (or a
// Shift+click) sets B and dragging a line moves it; the chart page removes both on Escape.
// Every cursor stands on the time of the point nearest to where it was put.
class TChartCursors : public QObject {
    Q_OBJECT
public:
    // File gives the logfile on show (null: none); its points are the ones snapped to.
    TChartCursors(TLogChart& Chart, std::function<const TLogfile*()> File);

    // Clicks and drags act only while enabled.
    void SetEnabled(bool On);
    bool Enabled() const { return fEnabled; }

    // Times of the cursors (as in logdata/SampleTime.h); nullopt when not set.
    std::optional<std::int64_t> A() const { return fTime[0]; }
    std::optional<std::int64_t> B() const { return fTime[1]; }
    bool AnySet() const { return fTime[0] || fTime[1]; }
    // Puts cursor Which (0: A, 1: B) on the point nearest to MSecs; false without points.
    bool Set(int Which, std::int64_t MSecs);
    // Removes both cursors.
    void Clear();
    // The time axis shows seconds since Origin (the logfile's first sample; nullopt: the wall
    // clock). The cursors' times stay the logfile's own; their labels give the time since it.
    void SetOrigin(std::optional<std::int64_t> Origin) { fOrigin = Origin; }
    std::optional<std::int64_t> Origin() const { return fOrigin; }

    // The cursor whose line lies within a few pixels of Pos (chart coordinates): 0 A, 1 B, or
    // -1; when both do, the nearer.
    int LineAt(const QPoint& Pos) const;
    // The cursor being dragged, or -1.
    int Dragged() const { return fDrag; }
    // The line and time label of cursor Which; null while it is not set.
    QCPItemStraightLine* Line(int Which) const;
    QCPItemText* Label(int Which) const;

signals:
    // A cursor was set, moved or removed, or a drag ended (Dragged() is -1 again).
    void Changed();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::optional<std::int64_t> TimeAt(int X) const;
    // Chart key of a time, and the time of a key, on the axis as it is shown.
    double KeyOf(std::int64_t MSecs) const;
    std::int64_t MSecsOf(double Key) const;
    void Place(int Which);
    void Redraw();

    TLogChart& fChart;
    std::function<const TLogfile*()> fFile;
    bool fEnabled = false;
    std::optional<std::int64_t> fTime[2];
    std::optional<std::int64_t> fOrigin;
    QPointer<QCPItemStraightLine> fLine[2];
    QPointer<QCPItemText> fLabel[2];
    int fDrag = -1;
    bool fClickPending = false;
    QPoint fPressPos;
};

// The cursors' read-out: a small table of times, values, differences and statistics (as
// TCursorReadout::Rows gives it) with a "Copy" button that puts it on the clipboard as text.
class TCursorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TCursorPanel(QWidget* Parent = nullptr);
    // The most columns a row has.
    static constexpr int MaxColumns = 10;
    // Shows Rows; their text (RowsText) is what "Copy" puts on the clipboard.
    void ShowRows(const QList<QStringList>& Rows);
    // The cells as shown.
    QList<QStringList> Rows() const { return fRows; }
    QString Text() const { return fText; }
    QPushButton* CopyButton() const { return fCopy; }
    // Puts Text on the clipboard.
    void CopyClick();

private:
    QList<QStringList> fRows;
    QString fText;
    QList<QLabel*> fCells;
    QScrollArea* fScroll;
    QWidget* fGrid;
    QPushButton* fCopy;
};
