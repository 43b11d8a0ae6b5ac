// SPDX-License-Identifier: GPL-3.0-or-later
// The identification and settings exchanges: the device information reply (GDI), the sensor
// information reply (GSI) and the settings command (SDP). The first byte picks the exchange.
// Settings that the program sends with SDP and reads back with GDI must arrive unchanged.
#include "protocol/DateTime.h"
#include "protocol/HexText.h"
#include "protocol/Tarvo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// The trap aborts the process, which fails both the fuzzer run and the replay test.
void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}

// Compares bit patterns rather than values, so a NaN factor must come back as the same NaN, and -0
// and +0 count as different.
std::uint32_t FloatBits(long double Value) {
    const float f = static_cast<float>(Value);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The settings of A go out as SDP; an instrument that took them reports them in its device
// information reply, built here from the SDP fields and the fields SDP does not carry.
void CheckSettingsRoundTrip(const TTarvo& a, TDateTime Clock) {
    // Kept as a copy because EncodeChars rewrites it in place into its wire form, whose length
    // decides the SDP length.
    QString symbol = a.UserUnitString();
    const QString sdp = a.EncodeParamStr(true, true, Clock);
    TTarvo::EncodeChars(symbol);
    // SDP is 58 characters while the wire symbol fits in 8. Each character beyond that adds one,
    // so a 10-character wire symbol gives 60.
    Check(sdp.size() == 58 + std::max<qsizetype>(0, symbol.size() - 8));
    Check(sdp.startsWith(QLatin1String("SDP")) && sdp.endsWith(u'\r'));
    // A symbol longer than 8 on the wire, or one that CheckString refuses, gets only the length
    // and framing checks above.
    if (symbol.size() > 8 || !TTarvo::CheckString(a.UserUnitString(), QString())) return;

    // Takes SDP fields by 1-based position: f(36, 8) is sdp.mid(35, 8).
    const auto f = [&](int pos, int width) { return sdp.mid(pos - 1, width); };
    // Lays out a device information reply from SDP slices in the reply's own order, adding the
    // stored range, pressure type and counts that SDP does not carry.
    const QString gdi = QStringLiteral("TARVO P-LOG ") + QStringLiteral("SW1 1.05  ") + f(36, 8) +
                        SingleToHex(a.StoredPMIN()) + SingleToHex(a.StoredPMAX()) + f(6, 2) +
                        f(4, 2) + f(8, 2) + f(10, 2) + f(12, 2) + f(14, 2) + f(20, 8) + f(28, 8) +
                        u' ' + QChar(u'0' + a.Presstype()) + f(16, 4) +
                        IntToHex(a.SensorCount(), 2) + IntToHex(a.MemoryFileCount(), 2) +
                        IntToHex(std::uint32_t(a.ValueCount()), 8) + f(44, 14);
    // Catches a slice taken at the wrong position or width before the decoder sees it.
    Check(gdi.size() == 106);
    TTarvo b;
    Check(b.DecodeParamStr(gdi) == seNone);
    Check(b.Samplerate() == a.Samplerate() && b.Damping() == a.Damping() &&
          b.Tempunit() == a.Tempunit() && b.Pressunit() == a.Pressunit() &&
          b.Decimalplace() == a.Decimalplace() && b.Sleeptimer() == a.Sleeptimer() &&
          b.Password() == a.Password() && b.Serial() == a.Serial() &&
          b.Presstype() == a.Presstype());
    Check(FloatBits(b.UserUnitFactor()) == FloatBits(a.UserUnitFactor()));
    // The reply carries the wire form, so the expected symbol is that form trimmed and decoded
    // back.
    QString expected = TrimText(symbol);
    TTarvo::DecodeChars(expected);
    Check(b.UserUnitString() == expected);
    // The clock travels in whole seconds.
    TDateParts sent = DecodeDateTime(Clock);
    sent.MSec = 0;
    const TDateParts got = DecodeDateTime(b.DateTime());
    Check(got.Year == sent.Year && got.Month == sent.Month && got.Day == sent.Day &&
          got.Hour == sent.Hour && got.Minute == sent.Minute && got.Second == sent.Second &&
          got.MSec == 0);
}

// Reads sizeof(T) bytes, or only those left before end. Missing bytes stay zero and p never passes
// end; with 2 bytes left, a float gets just its first two bytes.
template <typename T> T Take(const std::uint8_t*& p, const std::uint8_t* end) {
    T v{};
    const std::size_t n = std::min<std::size_t>(sizeof v, std::size_t(end - p));
    std::memcpy(&v, p, n);
    p += n;
    return v;
}

const char* const kRevisions[] = {"SW1 0.8", "SW1 0.9", "SW1 1.05", "SW0 2.1"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Bits 0-1 pick the exchange, bits 2-3 the firmware revision, and bits 4-7 the sensor count.
    const std::uint8_t sel = data[0];
    const std::uint8_t* p = data + 1;
    const std::uint8_t* end = data + size;
    const QString rest = QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(end - p));
    TTarvo t;
    switch (sel & 3) {
    case 0: { // device information reply
        t.SetSoftwareRev(QString::fromLatin1(kRevisions[(sel >> 2) & 3]));
        if (t.DecodeParamStr(rest) != seNone) return 0;
        Check(t.DeviceId().startsWith(QLatin1String("TARVO")));
        CheckSettingsRoundTrip(t, t.DateTime());
        break;
    }
    case 1: { // sensor information reply
        t.SetSoftwareRev(QString::fromLatin1(kRevisions[(sel >> 2) & 3]));
        t.SetSensorCount(std::uint8_t(sel >> 4));
        // Mixes the count and revision bits. For example, sel 0x35 gives 3 ^ 1 = 2. The index may
        // exceed MaxSensors, and the check below requires that such an index never decodes.
        const std::uint8_t index = std::uint8_t((sel >> 4) ^ ((sel >> 2) & 3));
        if (t.DecodeSensorInfo(rest, index) != seNone) return 0;
        // A reply that decodes has exactly 34 characters for main version 1 and above, and 32
        // otherwise.
        Check(index < MaxSensors && rest.size() == (t.MainVersion() >= 1 ? 34 : 32));
        break;
    }
    case 2: { // settings as the program holds them, sent with SDP and read back
        t.SetSamplerate(Take<std::uint8_t>(p, end));
        t.SetDamping(Take<std::uint8_t>(p, end));
        t.SetTempunit(Take<std::uint8_t>(p, end));
        t.SetPressunit(Take<std::uint8_t>(p, end));
        t.SetDecimalplace(Take<std::uint8_t>(p, end));
        t.SetSleeptimer(Take<std::uint8_t>(p, end));
        // The moduli bring the fuzz values into the ranges the settings can take: four decimal
        // digits, and pressure types 0 to 2.
        t.SetPassword(Take<std::uint16_t>(p, end) % 10000);
        t.SetUserUnitFactor(Take<float>(p, end));
        t.SetSerial(Take<std::int32_t>(p, end));
        t.SetPMIN(Take<float>(p, end));
        t.SetPMAX(Take<float>(p, end));
        t.SetPresstype(Take<std::uint8_t>(p, end) % 3);
        t.SetSensorCount(Take<std::uint8_t>(p, end));
        t.SetMemoryFileCount(Take<std::uint8_t>(p, end));
        t.SetValueCount(Take<std::int32_t>(p, end));
        TDateParts parts;
        // The parts can still name no date, for example month 0 or February 31. TryEncodeDateTime
        // then fails and the clock falls back to 0.
        parts.Year = Take<std::uint16_t>(p, end) % 10000;
        parts.Month = Take<std::uint8_t>(p, end) % 13;
        parts.Day = Take<std::uint8_t>(p, end) % 32;
        parts.Hour = Take<std::uint8_t>(p, end) % 24;
        parts.Minute = Take<std::uint8_t>(p, end) % 60;
        parts.Second = Take<std::uint8_t>(p, end) % 60;
        parts.MSec = Take<std::uint16_t>(p, end) % 1000;
        TDateTime clock = 0;
        if (!TryEncodeDateTime(parts, clock)) clock = 0;
        // The symbol as the settings control holds it, at most 8 characters.
        const qsizetype n = std::min<qsizetype>(8, end - p);
        // Any byte values are allowed, so the wire form may exceed 8 characters and skip the full
        // round trip.
        t.SetUserUnitString(QString::fromLatin1(reinterpret_cast<const char*>(p), n));
        CheckSettingsRoundTrip(t, clock);
        break;
    }
    case 3: { // the symbol's characters and the custom information entries
        QString text = rest;
        const bool valid = TTarvo::CheckString(text, QStringLiteral("in field"));
        QString wire = text;
        TTarvo::EncodeChars(wire);
        // CheckString must accept exactly those texts whose wire form contains only valid symbol
        // characters.
        Check(valid == std::all_of(wire.begin(), wire.end(), TTarvo::IsValidSymbolChar));
        QString name, value;
        bool enabled = false;
        TTarvo::DecodeFileInfo(text, name, value, enabled);
        // Only entries whose name and value contain no ';' are required to come back unchanged.
        if (!name.contains(u';') && !value.contains(u';')) {
            QString name2, value2;
            // Starts opposite to the expected value, so the check shows that the decoder set it.
            bool enabled2 = !enabled;
            TTarvo::DecodeFileInfo(TTarvo::EncodeFileInfo(name, value, enabled), name2, value2,
                                   enabled2);
            Check(name2 == name && value2 == value && enabled2 == enabled);
        }
        break;
    }
    }
    return 0;
}
