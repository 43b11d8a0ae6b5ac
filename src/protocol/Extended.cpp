// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Extended.h"

#include <cmath>
#include <limits>

namespace {
// Exponent bias of the 15-bit exponent field.
constexpr int kBias = 16383;

// Bytes 0 to 7 take the significand lowest byte first, bytes 8 and 9 the sign and exponent word,
// also little-endian.
void Store(std::uint8_t* out, std::uint64_t significand, unsigned signAndExponent) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(significand >> (8 * i));
    out[8] = static_cast<std::uint8_t>(signAndExponent);
    out[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
}
} // namespace

void EncodeExtended(long double Value, std::uint8_t Out[ExtendedSize]) {
    const unsigned sign = std::signbit(Value) ? 0x8000u : 0u;
    // A NaN keeps its sign and gets the all-ones exponent with the integer bit and the top
    // fraction bit set.
    if (std::isnan(Value)) { // quiet NaN
        Store(Out, 0xC000000000000000ull, sign | 0x7FFFu);
        return;
    }
    if (std::isinf(Value)) {
        // Infinity is the all-ones exponent with only the integer bit set.
        Store(Out, 0x8000000000000000ull, sign | 0x7FFFu);
        return;
    }
    long double mag = std::fabs(Value);
    if (mag == 0) {
        // Zero keeps its sign bit, so a negative zero survives a round trip.
        Store(Out, 0, sign);
        return;
    }
    int exp2 = 0;
    const long double frac = std::frexp(mag, &exp2); // mag = frac * 2^exp2, frac in [0.5, 1)
    // frexp gives a fraction below 1, while the stored form has its leading bit as the integer
    // bit, hence exp2 - 1: for 1.0, frexp gives 0.5 and exponent 1, so biased is 16383 and the
    // significand 0.5 * 2^64 = 2^63.
    int biased = exp2 - 1 + kBias;
    int shift = 64;    // significand = frac * 2^64 keeps the leading bit at bit 63
    if (biased <= 0) { // denormal: the exponent field is 0 and stands for 1 - bias
        // A denormal shifts less, one bit per step below the field's 1 - bias: biased -2 gives
        // shift 61.
        shift += biased - 1;
        biased = 0;
    }
    // A magnitude whose exponent does not fit the 15 bits is written as infinity.
    if (biased >= 0x7FFF) {
        Store(Out, 0x8000000000000000ull, sign | 0x7FFFu);
        return;
    }
    // Split the scaling so that no intermediate overflows a narrower long double.
    const long double scaled = std::ldexp(frac, shift);
    std::uint64_t significand;
    // Values at or above 2^64 are clamped to all ones, because converting them to uint64_t would
    // be undefined.
    if (scaled >= 18446744073709551616.0L)
        significand = std::numeric_limits<std::uint64_t>::max();
    else
        significand = static_cast<std::uint64_t>(scaled);
    Store(Out, significand, sign | static_cast<unsigned>(biased));
}

long double DecodeExtended(const std::uint8_t In[ExtendedSize]) {
    std::uint64_t significand = 0;
    for (int i = 0; i < 8; ++i)
        significand |= std::uint64_t(In[i]) << (8 * i);
    const unsigned se = unsigned(In[8]) | (unsigned(In[9]) << 8);
    const bool negative = se & 0x8000u;
    const int exponent = static_cast<int>(se & 0x7FFFu);
    long double mag;
    if (exponent == 0x7FFF) {
        // Shifting out bit 63 tests only the fraction bits, so an all-ones exponent reads as
        // infinity whether the integer bit is set or not.
        const bool isInf = (significand << 1) == 0;
        mag = isInf ? std::numeric_limits<long double>::infinity()
                    : std::numeric_limits<long double>::quiet_NaN();
    } else if (significand == 0) {
        mag = 0;
    } else {
        // The significand carries 63 fraction bits, hence the -63: significand 2^63 with exponent
        // 16383 gives 1.0; an exponent field of 0 counts as 1, as the encoder's denormals do.
        const int e = (exponent == 0 ? 1 : exponent) - kBias - 63;
        mag = std::ldexp(static_cast<long double>(significand), e);
    }
    // The sign is applied last, so a negative zero field decodes to -0.
    return negative ? -mag : mag;
}
