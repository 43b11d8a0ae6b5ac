// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/UnitRecord.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

class TLogfile;
class TTarvo;

enum TFileSource : std::uint8_t { fsDevice = 0, fsLiveMeasurement = 1 };

constexpr int FileInfoCount = 5;
// An unset zoom bound: the quiet NaN with the bit pattern FFF8000000000000, as files hold it.
inline const double UnsetBound = [] {
    const std::uint64_t bits = 0xFFF8000000000000ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}();

// Visible pressure, temperature and time ranges of a logfile; an unset bound is a NaN.
class TZoom : public TPersistent {
public:
    explicit TZoom(const TLogfile* Owner = nullptr) : fOwner(Owner) {}

    TARVO_PROPERTY(double, PressMin)
    TARVO_PROPERTY(double, PressMax)
    TARVO_PROPERTY(double, TempMin)
    TARVO_PROPERTY(double, TempMax)
    TARVO_PROPERTY(TDateTime, TimeMin)
    TARVO_PROPERTY(TDateTime, TimeMax)
    const TLogfile* Owner() const { return fOwner; }

    bool PressAssigned() const;
    bool TempAssigned() const;
    bool TimeAssigned() const;
    bool IsAssigned() const { return PressAssigned() || TempAssigned() || TimeAssigned(); }

    void Clear();
    bool Assign(const TPersistent& Source) override;
    // Copies the six bounds only; the owner stays.
    void AssignBounds(const TZoom& Source);

private:
    double fPressMin = UnsetBound;
    double fPressMax = UnsetBound;
    double fTempMin = UnsetBound;
    double fTempMax = UnsetBound;
    TDateTime fTimeMin = UnsetBound;
    TDateTime fTimeMax = UnsetBound;
    const TLogfile* fOwner;
};

// One series of raw samples with the header needed to read them.
class TLogfile : public TUnitRecord {
public:
    explicit TLogfile(TTarvo* Owner = nullptr);
    TLogfile(const TLogfile&) = delete;
    TLogfile& operator=(const TLogfile&) = delete;

    TARVO_PROPERTY(TFileSource, Source)
    TARVO_PROPERTY(std::uint8_t, Samplerate)
    TARVO_PROPERTY(std::uint8_t, Measurands)
    TARVO_PROPERTY(std::int32_t, SensorSerialNo)
    TARVO_PROPERTY(bool, Changed)
    const QString& Name() const { return fName; }
    void SetName(const QString& Value) { fName = Value; }
    TTarvo* Owner() const { return fOwner; }

    TDateTime StartTime() const { return fStart; }
    void SetStartTime(TDateTime Value); // also sets the current zoom's time range
    TDateTime EndTime() const;
    std::int32_t IntervalMs() const; // SamplerateToMs(Samplerate)

    void SetPMIN(Extended Value) override;
    void SetPMAX(Extended Value) override;
    void SetTMIN(Extended Value) override;
    void SetTMAX(Extended Value) override;

    std::int32_t Count() const { return static_cast<std::int32_t>(fData.size()); }
    void SetCount(std::int32_t Value); // resizes; new samples are 0
    std::uint16_t GetData(std::int32_t Index) const { return fData[std::size_t(Index)]; }
    void SetData(std::int32_t Index, std::uint16_t Value);
    void AddData(std::uint16_t Value);
    void Reserve(std::int32_t Samples) { fData.reserve(std::size_t(std::max(Samples, 0))); }
    const std::vector<std::uint16_t>& Data() const { return fData; }
    Extended GetDataFloat(std::int32_t Index) const;

    QString GetFileInfo(int Index) const { return fFileInfo[std::size_t(Index)]; }
    void SetFileInfo(int Index, const QString& Info);

    TZoom& CurrentZoom() { return fCurrentZoom; }
    const TZoom& CurrentZoom() const { return fCurrentZoom; }
    TZoom& CustomZoom() { return fCustomZoom; }
    const TZoom& CustomZoom() const { return fCustomZoom; }

    // Removes the samples and unsets both zooms; the header stays.
    void Clear();
    bool Assign(const TPersistent& Source) override;
    // As Assign, but takes the samples over instead of copying them.
    void AssignMove(TLogfile& Source);

    // Takes Samples over as the logfile's samples (a reader fills them in their own memory);
    // Samples is left empty.
    void TakeSamples(std::vector<std::uint16_t>& Samples);

private:
    void CopyHeader(const TLogfile& Source);

    TFileSource fSource = fsDevice;
    TDateTime fStart = 0;
    std::uint8_t fSamplerate = 0;
    std::uint8_t fMeasurands = 0;
    QString fName;
    std::int32_t fSensorSerialNo = 0;
    std::array<QString, FileInfoCount> fFileInfo;
    std::vector<std::uint16_t> fData;
    TTarvo* fOwner;
    bool fChanged = false;
    TZoom fCurrentZoom;
    TZoom fCustomZoom;
};
