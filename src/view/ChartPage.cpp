// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartPage.h"

#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "view/AsciiExpForm.h"
#include "view/ChartCursors.h"
#include "view/ChartHost.h"
#include "view/ChartLimits.h"
#include "view/ChartPicture.h"
#include "view/ChartPrinter.h"
#include "view/ChartSettings.h"
#include "view/CursorReadout.h"
#include "view/ExcursionPanel.h"
#include "view/HoldTestPanel.h"
#include "view/HoldTestReport.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"
#include "view/PicExportForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Zoom records hold TDateTime values; these two helpers go between them and chart keys through
// milliseconds.
TDateTime KeyToDateTime(double Key) {
    return MSecsToDateTime(ChartKeyToMSecs(Key));
}
double DateTimeToKey(TDateTime Time) {
    return MSecsToChartKey(DateTimeToMSecs(Time));
}
} // namespace

// ---------------------------------------------------------------- zoom records

void ApplyTo(const TZoom& Zoom, TLogChart& Chart, int Measurands) {
    // Axis ranges are applied only when the chart shows the same measurands the caller names; the
    // time range is applied in every case.
    if (Measurands == Chart.Measurands()) {
        // Pressure first: when temperature shares its axis it is the curve on show.
        if ((Measurands == 0 || Measurands == 2) && Zoom.PressAssigned())
            TLogChart::SetAxisRange(Chart.PressAxis(), Zoom.PressMin(), Zoom.PressMax());
        if ((Measurands == 1 || Measurands == 2) && Zoom.TempAssigned())
            TLogChart::SetAxisRange(Chart.TempAxis(), Zoom.TempMin(), Zoom.TempMax());
    }
    // An unassigned time range leaves the time axis as it is.
    if (Zoom.TimeAssigned())
        TLogChart::SetTimeRange(Chart.xAxis, DateTimeToKey(Zoom.TimeMin()),
                                DateTimeToKey(Zoom.TimeMax()), 1);
}

void StoreZoom(const TLogChart& Chart, TZoom& Zoom) {
    QCPAxis* press = Chart.PressAxis();
    QCPAxis* temp = Chart.TempAxis();
    // With the pressure curve hidden, temperature takes the left axis: that range is no
    // pressure range.
    if (press && press != temp) {
        Zoom.SetPressMin(press->range().lower);
        Zoom.SetPressMax(press->range().upper);
    }
    if (temp) {
        Zoom.SetTempMin(temp->range().lower);
        Zoom.SetTempMax(temp->range().upper);
    }
    // The time range is always stored, whatever the value axes show.
    Zoom.SetTimeMin(KeyToDateTime(Chart.xAxis->range().lower));
    Zoom.SetTimeMax(KeyToDateTime(Chart.xAxis->range().upper));
}

// ---------------------------------------------------------------- measure panel

