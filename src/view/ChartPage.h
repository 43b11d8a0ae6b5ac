// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/LogStats.h"

#include <QCursor>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

class IChartHost;
class IChartSettings;
class TAsciiExpForm;
class TChartCursors;
class TCursorPanel;
class THoldTestPanel;
class TExcursionPanel;
struct TExcursionList;
struct TLimits;
class TPicExportForm;
class QLabel;
class QRadioButton;
class QToolBar;
class QToolButton;
class TLogChart;
class TLogfile;
class TZoom;
struct TChartView;

// The measuring read-out: time, pressure and temperature under the pointer.
class TMeasurePanel : public QFrame {
    Q_OBJECT
public:
    explicit TMeasurePanel(QWidget* Parent = nullptr);
    QLabel *XLabel, *YLabelPress, *YLabelTemp;
};

// Sets the chart's axes from a zoom record of a logfile with the given measurands code: the
// pressure range on the pressure axis, the temperature range on the temperature axis (only
// when the chart shows that code), the time range below, each only when assigned.
void ApplyTo(const TZoom& Zoom, TLogChart& Chart, int Measurands);
// Copies the chart's axis ranges into Zoom by the chart's measurands code.
void StoreZoom(const TLogChart& Chart, TZoom& Zoom);

// The "Chart" page of the data view: the chart, its tool bar floating below the legend, the
// zoom and measuring modes and the settings dialog's chart part.
class TChartPage : public QWidget {
    Q_OBJECT
public:
    explicit TChartPage(QWidget* Parent = nullptr);
    ~TChartPage() override;

    // The window around the page and the settings dialog; both outlive the page's use.
    void Attach(IChartHost& Host, IChartSettings& Settings);
    void SetZoomCursor(const QCursor& Cursor) { fZoomCursor = Cursor; }
    QCursor ZoomCursor() const { return fZoomCursor; }

    TLogChart* LogChart() const { return fLogChart; }
    QToolBar* ChartToolBar() const { return fChartToolBar; }
    QWidget* ToolBtnPanel() const { return fToolBtnPanel; }
    // Not a child of this page: the data view shows it beside its tabs.
    TMeasurePanel* MeasurePanel() const { return fMeasurePanel.data(); }
    // The logfile of the host's current index, or null.
    TLogfile* Current() const;
    // The measuring cursors A and B, their read-out below the chart (shown while a cursor is
    // set) and the line of statistics of the visible range (shown when the settings ask for
    // it and no cursor is set).
    TChartCursors* Cursors() const { return fCursors; }
    TCursorPanel* CursorPanel() const { return fCursorPanel; }
    QLabel* StatsLine() const { return fStatsLine; }
    // The "Pressure test" panel beside the chart, opened and closed by HoldTestButton.
    THoldTestPanel* HoldTestPanel() const { return fHoldTestPanel; }
    // The panel's "Print Test Report" (the print dialog, then the report) and "Save Test
    // Report (PDF)" (a file name, then the PDF written whole or not at all); a failure is
    // shown as a message.
    void PrintHoldTestReport();
    void SaveHoldTestReport();
    QToolButton* HoldTestButton;
    // The limits of the logfile on show and its excursions (hidden while no limit is set).
    TExcursionPanel* Excursions() const { return fExcursions; }
    // Lists excursions found elsewhere (a recording while it grew) for File, which the chart
    // shows, against the limits of the settings in File's units.
    void ShowExcursions(const TLogfile& File, const TExcursionList& Press,
                        const TExcursionList& Temp);

    // The chart for logfile Index (-1: empty), in the colours of the settings. When the host
    // has several logfiles selected, Index first, they are shown side by side.
    void LoadLogChart(int Index);
    // The slots shown side by side; empty when the chart shows one logfile.
    const QList<int>& ShownSeveral() const { return fSeveral; }
    // The live chart (both series, in the colours of the settings), its time axis showing the
    // first second from StartMSecs; then its growing data, the time axis spanning the recording
    // from StartMSecs (at least a second).
    void StartLiveChart(const TLogfile& Live, std::int64_t StartMSecs);
    void AppendLivePoint(std::int64_t MSecs, double Press, double Temp, std::int64_t StartMSecs);

