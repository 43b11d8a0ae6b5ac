// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"
#include "protocol/Logfile.h"
#include "view/ChartPicture.h"

#include <QColor>
#include <functional>

// A colour as the settings store it: red in the low byte, blue in the high byte.
inline QColor ColorFromSetting(int Value) {
    return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF);
}

// What the chart page asks of the settings dialog: curve colours (in the stored layout),
// scale smoothing, print detail, the clipboard picture format and the manual zoom with its
// Apply, OK and Cancel.
class IChartSettings {
public:
    virtual ~IChartSettings() = default;
    virtual int PressColor() const = 0;
    virtual int TempColor() const = 0;
    virtual bool SmoothScales() const = 0;
    // 0 (finest) .. 50 (coarsest).
    virtual int PrintResolution() const = 0;
    virtual TPictureType ClipboardFormat() const = 0;
    // The line of statistics of the visible range below the chart; off unless asked for.
    virtual bool StatsLine() const { return false; }
    // The pressure test panel's entries as one line (THoldTestEntries::ToText); none at first.
    virtual QString HoldTestEntries() const { return QString(); }
    virtual void SetHoldTestEntries(const QString& Entries) { (void)Entries; }
    // The limits drawn on the chart and listed beside it; none unless the user sets them.
    virtual TLimits PressLimits() const { return {}; }
    virtual TLimits TempLimits() const { return {}; }
    // Their units: a pressure unit code of the fixed table (0: bar), a temperature unit code
    // (0: °C).
    virtual int PressLimitUnit() const { return 0; }
    virtual int TempLimitUnit() const { return 0; }
    // The manual zoom fields show Zoom (and it becomes the snapshot for Cancel).
    virtual void SetZoom(const TZoom& Zoom) = 0;
    virtual void DisableZoom() = 0;
    // Checks the manual zoom fields; false after the dialog has said what is wrong.
    virtual bool CheckForm() = 0;
    // Every setting and the working zoom back to their values at opening.
    virtual void RestoreSettings() = 0;
    // The working zoom: the last applied or assigned ranges.
    virtual const TZoom& Zoom() const = 0;
    // Called by "Apply" after the dialog took over valid fields.
    virtual void SetOnApply(std::function<void()> Handler) = 0;
    // Shows the dialog (through the modal seam) on its "Chart Settings" page or its "General
    // Settings" page; true when it was closed with OK.
    virtual bool ShowModal(bool ChartPage) = 0;
};