TMeasurePanel::TMeasurePanel(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("MeasurePanel"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(6, 0, 6, 0);
    l->setSpacing(6);
    // Each entry is a bold caption and a right-aligned value label of minimum width; the value
    // label is returned so the page can set its text.
    const auto add = [this, l](const char* Caption, const char* Name, const QString& Text,
                               int Width) {
        auto* head = new QLabel(QString::fromLatin1(Caption), this);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        auto* value = new QLabel(Text, this);
        value->setObjectName(QString::fromLatin1(Name));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(Width);
        l->addWidget(head);
        l->addWidget(value);
        l->addSpacing(8);
        return value;
    };
    // Widths are counted in digit widths: 20 for the date and time, 13 for pressure, 9 for
    // temperature.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    XLabel = add("Date/Time", "XLabel", QStringLiteral("- - - "), digit * 20);
    YLabelPress = add("Pressure", "YLabelPress", LogfileText::NoValue, digit * 13);
    YLabelTemp = add("Temperature", "YLabelTemp", LogfileText::NoValue, digit * 9);
    // Hidden until "Measure" is pressed; the CrossButton toggled handler shows and hides it.
    hide();
}

// ---------------------------------------------------------------- page

TChartPage::TChartPage(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("ChartSheet"));
    // The pressure test panel, while open, stands right of the chart and its read-outs.
    auto* side = new QHBoxLayout(this);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto* l = new QVBoxLayout;
    l->setSpacing(0);
    side->addLayout(l, 1);
    AlignPanel = new QWidget(this);
    AlignPanel->setObjectName(QStringLiteral("AlignPanel"));
    auto* al = new QHBoxLayout(AlignPanel);
    al->setContentsMargins(6, 2, 6, 0);
    TimeOfDayButton = new QRadioButton(QStringLiteral("by time of day"), AlignPanel);
    TimeOfDayButton->setObjectName(QStringLiteral("TimeOfDayButton"));
    FromStartButton = new QRadioButton(QStringLiteral("from start"), AlignPanel);
    FromStartButton->setObjectName(QStringLiteral("FromStartButton"));
    TimeOfDayButton->setChecked(true);
    al->addWidget(TimeOfDayButton);
    al->addWidget(FromStartButton);
    al->addStretch(1);
    AlignPanel->hide();
    l->addWidget(AlignPanel);
    // The chart takes stretch 1, so it gets every pixel the panels below it do not use.
    fLogChart = new TLogChart(this);
    l->addWidget(fLogChart, 1);
    fHoldTestPanel = new THoldTestPanel(*fLogChart, this);
    side->addWidget(fHoldTestPanel);
    fCursorPanel = new TCursorPanel(this);
    l->addWidget(fCursorPanel);
    fStatsLine = new QLabel(this);
    fStatsLine->setObjectName(QStringLiteral("StatsLine"));
    fStatsLine->setContentsMargins(6, 1, 6, 1);
    fStatsLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fStatsLine->setWordWrap(true); // a long line must not widen the window
    fStatsLine->hide();
    l->addWidget(fStatsLine);
    fExcursions = new TExcursionPanel(this);
    l->addWidget(fExcursions);
    // The cursors snap to the points of Shown(), which is null when the current logfile does not
    // match the chart.
    fCursors = new TChartCursors(*fLogChart, [this] { return Shown(); });

    // The tool bar panel is a child of the chart and floats over it; PlaceToolBtnPanel positions
    // it below the legend.
    fToolBtnPanel = new QWidget(fLogChart);
    fToolBtnPanel->setObjectName(QStringLiteral("ToolBtnPanel"));
    auto* pl = new QVBoxLayout(fToolBtnPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    fChartToolBar = new QToolBar(fToolBtnPanel);
    fChartToolBar->setObjectName(QStringLiteral("ChartToolBar"));
    fChartToolBar->setOrientation(Qt::Vertical);
    fChartToolBar->setMovable(false);
    fChartToolBar->setFloatable(false);
    fChartToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pl->addWidget(fChartToolBar);
    const auto button = [this](const char* Name, const char* Caption, const char* Hint,
                               bool Toggle) {
        auto* b = new QToolButton(fChartToolBar);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(QString::fromLatin1(Caption));
        b->setToolTip(QString::fromLatin1(Hint));
        b->setCheckable(Toggle);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // fButtonActions keeps the bar's actions in order; PlaceToolBtnPanel hides them from the
        // end and the "More" menu lists those hidden.
        fButtonActions << fChartToolBar->addWidget(b);
        // A frame at all times, not only under the pointer: plain text does not read as a
        // button. (The tool bar makes the buttons it takes flat.)
        b->setAutoRaise(false);
        return b;
    };
    ZoomButton = button("ZoomButton", "Zoom Range", "Zoom Rectangle", true);
    ShowAllButton = button("ShowAllButton", "Zoom All", "Full Zoom Stage", false);
    {
        // Back and forward share a row: the bar stays as low as it can.
        auto* row = new QWidget(fChartToolBar);
        row->setObjectName(QStringLiteral("HistoryRow"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(2);
        const auto half = [row, rl](const char* Name, const char* Caption, const char* Hint) {
            auto* b = new QToolButton(row);
            b->setObjectName(QString::fromLatin1(Name));
            b->setText(QString::fromUtf8(Caption));
            b->setToolTip(QString::fromLatin1(Hint));
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // Both start disabled; UpdateHistoryButtons enables them once there is a step to go
            // to.
            b->setEnabled(false);
            rl->addWidget(b);
            return b;
        };
        BackButton = half("BackButton", "\u25C0 Back", "Back to the previous view (Alt+Left)");
        ForwardButton =
            half("ForwardButton", "Next \u25B6", "Forward to the next view (Alt+Right)");
        // Not wider than the other buttons: the row takes the bar's width.
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The row is one action, so back and forward move into the "More" menu together.
        fButtonActions << fChartToolBar->addWidget(row);
    }
    CopyButton = button("CopyButton", "Copy Chart", "Copy Chart to Clipboard", false);
    CrossButton =
        button("CrossButton", "Measure", "Show Measurement Values at Cursor Position", true);
    PrintButton = button("PrintButton", "Print Chart", "Print curve chart", false);
    ExpBmpButton = button("ExpBmpButton", "Export Chart", "Export Curve Chart as Graphic", false);
    ExportDataButton = button("ToolButton1", "Export Data", "Export Data as Textfile", false);
    PointsButton = button("PointsButton", "Show Points", "Show measuring points", true);
    ChartSettingsButton =
        button("ChartSettingsButton", "Chart Settings", "Open Chart Setting Dialogue", false);
    HoldTestButton = button("HoldTestButton", "Pressure test",
                            "Pressure hold test over a window of the logfile", true);
    // Below the others when the chart is too low for all: a menu of those that found no room.
    fMoreButton = new QToolButton(fChartToolBar);
    fMoreButton->setObjectName(QStringLiteral("MoreButton"));
    fMoreButton->setText(QStringLiteral("More"));
    fMoreButton->setToolTip(QStringLiteral("The chart commands that find no room here"));
    fMoreButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    fMoreButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fMoreButton->setPopupMode(QToolButton::InstantPopup);
    auto* more = new QMenu(fMoreButton);
    fMoreButton->setMenu(more);
    connect(more, &QMenu::aboutToShow, this, [this, more] {
        // The menu is rebuilt each time it opens, from whichever actions are hidden at that
        // moment.
        more->clear();
        for (qsizetype i = 0; i < fButtonActions.size(); ++i) {
            if (fButtonActions[i]->isVisible()) continue;
            QWidget* w = fChartToolBar->widgetForAction(fButtonActions[i]);
            QList<QToolButton*> buttons;
            if (auto* b = qobject_cast<QToolButton*>(w))
                buttons << b;
            else // a row of buttons
                buttons = w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
            for (QToolButton* b : buttons) {
                // A button out of the bar is disabled there: the menu does what its click does.
                QAction* a = more->addAction(b->text(), b, [b] {
                    if (b->isCheckable()) b->setChecked(!b->isChecked());
                    emit b->clicked(b->isChecked());
                });
                a->setObjectName(b->objectName());
                a->setToolTip(b->toolTip());
                a->setCheckable(b->isCheckable());
                a->setChecked(b->isChecked());
                // In a row a button keeps its own state (no step to go back to).
                if (b->parentWidget() == w) a->setEnabled(b->isEnabledTo(w));
            }
        }
    });
    // "More" stays hidden until PlaceToolBtnPanel finds too little room.
    fMoreAction = fChartToolBar->addWidget(fMoreButton);
    fMoreAction->setVisible(false);
    fMoreButton->setAutoRaise(false);
    fToolBtnPanel->adjustSize();
    // Measured once with every button and without "More"; PlaceToolBtnPanel subtracts from this
    // height.
    fFullBarHeight = fToolBtnPanel->sizeHint().height();
    // The legend column is at least as wide as the tool bar that hangs below it.
    fLogChart->SetLegendMinWidth(fToolBtnPanel->sizeHint().width());

    // Created without a parent; the destructor deletes it only when it still has none.
    fMeasurePanel = new TMeasurePanel;

    connect(ZoomButton, &QToolButton::clicked, this, &TChartPage::ZoomButtonClick);
    connect(CrossButton, &QToolButton::clicked, this, &TChartPage::CrossButtonClick);
    // The read-out belongs to "Measure": however the button is released (also by "Zoom
    // Range"), its old values go with it; pressed again, it starts empty.
    connect(CrossButton, &QToolButton::toggled, this, [this](bool On) {
        if (On)
            for (QLabel* l :
                 {fMeasurePanel->XLabel, fMeasurePanel->YLabelPress, fMeasurePanel->YLabelTemp})
                l->setText(LogfileText::NoValue);
        fMeasurePanel->setVisible(On);
    });
    // Escape removes the cursors wherever the focus is on this page, also on the read-out's
    // "Copy" button; only while there are cursors, so it takes Escape from no one else.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, fCursors, &TChartCursors::Clear);
    // Keeps the shortcut enabled exactly while at least one cursor is set.
    connect(fCursors, &TChartCursors::Changed, escape,
            [this, escape] { escape->setEnabled(fCursors->AnySet()); });
    connect(ShowAllButton, &QToolButton::clicked, this, &TChartPage::ShowAllButtonClick);
    connect(PointsButton, &QToolButton::clicked, this, &TChartPage::PointsButtonClick);
    connect(ChartSettingsButton, &QToolButton::clicked, this, [this] { SettingsClick(true); });
    fAsciiExpForm = new TAsciiExpForm(this);
    connect(ExportDataButton, &QToolButton::clicked, this, &TChartPage::ExportAsciiBtnClick);
    connect(PrintButton, &QToolButton::clicked, this, &TChartPage::PrintButtonClick);
    fPicExportForm = new TPicExportForm(this);
    connect(ExpBmpButton, &QToolButton::clicked, this, &TChartPage::ExpBmpButtonClick);
    connect(CopyButton, &QToolButton::clicked, this, &TChartPage::CopyButtonClick);
    connect(fLogChart, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* Event) { LogChartMouseMove(Event->pos()); });
    connect(fLogChart, &TLogChart::Zoomed, this, &TChartPage::LogChartZoom);
    // Undoing a zoom shows the full view, as "Zoom All" does.
    connect(fLogChart, &TLogChart::ZoomUndone, this, &TChartPage::ShowAllButtonClick);
    // The view before a change goes onto the back stack.
    connect(fLogChart, &TLogChart::ViewChanging, this, &TChartPage::PushHistory);
    connect(fLogChart, &TLogChart::Zoomed, this, [this] {
        // A wheel step against a limit, a pan that came back: no step to go back to.
        if (!fBack.empty() && fBack.back() == fLogChart->DrawnView()) {
            fBack.pop_back();
            fLogChart->EndWheelRun();
            UpdateHistoryButtons();
        }
    });
    connect(fLogChart, &TLogChart::HistoryBack, this, &TChartPage::ZoomBack);
    connect(fLogChart, &TLogChart::HistoryForward, this, &TChartPage::ZoomForward);
    connect(BackButton, &QToolButton::clicked, this, &TChartPage::ZoomBack);
    connect(ForwardButton, &QToolButton::clicked, this, &TChartPage::ZoomForward);
    // A legend click needs the current logfile; without one it is ignored.
    connect(fLogChart, &TLogChart::LegendClicked, this, [this] {
        if (TLogfile* L = Current()) fLogChart->LogChartClickLegend(*L);
    });
    connect(fLogChart, &TLogChart::LegendMoved, this, &TChartPage::PlaceToolBtnPanel);
    // Needed for the chart's resize events, which move the tool bar panel.
    fLogChart->installEventFilter(this);
    // toggled fires for both states, so switching either way reloads; one logfile alone has no
    // alignment to change.
    connect(FromStartButton, &QRadioButton::toggled, this, [this] {
        if (fSeveral.isEmpty()) return;
        // The cursors stay on their points of the first logfile in the other alignment.
        const std::optional<std::int64_t> a = fCursors->A(), b = fCursors->B();
        // LoadLogChart clears the cursors, so their times are saved beforehand and set again
        // afterwards.
        LoadLogChart(fSeveral.first());
        if (a) fCursors->Set(0, *a);
        if (b) fCursors->Set(1, *b);
    });
    connect(fCursors, &TChartCursors::Changed, this, &TChartPage::UpdateCursorReadout);
    connect(fCursors, &TChartCursors::Changed, this,
            [this] { fHoldTestPanel->SetCursors(fCursors->A(), fCursors->B()); });
    connect(HoldTestButton, &QToolButton::toggled, this, [this](bool On) {
        // The remembered entries each time it opens: the settings are read after the start.
        if (On && fSettings)
            fHoldTestPanel->SetEntries(THoldTestEntries::FromText(fSettings->HoldTestEntries()));
        fHoldTestPanel->setVisible(On);
        UpdateHoldTestPanel();
    });
    connect(fHoldTestPanel, &THoldTestPanel::PrintReportRequested, this,
            &TChartPage::PrintHoldTestReport);
    connect(fHoldTestPanel, &THoldTestPanel::SaveReportRequested, this,
            &TChartPage::SaveHoldTestReport);
    connect(fHoldTestPanel, &THoldTestPanel::EntriesChanged, this,
            [this](const THoldTestEntries& E) {
                if (fSettings) fSettings->SetHoldTestEntries(E.ToText());
            });
    // Every time-range change (zoom, pan, live growth) schedules the statistics line, and
    // scheduling coalesces them.
    connect(fLogChart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &TChartPage::ScheduleStatsLine);
}

TChartPage::~TChartPage() {
    // A panel that was given a parent is deleted by that parent, not here.
    if (fMeasurePanel && !fMeasurePanel->parent()) delete fMeasurePanel.data();
}

void TChartPage::Attach(IChartHost& Host, IChartSettings& Settings) {
    fHost = &Host;
    fSettings = &Settings;
    // Both dialogs go through the host, so Attach must come before any data export.
    fAsciiExpForm->AskFileName = [this](const QString& Title, const QString& Filter,
                                        const QString& Ext) {
        return fHost->AskSaveFileName(Title, Filter, Ext);
    };
    fAsciiExpForm->AskFolder = [this](const QString& Title) { return fHost->AskFolder(Title); };
}

void TChartPage::PrintButtonClick() {
    const TLogfile* L = Current();
    const TTarvo* device = fHost ? fHost->Device() : nullptr;
    // Printing needs a logfile, the instrument record and the settings; without any of them the
    // click does nothing.
    if (!L || !device || !fSettings) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModal(dialog) != QDialog::Accepted) return;
    TChartPrinter page(*L, *device, fSettings->PrintResolution());
    page.SetScreenChart(fLogChart);
    // The note is the statistics line's text, or empty while that line is hidden.
    page.SetNote(ChartNote());
    QString error;
    if (!page.Print(printer, error)) ShowError(error);
}

void TChartPage::ExpBmpButtonClick() {
    // The size that keeps the curves' area of the screen, proposed anew each time.
    const QString note = ChartNote();
    // A picture made only for its proposed size, so the dialog's size fields start from the
    // current screen each time.
    TChartPicture proposal(*fLogChart);
    proposal.SetNote(note);
    const QSize proposed = proposal.ProposedSize();
    fPicExportForm->SetBmpWidth(proposed.width());
    fPicExportForm->SetBmpHeight(proposed.height());
    // The host is checked only after the dialog, since it is needed first for the save dialog.
    if (ExecModal(*fPicExportForm) != QDialog::Accepted || !fHost) return;
    const QString file = fHost->AskSaveFileName(
        fPicExportForm->DialogTitle(), fPicExportForm->Filter(), fPicExportForm->Extension());
    if (file.isEmpty()) return;
    const TPictureType type = fPicExportForm->PictureType();
    TChartPicture picture(*fLogChart);
    picture.SetNote(note);
    // A metafile keeps the chart's on-screen size; the size fields are for bitmaps.
    const QSize size = type == ptBitmap
                           ? QSize(fPicExportForm->BmpWidth(), fPicExportForm->BmpHeight())
                           : picture.ScreenSize();
    QString error;
    // The file format comes from both the chosen name and the picture type.
    if (!picture.Save(file, PictureFormatFor(file, type), size, error)) {
        ShowError(error);
        return;
    }
    fHost->PictureSaved(file);
}

void TChartPage::CopyButtonClick() {
    TChartPicture picture(*fLogChart);
    picture.SetNote(ChartNote());
    // Without settings the clipboard gets the non-metafile form.
    const bool metafile = fSettings && fSettings->ClipboardFormat() == ptMetafile;
    QMimeData* data = picture.ClipboardData(picture.ProposedSize(), metafile);
    if (!data) {
        // ClipboardData returns null when the picture cannot be made.
        ShowError(QStringLiteral("Not enough memory for a picture of the chart"));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

TLogfile* TChartPage::Current() const {
    // Without a host the index is -1 and there is no logfile.
    const int i = fHost ? fHost->CurrentIndex() : -1;
    return i >= 0 ? fHost->File(i) : nullptr;
}

void TChartPage::TakeSettingsLook() {
    if (!fSettings) return;
    fLogChart->SetColors(ColorFromSetting(fSettings->PressColor()),
                         ColorFromSetting(fSettings->TempColor()));
    fLogChart->SetSmoothScales(fSettings->SmoothScales());
    // The statistics line is rescheduled only when its setting changed, so applying other settings
    // costs no recount.
    if (fStatsOn != fSettings->StatsLine()) {
        fStatsOn = fSettings->StatsLine();
        ScheduleStatsLine();
    }
}

const TLogfile* TChartPage::Shown() const {
    const TLogfile* L = Current();
    // Beside others the cursors stand on the first logfile's points, by the wall clock or by
    // the time since its start.
    if (fLogChart->Several()) return L;
    // A logfile counts as shown only while the chart shows its measurands; otherwise the cursors
    // and read-outs have no file.
    return L && L->Measurands() == fLogChart->Measurands() ? L : nullptr;
}

QList<const TLogfile*> TChartPage::ShownFiles() const {
    QList<const TLogfile*> files;
    // An empty list when nothing is shown; one logfile alone gives itself.
    if (!Shown()) return files;
    if (!fLogChart->Several()) return {Shown()};
    // Slots in selection order, the first first; a slot that no longer holds a logfile is skipped.
    for (int i : fSeveral)
        if (const TLogfile* f = fHost->File(i)) files << f;
    return files;
}

std::int64_t TChartPage::AlignShift(const TLogfile& First, const TLogfile& File) const {
    // From the start, the shift is the difference of first samples: a logfile starting 300000 ms
    // after the first one reads a cursor 300000 ms later. By the clock the shift is 0.
    return fLogChart->FromStart() ? SampleMSecs(File, 0) - SampleMSecs(First, 0) : 0;
}

namespace {
// A cursor at MSecs on File, or none when that lies outside File's points.
std::optional<std::int64_t> Within(const TLogfile& File, std::optional<std::int64_t> MSecs) {
    // A logfile of both measurands has its Count halved to give its number of time points.
    const std::int64_t points = File.Measurands() == 2 ? File.Count() / 2 : File.Count();
    // The bounds are inclusive: a cursor on the first or last sample is kept.
    if (!MSecs || points <= 0 || *MSecs < SampleMSecs(File, 0) ||
        *MSecs > SampleMSecs(File, points - 1))
        return std::nullopt;
    return MSecs;
}
} // namespace

const TRangeStatsIndex* TChartPage::DragIndex(const TLogfile& File) {
    // Only a drag uses an index; any other change reads in full.
    if (fCursors->Dragged() < 0) return nullptr;
    for (auto& index : fDragIndex) {
        // One index per logfile, kept for the whole drag.
        if (index->Covers(File)) return index.get();
        // The same logfile but no longer covered: the index is rebuilt in its place, so the list
        // never holds two for one logfile.
        if (&index->Logfile() == &File) { // a live recording grew: sum it anew
            index = std::make_unique<TRangeStatsIndex>(File);
            return index.get();
        }
    }
    fDragIndex.push_back(std::make_unique<TRangeStatsIndex>(File));
    return fDragIndex.back().get();
}

void TChartPage::UpdateCursorReadout() {
    // A drag reads its ranges from blocks summed once; where it ends, and every other change,
    // is read in full again.
    if (fCursors->Dragged() < 0) fDragIndex.clear();
    const TLogfile* L = Shown();
    // No shown logfile or no cursor: the panel hides.
    if (!L || !fCursors->AnySet()) {
        fCursorPanel->hide();
    } else if (!fLogChart->Several()) {
        const TCursorReadout readout(*L, fCursors->A(), fCursors->B(), DragIndex(*L));
        fCursorPanel->ShowRows(readout.Rows());
        fCursorPanel->show();
    } else {
        // A block of rows per logfile, named as in the legend, in its own units; a cursor
        // outside a logfile's time reads nothing on it.
        // From each start, a cursor stands at the same time since the start on every logfile.
        QList<QStringList> rows;
        for (const TLogfile* f : ShownFiles()) {
            const std::int64_t shift = AlignShift(*L, *f);
            const auto at = [shift](std::optional<std::int64_t> T) {
                return T ? std::optional<std::int64_t>(*T + shift) : std::nullopt;
            };
            const TCursorReadout readout(*f, Within(*f, at(fCursors->A())),
                                         Within(*f, at(fCursors->B())), DragIndex(*f));
            const QList<QStringList> own = readout.Rows();
            // The header row is taken once, from the first logfile; each logfile's own header (row
            // 0) is skipped below.
            if (rows.isEmpty()) rows << own.first();
            for (qsizetype r = 1; r < own.size(); ++r) {
                QStringList row = own[r];
                // The first cell gets the logfile's legend title, so rows of different logfiles
                // can be told apart.
                row[0] = TLogChart::FileTitle(*f) + QStringLiteral(": ") + row[0];
                rows << row;
            }
        }
        fCursorPanel->ShowRows(rows);
        fCursorPanel->show();
    }
    // The statistics line depends on the cursors: it hides while any is set.
    ScheduleStatsLine();
}

void TChartPage::ScheduleStatsLine() {
    // Several calls in one turn of the event loop (range changes during a drag) give one update.
    if (fStatsPending) return;
    // Off, it costs nothing; a line that is on only needs hiding.
    if (!fStatsOn) {
        fStatsLine->hide();
        return;
    }
    fStatsPending = true;
    // A zero timeout runs the update after the events now being handled, when the chart's ranges
    // have settled.
    QTimer::singleShot(0, this, &TChartPage::UpdateStatsLine);
}

void TChartPage::UpdateStatsLine() {
    fStatsPending = false;
    const TLogfile* L = Shown();
    // While cursors are set, the statistics are in the cursor read-out, so the line hides.
    if (!fStatsOn || !L || fCursors->AnySet()) {
        fStatsLine->hide();
        return;
    }
    fStatsLine->setText(VisibleStatsText(*fLogChart, ShownFiles()));
    fStatsLine->show();
}

QString TChartPage::ChartNote() {
    // A pending update is done now, so a print or picture gets the current text rather than the
    // old one.
    if (fStatsPending) UpdateStatsLine();
    return fStatsLine->isHidden() ? QString() : fStatsLine->text();
}

void TChartPage::PlaceToolBtnPanel(const QRect& LegendRect) {
    // On a low chart (a tall legend of several logfiles, lines of statistics below) the bar
    // keeps inside the chart: the buttons that do not fit go into the menu of "More".
    const int top = LegendRect.bottom() + 20;
    // The room left between 20 pixels below the legend and 2 pixels above the chart's bottom.
    const int room = fLogChart->height() - top - 2;
    // The bar's height with every button, less a button's height and spacing for each one
    // that goes, plus "More" when any does.
    const int step = fMoreButton->sizeHint().height() + fChartToolBar->layout()->spacing();
    const qsizetype buttons = fButtonActions.size();
    qsizetype shown = buttons;
    int height = fFullBarHeight;
    // Say full height 400, step 30 and room 330: the first pass gives up a button but adds "More"
    // and stays at 400, then 370, 340, 310, so four actions go to the menu. With no room at all
    // only "More" is left.
    while (height > room && shown > 0) {
        height -= step;
        if (shown == buttons) height += step; // "More" comes in
        --shown;
    }
    for (qsizetype i = 0; i < buttons; ++i)
        fButtonActions[i]->setVisible(i < shown);
    fMoreAction->setVisible(shown < buttons);
    // The bar hangs below the legend at its width.
    fToolBtnPanel->setGeometry(LegendRect.left(), top, LegendRect.width(), height);
}

bool TChartPage::eventFilter(QObject* Watched, QEvent* Event) {
    // The chart grows and shrinks with the read-outs below it, its legend staying put.
    if (Watched == fLogChart && Event->type() == QEvent::Resize)
        PlaceToolBtnPanel(fLogChart->LegendRect());
    return QWidget::eventFilter(Watched, Event);
}

void TChartPage::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The page's own resize moves the bar as well.
    PlaceToolBtnPanel(fLogChart->LegendRect());
}

bool TChartPage::HoldTestReportData(THoldTestReportData& Data) const {
    const int index = fHoldTestPanel->LogfileIndex();
    // The slot the panel remembers is read again; a slot that no longer holds a logfile, or a
    // result that is not Ok, gives no report.
    const TLogfile* L = index >= 0 && fHost ? fHost->File(index) : nullptr;
    if (!L || !fHoldTestPanel->Result().Ok) return false;
    Data.Logfile = L;
    Data.Device = fHost->Device();
    Data.Input = fHoldTestPanel->Input();
    Data.Result = fHoldTestPanel->Result();
    TLimits press, temp;
    LimitsFor(*L, press, temp);
    // A measurand with neither bound set is left out; excursions are searched only between the
    // result's First and Last.
    const auto add = [&](TMeasurand Which, const TLimits& Limits) {
        if (!Limits.HasHigh && !Limits.HasLow) return;
        THoldTestReportLimits l;
        l.Which = Which;
        l.Limits = Limits;
        l.Excursions = FindExcursions(*L, Which, Limits, Data.Result.First, Data.Result.Last);
        Data.Limits.push_back(std::move(l));
    };
    add(TMeasurand::Pressure, press);
    // A logfile of measurand code 0 holds no temperature, so it gets no temperature limits.
    if (L->Measurands() != 0) add(TMeasurand::Temperature, temp);
    return true;
}

void TChartPage::PrintHoldTestReport() {
    THoldTestReportData data;
    if (!HoldTestReportData(data)) return;
    QString error;
    // A failure without a message shows nothing.
    if (!ExecHoldTestReportPrint(this, data, &error) && !error.isEmpty()) ShowError(error);
}

void TChartPage::SaveHoldTestReport() {
    THoldTestReportData data;
    if (!HoldTestReportData(data)) return;
    // HoldTestReportData only succeeds with a host, so fHost is set here.
    const QString file = fHost->AskSaveFileName(QStringLiteral("Save Test Report (PDF)"),
                                                QStringLiteral("PDF documents (*.pdf)|*.pdf"),
                                                QStringLiteral("pdf"));
    if (file.isEmpty()) return;
    QString error;
    if (!SaveHoldTestReportPdf(data, file, &error)) ShowError(error);
}

void TChartPage::UpdateHoldTestPanel() {
    // Closed, it holds no logfile and costs nothing.
    if (fHoldTestPanel->isHidden()) {
        // Passing a null logfile to a closed panel drops what it held.
        fHoldTestPanel->SetLogfile(nullptr, -1);
        return;
    }
    const TLogfile* shown = Shown();
    // Without a shown logfile the slot is -1, matching the null logfile.
    fHoldTestPanel->SetLogfile(shown, shown && fHost ? fHost->CurrentIndex() : -1);
    fHoldTestPanel->SetCursors(fCursors->A(), fCursors->B());
}

void TChartPage::LoadLogChart(int Index) {
    TakeSettingsLook();
    // Cursors, their origin and both history stacks belong to the chart just shown, so they are
    // reset before anything loads.
    fCursors->Clear();
    fCursors->SetOrigin(std::nullopt);
    fBack.clear();
    fForward.clear();
    UpdateHistoryButtons();
    fSeveral.clear();
    const QList<int> selected = fHost && Index >= 0 ? fHost->SelectedIndexes() : QList<int>();
    std::vector<const TLogfile*> files;
    // Logfiles go side by side only when at least two are selected and Index is the first of them.
    if (selected.size() >= 2 && selected.first() == Index)
        for (int i : selected)
            if (const TLogfile* f = fHost->File(i)) files.push_back(f);
    // At least two selected slots must still hold logfiles; otherwise the single logfile loads
    // below.
    if (files.size() >= 2) {
        fSeveral = selected;
        AlignPanel->show();
        fLogChart->LoadLogCharts(files, PointsButton->isChecked(), FromStartButton->isChecked());
        // From the start, the cursor labels count from the first logfile's first sample.
        if (fLogChart->FromStart()) fCursors->SetOrigin(SampleMSecs(*files.front(), 0));
        // A view kept for these logfiles in this alignment is shown again.
        if (const auto view = fSeveralViews.constFind(SeveralKey()); view != fSeveralViews.cend())
            fLogChart->SetView(*view);
        UpdateCursorReadout();
        UpdateHoldTestPanel();
        UpdateExcursions();
        return;
    }
    AlignPanel->hide();
    TLogfile* L = Index >= 0 && fHost ? fHost->File(Index) : nullptr;
    // A missing host or negative Index loads a null logfile.
    fLogChart->LoadLogChart(L, PointsButton->isChecked());
    UpdateCursorReadout();
    UpdateHoldTestPanel();
    UpdateExcursions();
}

void TChartPage::LimitsFor(const TLogfile& File, TLimits& Press, TLimits& Temp) const {
    // The settings' limits converted into the logfile's units; without settings both are empty.
    Press = fSettings ? PressLimitsIn(File, fSettings->PressLimits(), fSettings->PressLimitUnit())
                      : TLimits();
    Temp = fSettings ? TempLimitsIn(File, fSettings->TempLimits(), fSettings->TempLimitUnit())
                     : TLimits();
}

void TChartPage::ApplyLimits(const TLogfile* File) {
    TLimits press, temp;
    if (File) LimitsFor(*File, press, temp);
    // Empty limits (no File) remove the drawn limits.
    TChartLimits::Of(*fLogChart).Set(press, temp);
}

void TChartPage::UpdateExcursions() {
    // Beside other logfiles the limits are not drawn: each logfile has its own units.
    const TLogfile* L = fLogChart->Several() ? nullptr : Shown();
    ApplyLimits(L);
    if (!L) {
        fExcursions->hide();
        return;
    }
    TLimits press, temp;
    LimitsFor(*L, press, temp);
    fExcursions->ShowFile(*L, press, temp);
}

void TChartPage::ShowExcursions(const TLogfile& File, const TExcursionList& Press,
                                const TExcursionList& Temp) {
    TLimits press, temp;
    LimitsFor(File, press, temp);
    // The lists come from the caller; only the limits are worked out here, in File's units.
    fExcursions->ShowLists(File, press, Press, temp, Temp);
}

void TChartPage::StartLiveChart(const TLogfile& Live, std::int64_t StartMSecs) {
    TakeSettingsLook();
    fCursors->Clear();
    fCursors->SetOrigin(std::nullopt);
    fExcursions->hide(); // until the recording stops
    fLogChart->SetupLiveChart(Live, PointsButton->isChecked());
    UpdateHoldTestPanel();
    ApplyLimits(&Live);
    // One second wide from the start, so the time axis never has a zero-width range.
    fLogChart->xAxis->setRange(MSecsToChartKey(StartMSecs), MSecsToChartKey(StartMSecs + 1000));
}

void TChartPage::AppendLivePoint(std::int64_t MSecs, double Press, double Temp,
                                 std::int64_t StartMSecs) {
    // The axis runs from the start to the newest point, and is at least one second wide.
    fLogChart->xAxis->setRange(
        MSecsToChartKey(StartMSecs),
        std::max(MSecsToChartKey(MSecs), MSecsToChartKey(StartMSecs + 1000)));
    fLogChart->AppendLivePoint(MSecs, Press, Temp);
}

void TChartPage::ZoomButtonClick() {
    if (ZoomButton->isChecked()) {
        // Zoom and Measure exclude each other; setChecked emits toggled (hiding the read-out) but
        // not clicked, so CrossButtonClick does not run and the cursors stay set.
        CrossButton->setChecked(false);
        // The cursors stay where they are while the user zooms around them.
        fCursors->SetEnabled(false);
    }
    fLogChart->SetRubberBand(ZoomButton->isChecked());
    // Leaving zoom mode gives back the default pointer.
    if (!ZoomButton->isChecked()) fLogChart->unsetCursor();
}

void TChartPage::CrossButtonClick() {
    if (CrossButton->isChecked()) {
        ZoomButton->setChecked(false);
        fLogChart->SetRubberBand(false);
    } else {
        fLogChart->unsetCursor();
        // Leaving Measure removes the cursors.
        fCursors->Clear();
    }
    fCursors->SetEnabled(CrossButton->isChecked());
}

void TChartPage::PointsButtonClick() {
    fLogChart->ShowPoints(PointsButton->isChecked());
}

bool TChartPage::InPlotRect(const QPoint& Pos) const {
    const QRect r = fLogChart->axisRect()->rect();
    // left + width is one past QRect::right(), so the right and bottom edges count as inside.
    return Pos.x() >= r.left() && Pos.x() <= r.left() + r.width() && Pos.y() >= r.top() &&
           Pos.y() <= r.top() + r.height();
}

void TChartPage::LogChartMouseMove(const QPoint& Pos) {
    const bool inside = InPlotRect(Pos);
    if (ZoomButton->isChecked()) {
        // A pan shows its hand.
        if (!fLogChart->Panning() && !fLogChart->PanKeyHeld())
            fLogChart->setCursor(inside ? fZoomCursor : QCursor(Qt::ArrowCursor));
    } else if (CrossButton->isChecked()) {
        if (!inside) {
            fLogChart->setCursor(Qt::ArrowCursor);
            fMeasurePanel->XLabel->setText(LogfileText::NoValue);
            fMeasurePanel->YLabelPress->setText(LogfileText::NoValue);
            fMeasurePanel->YLabelTemp->setText(LogfileText::NoValue);
            return;
        }
        if (!fLogChart->Panning() && !fLogChart->PanKeyHeld())
            fLogChart->setCursor(fCursors->Dragged() >= 0 || fCursors->LineAt(Pos) >= 0
                                     ? Qt::SizeHorCursor
                                     : Qt::CrossCursor);
        // Beside others: the first logfile's point, in its own units, as the cursors read it.
        const TLogfile* L = Shown();
        QCPGraph* s0 = fLogChart->Series(0);
        if (!L || !s0) return;
        // The point nearest in time to the pointer, with what each curve measured there.
        const double key = s0->keyAxis()->pixelToCoord(Pos.x());
        // From the start, the key counts from the first sample of L; otherwise it is wall-clock
        // time.
        const std::int64_t at = fLogChart->FromStart() ? StartKeyToMSecs(key, SampleMSecs(*L, 0))
                                                       : ChartKeyToMSecs(key);
        // A read-out with only cursor A finds the point nearest the pointer.
        const TCursorPoint p = TCursorReadout(*L, at, std::nullopt).A();
        const auto press = [L](double V) {
            return std::isfinite(V) ? L->PressToStr(V) + u' ' + L->PressUnitStr()
                                    : LogfileText::NoValue;
        };
        const auto temp = [L](double V) {
            return std::isfinite(V) ? L->TempToStr(V) + u' ' + L->TempUnitStr()
                                    : LogfileText::NoValue;
        };
        // With no point every label shows no value; otherwise the measurand code picks which ones
        // show a reading.
        const int code = p.IsSet() ? L->Measurands() : -1;
        fMeasurePanel->YLabelPress->setText(code == 0 || code == 2 ? press(p.Press)
                                                                   : LogfileText::NoValue);
        fMeasurePanel->YLabelTemp->setText(code == 1 || code == 2 ? temp(p.Temp)
                                                                  : LogfileText::NoValue);
        fMeasurePanel->XLabel->setText(p.IsSet() ? DateTimeToStr(MSecsToDateTime(p.MSecs))
                                                 : LogfileText::NoValue);
    }
}

QString TChartPage::SeveralKey() const {
    // The logfiles side by side (their slots hold other data after an open or a download) and
    // the alignment, whose time axis is another.
    QString key = fLogChart->FromStart() ? QStringLiteral("start") : QStringLiteral("clock");
    // Start time with 17 digits and the count of values make the key change when a slot is
    // reloaded or a recording grows.
    for (int i : fSeveral)
        if (const TLogfile* f = fHost ? fHost->File(i) : nullptr)
            key += QStringLiteral("|%1:%2:%3")
                       .arg(i)
                       .arg(f->StartTime(), 0, 'g', 17)
                       .arg(qlonglong(f->Count()));
    return key;
}

void TChartPage::LogChartZoom() {
    // Logfiles side by side keep their view as one logfile keeps its zoom.
    if (!fSeveral.isEmpty()) {
        // When 64 views are kept and this key is new, all of them are dropped before it is stored.
        if (fSeveralViews.size() >= 64 && !fSeveralViews.contains(SeveralKey()))
            fSeveralViews.clear();
        fSeveralViews.insert(SeveralKey(), fLogChart->View());
        return;
    }
    // A zoom is stored only while the chart shows this logfile's measurands.
    if (TLogfile* L = Current(); L && L->Measurands() == fLogChart->Measurands())
        StoreZoom(*fLogChart, L->CurrentZoom());
}

void TChartPage::ShowAllButtonClick() {
    // Several logfiles keep no zoom record: the full view is their chart loaded anew, with
    // the history kept.
    if (!fSeveral.isEmpty()) {
        // LoadLogChart clears both history stacks, so they are moved out and back around it.
        PushHistory();
        fSeveralViews.remove(SeveralKey());
        auto back = std::move(fBack);
        auto forward = std::move(fForward);
        LoadLogChart(fSeveral.first());
        fBack = std::move(back);
        fForward = std::move(forward);
        // When the full view equals the view just pushed, that step is dropped again.
        DropUnchangedStep();
        return;
    }
    TLogfile* L = Current();
    if (!L) return;
    PushHistory();
    TZoom& z = L->CurrentZoom();
    const int code = L->Measurands();
    if (code == fLogChart->Measurands()) {
        // Measurand code 0 or 2 has pressure, 1 or 2 temperature; each axis takes the logfile's
        // full range and the zoom record keeps it too.
        if (code == 0 || code == 2) {
            z.SetPressMin(double(L->PMIN_Unit()));
            z.SetPressMax(double(L->PMAX_Unit()));
            TLogChart::SetAxisRange(fLogChart->PressAxis(), z.PressMin(), z.PressMax());
        }
        if (code == 1 || code == 2) {
            z.SetTempMin(double(L->TMIN_Unit()));
            z.SetTempMax(double(L->TMAX_Unit()));
            TLogChart::SetAxisRange(fLogChart->TempAxis(), z.TempMin(), z.TempMax());
        }
    }
    z.SetTimeMin(L->StartTime());
    z.SetTimeMax(L->EndTime());
    // The time axis gets the logfile's full time span, matching the start and end stored above.
    fLogChart->SetFullTimeRange(*L);
    DropUnchangedStep();
    // A queued replot merges with any other replot requested in the same turn.
    fLogChart->replot(QCustomPlot::rpQueuedReplot);
}

bool TChartPage::CanZoomBack() const {
    return !fBack.empty();
}

bool TChartPage::CanZoomForward() const {
    return !fForward.empty();
}

void TChartPage::PushHistory() {
    // A new step empties the forward stack.
    fBack.push_back(fLogChart->DrawnView());
    fForward.clear();
    UpdateHistoryButtons();
}

void TChartPage::DropUnchangedStep() {
    // The top step is dropped when it equals the view on show, so no step leads nowhere.
    if (!fBack.empty() && fBack.back() == fLogChart->DrawnView()) fBack.pop_back();
    UpdateHistoryButtons();
}

void TChartPage::UpdateHistoryButtons() {
    BackButton->setEnabled(!fBack.empty());
    ForwardButton->setEnabled(!fForward.empty());
}

void TChartPage::ZoomBack() {
    if (fBack.empty()) return;
    // The current view moves to the other stack, so back and forward undo each other.
    fForward.push_back(fLogChart->DrawnView());
    fLogChart->SetView(fBack.back());
    fBack.pop_back();
    // The restored view is also stored as the zoom (or kept view) of what is shown.
    LogChartZoom();
    UpdateHistoryButtons();
}

void TChartPage::ZoomForward() {
    if (fForward.empty()) return;
    fBack.push_back(fLogChart->DrawnView());
    fLogChart->SetView(fForward.back());
    fForward.pop_back();
    LogChartZoom();
    UpdateHistoryButtons();
}

void TChartPage::SettingsClick(bool FromChartButton) {
    if (!fSettings) return;
    // "Apply" in the dialog calls OnApplyZoom while it is open.
    fSettings->SetOnApply([this] { OnApplyZoom(); });
    TLogfile* L = fSeveral.isEmpty() ? Current() : nullptr; // no zoom record beside others
    const bool offered = L && fHost->DataHeld();
    if (offered)
        fSettings->SetZoom(L->CurrentZoom());
    else
        fSettings->DisableZoom();
    // A manual zoom is a step of the history; a dialog that zoomed nothing leaves it as it was.
    const std::vector<TChartView> forward = fForward;
    if (offered) PushHistory();
    // Runs when the function returns: if the view is still the pushed one, the step and the old
    // forward stack come back.
    const auto keepHistory = qScopeGuard([this, offered, &forward] {
        if (offered && !fBack.empty() && fBack.back() == fLogChart->DrawnView()) {
            fBack.pop_back();
            fForward = forward;
            UpdateHistoryButtons();
        }
    });
    if (fSettings->ShowModal(FromChartButton)) {
        // The zoom record and chart take the dialog's bounds only when the form checks out.
        if (offered && fSettings->CheckForm()) {
            L->CurrentZoom().AssignBounds(fSettings->Zoom());
            ApplyTo(fSettings->Zoom(), *fLogChart, L->Measurands());
        }
    } else if (offered) {
        // Undoes what "Apply" showed while the dialog was open.
        fSettings->RestoreSettings();
        // The restored bounds go to both the chart and the logfile's zoom record.
        ApplyTo(fSettings->Zoom(), *fLogChart, L->Measurands());
        L->CurrentZoom().AssignBounds(fSettings->Zoom());
    }
    // Colours and smoothing as the settings now hold them (after Cancel: as they were).
    TakeSettingsLook();
    // Recolouring needs a logfile on show.
    if (L) fLogChart->Recolor();
    // The limits of a recording are listed once it stopped.
    if (fHost && fHost->DataHeld())
        UpdateExcursions();
    else
        ApplyLimits(Shown());
    // A queued replot merges with the replots the steps above may have asked for.
    fLogChart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartPage::OnApplyZoom() {
    if (!fSettings) return;
    if (!fSeveral.isEmpty()) { // only the colours apply to logfiles side by side
        TakeSettingsLook();
        fLogChart->Recolor();
        fLogChart->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    TLogfile* L = Current();
    // Without a current logfile, the chart's own measurands decide which ranges apply.
    ApplyTo(fSettings->Zoom(), *fLogChart, L ? L->Measurands() : fLogChart->Measurands());
    // The zoom record and colours change only for held data whose form checks out.
    if (L && fHost->DataHeld() && fSettings->CheckForm()) {
        L->CurrentZoom().AssignBounds(fSettings->Zoom());
        TakeSettingsLook();
        fLogChart->Recolor();
    }
    fLogChart->replot(QCustomPlot::rpQueuedReplot);
}

void TChartPage::ExportAsciiBtnClick() {
    TLogfile* L = Current();
    if (!L) return;
    // With several logfiles selected each goes into its own file; the preview shows the first.
    const QList<int> selected = fHost->SelectedIndexes();
    std::vector<TExportTarget> targets;
    // Each logfile goes into its own file only when at least two are selected and the current one
    // is the first of them.
    if (selected.size() >= 2 && selected.first() == fHost->CurrentIndex())
        for (int i : selected)
            if (TLogfile* f = fHost->File(i)) targets.push_back({f, fHost->FileStem(i)});
    // The count is of slots that still hold logfiles; the preview's number is the first slot plus
    // one.
    if (targets.size() >= 2) {
        fAsciiExpForm->setWindowTitle(
            QStringLiteral(
                "Export Data – %1 logfiles, each into its own file (preview: logfile %2)")
                .arg(targets.size())
                .arg(selected.first() + 1));
        fAsciiExpForm->SetFiles(targets);
    } else {
        fAsciiExpForm->setWindowTitle(QStringLiteral("Export Data"));
        fAsciiExpForm->SetFile(L);
    }
    // The form runs modally; file names come through the callbacks set in Attach.
    ExecModal(*fAsciiExpForm);
}
