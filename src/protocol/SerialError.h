// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// Result of every protocol operation; the value is what the instrument layer reports.
enum TSerialError : std::uint8_t {
    seNone = 0,
    seSomeError,
    seBadCommand,
    seBadID,
    seBadSoftrev,
    seInteger,
    seFloat,
    seDatetime,
    seMeasure,
    seTxError,
    seLengthError,
    seListError,
    seLoggerActive,
    sePresstype,
    seRangeError,
    seSetParams,
    seComTimeout,
    seComOpenError,
    seNoCom,
    seInvalidChar,
};

constexpr int SerialErrorCount = 20;

// The text the user sees for a code; empty for seNone.
QString SerialErrorMessage(TSerialError Code);
// The enumerator's name ("seLengthError"), for logs and test output.
const char* SerialErrorName(TSerialError Code);
