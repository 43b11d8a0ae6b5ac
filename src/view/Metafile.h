// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class QCustomPlot;
class TMetafileEngine;

// Plain Windows metafile (with the placeable header office programs expect) or enhanced
// metafile.
enum class TMetafileFormat { Wmf, Emf };

// A name ending in ".wmf" (any case) is a plain Windows metafile, any other an enhanced one.
TMetafileFormat MetafileFormatFor(const QString& FileName);

// A vector picture as a Windows metafile: lines, fills and text become metafile records, so
// the picture stays sharp at any size. One logical unit is one pixel of Size (96 per inch);
// sides are kept within 1 .. 16 384 so that every coordinate fits the 16-bit records.
class TMetafile : public QPaintDevice {
public:
    static constexpr int MaxSide = 16384;

    TMetafile(QSize Size, TMetafileFormat Format);
    ~TMetafile() override;

    QPaintEngine* paintEngine() const override;
    TMetafileFormat Format() const { return fFormat; }
    QSize Size() const { return fSize; }
    // The file's bytes once the painter has ended; empty before.
    QByteArray Data() const { return fData; }
    // Writes Data() to FileName in one piece (an old file is replaced only on success).
    bool Save(const QString& FileName) const;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    friend class TMetafileEngine;
    QSize fSize;
    TMetafileFormat fFormat;
    QByteArray fData;
    std::unique_ptr<TMetafileEngine> fEngine;
};

// Chart drawn at Size into a metafile of Format, curves as lines and texts as text; the chart
// is laid out at Size for the drawing only and afterwards is as it was.
QByteArray ChartMetafile(QCustomPlot& Chart, QSize Size, TMetafileFormat Format);
// The same written to FileName in the format its name asks for; false when the file could
// not be written (an old file stays as it was).
bool SaveChartMetafile(QCustomPlot& Chart, QSize Size, const QString& FileName);
