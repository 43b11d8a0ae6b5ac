// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/SampleSummary.h"

#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"

#include <algorithm>

// ---------------------------------------------------------------- curve

TCurveSamples::TCurveSamples(const TLogfile& File, TKind Kind, std::size_t Offset,
                             std::size_t Stride, TView View)
    : fFile(&File), fKind(Kind), fOffset(Offset), fStride(std::max<std::size_t>(Stride, 1)),
      fStartMSecs(DateTimeToMSecs(File.StartTime())), fInterval(File.IntervalMs()), fView(View),
      fMapped(View.Scale != 1 || View.Shift != 0), fScale(File.PressScale()) {
    const std::size_t n = File.Data().size();
    // This is the count of samples at Offset, Offset+Stride and so on, rounded up. For example, n
    // = 10, Offset = 1 and Stride = 3 give (9+2)/3 = 3 samples, at 1, 4 and 7. A Stride of 0 was
    // raised to 1 above.
    fCount = n > Offset ? (n - Offset + fStride - 1) / fStride : 0;
    // The table takes 512 KB: worth it where that is at most a quarter of the samples.
    if (Kind == TKind::Temperature && fCount >= (std::size_t(1) << 20)) {
        // 65536 doubles, one for each 16-bit raw value, each computed once through Convert.
        auto table = std::make_shared<std::vector<double>>(65536);
        for (std::size_t r = 0; r < table->size(); ++r)
            (*table)[r] = Convert(std::uint16_t(r));
        fTable = std::move(table);
    }
    // Whether the conversion keeps the order of the increments, checked on every increment
    // where the curve is long enough for the summary's fast path to repay it.
    if (fCount >= 65536) {
        // up survives only if the converted values never fall, and down only if they never rise;
        // the loop stops early once both are false. A constant conversion leaves both true, and up
        // wins.
        bool up = true, down = true;
        double prev = Convert(0);
        for (int r = 1; r < 65536 && (up || down); ++r) {
            const double v = Convert(std::uint16_t(r));
            up = up && v >= prev;
            down = down && v <= prev;
            prev = v;
        }
        fRawOrder = up ? 1 : down ? -1 : 0;
    }
}

bool TCurveSamples::Valid() const {
    // The last sample read is at fOffset + (fCount-1)·fStride, so the data must reach past it; an
    // empty curve counts as valid.
    return fCount == 0 || fFile->Data().size() > fOffset + (fCount - 1) * fStride;
}

std::uint16_t TCurveSamples::Raw(std::size_t Index) const {
    return fFile->Data()[fOffset + Index * fStride];
}

double TCurveSamples::Key(std::size_t Index) const {
    // Milliseconds since the start are computed in 64 bits, so interval times index cannot
    // overflow int. FromStart gives seconds from the start; otherwise the key is the chart key of
    // the absolute time.
    const std::int64_t since = std::int64_t(fInterval) * std::int64_t(Index);
    return fView.FromStart ? double(since) / 1000.0 : MSecsToChartKey(fStartMSecs + since);
}

double TCurveSamples::ConvertTemp(std::uint16_t Raw) const {
    return double(fFile->IncToFloatTemp(Raw));
}

