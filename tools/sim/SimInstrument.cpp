// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimInstrument.h"

#include <QtMath>
#include <cmath>
#include <cstring>

namespace {

// 6554 and 58981 are about 10% and 90% of 65535, so generated pressures stay inside the range.
constexpr int PressLow = 6554;   // increment of the range's lower end
constexpr int PressHigh = 58981; // increment of the range's upper end

// Hashes the index, so the same index always gives the same noise value and a file read twice
// returns the same data.
std::uint64_t Mix(std::uint64_t X) {
    X += 0x9E3779B97F4A7C15ull;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
    return X ^ (X >> 31);
}

// Waveform value in [0, 1] at step Index of a period of Period steps.
double Wave(TWaveform Kind, std::int64_t Index, std::int64_t Period) {
    // Period must be nonzero for Ramp, Sine and Steps. Ramp at Index 25 with Period 100 gives
    // 0.25. Sine stays within 0.05 to 0.95. Noise uses the top 53 bits of the hash over 2^53,
    // giving a value in [0, 1). Steps at Index 250 with Period 100 gives (2 % 5) / 4 = 0.5, and
    // the five levels repeat.
    switch (Kind) {
    case TWaveform::Ramp:
        return double(Index % Period) / double(Period);
    case TWaveform::Sine:
        return 0.5 + 0.45 * std::sin(2.0 * M_PI * double(Index % Period) / double(Period));
    case TWaveform::Noise:
        return double(Mix(std::uint64_t(Index)) >> 11) / double(1ull << 53);
    case TWaveform::Steps:
        return double((Index / Period) % 5) / 4.0;
    }
    // Reached only for a value outside the enumeration.
    return 0.0;
}

std::uint16_t PressIncrement(double W) {
    // Example: W 0 gives 6554, W 1 gives 58981, and W 0.5 gives 6554 + 26213.5, which rounds to
    // 32768.
    return std::uint16_t(std::lround(PressLow + W * (PressHigh - PressLow)));
}

// A slow swing of 15 to 25 °C over -40..85 °C in 0..65535.
std::uint16_t TempIncrement(std::int64_t Index, std::int64_t Period) {
    // The period is four times the given one. Example: 20 °C gives 60 / 125 · 65535, which rounds
    // to 31457; 15 °C gives 28835 and 25 °C gives 34078.
    const double Celsius =
        20.0 + 5.0 * std::sin(2.0 * M_PI * double(Index % (4 * Period)) / double(4 * Period));
    return std::uint16_t(std::lround((Celsius + 40.0) / 125.0 * 65535.0));
}

bool ParseHex(const QByteArray& Text, std::uint32_t& Value) {
    // One to eight digits in either case always fit in 32 bits. Value may hold part of the number
    // when the parse fails.
    if (Text.isEmpty() || Text.size() > 8) return false;
    Value = 0;
    for (char C : Text) {
        int D;
        if (C >= '0' && C <= '9')
            D = C - '0';
        else if (C >= 'A' && C <= 'F')
            D = C - 'A' + 10;
        else if (C >= 'a' && C <= 'f')
            D = C - 'a' + 10;
        else
            return false;
        Value = Value * 16 + std::uint32_t(D);
    }
    return true;
}

bool ParseIndex(const QByteArray& Text, int& Value) {
    // One to three decimal digits, so 0 to 999 with no sign; "007" reads as 7.
    if (Text.isEmpty() || Text.size() > 3) return false;
    Value = 0;
    for (char C : Text) {
        if (C < '0' || C > '9') return false;
        Value = Value * 10 + (C - '0');
    }
    return true;
}

} // namespace

QByteArray TSimInstrument::Hex(std::uint32_t Value, int Digits) {
    static const char Digit[] = "0123456789ABCDEF";
    QByteArray Text(Digits, '0');
    // The fixed width keeps leading '0's, and digits beyond the width are dropped. Example:
    // Hex(0x1A, 4) gives "001A" and Hex(0x12345, 4) gives "2345".
    for (int i = Digits - 1; i >= 0 && Value; --i, Value >>= 4)
        Text[i] = Digit[Value & 15];
    return Text;
}

QByteArray TSimInstrument::SingleHex(double Value) {
    // The value is narrowed to a single-precision float and its raw bits are sent, so 1.0 gives
    // "3F800000".
    const float Single = float(Value);
    std::uint32_t Bits;
    std::memcpy(&Bits, &Single, sizeof Bits);
    return Hex(Bits, 8);
}

