// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// How far a logger download has come: the values read against the number of values the
// instrument reported, and an estimate of the time left. At the line rate a large memory
// takes many minutes, so the user is told how long.
class TDownloadProgress {
public:
    // A monotonic time in milliseconds; the default is a steady clock started with the object.
    using TClock = std::function<std::int64_t()>;
    // Blocks read before a time left is estimated: the first exchanges carry the start-up
    // delays of the line and the instrument and would make the estimate jump.
    static constexpr int EstimateAfterBlocks = 3;

    // Total: the values the instrument reports (0 or less: unknown, no percentage).
    explicit TDownloadProgress(std::int64_t Total, TClock Clock = {});

    // A block was read; Done counts the values read so far, the current logfile included.
    void BlockRead(std::int64_t Done, bool FileComplete);

    std::int64_t Done() const { return fDone; }
    std::int64_t Total() const { return fTotal; }
    int Blocks() const { return fBlocks; }
    // The last block ended a logfile.
    bool FileComplete() const { return fFileComplete; }
    // 0 to 100; -1 without a known total.
    int Percent() const;
    // Whole seconds, never negative; -1 while there is no estimate.
    int SecondsLeft() const;
    // "45 %, 1 min 20 s left"; the parts that are unknown are left out.
    QString Text() const;

private:
    TClock fClock;
    std::int64_t fTotal;
    std::int64_t fStart;
    std::int64_t fDone = 0;
    std::int64_t fNow = 0;
    int fBlocks = 0;
    bool fFileComplete = false;
};

// "Estimating time left..." for -1, else "45 s left", "3 min 05 s left", "1 h 02 min left".
QString TimeLeftText(int Seconds);
