// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QString>
#include <cstdint>

// Root of the persistent records; Assign copies from a record of a matching kind.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    // Returns false (the assignment error) when Source is of a kind this record cannot take.
    virtual bool Assign(const TPersistent& Source);
};

// Increment-to-pressure mapping of a record, computed once for many samples.
struct TPressScale {
    double Min = 0;  // pressure at increment 6554, before the tare correction
    double Step = 0; // unit per increment
    double Tare = 0; // subtracted for pressure type 2, else 0
    double Apply(std::uint16_t Raw) const { return Min + (int(Raw) - 6554) * Step - Tare; }
};

// The range, units and user unit of an instrument or a logfile, and the conversions of
// raw increments into engineering values that both share.
class TUnitRecord : public TPersistent {
public:
    // Reading subtracts 1 bar for pressure type 2; writing stores the value unchanged.
    Extended PMIN() const;
    Extended PMAX() const;
    virtual void SetPMIN(Extended Value) { fPMIN = Value; }
    virtual void SetPMAX(Extended Value) { fPMAX = Value; }
    Extended TMIN() const { return fTMIN; }
    Extended TMAX() const { return fTMAX; }
    virtual void SetTMIN(Extended Value) { fTMIN = Value; }
    virtual void SetTMAX(Extended Value) { fTMAX = Value; }
    Extended StoredPMIN() const { return fPMIN; }
    Extended StoredPMAX() const { return fPMAX; }

    TARVO_PROPERTY(std::uint8_t, Presstype)
    TARVO_PROPERTY(std::uint8_t, Pressunit)
    TARVO_PROPERTY(std::uint8_t, Tempunit)
    TARVO_PROPERTY(Extended, UserUnitFactor)
    const QString& UserUnitString() const { return fUserUnitString; }
    void SetUserUnitString(const QString& Value) { fUserUnitString = Value; }

    Extended PMIN_Unit() const;
    Extended PMAX_Unit() const;
    Extended TMIN_Unit() const;
    Extended TMAX_Unit() const;

    TPressScale PressScale() const;
    Extended IncToFloatPress(std::uint16_t Raw) const;
    Extended IncToFloatTemp(std::uint16_t Raw) const;
    int PressDecimals() const; // decimals that PressToStr shows, from PMAX_Unit
    QString PressToStr(Extended Value) const;
    QString TempToStr(Extended Value) const;
    QString PressUnitStr() const;
    QString TempUnitStr() const;

protected:
    Extended BarToUnit(Extended Bar) const; // with the user factor for codes 32 and up
    void AssignUnits(const TUnitRecord& Source);

    Extended fPMIN = 0;
    Extended fPMAX = 0;
    Extended fTMIN = 0;
    Extended fTMAX = 0;
    std::uint8_t fPresstype = 0;
    std::uint8_t fPressunit = 0;
    std::uint8_t fTempunit = 0;
    Extended fUserUnitFactor = 0;
    QString fUserUnitString;
};
