// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/LiveLimits.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QStringList>

// Measurand code 0 or 2 carries pressure, and code 1 or 2 carries temperature. A measurand without
// a limit still gets a finder with empty limits, so Watching is true after any Start. Resetting
// fTaken makes the next Update begin at sample 0.
void TLiveLimitWatch::Start(const TLogfile& Live, const TLimits& Press, const TLimits& Temp) {
    const int code = Live.Measurands();
    fHasPress = (code == 0 || code == 2) && (Press.HasHigh || Press.HasLow);
    fHasTemp = (code == 1 || code == 2) && (Temp.HasHigh || Temp.HasLow);
    fPress.emplace(fHasPress ? Press : TLimits(), Live.IntervalMs());
    fTemp.emplace(fHasTemp ? Temp : TLimits(), Live.IntervalMs());
    fTaken = 0;
}

void TLiveLimitWatch::Update(const TLogfile& Live) {
    // Before Start, or when no limit applies, nothing is taken and fTaken stays where it was.
    if (!fPress || (!fHasPress && !fHasTemp)) return;
    const std::int64_t points = LogPointCount(Live);
    // The values as the logfile gives them, as for a finished logfile.
    const std::vector<std::uint16_t>& data = Live.Data();
    const int code = Live.Measurands();
    const TPressScale scale = Live.PressScale();
    // fTaken carries over between calls, so each sample reaches its finder exactly once.
    for (; fTaken < points; ++fTaken) {
        const std::int64_t k = fTaken;
        const std::int64_t msecs = SampleMSecs(Live, k);
        // With code 2, pressure and temperature alternate in the data: sample 3 reads data[6] for
        // pressure and data[7] for temperature.
        const std::size_t p = std::size_t(code == 2 ? 2 * k : k);
        if (fHasPress) fPress->Add(scale.Apply(data[p]), k, msecs);
        if (fHasTemp)
            fTemp->Add(double(Live.IncToFloatTemp(data[code == 2 ? p + 1 : p])), k, msecs);
    }
}

QString TLiveLimitWatch::StatusText() const {
    QStringList lines;
    // Only a finder now outside its limit adds a line. Its last event is the run still going on,
    // and the time shown is that run's first sample.
    const auto line = [&lines](const char* Name, const std::optional<TExcursionFinder>& F) {
        if (!F || !F->Outside()) return;
        const TExcursion& e = F->List().Events.back();
        lines << QStringLiteral("%1 %2 since %3")
                     .arg(QLatin1String(Name),
                          e.Side == TLimitSide::High ? QStringLiteral("above the high limit")
                                                     : QStringLiteral("below the low limit"),
                          TimeToStr(MSecsToDateTime(e.FirstMSecs)));
    };
    line("Pressure", fPress);
    line("Temperature", fTemp);
    return lines.join(u'\n');
}