QByteArray TSimInstrument::DateText(const QDateTime& Value) {
    const QDate D = Value.date();
    const QTime T = Value.time();
    // Fourteen digits in the order day, month, year (4), hour, minute, second. Example: 15 Jan
    // 2024 08:00:00 gives "0F0107E8080000". SetParams reads the same layout.
    return Hex(std::uint32_t(D.day()), 2) + Hex(std::uint32_t(D.month()), 2) +
           Hex(std::uint32_t(D.year()), 4) + Hex(std::uint32_t(T.hour()), 2) +
           Hex(std::uint32_t(T.minute()), 2) + Hex(std::uint32_t(T.second()), 2);
}

// U+00B0, U+00B2 and U+00B3 map to '*', '^' and '`'. Other characters keep their low byte. The
// text is padded on the left to eight characters or cut to the first eight, so "°C" becomes six
// spaces followed by "*C".
QByteArray TSimInstrument::SymbolText(const QString& Symbol) {
    QByteArray Wire;
    for (QChar C : Symbol) {
        switch (C.unicode()) {
        case 0xB0:
            Wire += '*';
            break;
        case 0xB2:
            Wire += '^';
            break;
        case 0xB3:
            Wire += '`';
            break;
        default:
            Wire += char(C.unicode() & 0xFF);
        }
    }
    return Wire.size() >= 8 ? Wire.left(8) : QByteArray(8 - Wire.size(), ' ') + Wire;
}

TSimInstrument::TSimInstrument(TSimConfig Config) : fConfig(std::move(Config)) {
    // A revision given as text is what the program reads: the reply forms follow it. One
    // that does not parse stays as it is, for trying the program's refusal.
    if (!fConfig.Revision.isEmpty())
        ParseRevision(fConfig.Revision, fConfig.Logger, fConfig.MainVersion, fConfig.MinorVersion);
    // Kept as wire text because SetParams replaces it with the eight bytes it receives, unchanged.
    fUserUnitWire = SymbolText(fConfig.UserUnit);
    if (fConfig.Clock.isValid()) {
        fClockBase = fConfig.Clock;
    } else {
        const QDateTime Now = QDateTime::currentDateTime();
        // Local wall time, truncated to whole seconds and marked UTC, so the reported time matches
        // the local clock with no offset applied.
        fClockBase =
            QDateTime(Now.date(),
                      QTime(Now.time().hour(), Now.time().minute(), Now.time().second()), Qt::UTC);
    }
}

QDateTime TSimInstrument::Clock(std::int64_t ElapsedMs) const {
    // fClockSetMs is 0 until SDP sets a date. Example: a date set at 5000 ms reads three seconds
    // later at 8000 ms.
    return fClockBase.addMSecs(ElapsedMs - fClockSetMs);
}

std::uint16_t TSimInstrument::Sample(int File, std::int64_t Index) const {
    const TSimLogfile& F = fConfig.Logfiles[File];
    // With two measurands the samples interleave: even indices are pressure and odd ones
    // temperature, both taken from pair Index / 2. Example: index 7 is the temperature of pair 3.
    switch (F.Measurands) {
    case 1:
        return TempIncrement(Index, F.Period);
    case 2:
        return Index % 2 ? TempIncrement(Index / 2, F.Period)
                         : PressIncrement(Wave(F.Waveform, Index / 2, F.Period));
    default:
        return PressIncrement(Wave(F.Waveform, Index, F.Period));
    }
}

void TSimInstrument::LiveValue(std::int64_t ElapsedMs, std::uint16_t& Press,
                               std::uint16_t& Temp) const {
    // Noise changes every 100 ms, the others follow the clock smoothly.
    const bool Noise = fConfig.LiveWaveform == TWaveform::Noise;
    // Noise changes once per 100 ms, so readings within the same 100 ms match. The other waveforms
    // step each millisecond over LivePeriodMs.
    Press = PressIncrement(
        Wave(fConfig.LiveWaveform, Noise ? ElapsedMs / 100 : ElapsedMs, fConfig.LivePeriodMs));
    Temp = TempIncrement(ElapsedMs, fConfig.LivePeriodMs);
}

QByteArray TSimInstrument::DeviceInfo(std::int64_t ElapsedMs) const {
    const TSimConfig& C = fConfig;
    // Every field has a fixed width, and text is padded or cut, so each field lands at a fixed
    // position. Presstype is sent as one character, which is a digit only for values 0 to 9.
    // Loggers add the file count, the total number of values and the current clock.
    QByteArray Line = C.DeviceId.toLatin1().leftJustified(12, ' ', true);
    Line += C.RevisionText().toLatin1().leftJustified(10, ' ', true);
    Line += Hex(std::uint32_t(C.Serial), 8);
    Line += SingleHex(C.PMIN) + SingleHex(C.PMAX);
    Line += Hex(std::uint32_t(C.Damping), 2) + Hex(std::uint32_t(C.Samplerate), 2) +
            Hex(std::uint32_t(C.Tempunit), 2) + Hex(std::uint32_t(C.Pressunit), 2) +
            Hex(std::uint32_t(C.Decimalplace), 2) + Hex(std::uint32_t(C.Sleeptimer), 2);
    Line += SingleHex(C.UserFactor);
    Line += fUserUnitWire;
    Line += ' ';
    Line += char('0' + C.Presstype);
    Line += Hex(std::uint32_t(C.Password), 4);
    Line += Hex(std::uint32_t(C.Sensors.size()), 2);
    if (C.Logger) {
        std::int64_t Values = 0;
        for (const TSimLogfile& F : C.Logfiles)
            Values += F.Length;
        Line += Hex(std::uint32_t(C.Logfiles.size()), 2);
        Line += Hex(std::uint32_t(Values), 8);
        Line += DateText(Clock(ElapsedMs));
    }
    return Line;
}

