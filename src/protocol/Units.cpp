// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Units.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// The factor is the number of this unit per bar.
struct PressUnit {
    const char* symbol; // Latin-1
    float factor;
};

// The position in this table is the unit code, so it must hold exactly PressUnitCount entries in
// code order. Example: code 2 turns 1 bar into 14.503775.
const PressUnit kPressUnits[PressUnitCount] = {
    {"bar", 1.0f},
    {"mbar", 1000.0f},
    {"psi", 14.503775f},
    {"kgf/cm\xB2", 1.0197163f},
    {"Pa", 100000.0f},
    {"hPa", 1000.0f},
    {"kPa", 100.0f},
    {"MPa", 0.1f},
    {"mmH2O", 10197.162f},
    {"mmH2O(4\xB0"
     "C)",
     10197.443f},
    {"cmH2O", 1019.7162f},
    {"cmH2O(4\xB0"
     "C)",
     1019.74426f},
    {"mH2O", 10.197162f},
    {"mH2O(4\xB0"
     "C)",
     10.197443f},
    {"mmHg", 750.0615f},
    {"mmHg(0\xB0"
     "C)",
     750.0638f},
    {"cmHg", 75.00615f},
    {"cmHg(0\xB0"
     "C)",
     75.00638f},
    {"inH2O", 401.4631f},
    {"inH2O(39,2\xB0"
     "F)",
     401.4742f},
    {"inH2O(60\xB0"
     "F)",
     401.86465f},
    {"ftH2O", 33.455254f},
    {"ftH2O(39,2\xB0"
     "F)",
     33.45623f},
    {"inHg", 29.52998f},
    {"inHg(32\xB0"
     "F)",
     29.530058f},
    {"inHg(60\xB0"
     "F)",
     29.613398f},
    {"ftHg", 2.460832f},
    {"kp/cm\xB2", 1.0197163f},
    {"lbf/ft\xB2", 2088.5435f},
    {"lbf/in\xB2", 14.503775f},
    {"torr", 750.0615f},
    {"atm", 0.9869233f},
};

// Indexed by sample-rate code, in milliseconds; the values are not sorted, because codes 19 to 23
// hold the shortest intervals.
const std::int32_t kSampleRates[24] = {125,   200,    250,    333,   500,   1000,  2000,  3000,
                                       4000,  5000,   10000,  15000, 20000, 30000, 45000, 60000,
                                       90000, 120000, 150000, 10,    25,    50,    75,    100};
} // namespace

// The user unit code and every code above it get 1, so the caller applies any user factor itself.
float PressUnitFactor(std::uint8_t Code) {
    return Code < PressUnitCount ? kPressUnits[Code].factor : 1.0f;
}

// The factor is only single precision, so the result is no more exact than the float factor, even
// when widened.
Extended PressToUnit(std::uint8_t Code, Extended Bar) {
    return Bar * static_cast<Extended>(PressUnitFactor(Code));
}

// Example: 25 °C gives 77 °F for code 1 and 298.15 K for code 2.
Extended TempToUnit(std::uint8_t Code, Extended Celsius) {
    switch (Code) {
    case 1:
        return Celsius * 1.8L + 32;
    case 2:
        return Celsius + 273.15L;
    default:
        return Celsius;
    }
}

// In Latin-1 each byte becomes the character of the same code, so bytes above 127 in a symbol keep
// their meaning.
QString PressUnitName(std::uint8_t Code) {
    return Code < PressUnitCount ? QString::fromLatin1(kPressUnits[Code].symbol) : QString();
}

QString TempUnitName(std::uint8_t Code) {
    switch (Code) {
    case 0:
        return QString::fromLatin1("\xB0"
                                   "C");
    case 1:
        return QString::fromLatin1("\xB0"
                                   "F");
    case 2:
        return QStringLiteral("K");
    default:
        return QString();
    }
}

// Codes 24 and up fall back to 250 ms, the same value as code 2.
std::int32_t SamplerateToMs(std::uint8_t Code) {
    return Code < 24 ? kSampleRates[Code] : 250;
}

QString PresstypeName(std::uint8_t Code) {
    switch (Code) {
    case 0:
        return QStringLiteral("relative");
    case 1:
        return QStringLiteral("absolute");
    case 2:
        return QStringLiteral("absolute (tared)");
    default:
        return QString();
    }
}

QString FormatFixed(long double Value, int Decimals) {
    if (std::isnan(Value)) return QStringLiteral("NAN");
    if (std::isinf(Value)) return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Decimals is kept within 0 to 18.
    Decimals = std::clamp(Decimals, 0, 18);
    const QString point = QLocale().decimalPoint();
    // The 15 significant digits of the value; std::to_chars ignores the C locale, which Qt
    // sets from the user's.
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 14);
    // A precision of 14 gives one leading digit and 14 after the point, which makes 15 significant
    // digits.
    const std::string sci(buf, res.ptr); // d.ddddddddddddde+XX
    // The decimal exponent is read from just after the 'e'.
    const int exp10 = std::atoi(sci.c_str() + sci.find('e') + 1);
    // Example: 1e15 is shown as 1.00000000000000E+15, with the locale's point.
    if (exp10 >= 15) { // too large for fixed notation at this precision
        QString text = QString::fromStdString(sci).toUpper();
        text.replace(u'.', point);
        return Value < 0 ? u'-' + text : text;
    }
    // The 15 significant digits, without the point.
    std::string digits = sci.substr(0, 1) + sci.substr(2, 14);
    // Example: 123.456 gives exp10 2, so there are 3 integer digits.
    int intDigits = exp10 + 1; // digits before the decimal point
    // Round half away from zero at the last decimal shown, on the decimal digits.
    const int keep = intDigits + Decimals;
    // A negative keep means the value lies wholly below the rounding digit, so the text becomes
    // zero.
    if (keep < 0) {
        digits.clear();
    } else if (keep < int(digits.size())) {
        // Rounding works on the magnitude, so halves round away from zero for both signs.
        const bool up = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        int i = keep - 1;
        // The carry runs leftward through the 9s. Example: 9.995 with 2 decimals becomes 10.00.
        for (; up && i >= 0; --i) {
            if (digits[std::size_t(i)] != '9') {
                ++digits[std::size_t(i)];
                break;
            }
            digits[std::size_t(i)] = '0';
        }
        // Example: 0.006 with 2 decimals gives keep 0. The '6' rounds up, a '1' is inserted,
        // intDigits becomes -1, and the text is "0.01".
        if (up && i < 0) { // carried past the first digit
            digits.insert(digits.begin(), '1');
            ++intDigits;
        }
    }
    // Positions before or after the stored digits read as '0'; this gives the leading zeros of
    // values below 1 and pads beyond 15 digits.
    auto digitAt = [&](int i) {
        return i >= 0 && i < int(digits.size()) ? QChar(digits[std::size_t(i)]) : QChar(u'0');
    };
    QString text;
    for (int i = 0; i < intDigits; ++i)
        text += digitAt(i);
    // Values below 1 have no integer digits, so "0" is shown.
    if (text.isEmpty()) text = QStringLiteral("0");
    if (Decimals > 0) {
        text += point;
        for (int j = 0; j < Decimals; ++j)
            text += digitAt(intDigits + j);
    }
    // A value that rounds to zero carries no sign.
    const bool nonZero =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // Example: -0.001 with 2 decimals gives "0.00", not "-0.00".
    return Value < 0 && nonZero ? u'-' + text : text;
}
