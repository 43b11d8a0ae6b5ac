// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Ranges and the user unit factor keep the instrument's extended precision.
using Extended = long double;

// Days since 30 December 1899 (local time); the fraction is the time of day.
using TDateTime = double;

// Defines Name() and SetName(v) over the field fName.
#define TARVO_PROPERTY(Type, Name)                                                                 \
    Type Name() const {                                                                            \
        return f##Name;                                                                            \
    }                                                                                              \
    void Set##Name(Type Value) {                                                                   \
        f##Name = Value;                                                                           \
    }
