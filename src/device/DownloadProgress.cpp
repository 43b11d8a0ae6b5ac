// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DownloadProgress.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <memory>

TDownloadProgress::TDownloadProgress(std::int64_t Total, TClock Clock)
    : fClock(std::move(Clock)), fTotal(std::max<std::int64_t>(Total, 0)) {
    if (!fClock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        fClock = [timer] { return std::int64_t(timer->elapsed()); };
    }
    fStart = fClock();
    fNow = fStart;
}

// Done is clamped at zero. Every call counts one more block, even when Done has not grown, so the
// estimate in SecondsLeft waits for that many calls rather than for real progress.
void TDownloadProgress::BlockRead(std::int64_t Done, bool FileComplete) {
    fDone = std::max<std::int64_t>(Done, 0);
    fFileComplete = FileComplete;
    fNow = fClock();
    ++fBlocks;
}

int TDownloadProgress::Percent() const {
    if (fTotal <= 0) return -1;
    // A memory that holds more than it reported is shown as full, not beyond.
    return int(std::min<std::int64_t>(fDone, fTotal) * 100 / fTotal);
}

// The estimate waits for EstimateAfterBlocks blocks and some values read. Once everything is read,
// it reports 0 without asking the clock.
int TDownloadProgress::SecondsLeft() const {
    if (fTotal <= 0 || fBlocks < EstimateAfterBlocks || fDone <= 0) return -1;
    if (fDone >= fTotal) return 0;
    const std::int64_t elapsed = fNow - fStart;
    if (elapsed <= 0) return -1; // too fast to measure yet
    // The rate so far, applied to what is still to come; capped far beyond any real memory.
    const double ms = double(elapsed) * double(fTotal - fDone) / double(fDone);
    const double seconds = std::ceil(std::min(ms / 1000.0, 1e7));
    return std::max(0, int(seconds));
}

QString TDownloadProgress::Text() const {
    const int percent = Percent();
    if (percent < 0) return QString();
    return QStringLiteral("%1 %, %2").arg(percent).arg(TimeLeftText(SecondsLeft()));
}

QString TimeLeftText(int Seconds) {
    if (Seconds < 0) return QStringLiteral("Estimating time left...");
    if (Seconds < 60) return QStringLiteral("%1 s left").arg(Seconds);
    // Example: 185 s becomes "3 min 05 s left", because the seconds are padded to two digits.
    if (Seconds < 3600)
        return QStringLiteral("%1 min %2 s left")
            .arg(Seconds / 60)
            .arg(Seconds % 60, 2, 10, QLatin1Char('0'));
    // Example: 3725 s becomes "1 h 02 min left"; the leftover seconds are dropped.
    return QStringLiteral("%1 h %2 min left")
        .arg(Seconds / 3600)
        .arg(Seconds / 60 % 60, 2, 10, QLatin1Char('0'));
}
