// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/LogStats.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class TLogfile;

// The point of File whose time (logdata/SampleTime.h) lies nearest to MSecs, the earlier one
// of two equally near; -1 when File has no points.
std::int64_t NearestPoint(const TLogfile& File, std::int64_t MSecs);

// A time difference: "1.750s" below a minute (the locale's decimal point, milliseconds kept),
// from a minute on as the live recording's duration ("1m 15s", whole seconds); a negative one
// with a leading "-".
QString SpanText(std::int64_t MSecs);

// A spread or a rate, which can lie far below the display resolution of a value: four
// significant digits in fixed notation ("72.17", "10000", "0.001235"), the locale's decimal
// point; exponent notation only below 1e-6 and from 1e9 on; "- - -" for NaN or infinity.
QString SignificantText(double Value);

// One cursor of the read-out, standing on a point.
struct TCursorPoint {
    std::int64_t Point = -1; // -1: not set
    std::int64_t MSecs = 0;  // the point's time
    double Press = 0, Temp = 0;
    bool IsSet() const { return Point >= 0; }
};

// What the two measuring cursors read on a logfile, without any widget: the values at A and
// B, their differences and the change per minute from A to B, and the statistics of the points
// from the earlier to the later cursor, both included.
class TCursorReadout {
public:
    // Cursors at times A and B (nullopt: not set), each snapped to its nearest point. Index,
    // when it covers File, gives the statistics between them (for a cursor being dragged).
    TCursorReadout(const TLogfile& File, std::optional<std::int64_t> A,
                   std::optional<std::int64_t> B, const TRangeStatsIndex* Index = nullptr);

    const TCursorPoint& A() const { return fA; }
    const TCursorPoint& B() const { return fB; }
    bool HasBoth() const { return fA.IsSet() && fB.IsSet(); }
    bool HasPressure() const { return fStats.HasPressure; }
    bool HasTemperature() const { return fStats.HasTemperature; }
    // B minus A; 0 unless both are set.
    std::int64_t DeltaMSecs() const;
    double DeltaPress() const;
    double DeltaTemp() const;
    // The difference per minute; NaN unless both are set on different times.
    double SlopePress() const;
    double SlopeTemp() const;
    // The points between the cursors, both included; none unless both are set.
    const TRangeStats& Stats() const { return fStats; }

    // The read-out as a table: a header row, the "Time" row, then a row per measurand the
    // logfile holds. A cell without a value holds "- - -".
    QList<QStringList> Rows() const;
    // The table as text: cells separated by tabs, rows by line feeds.
    QString Text() const;

private:
    const TLogfile& fFile;
    TCursorPoint fA, fB;
    TRangeStats fStats;
};

// Rows as text: cells separated by tabs, each row ending with a line end.
QString RowsText(const QList<QStringList>& Rows);

// Statistics of the points from FromMSecs to ToMSecs (both included) in one line: the count
// and per measurand minimum, maximum, mean and standard deviation.
QString RangeStatsLine(const TLogfile& File, std::int64_t FromMSecs, std::int64_t ToMSecs);
