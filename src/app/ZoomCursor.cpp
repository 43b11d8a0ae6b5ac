// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ZoomCursor.h"

#include <QBitmap>
#include <QHash>
#include <QPainter>

namespace {
QHash<int, QCursor>& Cursors() {
    static QHash<int, QCursor> cursors;
    return cursors;
}

// Draws the glass; Grow widens every stroke for the mask, which gives the white outline.
void DrawGlass(QPainter& p, int Grow) {
    QPen pen(Qt::color1, 2 + 2 * Grow);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7, 6), 5.5, 5.5);
    pen.setWidth(4 + 2 * Grow);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(12, 11), QPointF(19, 18));
}
} // namespace

QCursor CreateZoomCursor() {
    QBitmap image(32, 32);
    QBitmap mask(32, 32);
    image.clear();
    mask.clear();
    {
        // The mask covers the outline and the lens, so the lens shows white.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::color1);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(7, 6), 7.5, 7.5);
        DrawGlass(p, 1);
    }
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        DrawGlass(p, 0);
        p.setPen(QPen(Qt::color1, 1));
        p.drawLine(4, 6, 10, 6); // the plus
        p.drawLine(7, 3, 7, 9);
    }
    return QCursor(image, mask, 7, 6);
}

void RegisterCursor(int Number, const QCursor& Cursor) {
    Cursors().insert(Number, Cursor);
}

QCursor CustomCursor(int Number) {
    return Cursors().value(Number, QCursor(Qt::ArrowCursor));
}
