// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QCPAbstractItem;
class QCPAxis;
class TLogChart;
class TLogfile;

// The limits of a log chart: each a dashed line across the plot on its measurand's axis, the
// outside beyond it hatched in a light tint of the curve's colour, under the grid and the
// curves. A child of its chart; the items follow the series on show at each drawing, and a
// copy of the chart for a picture or a print takes them along.
class TChartLimits : public QObject {
    Q_OBJECT
public:
    // The limits of Chart, made on first use.
    static TChartLimits& Of(TLogChart& Chart);
    // The limits of Chart, or null when none were ever set.
    static const TChartLimits* Find(const TLogChart& Chart);

    void Set(const TLimits& Press, const TLimits& Temp);
    // The axes of pressure and temperature that the chart shows now (null: none or hidden).
    void Axes(QCPAxis*& Press, QCPAxis*& Temp) const;
    // A copy of a chart has series without a logfile: its limits take the axes given.
    void FixAxes(QCPAxis* Press, QCPAxis* Temp);
    const TLimits& Press() const { return fPress; }
    const TLimits& Temp() const { return fTemp; }
    // The items as they stand now (for each limit its line, then its shade), made anew when
    // the series, their axes or colours changed.
    const std::vector<QCPAbstractItem*>& Items();

private:
    explicit TChartLimits(TLogChart& Chart);
    void Update();
    void Clear();
    void Add(QCPAxis* Axis, double Value, bool High, bool Pressure, const QColor& Color,
             const QString& Name);

    TLogChart& fChart;
    TLimits fPress, fTemp;
    bool fFixed = false;
    QCPAxis* fFixedPress = nullptr;
    QCPAxis* fFixedTemp = nullptr;
    std::vector<QCPAbstractItem*> fItems;
    QString fState; // what the items were made for
};

// The copy of a chart for a picture or a print shows the limits of From.
void CopyLimits(const TLogChart& From, TLogChart& To);

// Limits given in a pressure unit of the fixed table (UnitCode), or a temperature unit, in the
// unit of File (a user unit through its factor); none when File's unit gives no conversion.
TLimits PressLimitsIn(const TLogfile& File, const TLimits& Limits, int UnitCode);
TLimits TempLimitsIn(const TLogfile& File, const TLimits& Limits, int UnitCode);
