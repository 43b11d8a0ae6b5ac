// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Texts, the picture's size and the lines an SVG holds.
struct TSvgLine {
    int Points = 0;
    QRectF Box;
    QString Stroke;
};
struct TSvgContent {
    QString Text;
    QSizeF Size;
    QList<TSvgLine> Lines; // polylines, polygons and paths
};

TSvgContent ReadSvg(const QByteArray& Svg);

// A metafile converted to SVG by a reader that is not ours: wmf2svg (libwmf) for a plain
// metafile, emf2svg-conv for an enhanced one. The SVG comes back in UTF-8.
enum class TReadBack { Ok, NoReader, Failed };
TReadBack MetafileToSvg(const QByteArray& Picture, bool Wmf, QByteArray& Svg, QString& Message);
