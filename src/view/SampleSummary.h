// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/UnitRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TLogfile;

// How a curve beside others is shown: its values as Scale * value + Shift (another unit),
// its keys as time since its own start instead of the wall clock.
struct TCurveView {
    double Scale = 1;
    double Shift = 0;
    bool FromStart = false;
};

// One curve of a logfile read in place: point i is the raw sample Offset + i * Stride of the
// logfile, converted as the chart converts it, at the logfile's sample time of i. Nothing is
// copied, so the logfile must outlive every reader, and a reader checks Valid() first (a
// logfile that was cleared after the curve was taken has fewer samples).
class TCurveSamples {
public:
    enum class TKind { Pressure, Temperature };
    using TView = TCurveView;
    TCurveSamples(const TLogfile& File, TKind Kind, std::size_t Offset, std::size_t Stride,
                  TView View = {});

    std::size_t Count() const { return fCount; }
    std::size_t Offset() const { return fOffset; }
    std::size_t Stride() const { return fStride; }
    bool Valid() const;
    double Key(std::size_t Index) const;
    double Value(std::size_t Index) const { return Convert(Raw(Index)); }
    std::uint16_t Raw(std::size_t Index) const;
    double Convert(std::uint16_t Raw) const {
        if (fTable) return (*fTable)[Raw];
        const double v = fKind == TKind::Pressure ? fScale.Apply(Raw) : ConvertTemp(Raw);
        return fMapped ? v * fView.Scale + fView.Shift : v;
    }
    // The first index whose key is not below Key (Count() when none).
    std::size_t LowerBound(double Key) const;
    // The first index in From .. Count() whose key is not below Key.
    std::size_t LowerBound(double Key, std::size_t From) const;
    // The first index whose key is above Key.
    std::size_t UpperBound(double Key) const;
    // +1 when a higher increment never gives a lower value, -1 when never a higher one, 0 when
    // not known: then the extremes of raw increments are those of the values.
    int RawOrder() const { return fRawOrder; }
    const TLogfile& File() const { return *fFile; }
    // Bytes held beside the logfile's samples (the conversion table of a long curve).
    std::size_t Bytes() const { return fTable ? fTable->capacity() * sizeof(double) : 0; }
    TKind Kind() const { return fKind; }

private:
    double ConvertTemp(std::uint16_t Raw) const;

    const TLogfile* fFile;
    TKind fKind;
    std::size_t fOffset;
    std::size_t fStride;
    std::size_t fCount;
    std::int64_t fStartMSecs;
    std::int32_t fInterval;
    TView fView;
    bool fMapped;
    TPressScale fScale;
    // Every increment converted once, for logfiles long enough to repay it.
    std::shared_ptr<const std::vector<double>> fTable;
    int fRawOrder = 0;
};

// Lowest and highest value of every block of a curve's points, in levels of growing blocks:
// level 0 holds blocks of BaseBlock points, each further level blocks of Fanout blocks of the
// level below. Only whole blocks are kept; the points of a range that fill no whole block are
// read from the curve itself. A block keeps the raw increments of its extremes (4 bytes for
// BaseBlock points), so the summary adds an eighth of the samples' own size at most.
class TSampleSummary {
public:
    static constexpr std::size_t BaseBlock = 16;
    static constexpr std::size_t Fanout = 4;

    // Built once in one pass over the curve and then over each level.
    explicit TSampleSummary(TCurveSamples Curve);
    const TCurveSamples& Curve() const { return fCurve; }

    // Lowest and highest value of the points First .. Last - 1 (First < Last <= Count()):
    // exactly the values a walk over every point finds.
    std::pair<double, double> MinMax(std::size_t First, std::size_t Last) const;

    // The first point of First .. Last - 1 whose value is Value, looking only into blocks
    // whose lowest (Lowest) or highest value it is; Last when none.
    std::size_t FindFirst(std::size_t First, std::size_t Last, bool Lowest, double Value) const;

    std::size_t LevelCount() const { return fLevels.size(); }
    // Block Index of Level: the converted lowest and highest value.
    std::pair<double, double> Block(std::size_t Level, std::size_t Index) const;
    std::size_t BlockCount(std::size_t Level) const { return fLevels[Level].size(); }
    // Bytes held by the levels and the curve's conversion table.
    std::size_t Bytes() const;

private:
    struct TBlock {
        std::uint16_t Min;
        std::uint16_t Max;
    };
    void Take(std::uint16_t Raw, double& Lo, double& Hi) const;
    // Level 0 when the values follow the increments: extremes of the raw values alone.
    std::vector<TBlock> RawBaseLevel() const;
    TBlock Merge(const TBlock* Blocks, std::size_t Count) const;

    TCurveSamples fCurve;
    std::vector<std::vector<TBlock>> fLevels;
};
