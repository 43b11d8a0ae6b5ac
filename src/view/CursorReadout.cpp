// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/CursorReadout.h"

#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// The value of a difference or a change per minute that cannot be computed; Rows shows a
// non-finite slope as the no-value text.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Snaps one cursor time to a point and reads that point's time and values. An unset time, or a
// file without points (NearestPoint gives -1), returns the default cursor with Point -1, so
// IsSet() is false.
TCursorPoint PointAt(const TLogfile& File, std::optional<std::int64_t> MSecs) {
    TCursorPoint c;
    if (!MSecs) return c;
    c.Point = NearestPoint(File, *MSecs);
    if (c.Point < 0) return c;
    c.MSecs = SampleMSecs(File, c.Point);
    // The statistics of one point are its values, converted as everywhere else.
    const TRangeStats one = RangeStats(File, c.Point, c.Point + 1);
    // For a one-point range Min and Max are the same value, so taking Min reads the point itself.
    c.Press = one.Pressure.Min;
    c.Temp = one.Temperature.Min;
    return c;
}

} // namespace

// Uses the interval to find the candidate directly rather than searching. k is the point at or
// before MSecs, then the actual times of k and k+1 decide, k on a tie. Example: start 0, step
// 1000, MSecs 1500 gives k = 1; 1500 - 1000 = 500 and 2000 - 1500 = 500, so point 1. MSecs 1600
// gives 600 > 400, so point 2.
std::int64_t NearestPoint(const TLogfile& File, std::int64_t MSecs) {
    const std::int64_t n = LogPointCount(File);
    if (n == 0) return -1;
    const std::int64_t step = File.IntervalMs();
    const std::int64_t start = SampleMSecs(File, 0);
    // A non-positive interval cannot be divided by, so every time maps to the first point; times
    // at or before the start do too.
    if (step <= 0 || MSecs <= start) return 0;
    const std::int64_t end = SampleMSecs(File, n - 1);
    // Clamping at the last point keeps k + 1 below within the points.
    if (MSecs >= end) return n - 1;
    const std::int64_t k = (MSecs - start) / step; // point at or before MSecs
    return MSecs - SampleMSecs(File, k) <= SampleMSecs(File, k + 1) - MSecs ? k : k + 1;
}

QString SignificantText(double Value) {
    if (!std::isfinite(Value)) return LogfileText::NoValue;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double a = std::fabs(Value);
    // Zero has no logarithm, so it is answered before log10 is taken.
    if (a == 0) return locale.toString(0);
    // Outside this band fixed notation would need very many digits, so 'g' with four significant
    // digits is used instead.
    if (a < 1e-6 || a >= 1e9) return locale.toString(Value, 'g', 4);
    // Decimals that leave four significant digits; none for a value of four digits or more,
    // which is rounded to four significant ones.
    const int lead = int(std::floor(std::log10(a))); // 10^lead <= a < 10^(lead + 1)
    // Rounds to a multiple of 10^(lead - 3), which keeps four significant digits: 12344 has lead
    // 4, unit 10, and gives "12340".
    if (lead >= 3) {
        const double unit = std::pow(10.0, lead - 3);
        return locale.toString(std::round(Value / unit) * unit, 'f', 0);
    }
    // Three minus lead decimals: 72.174 has lead 1 and gets 2 decimals, "72.17"; 0.004567 has lead
    // -3 and gets 6.
    return locale.toString(Value, 'f', 3 - lead);
}

// The magnitude is formatted and the sign put in front, so -1750 gives "-1.750s". From a minute
// on, integer division drops the milliseconds: 75999 ms passes 75 s to DurationText.
QString SpanText(std::int64_t MSecs) {
    const QString sign = MSecs < 0 ? QStringLiteral("-") : QString();
    const std::int64_t a = MSecs < 0 ? -MSecs : MSecs;
    if (a < 60000) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return sign + locale.toString(double(a) / 1000, 'f', 3) + u's';
    }
    return sign + DurationText(a / 1000);
}

// fA and fB are snapped in the initialiser list before the body uses them for the statistics.
TCursorReadout::TCursorReadout(const TLogfile& File, std::optional<std::int64_t> A,
                               std::optional<std::int64_t> B, const TRangeStatsIndex* Index)
    : fFile(File), fA(PointAt(File, A)), fB(PointAt(File, B)) {
    // std::minmax orders the two points, so the range runs from the earlier cursor whichever of A
    // and B that is, and last + 1 includes the later one. The index is used only when it covers
    // this file; otherwise the statistics are computed directly.
    if (HasBoth()) {
        const auto [first, last] = std::minmax(fA.Point, fB.Point);
        fStats = Index && Index->Covers(File) ? Index->Stats(first, last + 1)
                                              : RangeStats(File, first, last + 1);
    } else {
        fStats = RangeStats(File, 0, 0); // which measurands, no points
    }
}

std::int64_t TCursorReadout::DeltaMSecs() const {
    return HasBoth() ? fB.MSecs - fA.MSecs : 0;
}

double TCursorReadout::DeltaPress() const {
    return HasBoth() && HasPressure() ? fB.Press - fA.Press : NaN;
}

double TCursorReadout::DeltaTemp() const {
    return HasBoth() && HasTemperature() ? fB.Temp - fA.Temp : NaN;
}