TSimInstrument::TReply TSimInstrument::SensorInfo(const QByteArray& Argument) const {
    int Index;
    // An index that does not parse, or is not below the sensor count, gets "Bad index".
    if (!ParseIndex(Argument, Index) || Index >= fConfig.Sensors.size()) return {true, "Bad index"};
    const TSimSensor& S = fConfig.Sensors[Index];
    QByteArray Line = Hex(std::uint32_t(S.Serial), 8) + SingleHex(S.PMIN) + SingleHex(S.PMAX) +
                      Hex(std::uint32_t(S.Pressunit), 2) + Hex(std::uint32_t(S.Tempunit), 2) +
                      Hex(std::uint32_t(S.Decplace), 2) + Hex(std::uint32_t(S.Presstype), 2);
    if (fConfig.MainVersion >= 1) Line += Hex(S.Active ? 1u : 0u, 2);
    return {true, Line};
}

TSimInstrument::TReply TSimInstrument::SetParams(const QByteArray& Command,
                                                 std::int64_t ElapsedMs) {
    // SDP, then rate, damping, temperature unit, pressure unit, decimal places, sleep timer
    // (2 digits each), password (4), factor (8), symbol (8), serial (8), date and time (14).
    if (Command.size() != 57) return {true, "Bad length"};
    std::uint32_t V[7], Factor, Serial;
    static const int Pos[7] = {3, 5, 7, 9, 11, 13, 15};
    for (int i = 0; i < 7; ++i)
        if (!ParseHex(Command.mid(Pos[i], i == 6 ? 4 : 2), V[i])) return {true, "Bad parameter"};
    if (!ParseHex(Command.mid(19, 8), Factor) || !ParseHex(Command.mid(35, 8), Serial))
        return {true, "Bad parameter"};
    const QByteArray DateField = Command.mid(43, 14);
    QDateTime NewClock;
    // A date of fourteen zeros leaves the clock running; likewise, serial 0 keeps the current
    // serial.
    if (DateField != QByteArray(14, '0')) {
        std::uint32_t D[6];
        static const int DPos[6] = {0, 2, 4, 8, 10, 12};
        static const int DLen[6] = {2, 2, 4, 2, 2, 2};
        for (int i = 0; i < 6; ++i)
            if (!ParseHex(DateField.mid(DPos[i], DLen[i]), D[i])) return {true, "Bad date"};
        // QDate takes year, month, day, while the field gives day, month, year. Example:
        // "0F0107E8080000" gives 2024-01-15 08:00:00; month 13 gives "Bad date".
        const QDate Date{int(D[2]), int(D[1]), int(D[0])};
        const QTime Time{int(D[3]), int(D[4]), int(D[5])};
        if (!Date.isValid() || !Time.isValid()) return {true, "Bad date"};
        NewClock = QDateTime(Date, Time, Qt::UTC);
    }
    TSimConfig& C = fConfig;
    C.Samplerate = int(V[0]);
    C.Damping = int(V[1]);
    C.Tempunit = int(V[2]);
    C.Pressunit = int(V[3]);
    C.Decimalplace = int(V[4]);
    C.Sleeptimer = int(V[5]);
    C.Password = int(V[6]);
    float F;
    // Reverses SingleHex: the received bits are taken as a float.
    std::memcpy(&F, &Factor, sizeof F);
    C.UserFactor = double(F);
    // The symbol is stored exactly as received, without the mapping in SymbolText.
    fUserUnitWire = Command.mid(27, 8);
    if (Serial != 0) C.Serial = std::int32_t(Serial);
    if (NewClock.isValid()) {
        fClockBase = NewClock;
        // Clock counts from this moment, so the new time starts at the value just set.
        fClockSetMs = ElapsedMs;
    }
    return {true, "ACKSDP"};
}

TSimInstrument::TReply TSimInstrument::StartFile(const QByteArray& Argument) {
    int Index;
    if (!ParseIndex(Argument, Index) || Index >= fConfig.Logfiles.size())
        return {true, "Bad index"};
    fFile = Index;
    fPosition = 0;
    // The first block is returned at once; each GNP after it sends the next block.
    return {true, NextBlock()};
}