std::size_t TCurveSamples::LowerBound(double K, std::size_t From) const {
    // This finds the first index whose key is not below K, searching from From (clamped to
    // fCount). It relies on keys rising with the index.
    std::size_t lo = std::min(From, fCount), hi = fCount;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (Key(mid) < K)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::size_t TCurveSamples::LowerBound(double K) const {
    return LowerBound(K, 0);
}

std::size_t TCurveSamples::UpperBound(double K) const {
    // This finds the first index whose key is above K; with LowerBound it brackets the samples
    // whose key equals K.
    std::size_t lo = 0, hi = fCount;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (!(K < Key(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---------------------------------------------------------------- summary

TSampleSummary::TSampleSummary(TCurveSamples Curve) : fCurve(std::move(Curve)) {
    // An invalid curve leaves fLevels empty, so MinMax and FindFirst fall back to scanning single
    // samples.
    if (!fCurve.Valid()) return;
    std::vector<TBlock> level;
    // With a monotone conversion the extremes can be found on raw values, with no Convert per
    // sample.
    if (fCurve.RawOrder() != 0) {
        level = RawBaseLevel();
    } else {
        // Only whole base blocks are summarised; a trailing partial block is reached only by the
        // per-sample loops.
        level.resize(fCurve.Count() / BaseBlock);
        std::vector<TBlock> points(BaseBlock);
        for (std::size_t b = 0; b < level.size(); ++b) {
            for (std::size_t k = 0; k < BaseBlock; ++k) {
                const std::uint16_t r = fCurve.Raw(b * BaseBlock + k);
                points[k] = {r, r};
            }
            level[b] = Merge(points.data(), BaseBlock);
        }
    }
    // Each level has size/Fanout blocks of the one below, and building stops at the first empty
    // level. For example, 3·Fanout base blocks give a base level plus one level of 3 blocks.
    while (!level.empty()) {
        std::vector<TBlock> up(level.size() / Fanout);
        for (std::size_t b = 0; b < up.size(); ++b)
            up[b] = Merge(&level[b * Fanout], Fanout);
        fLevels.push_back(std::move(level));
        level = std::move(up);
    }
}

std::vector<TSampleSummary::TBlock> TSampleSummary::RawBaseLevel() const {
    std::vector<TBlock> level(fCurve.Count() / BaseBlock);
    const std::uint16_t* raw = fCurve.File().Data().data() + fCurve.Offset();
    const std::size_t stride = fCurve.Stride();
    const bool rising = fCurve.RawOrder() > 0;
    for (std::size_t b = 0; b < level.size(); ++b) {
        const std::uint16_t* p = raw + b * BaseBlock * stride;
        std::uint16_t lo = p[0], hi = p[0];
        for (std::size_t k = 1; k < BaseBlock; ++k) {
            const std::uint16_t r = p[k * stride];
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        // When the conversion falls, the largest raw value gives the smallest value, so Min and
        // Max hold the raw values of the converted extremes.
        level[b] = rising ? TBlock{lo, hi} : TBlock{hi, lo};
    }
    return level;
}

TSampleSummary::TBlock TSampleSummary::Merge(const TBlock* Blocks, std::size_t Count) const {
    TBlock t = Blocks[0];
    if (fCurve.RawOrder() != 0) {
        const bool rising = fCurve.RawOrder() > 0;
        for (std::size_t k = 1; k < Count; ++k) {
            if (rising ? Blocks[k].Min < t.Min : Blocks[k].Min > t.Min) t.Min = Blocks[k].Min;
            if (rising ? Blocks[k].Max > t.Max : Blocks[k].Max < t.Max) t.Max = Blocks[k].Max;
        }
        return t;
    }
    // With no order, each raw value is converted, and the raw value whose converted value is
    // extreme is kept.
    double vlo = fCurve.Convert(t.Min), vhi = fCurve.Convert(t.Max);
    for (std::size_t k = 1; k < Count; ++k) {
        if (const double v = fCurve.Convert(Blocks[k].Min); v < vlo) {
            vlo = v;
            t.Min = Blocks[k].Min;
        }
        if (const double v = fCurve.Convert(Blocks[k].Max); v > vhi) {
            vhi = v;
            t.Max = Blocks[k].Max;
        }
    }
    return t;
}

void TSampleSummary::Take(std::uint16_t Raw, double& Lo, double& Hi) const {
    const double v = fCurve.Convert(Raw);
    if (v < Lo) Lo = v;
    if (v > Hi) Hi = v;
}

std::pair<double, double> TSampleSummary::MinMax(std::size_t First, std::size_t Last) const {
    // The range is First .. Last-1 and needs First < Last. a is the first whole base block at or
    // after First, and b is the block holding Last.
    double lo = fCurve.Value(First), hi = lo;
    // Points before the first and after the last whole base block, then at each level the
    // blocks before and after the first and last whole block of the level above.
    std::size_t a = (First + BaseBlock - 1) / BaseBlock, b = Last / BaseBlock;
    if (fLevels.empty() || a >= b) {
        for (std::size_t i = First + 1; i < Last; ++i)
            Take(fCurve.Raw(i), lo, hi);
        return {lo, hi};
    }
    for (std::size_t i = First + 1; i < a * BaseBlock; ++i)
        Take(fCurve.Raw(i), lo, hi);
    for (std::size_t i = b * BaseBlock; i < Last; ++i)
        Take(fCurve.Raw(i), lo, hi);
    for (std::size_t l = 0; l < fLevels.size() && a < b; ++l) {
        const std::vector<TBlock>& level = fLevels[l];
        const bool top = l + 1 == fLevels.size();
        // ua is a rounded up and ub is b rounded down to a multiple of Fanout. Blocks [a, ua) and
        // [ub, b) are taken here; those between are covered by the level above. The top level has
        // nothing above it, so it takes all of [a, b).
        const std::size_t ua = top ? b : std::min(b, (a + Fanout - 1) / Fanout * Fanout);
        const std::size_t ub = top ? b : std::max(ua, b / Fanout * Fanout);
        for (std::size_t k = a; k < ua; ++k) {
            Take(level[k].Min, lo, hi);
            Take(level[k].Max, lo, hi);
        }
        for (std::size_t k = ub; k < b; ++k) {
            Take(level[k].Min, lo, hi);
            Take(level[k].Max, lo, hi);
        }
        a = ua / Fanout;
        b = ub / Fanout;
    }
    return {lo, hi};
}

std::size_t TSampleSummary::FindFirst(std::size_t First, std::size_t Last, bool Lowest,
                                      double Value) const {
    // Returns the first index in First .. Last-1 whose value equals Value, or Last. Skipping a
    // block whose extreme differs is exact only when Value is the range's minimum (Lowest) or
    // maximum, as MinMax gives.
    std::size_t i = First;
    while (i < Last) {
        if (i % BaseBlock == 0 && !fLevels.empty()) {
            // The largest whole block that starts here; one without the value is passed over,
            // one with it is searched from its first part down.
            std::size_t level = 0, size = BaseBlock;
            // The search climbs while i is aligned to the larger block, that block ends by Last,
            // and it exists in the level.
            while (level + 1 < fLevels.size() && i % (size * Fanout) == 0 &&
                   i + size * Fanout <= Last && i / (size * Fanout) < fLevels[level + 1].size()) {
                ++level;
                size *= Fanout;
            }
            bool passed = false;
            for (;;) {
                // A block that fits and lacks the value is skipped whole. Otherwise the search
                // descends, and at level 0 it falls through to test samples one by one.
                if (i + size <= Last && i / size < fLevels[level].size()) {
                    const auto [lo, hi] = Block(level, i / size);
                    // Exact equality holds because both sides come from Convert of the same raw
                    // value.
                    if ((Lowest ? lo : hi) != Value) {
                        i += size;
                        passed = true;
                        break;
                    }
                }
                if (level == 0) break;
                --level;
                size /= Fanout;
            }
            if (passed) continue;
        }
        if (fCurve.Value(i) == Value) return i;
        ++i;
    }
    return Last;
}

std::pair<double, double> TSampleSummary::Block(std::size_t Level, std::size_t Index) const {
    const TBlock& t = fLevels[Level][Index];
    return {fCurve.Convert(t.Min), fCurve.Convert(t.Max)};
}

std::size_t TSampleSummary::Bytes() const {
    // Capacity rather than size is used, so the count reflects allocated memory.
    std::size_t n = fCurve.Bytes();
    for (const auto& l : fLevels)
        n += l.capacity() * sizeof(TBlock);
    return n;
}
