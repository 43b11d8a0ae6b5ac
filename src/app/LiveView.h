// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/LiveLimits.h"

#include <QtGlobal>

class IChartSettings;
class TAppState;
class TDataSet;
class TDataView;
class TLivePanel;
class TTarvo;
enum class TLiveEnd;

// The live page around a recording: prepares the live logfile, the chart, the table, the
// counters and the limit watch before it starts, shows each answer, and shows what a recording
// that ended found. The recorder itself runs in the device session.
class TLiveView {
public:
    TLiveView(TLivePanel& Panel, TDataSet& DataSet, TDataView& View, TTarvo& Tarvo,
              const IChartSettings& Settings, TAppState& State);

    // On the live page: the live logfile takes the rate chosen and the instrument's units, the
    // limits are watched in its units, and chart, table and counters start empty. Nothing is
    // held any more.
    void Prepare();
    // One answer of the running recording: read-outs, counters, chart, limits.
    void Reading(quint16 PressData, quint16 TempData, qint64 MSecs, qint64 Answers, qint64 Held);
    // The recording ended. One cut off with values is held as a stopped one is, so that the
    // live page stays with the connection gone and can save them; not when the window closes
    // (ClosingDown).
    void Finished(TLiveEnd End, bool ClosingDown);
    // The limits of the running (or last) recording.
    const TLiveLimitWatch& LimitWatch() const { return fLimitWatch; }

private:
    // The excursions of the recording that ended, below the chart and in the live status.
    void ListExcursions();

    TLivePanel& fPanel;
    TDataSet& fDataSet;
    TDataView& fView;
    TTarvo& fTarvo;
    const IChartSettings& fSettings;
    TAppState& fState;
    TLiveLimitWatch fLimitWatch;
};
