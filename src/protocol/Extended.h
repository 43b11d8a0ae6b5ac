// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The 10-byte extended form of the log files: 8 bytes significand with an explicit leading
// bit, then 2 bytes with the sign bit and the 15-bit exponent (bias 16383), little-endian.
// Built arithmetically, so the file form does not depend on how the compiler stores a
// long double.
constexpr int ExtendedSize = 10;

void EncodeExtended(long double Value, std::uint8_t Out[ExtendedSize]);
long double DecodeExtended(const std::uint8_t In[ExtendedSize]);
