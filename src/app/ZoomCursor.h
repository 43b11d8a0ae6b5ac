// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>

// The zoom cursor of the chart, registered as custom cursor number 1.
constexpr int crZoom = 1;

// A 32x32 two-colour magnifying glass with a plus in its lens; hot spot (7, 6), the lens
// centre.
QCursor CreateZoomCursor();
// The registered custom cursors; an unknown number gives the arrow.
void RegisterCursor(int Number, const QCursor& Cursor);
QCursor CustomCursor(int Number);
