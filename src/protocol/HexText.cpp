// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/HexText.h"

#include <cstring>
#include <limits>

bool HexToInt32(QStringView Text, std::int32_t& Value) {
    if (Text.isEmpty()) return false;
    // A 64-bit accumulator lets the check after each digit catch overflow before it wraps:
    // "100000000" fails, while leading zeros as in "000000001" pass.
    std::uint64_t v = 0;
    for (QChar c : Text) {
        const int d = HexDigitValue(c);
        if (d < 0) return false;
        v = (v << 4) | unsigned(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    // Going through uint32_t gives "FFFFFFFF" the value -1.
    Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool DecToInt32(QStringView Text, std::int32_t& Value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) {
        negative = Text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign fails.
    if (i >= Text.size()) return false;
    std::int64_t v = 0;
    for (; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        if (u < '0' || u > '9') return false;
        v = v * 10 + (u - '0');
        // The limit 2147483648 lets "-2147483648" through; the positive 2147483648 is then refused
        // after the sign is applied.
        if (v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return false;
    Value = static_cast<std::int32_t>(v);
    return true;
}

bool HexToSingle(QStringView Text, long double& Value) {
    std::int32_t bits = 0;
    if (!HexToInt32(Text, bits)) return false;
    float f;
    static_assert(sizeof f == sizeof bits, "IEEE single expected");
    // memcpy carries the 32 bits over as a float without conversion.
    std::memcpy(&f, &bits, sizeof f);
    Value = f;
    return true;
}

QString IntToHex(std::uint32_t Value, int Digits) {
    // rightJustified only pads and never cuts: IntToHex(0x12345, 2) gives "12345".
    return QString::number(Value, 16).toUpper().rightJustified(Digits, u'0');
}

QString SingleToHex(long double Value) {
    // Beyond the single range the value becomes an infinity, as an FPU conversion would.
    float f;
    // A NaN fails both comparisons and is converted directly.
    if (Value > std::numeric_limits<float>::max())
        f = std::numeric_limits<float>::infinity();
    else if (Value < -std::numeric_limits<float>::max())
        f = -std::numeric_limits<float>::infinity();
    else
        f = static_cast<float>(Value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return IntToHex(bits, 8);
}

QString TrimText(QStringView Text) {
    qsizetype b = 0, e = Text.size();
    // Codes up to 32 cover the space, tab, CR, LF and NUL.
    while (b < e && Text[b].unicode() <= 32)
        ++b;
    while (e > b && Text[e - 1].unicode() <= 32)
        --e;
    return Text.mid(b, e - b).toString();
}

QStringView MidText(QStringView Text, qsizetype From, qsizetype Count) {
    qsizetype start = From - 1;
    if (start < 0) {
        // A start before the text shortens the count: From 0 with Count 3 gives the first two
        // characters.
        Count += start;
        start = 0;
    }
    if (start >= Text.size() || Count <= 0) return QStringView();
    // The count is clipped to what remains after start.
    return Text.mid(start, qMin(Count, Text.size() - start));
}
