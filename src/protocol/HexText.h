// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// Number fields of the protocol. The parsers accept only what the instrument can send:
// hexadecimal digits of either case (at least one), or an optionally signed decimal.
// They never throw and never look outside the view they are given.

// The value of one hexadecimal digit of either case, -1 for any other character.
inline int HexDigitValue(QChar Digit) {
    const char16_t u = Digit.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}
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

// Reads the fields of a reply by 1-based position and width; every read is clipped to the
// text, so a field beyond its end reads as empty and fails.
class TFieldReader {
public:
    explicit TFieldReader(QStringView Text) : fText(Text) {}
    // The reader keeps a view: a temporary text would be gone before the first read.
    explicit TFieldReader(QString&&) = delete;

    bool Int(int Pos, int Width, std::int32_t& Value) const {
        return HexToInt32(MidText(fText, Pos, Width), Value);
    }
    // A hexadecimal field of which the low 8 bits are kept.
    template <typename T> bool Byte(int Pos, int Width, T& Field) const {
        std::int32_t v;
        if (!Int(Pos, Width, v)) return false;
        Field = static_cast<T>(v & 0xFF);
        return true;
    }
    bool Single(int Pos, long double& Value) const {
        return HexToSingle(MidText(fText, Pos, 8), Value);
    }
    QStringView Text(int Pos, int Width) const { return MidText(fText, Pos, Width); }

private:
    QStringView fText;
};
