// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/Metafile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QMimeData;
class TLogChart;

// What "Export Chart" makes: a bitmap of a chosen size or a metafile of the chart's own size.
enum TPictureType { ptBitmap = 0, ptMetafile = 1 };

// The writers, chosen by a file name's extension.
enum class TPictureFormat { Bmp, Png, Wmf, Emf, Svg, Pdf };

// The writer for FileName: ".bmp", ".png", ".wmf", ".emf", ".svg" or ".pdf" in any case; a
// name with none of them is written as Type's own format (bitmap or enhanced metafile).
TPictureFormat PictureFormatFor(const QString& FileName, TPictureType Type);
// The same, but only a known extension counts; false for any other name.
bool PictureFormatFromName(const QString& FileName, TPictureFormat& Format);
bool IsVectorFormat(TPictureFormat Format);

// A bitmap side is 1 .. 16 384 pixels: larger sizes would ask for gigabytes.
constexpr int MaxPictureSide = 16384;
// The size a picture of Chart gets when nothing else is known.
constexpr int DefaultPictureWidth = 1000;
constexpr int DefaultPictureHeight = 600;

// Pictures of a chart as it is shown, with the legend below the curves and without check
// boxes. Each picture is drawn from a copy, so the chart on screen keeps its legend, check
// boxes and layout whatever happens, a failure included.
class TChartPicture {
public:
    explicit TChartPicture(const TLogChart& Screen);
    ~TChartPicture();

    // Lines below the legend: the statistics line the chart on screen shows.
    void SetNote(const QString& Text);

    // The picture size that keeps the curves' area of the screen: the legend column on the
    // right is taken off the width, the legend row below is added to the height. The design
    // default 1000 x 600 for a chart that was never laid out.
    QSize ProposedSize() const;
    // The chart's size on screen (what a metafile gets).
    QSize ScreenSize() const;

    // The chart drawn at Size; a null image when Size is out of range or the memory for it
    // could not be had.
    QImage Bitmap(QSize Size) const;
    // The chart drawn at Size as vector drawing: a metafile, an SVG or a one-page PDF of
    // exactly that size (96 pixels per inch). Empty on failure.
    QByteArray Vector(QSize Size, TPictureFormat Format) const;
    // Writes the picture in Format at Size to FileName in one piece (an old file is replaced
    // only on success); false with Error set on failure.
    bool Save(const QString& FileName, TPictureFormat Format, QSize Size, QString& Error) const;
    // What "Copy Chart" hands to the clipboard: the bitmap at Size and, with WithMetafile, an
    // enhanced metafile of the same picture beside it. Null when the bitmap could not be had.
    QMimeData* ClipboardData(QSize Size, bool WithMetafile) const;

private:
    const TLogChart& fScreen;
    std::unique_ptr<TLogChart> fChart; // the copy, legend below
};

// The MIME types under which the enhanced metafile goes to the clipboard.
QStringList EmfMimeTypes();
