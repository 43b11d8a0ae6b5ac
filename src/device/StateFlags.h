// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The state flags that the instrument operations set and read through their host: the
// connection's (connected, with a logger, an operation running, a recording running) and what
// it brought (logfiles loaded, a recording held). Bits 0x01 and 0x80 are unused.
enum TStateFlag : std::uint8_t {
    asConnected = 0x02,
    asHasLogger = 0x04,
    asBusy = 0x08,
    asMeasuring = 0x10,
    asLogData = 0x20,
    asLiveData = 0x40,
};

// Every way of losing the connection clears these together.
constexpr std::uint8_t DisconnectMask = asConnected | asBusy | asMeasuring;
