// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"

#include <QString>
#include <cstdint>
#include <optional>

class TLogfile;

// The limits of a live recording while it grows: each new sample of the live logfile is
// taken once (the samples that repeat an answer for a skipped tick as well), so that the
// excursions found equal those of the finished recording without reading it again.
class TLiveLimitWatch {
public:
    // A new recording of Live (prepared, empty) against the limits; an interval of Live's.
    void Start(const TLogfile& Live, const TLimits& Press, const TLimits& Temp);
    // Takes the samples Live gained since the last call.
    void Update(const TLogfile& Live);

    bool Watching() const { return fPress.has_value(); }
    // A limit applies to a measurand of the recording.
    bool Limited() const { return fHasPress || fHasTemp; }
    // The latest sample lies outside a limit.
    bool PressOutside() const { return fPress && fPress->Outside(); }
    bool TempOutside() const { return fTemp && fTemp->Outside(); }
    TExcursionList PressList() const { return fPress ? fPress->List() : TExcursionList(); }
    TExcursionList TempList() const { return fTemp ? fTemp->List() : TExcursionList(); }
    // For each measurand now outside: "Pressure above the high limit since 14:03:12" (the
    // time of the run's first sample), one line each; empty while all are inside.
    QString StatusText() const;

private:
    std::optional<TExcursionFinder> fPress, fTemp;
    bool fHasPress = false, fHasTemp = false;
    std::int64_t fTaken = 0; // samples taken
};
