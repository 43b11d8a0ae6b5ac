// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/StateFlags.h"

#include <cstdint>
#include <functional>
#include <utility>

// The one application state. Flags are changed only by setting and clearing them in one step,
// never by writing back a copy: a copy taken before a nested event loop (a message box, an
// exchange) would undo what happened meanwhile, such as the connection ending. Each change
// runs the window's derivation of its controls (SwitchAppState) once.
class TAppState {
public:
    explicit TAppState(std::function<void()> OnChange = {}) : fOnChange(std::move(OnChange)) {}
    TAppState(const TAppState&) = delete;
    TAppState& operator=(const TAppState&) = delete;

    std::uint8_t Flags() const { return fFlags; }
    bool Has(std::uint8_t Flag) const { return (fFlags & Flag) != 0; }
    // Sets the flags of Set and clears those of Clear (Set wins), then applies the state.
    // Change(0, 0) applies it again, for controls that follow data beside the flags.
    void Change(std::uint8_t Set, std::uint8_t Clear = 0) {
        fFlags = std::uint8_t((fFlags & ~Clear) | Set);
        if (fOnChange) fOnChange();
    }

private:
    std::uint8_t fFlags = 0;
    std::function<void()> fOnChange;
};
