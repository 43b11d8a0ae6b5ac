// SPDX-License-Identifier: GPL-3.0-or-later
// Logger memory blocks (GLF, GNP), live values (GCV), slot management and statistics.
#include "protocol/DateTime.h"
#include "protocol/HexText.h"
#include "protocol/Tarvo.h"

#include <cmath>
#include <limits>

namespace {
constexpr int kLongTrailer = 67;  // from firmware 1 on
constexpr int kShortTrailer = 39; // firmware 0.x

} // namespace

TSerialError TTarvo::DecodeMemData(const QString& MemData, std::uint8_t FileIndex,
                                   std::int32_t& Address, bool& isEOF) {
    if (FileIndex >= MaxLogfiles) return seRangeError;
    const TSerialError err = DecodeMemData(MemData, *fFiles[FileIndex], Address, isEOF);
    if (err == seNone) fChanged = true;
    return err;
}

TSerialError TTarvo::DecodeMemData(const QString& MemData, TLogfile& file, std::int32_t& Address,
                                   bool& isEOF) {
    const qsizetype L = MemData.size();
    isEOF = MemData.endsWith(QLatin1String("EOF"));
    const bool longForm = LongFormFirmware();
    const qsizetype trailer = isEOF ? (longForm ? kLongTrailer : kShortTrailer) : 0;
    // A last block must at least hold its trailer; anything shorter cannot be decoded.
    if (isEOF && L < trailer) return seLengthError;
    const qsizetype q = isEOF ? trailer - 1 : 1;
    // Samples are four hex digits each. A sample part of another length has lost or gained
    // characters on the line: its last digits would be stored as a sample of their own.
    const qsizetype sampleChars = L - trailer;
    if (sampleChars % 4 != 0) return seLengthError;

    // Samples: from position 1 while the position is below L - q.
    const QChar* text = MemData.constData();
    for (qsizetype p = 0; p + 1 < L - q; p += 4) {
        unsigned value = 0;
        for (qsizetype i = 0; i < 4; ++i) {
            const int d = HexDigitValue(text[p + i]);
            if (d < 0) return seSomeError;
            value = (value << 4) | unsigned(d);
        }
        file.AddData(static_cast<std::uint16_t>(value));
        ++Address;
    }

    if (isEOF) {
        const int s = int(L - q); // 1-based position of the trailer
        const TFieldReader r(MemData);
        std::int32_t n;
        long double x;
        std::uint8_t b;
        if (!r.Byte(s + 14, 2, b)) return seInteger;
        file.SetPressunit(b);
        if (!r.Byte(s + 16, 2, b)) return seInteger;
        file.SetSamplerate(b);
        if (!r.Byte(s + 18, 2, b)) return seInteger;
        file.SetPresstype(b);
        file.SetCount(Address);
        if (!longForm) {
            file.SetTempunit(2);
            file.SetMeasurands(0);
            file.SetSensorSerialNo(0);
            file.SetUserUnitFactor(1.0L);
            file.SetUserUnitString(QStringLiteral("USERUNIT"));
        } else {
            if (!r.Byte(s + 36, 2, b)) return seInteger;
            file.SetTempunit(b);
            if (!r.Byte(s + 38, 2, b)) return seInteger;
            file.SetMeasurands(b);
            if (!r.Int(s + 40, 8, n)) return seInteger;
            file.SetSensorSerialNo(n);
            if (!r.Single(s + 48, x)) return seFloat;
            file.SetUserUnitFactor(x);
            QString symbol = r.Text(s + 56, 8).toString();
            DecodeChars(symbol);
            file.SetUserUnitString(TrimText(symbol));
            TDateTime start;
            if (!DecodeHexDateTime(r.Text(s, 14), start)) return seDatetime;
            file.SetStartTime(start);
        }
        if (!r.Single(s + 20, x)) return seFloat;
        file.SetPMIN(x);
        if (!r.Single(s + 28, x)) return seFloat;
        file.SetPMAX(x);
        file.SetTMIN(-40.0L);
        file.SetTMAX(85.0L);
        if (fOnFileLoad) fOnFileLoad(file);
    }
    return seNone;
}

TSerialError TTarvo::DecodeLiveDataRaw(const QString& LiveStr, std::uint16_t& PressVal,
                                       std::uint16_t& TempVal) const {
    std::int32_t v;
    if (!OldFirmware()) {
        // Two fields of four digits. A reply that lost characters would convert what is
        // left of its second field into a wrong value; characters after them are ignored.
        if (LiveStr.size() < 8) return seLengthError;
        const TFieldReader r(LiveStr);
        if (!r.Int(1, 4, v)) return seMeasure;
        PressVal = static_cast<std::uint16_t>(v);
        if (!r.Int(5, 4, v)) return seMeasure;
        TempVal = static_cast<std::uint16_t>(v);
        return seNone;
    }
    QString collected;
    for (QChar c : LiveStr) {
        if (c == u';') {
            if (!DecToInt32(collected, v)) return seMeasure;
            PressVal = static_cast<std::uint16_t>(v);
            collected.clear();
        } else {
            collected += c;
        }
    }
    if (!DecToInt32(collected, v)) return seMeasure;
    TempVal = static_cast<std::uint16_t>(v);
    return seNone;
}

void TTarvo::DeleteFile(std::uint8_t FileIndex) {
    if (FileIndex >= MaxLogfiles) return;
    if (fLoadedFileCount > 0) --fLoadedFileCount; // never wraps below an empty list
    for (int i = FileIndex + 1; i < MaxLogfiles; ++i)
        fFiles[std::size_t(i - 1)]->Assign(*fFiles[std::size_t(i)]);
    fChanged = true;
}

TLogStats TTarvo::GetStats(std::uint8_t FileIndex) const {
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    TLogStats r{nan, nan, nan, nan, nan, nan};
    const TLogfile* file = GetFile(FileIndex);
    if (!file) return r;
    const int m = file->Measurands();
    if (m > 2) return r;

    struct Acc {
        unsigned min = 65535, max = 0;
        std::uint64_t sum = 0, n = 0;
    } acc[2]; // 0 pressure, 1 temperature
    const std::vector<std::uint16_t>& data = file->Data();
    const std::size_t count = data.size();
    auto run = [&](std::size_t first, std::size_t step, Acc& a) {
        unsigned mn = 65535, mx = 0;
        std::uint64_t sum = 0;
        for (std::size_t i = first; i < count; i += step) {
            const unsigned v = data[i];
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
            sum += v;
        }
        a.min = mn;
        a.max = mx;
        a.sum = sum;
        a.n = count > first ? (count - first + step - 1) / step : 0;
    };
    if (m == 0) run(0, 1, acc[0]);
    if (m == 1) run(0, 1, acc[1]);
    if (m == 2) {
        run(0, 2, acc[0]);
        run(1, 2, acc[1]);
    }
    // The mean is taken over the samples actually counted, truncated to a whole increment;
    // a quantity without samples has no statistics.
    if (m != 1 && acc[0].n > 0) {
        const TPressScale scale = file->PressScale();
        r.PMin = scale.Apply(std::uint16_t(acc[0].min));
        r.PMax = scale.Apply(std::uint16_t(acc[0].max));
        r.PMean = scale.Apply(std::uint16_t(acc[0].sum / acc[0].n));
    }
    if (m != 0 && acc[1].n > 0) {
        r.TMin = file->IncToFloatTemp(std::uint16_t(acc[1].min));
        r.TMax = file->IncToFloatTemp(std::uint16_t(acc[1].max));
        r.TMean = file->IncToFloatTemp(std::uint16_t(acc[1].sum / acc[1].n));
    }
    return r;
}
