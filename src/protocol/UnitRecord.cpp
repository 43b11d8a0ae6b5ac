// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/UnitRecord.h"

#include "protocol/Units.h"

#include <cmath>

// The base record takes no kind of source, so it always reports the assignment error; a derived
// record decides which sources it can take.
bool TPersistent::Assign(const TPersistent&) {
    return false;
}

// Pressure type 2 reads 1 bar lower than it is stored: a stored 11 reads as 10. StoredPMIN returns
// the stored value.
Extended TUnitRecord::PMIN() const {
    return fPresstype == 2 ? fPMIN - 1 : fPMIN;
}
Extended TUnitRecord::PMAX() const {
    return fPresstype == 2 ? fPMAX - 1 : fPMAX;
}

// Codes above the user unit are never set by the instrument; they keep the user factor
// for the range and show no symbol, so a foreign file still displays numbers.
Extended TUnitRecord::BarToUnit(Extended Bar) const {
    // Example for code 32 with factor 2: 5 bar gives 10.
    if (fPressunit >= UserUnitCode) return Bar * fUserUnitFactor;
    return PressToUnit(fPressunit, Bar);
}

Extended TUnitRecord::PMIN_Unit() const {
    return BarToUnit(PMIN());
}
Extended TUnitRecord::PMAX_Unit() const {
    return BarToUnit(PMAX());
}
Extended TUnitRecord::TMIN_Unit() const {
    return TempToUnit(fTempunit, fTMIN);
}
Extended TUnitRecord::TMAX_Unit() const {
    return TempToUnit(fTempunit, fTMAX);
}

// Increment 6554 maps to PMIN_Unit and 6554 + 52427 = 58981 to PMAX_Unit. Example: a range of 0 to
// 10 bar in bar gives Step 10/52427, so raw 58981 gives 10. Type 2 then subtracts one standard
// atmosphere in the display unit.
TPressScale TUnitRecord::PressScale() const {
    TPressScale s;
    const double a = static_cast<double>(PMIN_Unit());
    const double b = static_cast<double>(PMAX_Unit());
    s.Min = a;
    s.Step = (b - a) / RawPressSpan;
    if (fPresstype == 2) {
        // Exactly the user unit takes its factor here; codes above it count as factor 1.
        const Extended atm = fPressunit == UserUnitCode
                                 ? fUserUnitFactor * StandardAtmosphere
                                 : PressToUnit(fPressunit, StandardAtmosphere);
        s.Tare = static_cast<double>(atm);
    }
    return s;
}

// Builds the scale again on each call; for many samples, take PressScale once and Apply it to
// each.
Extended TUnitRecord::IncToFloatPress(std::uint16_t Raw) const {
    return PressScale().Apply(Raw);
}

Extended TUnitRecord::IncToFloatTemp(std::uint16_t Raw) const {
    switch (fTempunit) {
    case 1:
        return Raw * 0.00343322L - 40;
    case 2:
        return Raw * 0.00190734L + 233.15L;
    default:
        return Raw * 0.00190734L - 40;
    }
}

// Example: a PMAX_Unit of 250 gives 2 decimals and 9.99 gives 4. NaN gives 0.
int TUnitRecord::PressDecimals() const {
    const Extended max = PMAX_Unit();
    if (std::isnan(max) || max >= 10000) return 0;
    if (max >= 1000) return 1;
    if (max >= 100) return 2;
    if (max >= 10) return 3;
    return 4;
}

QString TUnitRecord::PressToStr(Extended Value) const {
    return FormatFixed(Value, PressDecimals());
}
QString TUnitRecord::TempToStr(Extended Value) const {
    return FormatFixed(Value, 1);
}

// Codes above the user unit get an empty symbol from PressUnitName.
QString TUnitRecord::PressUnitStr() const {
    return fPressunit == UserUnitCode ? fUserUnitString : PressUnitName(fPressunit);
}

QString TUnitRecord::TempUnitStr() const {
    return TempUnitName(fTempunit);
}

// Writes the fields directly, so overrides of the virtual setters are not called.
void TUnitRecord::AssignUnits(const TUnitRecord& s) {
    fPMIN = s.fPMIN;
    fPMAX = s.fPMAX;
    fTMIN = s.fTMIN;
    fTMAX = s.fTMAX;
    fPresstype = s.fPresstype;
    fPressunit = s.fPressunit;
    fTempunit = s.fTempunit;
    fUserUnitFactor = s.fUserUnitFactor;
    fUserUnitString = s.fUserUnitString;
}