    void ZoomButtonClick();
    void CrossButtonClick();
    void ShowAllButtonClick();
    void PointsButtonClick();
    // Cursor shape and read-out for the pointer at Pos (chart coordinates).
    void LogChartMouseMove(const QPoint& Pos);
    // Stores the rubber band's ranges in the current logfile.
    void LogChartZoom();
    // "Export Data": the text export dialog for the current logfile.
    void ExportAsciiBtnClick();
    TAsciiExpForm* AsciiExpForm() const { return fAsciiExpForm; }
    // Prints the current logfile's chart and header after the print dialog.
    void PrintButtonClick();
    // "Export Chart": the picture dialog with a freshly proposed size, the save dialog, then
    // the bitmap or metafile; the chart on screen stays as it is.
    void ExpBmpButtonClick();
    TPicExportForm* PicExportForm() const { return fPicExportForm; }
    // "Copy Chart": the bitmap at the proposed picture size on the clipboard, and the
    // enhanced metafile beside it when the settings ask for metafiles.
    void CopyButtonClick();
    // Opens the settings dialog; from the chart's "Chart Settings" on its chart page.
    void SettingsClick(bool FromChartButton);
    // "Apply" of the dialog's manual zoom.
    void OnApplyZoom();
    // Left <= X <= right and top <= Y <= bottom of the plot rectangle.
    bool InPlotRect(const QPoint& Pos) const;

    // Above the chart while several logfiles are shown: their times by the instruments' wall
    // clock or each from its own start.
    QWidget* AlignPanel;
    QRadioButton *TimeOfDayButton, *FromStartButton;

    // Back and forward through the views the chart showed: each rubber band, pan, run of wheel
    // steps and "Zoom All" is a step. The history starts anew with each load.
    void ZoomBack();
    void ZoomForward();
    bool CanZoomBack() const;
    bool CanZoomForward() const;
    QToolButton *BackButton, *ForwardButton;

    QToolButton *ZoomButton, *ShowAllButton, *CopyButton, *CrossButton, *PrintButton, *ExpBmpButton,
        *PointsButton, *ChartSettingsButton;
    // "Export Data"; its object name stays "ToolButton1", which scripts and tests find it by.
    QToolButton* ExportDataButton;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void TakeSettingsLook();
    // The logfile on show when the chart shows the current logfile's measurands, else null.
    const TLogfile* Shown() const;
    // The logfiles the cursors and the statistics read: the one shown, or those side by side.
    QList<const TLogfile*> ShownFiles() const;
    // What to add to a time of First (the logfile the cursors stand on) for the same place on
    // File's curve: 0 by the wall clock, the difference of their starts from each start.
    std::int64_t AlignShift(const TLogfile& First, const TLogfile& File) const;
    void UpdateCursorReadout();
    // While a cursor is dragged: the block statistics of File, built at the first move.
    const TRangeStatsIndex* DragIndex(const TLogfile& File);
    // Works out the statistics line at the next turn of the event loop: a zoom or a live
    // reading changes the range many times in a row.
    void ScheduleStatsLine();
    void UpdateStatsLine();
    // What prints and pictures show below the chart: the statistics line while it is shown.
    QString ChartNote();
    void UpdateExcursions();
    // The limits of the settings in the units of File; drawn for File (none: no lines).
    void LimitsFor(const TLogfile& File, TLimits& Press, TLimits& Temp) const;
    void ApplyLimits(const TLogfile* File);
    void PlaceToolBtnPanel(const QRect& LegendRect);
    // The view before a change becomes a step back; a change that changed nothing takes it
    // again.
    void PushHistory();
    void DropUnchangedStep();
    void UpdateHistoryButtons();

    TLogChart* fLogChart;
    QWidget* fToolBtnPanel;
    QToolBar* fChartToolBar;
    QPointer<TMeasurePanel> fMeasurePanel;
    TChartCursors* fCursors;
    TCursorPanel* fCursorPanel;
    THoldTestPanel* fHoldTestPanel;
    // The panel follows the logfile on show and the cursors.
    void UpdateHoldTestPanel();
    // What the test report shows: the panel's test, the instrument and, where limits are set,
    // the excursions within the test window. False when the panel holds no result.
    bool HoldTestReportData(struct THoldTestReportData& Data) const;
    std::vector<std::unique_ptr<TRangeStatsIndex>> fDragIndex;
    QLabel* fStatsLine;
    TExcursionPanel* fExcursions;
    bool fStatsOn = false;
    bool fStatsPending = false;
    IChartHost* fHost = nullptr;
    IChartSettings* fSettings = nullptr;
    TAsciiExpForm* fAsciiExpForm;
    TPicExportForm* fPicExportForm;
    QCursor fZoomCursor{Qt::CrossCursor};
    QList<int> fSeveral;
    // The view of logfiles side by side, by SeveralKey.
    QHash<QString, TChartView> fSeveralViews;
    QString SeveralKey() const;
    std::vector<TChartView> fBack, fForward;
    QList<QAction*> fButtonActions; // of the nine buttons, in their order
    QToolButton* fMoreButton;
    QAction* fMoreAction;
    int fFullBarHeight; // with all nine buttons
};
