// SPDX-License-Identifier: GPL-3.0-or-later
// Device information (GDI), sensor information (GSI) and the settings command (SDP).
#include "protocol/DateTime.h"
#include "protocol/HexText.h"
#include "protocol/Tarvo.h"

namespace {
// The reader positions are 1-based. The 82 characters end with the sensor count at 81..82, and the
// logger fields run 83..106, ending with the 14-digit clock at 93..106.
constexpr int kParamLength = 82;        // device information without logger fields
constexpr int kParamLoggerLength = 106; // with memory count, value count and clock

} // namespace

QString DecodeParamMessage(TSerialError Code) {
    return Code == seSomeError ? QStringLiteral("Error reading device info block") : QString();
}

TSerialError TTarvo::DecodeParamStr(const QString& ParamStr) {
    // Tested before the length, so a logging instrument's short refusal gives seLoggerActive
    // rather than seLengthError.
    if (ParamStr.startsWith(QLatin1String("ERLOG"))) return seLoggerActive;
    if (ParamStr.size() < kParamLength) return seLengthError;
    if (!ParamStr.startsWith(QLatin1String("TARVO"))) return seBadID;

    TFieldReader r(ParamStr);
    // Fields are stored as they decode, so a failure part way leaves the earlier ones updated and
    // the later ones as they were.
    fDeviceIdStr = TrimText(r.Text(1, 12));
    // The caller reports the failure (DecodeParamMessage); a box of its own here would tell
    // the user twice.
    if (!SetSoftwareRev(TrimText(r.Text(13, 10)))) return seSomeError;
    // Can only be checked after SetSoftwareRev, because fHasLogger is derived from the revision
    // text.
    if (fHasLogger && ParamStr.size() < kParamLoggerLength) return seLengthError;

    std::int32_t v;
    long double x;
    if (!r.Int(23, 8, v)) return seInteger;
    fSerial = v;
    if (!r.Single(31, x)) return seFloat;
    fPMIN = x;
    if (!r.Single(39, x)) return seFloat;
    fPMAX = x;
    if (!r.Byte(47, 2, fDamping) || !r.Byte(49, 2, fSamplerate) || !r.Byte(51, 2, fTempunit) ||
        !r.Byte(53, 2, fPressunit) || !r.Byte(55, 2, fDecimalplace) || !r.Byte(57, 2, fSleeptimer))
        return seInteger;
    if (!r.Single(59, x)) return seFloat;
    fUserUnitFactor = x;
    fUserUnitString = TrimText(r.Text(67, 8));
    DecodeChars(fUserUnitString);
    // QString indexing is 0-based, so [75] is reader position 76, after the symbol at 67..74. Only
    // '0'..'2' are accepted, which gives Presstype 0..2.
    const QChar type = ParamStr[75];
    if (type < u'0' || type > u'2') return sePresstype;
    fPresstype = static_cast<std::uint8_t>(type.unicode() - u'0');
    if (!r.Int(77, 4, v)) return seInteger;
    fPassword = v;
    if (!r.Byte(81, 2, fSensorCount)) return seInteger;

    // Without a logger, the memory count, value count and clock keep their previous values.
    if (fHasLogger) {
        if (!r.Byte(83, 2, fMemoryFileCount)) return seInteger;
        if (!r.Int(85, 8, v)) return seInteger;
        fValueCount = v;
        TDateTime t;
        if (!DecodeHexDateTime(r.Text(93, 14), t)) return seDatetime;
        fDatetime = t;
    }
    // The instrument's settings are no data of the user's: a connection alone leaves nothing
    // unsaved.
    return seNone;
}

// Note the order, samplerate before damping, which differs from the GDI reply. The serial and
// clock fields are always present; when not sent they are filled with zeros so the total length
// stays fixed. The string ends with a carriage return.
QString TTarvo::EncodeParamStr(bool EncodeSerial, bool EncodeDateTime, TDateTime aDateTime) const {
    QString symbol = fUserUnitString;
    EncodeChars(symbol);
    QString s = QStringLiteral("SDP");
    s += IntToHex(fSamplerate, 2);
    s += IntToHex(fDamping, 2);
    s += IntToHex(fTempunit, 2);
    s += IntToHex(fPressunit, 2);
    s += IntToHex(fDecimalplace, 2);
    s += IntToHex(fSleeptimer, 2);
    s += IntToHex(static_cast<std::uint32_t>(fPassword), 4);
    s += SingleToHex(fUserUnitFactor);
    s += symbol.rightJustified(8, u' ');
    s += EncodeSerial ? IntToHex(static_cast<std::uint32_t>(fSerial), 8)
                      : QStringLiteral("00000000");
    s += EncodeDateTime ? EncodeHexDateTime(aDateTime) : QStringLiteral("00000000000000");
    s += u'\r';
    return s;
}

TSerialError TTarvo::DecodeSensorInfo(const QString& InfoStr, std::uint8_t SensorIndex) {
    // Firmware 1 and later adds a two-digit field at 33..34, the same test as LongFormFirmware.
    const int expected = fMainVersion >= 1 ? 34 : 32;
    if (InfoStr.size() != expected) return seLengthError;
    // Checked after the length, so a wrong-length reply reports seLengthError even for an
    // out-of-range index.
    if (SensorIndex >= MaxSensors) return seRangeError; // no record to hold it
    TSensor& sensor = *fSensors[SensorIndex];
    TFieldReader r(InfoStr);
    std::int32_t v;
    long double x;
    std::uint8_t b;
    if (!r.Int(1, 8, v)) return seInteger;
    sensor.SetSerial(v);
    // Old firmware has no flag, so the last sensor (index fSensorCount - 1, for example 2 of 3)
    // supplies fSensorSerial. A count of 0 never matches.
    if (fMainVersion == 0 && SensorIndex + 1 == fSensorCount) fSensorSerial = v;
    if (!r.Single(9, x)) return seFloat;
    sensor.SetPMIN(x);
    if (!r.Single(17, x)) return seFloat;
    sensor.SetPMAX(x);
    if (!r.Byte(25, 2, b)) return seInteger;
    sensor.SetPressunit(b);
    if (!r.Byte(27, 2, b)) return seInteger;
    sensor.SetTempunit(b);
    if (!r.Byte(29, 2, b)) return seInteger;
    sensor.SetDecplace(b);
    if (!r.Byte(31, 2, b)) return seInteger;
    sensor.SetPresstype(b);
    if (fMainVersion >= 1) {
        if (!r.Int(33, 2, v)) return seInteger;
        // A nonzero flag marks the sensor whose serial becomes fSensorSerial. If several sensors
        // are flagged, the last one decoded wins, and a zero flag leaves the earlier value.
        if (v > 0) fSensorSerial = sensor.Serial();
    }
    return seNone;
}