QByteArray TSimInstrument::Trailer(int File) const {
    const TSimConfig& C = fConfig;
    const TSimLogfile& F = C.Logfiles[File];
    // A negative per-file unit or type, or a NaN range or factor, falls back to the device's
    // value.
    auto Pick = [](int Own, int Device) { return std::uint32_t(Own >= 0 ? Own : Device); };
    const QDateTime Start =
        F.Start.isValid() ? F.Start : QDateTime(QDate(2024, 1, 15), QTime(8, 0), Qt::UTC);
    QByteArray T = DateText(Start);
    T += Hex(Pick(F.Pressunit, C.Pressunit), 2);
    T += Hex(std::uint32_t(F.Samplerate), 2);
    T += Hex(Pick(F.Presstype, C.Presstype), 2);
    T += SingleHex(std::isnan(F.PMIN) ? C.PMIN : F.PMIN);
    T += SingleHex(std::isnan(F.PMAX) ? C.PMAX : F.PMAX);
    if (C.MainVersion >= 1) {
        T += Hex(Pick(F.Tempunit, C.Tempunit), 2);
        T += Hex(std::uint32_t(F.Measurands), 2);
        std::int64_t Sensor = F.SensorSerial;
        // The serial of the last active sensor is used, or 0 if no sensor is active.
        if (Sensor < 0) {
            Sensor = 0;
            for (const TSimSensor& S : C.Sensors)
                if (S.Active) Sensor = S.Serial;
        }
        T += Hex(std::uint32_t(Sensor), 8);
        T += SingleHex(std::isnan(F.UserFactor) ? C.UserFactor : F.UserFactor);
        // A null unit falls back to the device's wire text, while an empty one gives eight spaces.
        T += F.UserUnit.isNull() ? fUserUnitWire : SymbolText(F.UserUnit);
    }
    T += "EOF";
    return T;
}

QByteArray TSimInstrument::NextBlock() {
    static const char Digit[] = "0123456789ABCDEF";
    const TSimLogfile& F = fConfig.Logfiles[fFile];
    // Each sample is sent as four uppercase hex digits. Example: BlockSize 256 and Length 600 give
    // blocks of 256, 256, and then 88 plus the trailer. A file of length 0 gives just the trailer.
    const std::int64_t End = std::min<std::int64_t>(fPosition + fConfig.BlockSize, F.Length);
    QByteArray Block(qsizetype(4 * (End - fPosition)), Qt::Uninitialized);
    char* Out = Block.data();
    for (std::int64_t i = fPosition; i < End; ++i) {
        const std::uint16_t S = Sample(fFile, i);
        *Out++ = Digit[S >> 12];
        *Out++ = Digit[(S >> 8) & 15];
        *Out++ = Digit[(S >> 4) & 15];
        *Out++ = Digit[S & 15];
    }
    fPosition = End;
    if (End == F.Length) {
        Block += Trailer(fFile);
        // With no current file, a further GNP gets "Bad sequence".
        fFile = -1;
    }
    return Block;
}

TSimInstrument::TReply TSimInstrument::Handle(const QByteArray& Command, std::int64_t ElapsedMs) {
    // ESC abandons any file transfer and gets no reply.
    if (Command == "ESC") {
        fFile = -1;
        return {false, {}};
    }
    if (Command == "GDI")
        return {true, fConfig.Logging ? QByteArray("ERLOG ACTIVE") : DeviceInfo(ElapsedMs)};
    // Commands with an argument match by prefix and pass the rest of the text on; all other
    // commands must match exactly.
    if (Command.startsWith("GSI")) return SensorInfo(Command.mid(3));
    if (Command.startsWith("SDP")) return SetParams(Command, ElapsedMs);
    if (Command.startsWith("GLF")) return StartFile(Command.mid(3));
    if (Command == "GNP")
        return fFile >= 0 ? TReply{true, NextBlock()} : TReply{true, "Bad sequence"};
    if (Command == "GCV") {
        std::uint16_t P, T;
        LiveValue(ElapsedMs, P, T);
        if (fConfig.OldFirmware())
            return {true, QByteArray::number(P) + ';' + QByteArray::number(T)};
        // Example: P 32768 and T 31457 give "80007AE1", while old firmware gives "32768;31457".
        return {true, Hex(P, 4) + Hex(T, 4)};
    }
    if (Command == "DLM") {
        // With the list empty, any later GLF gets "Bad index".
        fConfig.Logfiles.clear();
        fFile = -1;
        if (fConfig.OldFirmware()) return {false, {}};
        return {true, "ACKDLM"};
    }
    // Anything not recognised above, including an empty command, gets "Bad command".
    return {true, "Bad command"};
}
