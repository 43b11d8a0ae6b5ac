// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Logfile.h"

#include "protocol/DateTime.h"
#include "protocol/Units.h"

#include <cmath>

namespace {
// The initial text of each file-info slot of a new logfile.
const QString kNewFileInfo = QStringLiteral("0;Name;Value");
}

// ---- TZoom ----------------------------------------------------------------------------

bool TZoom::PressAssigned() const {
    // A range counts as set only when both of its ends are numbers.
    return !std::isnan(fPressMin) && !std::isnan(fPressMax);
}
bool TZoom::TempAssigned() const {
    return !std::isnan(fTempMin) && !std::isnan(fTempMax);
}
bool TZoom::TimeAssigned() const {
    return !std::isnan(fTimeMin) && !std::isnan(fTimeMax);
}

void TZoom::Clear() {
    // Unset means the NaN pattern that files hold.
    fPressMin = fPressMax = fTempMin = fTempMax = fTimeMin = fTimeMax = UnsetBound;
}

void TZoom::AssignBounds(const TZoom& s) {
    fPressMin = s.fPressMin;
    fPressMax = s.fPressMax;
    fTempMin = s.fTempMin;
    fTempMax = s.fTempMax;
    fTimeMin = s.fTimeMin;
    fTimeMax = s.fTimeMax;
}

bool TZoom::Assign(const TPersistent& Source) {
    const auto* s = dynamic_cast<const TZoom*>(&Source);
    // A source of another type goes to the base class's Assign.
    if (!s) return TPersistent::Assign(Source);
    AssignBounds(*s);
    // Unlike AssignBounds, Assign also takes the source's owner.
    fOwner = s->fOwner;
    return true;
}

// ---- TLogfile -------------------------------------------------------------------------

TLogfile::TLogfile(TTarvo* Owner) : fOwner(Owner), fCurrentZoom(this), fCustomZoom(this) {
    fFileInfo.fill(kNewFileInfo);
}

std::int32_t TLogfile::IntervalMs() const {
    return SamplerateToMs(fSamplerate);
}

TDateTime TLogfile::EndTime() const {
    // With two measurands the samples alternate, so each interval holds a pair: 1000 samples at
    // 500 ms give 500 * 500 ms = 250 s after the start.
    const std::int32_t n = fMeasurands >= 2 ? Count() / 2 : Count();
    return IncMilliSecond(fStart, double(IntervalMs()) * n);
}

void TLogfile::SetStartTime(TDateTime Value) {
    fStart = Value;
    // EndTime reads fStart, so fStart is set first; the time range uses the Count and Samplerate
    // of this moment and does not follow later changes to them.
    fCurrentZoom.SetTimeMin(Value);
    fCurrentZoom.SetTimeMax(EndTime());
}

void TLogfile::SetPMIN(Extended Value) {
    fPMIN = Value;
    // Pressure bounds reach the zoom unless the file is temperature-only (Measurands 1); the zoom
    // takes PMIN_Unit(), not the raw value.
    if (fMeasurands != 1) fCurrentZoom.SetPressMin(double(PMIN_Unit()));
}

void TLogfile::SetPMAX(Extended Value) {
    fPMAX = Value;
    if (fMeasurands != 1) fCurrentZoom.SetPressMax(double(PMAX_Unit()));
}

void TLogfile::SetTMIN(Extended Value) {
    fTMIN = Value;
    // Temperature bounds reach the zoom unless the file is pressure-only (Measurands 0).
    if (fMeasurands != 0) fCurrentZoom.SetTempMin(double(TMIN_Unit()));
}

void TLogfile::SetTMAX(Extended Value) {
    fTMAX = Value;
    if (fMeasurands != 0) fCurrentZoom.SetTempMax(double(TMAX_Unit()));
}

void TLogfile::SetCount(std::int32_t Value) {
    // A negative count empties the samples.
    fData.resize(std::size_t(std::max(Value, 0)));
}

void TLogfile::SetData(std::int32_t Index, std::uint16_t Value) {
    // There is no bounds check; Index must lie in [0, Count).
    fData[std::size_t(Index)] = Value;
    fChanged = true;
}

void TLogfile::AddData(std::uint16_t Value) {
    fData.push_back(Value);
    fChanged = true;
}

Extended TLogfile::GetDataFloat(std::int32_t Index) const {
    const std::uint16_t raw = GetData(Index);
    switch (fMeasurands) {
    case 0:
        return IncToFloatPress(raw);
    case 1:
        return IncToFloatTemp(raw);
    case 2:
        // In interleaved files an even index is pressure and an odd one is temperature.
        return (Index % 2) ? IncToFloatTemp(raw) : IncToFloatPress(raw);
    default:
        // Any other Measurands value reads as NaN.
        return std::numeric_limits<Extended>::quiet_NaN();
    }
}

void TLogfile::SetFileInfo(int Index, const QString& Info) {
    fFileInfo[std::size_t(Index)] = Info;
    fChanged = true;
}

void TLogfile::Clear() {
    fData.clear();
    // shrink_to_fit releases the sample memory, not just the count.
    fData.shrink_to_fit();
    fCurrentZoom.Clear();
    fCustomZoom.Clear();
    // Changed is reset although the header stays as it was.
    fChanged = false;
}

void TLogfile::CopyHeader(const TLogfile& s) {
    AssignUnits(s);
    fSource = s.fSource;
    fName = s.fName;
    fSensorSerialNo = s.fSensorSerialNo;
    fStart = s.fStart;
    fSamplerate = s.fSamplerate;
    fMeasurands = s.fMeasurands;
    fFileInfo = s.fFileInfo;
    fCurrentZoom.AssignBounds(s.fCurrentZoom);
    fCustomZoom.AssignBounds(s.fCustomZoom);
}

bool TLogfile::Assign(const TPersistent& Source) {
    const auto* s = dynamic_cast<const TLogfile*>(&Source);
    if (!s) return TPersistent::Assign(Source);
    // Self-assignment returns early and changes nothing.
    if (s == this) return true;
    CopyHeader(*s);
    fData = s->fData;
    return true;
}

void TLogfile::AssignMove(TLogfile& Source) {
    if (&Source == this) return;
    CopyHeader(Source);
    fData.swap(Source.fData);
    // After the swap the source holds this object's former samples; clearing leaves it empty, with
    // its header untouched.
    Source.fData.clear();
}

void TLogfile::TakeSamples(std::vector<std::uint16_t>& Samples) {
    // Samples receives the old samples through the swap and is then emptied.
    fData.swap(Samples);
    Samples.clear();
}
