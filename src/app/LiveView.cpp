// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LiveView.h"

#include "app/AppState.h"
#include "app/DataView.h"
#include "app/LivePanel.h"
#include "device/LiveRecorder.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "view/ChartLimits.h"
#include "view/ChartSettings.h"
#include "view/DataSet.h"

#include <QDateTime>

// Only references are held; every object passed in must outlive the view.
TLiveView::TLiveView(TLivePanel& Panel, TDataSet& DataSet, TDataView& View, TTarvo& Tarvo,
                     const IChartSettings& Settings, TAppState& State)
    : fPanel(Panel), fDataSet(DataSet), fView(View), fTarvo(Tarvo), fSettings(Settings),
      fState(State) {}

void TLiveView::Prepare() {
    // Any other current logfile makes the call a no-op.
    if (fView.CurrentIndex() != LiveFileIndex) return;
    // Typed text that names no entry keeps the previous rate.
    UpdateLiveFile(fTarvo, fPanel.SelectedRate());
    TLogfile& live = fTarvo.LiveData();
    // The limits in the units of the recording.
    fLimitWatch.Start(live,
                      PressLimitsIn(live, fSettings.PressLimits(), fSettings.PressLimitUnit()),
                      TempLimitsIn(live, fSettings.TempLimits(), fSettings.TempLimitUnit()));
    // The current time is used as the start. The zoom is set to one second after it, so the time
    // axis has a range before the first answer arrives.
    const std::int64_t t0 = DateTimeToMSecs(DateTimeFromQt(QDateTime::currentDateTime()));
    live.CurrentZoom().SetTimeMin(MSecsToDateTime(t0));
    live.CurrentZoom().SetTimeMax(MSecsToDateTime(t0 + 1000));
    // Empty series: the curves show measured values only, from the first answer on.
    fDataSet.Chart().StartLiveChart(live, t0);
    fDataSet.ResetStringGrid(live);
    fPanel.ResetCounters();
    // The previous recording is no longer held. The state changes only when the flag was set.
    if (fState.Flags() & asLiveData) fState.Change(0, asLiveData);
}

// The duration is truncated to whole seconds: an answer 2500 ms after the start shows 2. Limits
// are updated only when some are set.
void TLiveView::Reading(quint16 PressData, quint16 TempData, qint64 MSecs, qint64 Answers,
                        qint64 Held) {
    const TLogfile& live = fTarvo.LiveData();
    const std::int64_t start = DateTimeToMSecs(live.StartTime());
    fPanel.ShowReading(fTarvo, PressData, TempData, (MSecs - start) / 1000, Answers, Held);
    fDataSet.Chart().AppendLivePoint(MSecs, double(fTarvo.IncToFloatPress(PressData)),
                                     double(fTarvo.IncToFloatTemp(TempData)), start);
    if (fLimitWatch.Limited()) {
        fLimitWatch.Update(live);
        fPanel.ShowLimits(fLimitWatch.PressOutside(), fLimitWatch.TempOutside(),
                          fLimitWatch.StatusText());
    }
}

void TLiveView::ListExcursions() {
    const TLogfile& live = fTarvo.LiveData();
    // The samples held after the last answer count as well.
    fLimitWatch.Update(live);
    const TExcursionList press = fLimitWatch.PressList(), temp = fLimitWatch.TempList();
    fDataSet.Chart().ShowExcursions(live, press, temp);
    const std::size_t events = press.Events.size() + temp.Events.size();
    QString status;
    // Without limits the status stays empty. The flags passed as false colour the status line
    // normally and, once stopped, leave the read-outs as they are.
    if (fLimitWatch.Limited())
        status = events == 0 ? QStringLiteral("All values within the limits")
                             : QStringLiteral("%1 excursion(s) outside the limits, listed below "
                                              "the chart")
                                   .arg(events);
    fPanel.ShowLimits(false, false, status);
}

// TooFew prepares the page anew, discarding the recording. Stopped fills the table and lists the
// excursions. Any other end does the same only when values arrived and the window is not closing,
// then marks live data as held and switches to the live page.
void TLiveView::Finished(TLiveEnd End, bool ClosingDown) {
    if (End == TLiveEnd::TooFew) {
        Prepare();
    } else if (End == TLiveEnd::Stopped) {
        fDataSet.LoadStringGrid(&fTarvo.LiveData());
        ListExcursions();
    } else if (fTarvo.LiveData().Count() > 0 && !ClosingDown) {
        fDataSet.LoadStringGrid(&fTarvo.LiveData());
        ListExcursions();
        fState.Change(asLiveData);
        if (fView.Page() != TDataView::LivePage) fView.SetPage(TDataView::LivePage);
    }
}
