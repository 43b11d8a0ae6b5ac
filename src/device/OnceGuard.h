// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Marks a flag for its lifetime, and tells whether it was the first to do so: a piece of work
// that lets pending events run (an exchange, SwitchAppState) and must not start again among
// them takes one and returns when it is false.
class TOnceGuard {
public:
    explicit TOnceGuard(bool& Running) : fRunning(Running), fFirst(!Running) { fRunning = true; }
    ~TOnceGuard() {
        if (fFirst) fRunning = false;
    }
    TOnceGuard(const TOnceGuard&) = delete;
    TOnceGuard& operator=(const TOnceGuard&) = delete;
    explicit operator bool() const { return fFirst; }

private:
    bool& fRunning;
    bool fFirst;
};
