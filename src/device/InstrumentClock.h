// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QString>
#include <cstdint>

// How far the instrument's clock is from the PC's. The instrument reports whole seconds, so
// both times are compared as the seconds they show; a difference of one second either way
// is what reading the clock over the line costs and counts as in step.

// Seconds the instrument's clock is ahead of PcTime (negative: behind it).
std::int64_t ClockDifferenceSecs(TDateTime InstrumentTime, TDateTime PcTime);
// "12 s behind this PC", "3 min 12 s ahead of this PC", "in step with this PC". Minutes
// carry their seconds, hours their minutes, days their hours.
QString ClockDifferenceText(std::int64_t Secs);
// "Instrument clock: " and the difference.
QString InstrumentClockLine(TDateTime InstrumentTime, TDateTime PcTime);
// The difference is worth setting the clock for: more than a minute.
bool ClockNeedsSetting(std::int64_t Secs);
// The status line's text for a clock that needs setting: the line and how to set it.
QString ClockAdvice(TDateTime InstrumentTime, TDateTime PcTime);

// What the window shows of the instrument's clock: the device page's line and, when the clock
// is worth setting, the status line's advice. Both are empty without a logger, a valid clock
// or the time it was read at (PcTime 0).
struct TClockReport {
    QString Line, Advice;
};
TClockReport InstrumentClockReport(bool HasLogger, TDateTime InstrumentTime, TDateTime PcTime);
