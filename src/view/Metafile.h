// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class TMetafileEngine;

// The face name a metafile gives a resolved font family: the Windows name of a family made
// to the metrics of a Windows core font ("Liberation Sans" is "Arial"), else the family.
QString MetafileFaceName(const QString& Family);

// Plain Windows metafile (with the placeable header office programs expect) or enhanced
// metafile.
enum class TMetafileFormat { Wmf, Emf };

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

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    friend class TMetafileEngine;
    QSize fSize;
    TMetafileFormat fFormat;
    QByteArray fData;
    std::unique_ptr<TMetafileEngine> fEngine;
};