// Milliseconds are turned into minutes: a rise of 2 over 30000 ms gives 2 / 0.5 = 4 per minute. A
// zero span (cursors on one point, or not both set) gives NaN instead of a division by zero.
double TCursorReadout::SlopePress() const {
    const std::int64_t dt = DeltaMSecs();
    return dt != 0 ? DeltaPress() / (double(dt) / 60000) : NaN;
}

double TCursorReadout::SlopeTemp() const {
    const std::int64_t dt = DeltaMSecs();
    return dt != 0 ? DeltaTemp() / (double(dt) / 60000) : NaN;
}

QList<QStringList> TCursorReadout::Rows() const {
    const QString none = LogfileText::NoValue;
    const auto time = [&none](const TCursorPoint& C) {
        return C.IsSet() ? DateTimeToStrMs(MSecsToDateTime(C.MSecs)) : none;
    };
    QList<QStringList> rows;
    rows << QStringList{QString(),
                        QStringLiteral("A"),
                        QStringLiteral("B"),
                        QStringLiteral("Δ"),
                        QStringLiteral("per min"),
                        QStringLiteral("Points"),
                        QStringLiteral("Min"),
                        QStringLiteral("Max"),
                        QStringLiteral("Mean"),
                        QStringLiteral("Std. dev.")};
    // Every row has ten cells in the header's column order. The Time row fills only Δ and Points,
    // so the columns still line up after RowsText joins them with tabs.
    rows << QStringList{QStringLiteral("Time"),
                        time(fA),
                        time(fB),
                        HasBoth() ? SpanText(DeltaMSecs()) : none,
                        QString(),
                        HasBoth() ? QString::number(fStats.Points) : none,
                        QString(),
                        QString(),
                        QString(),
                        QString()};
    // Without both cursors the range is empty, and the statistic cells show the no-value text.
    const bool stats = fStats.Points > 0;
    // Value is a pointer to member, so one lambda reads Press or Temp from either cursor. Values
    // go through ToStr at the logfile's resolution, while Std and the slope use SignificantText.
    const auto measurand = [&](const QString& Name, const QString& Unit, auto ToStr,
                               double TCursorPoint::*Value, double Delta, double Slope,
                               const TMeasurandStats& S) {
        const auto text = [&](double V) { return ToStr(V) + u' ' + Unit; };
        const auto at = [&](const TCursorPoint& C) { return C.IsSet() ? text(C.*Value) : none; };
        rows << QStringList{Name,
                            at(fA),
                            at(fB),
                            HasBoth() ? text(Delta) : none,
                            std::isfinite(Slope)
                                ? SignificantText(Slope) + u' ' + Unit + QStringLiteral("/min")
                                : none,
                            QString(),
                            stats ? text(S.Min) : none,
                            stats ? text(S.Max) : none,
                            stats ? text(S.Mean) : none,
                            stats ? SignificantText(S.Std) + u' ' + Unit : none};
    };
    if (HasPressure())
        measurand(
            QStringLiteral("Pressure"), fFile.PressUnitStr(),
            [this](double V) { return fFile.PressToStr(V); }, &TCursorPoint::Press, DeltaPress(),
            SlopePress(), fStats.Pressure);
    if (HasTemperature())
        measurand(
            QStringLiteral("Temperature"), fFile.TempUnitStr(),
            [this](double V) { return fFile.TempToStr(V); }, &TCursorPoint::Temp, DeltaTemp(),
            SlopeTemp(), fStats.Temperature);
    return rows;
}

QString TCursorReadout::Text() const {
    return RowsText(Rows());
}

// Every row ends with a line feed, the last one included, so an empty list gives "\n".
QString RowsText(const QList<QStringList>& Rows) {
    QStringList lines;
    for (const QStringList& row : Rows)
        lines << row.join(u'\t');
    return lines.join(u'\n') + u'\n';
}

QString RangeStatsLine(const TLogfile& File, std::int64_t FromMSecs, std::int64_t ToMSecs) {
    std::int64_t first = 0, last = 0;
    // Converts the two times into the range of points that RangeStats reads.
    PointsInTime(File, FromMSecs, ToMSecs, first, last);
    const TRangeStats s = RangeStats(File, first, last);
    QString line = QStringLiteral("Visible range: %1 points").arg(s.Points);
    // With no points only the count is given, with no part per measurand.
    if (s.Points == 0) return line;
    const auto measurand = [&](const char* Name, const TMeasurandStats& S, const QString& Unit,
                               auto ToStr) {
        // The line wraps in a narrow window, but never between a number and its unit.
        const QString u = QChar(0x00A0) + Unit;
        // Four spaces separate each measurand's part from what comes before it.
        line += QStringLiteral("    %1: min %2, max %3, mean %4, std. dev. %5")
                    .arg(QLatin1String(Name), ToStr(S.Min) + u, ToStr(S.Max) + u, ToStr(S.Mean) + u,
                         SignificantText(S.Std) + u);
    };
    if (s.HasPressure)
        measurand("Pressure", s.Pressure, File.PressUnitStr(),
                  [&File](double V) { return File.PressToStr(V); });
    if (s.HasTemperature)
        measurand("Temperature", s.Temperature, File.TempUnitStr(),
                  [&File](double V) { return File.TempToStr(V); });
    return line;
}
