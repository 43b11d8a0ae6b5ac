// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

// The instrument side of the protocol: one command line in, at most one reply line out.
// The reply forms are built here from the protocol tables, with encoders of its own.
class TSimInstrument {
public:
    explicit TSimInstrument(TSimConfig Config);

    struct TReply {
        bool Answer = true; // false: the instrument sends nothing
        QByteArray Line;    // without line end
    };
    // Command without its CR. ElapsedMs: time since the instrument started (clock, live).
    TReply Handle(const QByteArray& Command, std::int64_t ElapsedMs);

    const TSimConfig& Config() const { return fConfig; }
    bool Reading() const { return fFile >= 0; }

    // The raw sample Index of logfile File, as the memory holds it.
    std::uint16_t Sample(int File, std::int64_t Index) const;
    // The live increments at ElapsedMs.
    void LiveValue(std::int64_t ElapsedMs, std::uint16_t& Press, std::uint16_t& Temp) const;
    // The clock at ElapsedMs.
    QDateTime Clock(std::int64_t ElapsedMs) const;

    // Wire encoders (exposed for the tests of the simulator itself).
    static QByteArray Hex(std::uint32_t Value, int Digits);
    static QByteArray SingleHex(double Value);
    static QByteArray DateText(const QDateTime& Value);
    static QByteArray SymbolText(const QString& Symbol); // ° ² ³ as * ^ `, right-aligned in 8

private:
    QByteArray DeviceInfo(std::int64_t ElapsedMs) const;
    TReply SensorInfo(const QByteArray& Argument) const;
    TReply SetParams(const QByteArray& Command, std::int64_t ElapsedMs);
    TReply StartFile(const QByteArray& Argument);
    QByteArray NextBlock();
    QByteArray Trailer(int File) const;

    TSimConfig fConfig;
    QByteArray fUserUnitWire; // the symbol as stored, 8 characters
    QDateTime fClockBase;     // the clock at fClockSetMs
    std::int64_t fClockSetMs = 0;
    int fFile = -1;             // logfile being read, -1: none
    std::int64_t fPosition = 0; // its next sample
};
