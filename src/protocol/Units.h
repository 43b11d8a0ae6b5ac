// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QString>
#include <cstdint>

constexpr std::uint8_t UserUnitCode = 32; // pressure unit code of the user unit
constexpr int PressUnitCount = 32;        // codes 0..31 come from the fixed table
constexpr std::uint16_t RawPressOffset = 6554;
constexpr int RawPressSpan = 52427;
constexpr Extended StandardAtmosphere = 1.01325L; // bar

// Pressure in bar to the unit (codes 0..31; any other code leaves the value unchanged).
Extended PressToUnit(std::uint8_t Code, Extended Bar);
// Temperature in °C to the unit: 1 °F, 2 K, any other code unchanged.
Extended TempToUnit(std::uint8_t Code, Extended Celsius);
QString PressUnitName(std::uint8_t Code); // empty for codes outside 0..31
QString TempUnitName(std::uint8_t Code);  // empty for codes outside 0..2
std::int32_t SamplerateToMs(std::uint8_t Code);

// The single-precision factor of a table unit (1 outside the table).
float PressUnitFactor(std::uint8_t Code);

// Fixed-point text with the default locale's decimal separator and no group separator.
// At most 15 significant digits are shown; digits beyond them read as zeros.
QString FormatFixed(long double Value, int Decimals);

// Texts of the pressure types: "relative", "absolute", "absolute (tared)".
QString PresstypeName(std::uint8_t Code);
