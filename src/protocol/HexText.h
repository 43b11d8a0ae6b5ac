// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Number fields of the protocol. The parsers accept only what the instrument can send:
// hexadecimal digits of either case (at least one), or an optionally signed decimal.
// They never throw and never look outside the view they are given.

// Hexadecimal value of up to 32 bits; 8 digits give the full pattern (80000000 is negative).
bool HexToInt32(QStringView Text, std::int32_t& Value);
// Decimal integer with an optional sign, within the 32-bit range.
bool DecToInt32(QStringView Text, std::int32_t& Value);
// The 32 bits of an IEEE 754 single, written as 8 hexadecimal digits, widened.
bool HexToSingle(QStringView Text, long double& Value);

// Upper-case hexadecimal, left-padded with "0" to at least Digits digits.
QString IntToHex(std::uint32_t Value, int Digits);
// The bit pattern of Value rounded to single precision, as 8 hexadecimal digits.
QString SingleToHex(long double Value);

// Removes leading and trailing spaces and control characters (codes up to 32).
QString TrimText(QStringView Text);
// Characters From (1-based) to From+Count-1, clipped to the text (never outside it).
QStringView MidText(QStringView Text, qsizetype From, qsizetype Count);
