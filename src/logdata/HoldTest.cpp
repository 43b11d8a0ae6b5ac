// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/HoldTest.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {
// Times beyond this (about 30000 years) are refused, so that the checkpoints' exact integer
// arithmetic (times times at most 24) cannot overflow.
constexpr std::int64_t kTimeLimit = 1'000'000'000'000'000;

// Division that rounds toward minus infinity for a positive B, where / truncates toward zero:
// FloorDiv(-7, 2) is -((7 - 1) / 2) - 1 = -4, while -7 / 2 is -3.
std::int64_t FloorDiv(std::int64_t A, std::int64_t B) {
    return A >= 0 ? A / B : -((-A - 1) / B) - 1;
}

// With both measurands pressure of point K lies at 2K and temperature at 2K + 1; with pressure
// only, pressure lies at K. Temperature always reads 2K + 1, so it may only be called when both
// measurands are held, which the evaluation guards with HasTemperature.
struct TReader {
    const TLogfile& File;
    int M;
    TPressScale Scale;
    explicit TReader(const TLogfile& F) : File(F), M(F.Measurands()), Scale(F.PressScale()) {}
    double Pressure(std::int64_t K) const {
        return Scale.Apply(File.Data()[std::size_t(M == 2 ? 2 * K : K)]);
    }
    double Temperature(std::int64_t K) const {
        return double(File.IncToFloatTemp(File.Data()[std::size_t(2 * K + 1)]));
    }
};

// Rounds to ten significant digits through text, then prints the shortest form in Locale:
// 0.6200000000000001 becomes 0.62 before the locale formats it.
QString Number(double V, const QLocale& Locale) {
    // Ten significant digits hide the rounding of a difference (0.6200000000000001).
    const double shown = QString::number(V, 'g', 10).toDouble();
    return Locale.toString(shown, 'g', QLocale::FloatingPointShortest);
}
} // namespace

// The checks run in order, and the first that fails ends the evaluation with Error set and Ok
// false; only a result that reaches the end has Ok true.
THoldTestResult EvaluateHoldTest(const TLogfile& File, const THoldTestInput& In) {
    THoldTestResult r;
    const auto fail = [&r](const char* Why) {
        r.Error = QString::fromUtf8(Why);
        return r;
    };
    const int m = File.Measurands();
    if (m != 0 && m != 2) return fail("the logfile holds no pressure");
    if (!std::isfinite(In.MaxDrop) || In.MaxDrop < 0)
        return fail("the allowed drop must be a number of at least 0");
    if (In.HasNominal && !std::isfinite(In.Nominal))
        return fail("the nominal pressure must be a number");
    if (!std::isfinite(In.AverageSeconds) || In.AverageSeconds < 0 || In.AverageSeconds > 1e9)
        return fail("the averaging time must be a number of seconds from 0 to 1000000000");
    if (In.Checkpoints < 1 || In.Checkpoints > 24)
        return fail("the number of checkpoint intervals must lie from 1 to 24");
    if (In.HasTempCoefficient && !std::isfinite(In.TempCoefficient))
        return fail("the temperature coefficient must be a number");
    if (In.HasTempCoefficient && m != 2)
        return fail("the temperature correction needs a logfile with temperature");
    if (In.FromMSecs > In.ToMSecs) return fail("the window ends before it starts");
    if (std::abs(In.FromMSecs) > kTimeLimit || std::abs(In.ToMSecs) > kTimeLimit)
        return fail("the window lies outside the years a logfile can hold");

    PointsInTime(File, In.FromMSecs, In.ToMSecs, r.First, r.Last);
    if (r.Last - r.First < 2) return fail("the window holds fewer than two points");
    r.FirstMSecs = SampleMSecs(File, r.First);
    r.LastMSecs = SampleMSecs(File, r.Last - 1);
    r.HasTemperature = m == 2;
    const TReader read(File);

    // The points averaged at either end: at least the first and the last point, also when the
    // window's bound lies between points.
    const auto averageMs = std::int64_t(std::llround(In.AverageSeconds * 1000.0));
    std::int64_t s0 = 0, s1 = 0, e0 = 0, e1 = 0;
    // The start range is [From, From + S], cut at To; when it holds no point, the window's first
    // point stands alone. Example: points every 1000 ms from 0, From 500, S 1 s: the range [500,
    // 1500] holds only the point at 1000.
    PointsInTime(File, In.FromMSecs, std::min(In.FromMSecs + averageMs, In.ToMSecs), s0, s1);
    if (s1 <= s0) s0 = r.First, s1 = r.First + 1;
    // Mirrored at the end: [To - S, To], cut at From, with the window's last point alone when it
    // holds none.
    PointsInTime(File, std::max(In.ToMSecs - averageMs, In.FromMSecs), In.ToMSecs, e0, e1);
    if (e1 <= e0) e0 = r.Last - 1, e1 = r.Last;
    r.StartPoints = s1 - s0;
    r.EndPoints = e1 - e0;
    const auto mean = [](std::int64_t A, std::int64_t B, auto Value) {
        long double sum = 0;
        for (std::int64_t k = A; k < B; ++k)
            sum += Value(k);
        return double(sum / (B - A));
    };
    const auto pressure = [&read](std::int64_t K) { return read.Pressure(K); };
    const auto temperature = [&read](std::int64_t K) { return read.Temperature(K); };
    r.StartPressure = mean(s0, s1, pressure);
    r.EndPressure = mean(e0, e1, pressure);

    // One pass for the minimum (at its earliest point) and the temperature's range.
    r.MinPressure = read.Pressure(r.First);
    // The minimum is replaced only by a strictly lower value, so of equal minima the earliest
    // point is kept.
    r.MinPoint = r.First;
    if (r.HasTemperature) r.MinTemperature = r.MaxTemperature = read.Temperature(r.First);
    for (std::int64_t k = r.First + 1; k < r.Last; ++k) {
        const double p = read.Pressure(k);
        if (p < r.MinPressure) r.MinPressure = p, r.MinPoint = k;
        if (r.HasTemperature) {
            const double t = read.Temperature(k);
            r.MinTemperature = std::min(r.MinTemperature, t);
            r.MaxTemperature = std::max(r.MaxTemperature, t);
        }
    }
    r.MinMSecs = SampleMSecs(File, r.MinPoint);

    r.Change = r.EndPressure - r.StartPressure;
    // A percentage is taken of the start pressure's magnitude: 2 per cent of a start of 10 allows
    // a drop of 0.2.
    r.AllowedDrop =
        In.MaxDropPercent ? In.MaxDrop / 100.0 * std::fabs(r.StartPressure) : In.MaxDrop;
    // Values that differ only by the rounding of their arithmetic count as equal: a drop of
    // exactly the allowed amount passes, equal deltas are not "faster".
    const double eps =
        1e-9 * std::max({1.0, std::fabs(r.StartPressure), std::fabs(r.EndPressure), r.AllowedDrop,
                         In.HasNominal ? std::fabs(In.Nominal) : 0.0});
    // The tolerance eps is 1e-9 times the largest magnitude among 1, the start, the end, the
    // allowed drop and the nominal, so a change within it counts as Stable.
    r.Direction = r.Change < -eps  ? THoldDirection::Falling
                  : r.Change > eps ? THoldDirection::Rising
                                   : THoldDirection::Stable;
    if (r.HasTemperature) {
        r.StartTemperature = mean(s0, s1, temperature);
        r.EndTemperature = mean(e0, e1, temperature);
    }
    r.DecidingChange = r.Change;
    if (In.HasTempCoefficient) {
        r.HasCorrectedChange = true;
        // The coefficient times the temperature's rise is taken off the change: a coefficient of
        // 0.01 and a rise of 5 turn a change of -0.2 into -0.25.
        r.CorrectedChange = r.Change - In.TempCoefficient * (r.EndTemperature - r.StartTemperature);
        r.DecidingChange = r.CorrectedChange;
    }
    r.HasNominal = In.HasNominal;
    r.Nominal = In.Nominal;
    r.Drop = std::max(0.0, -r.DecidingChange);
    r.DropExceeded = r.Drop > r.AllowedDrop + eps;
    // The nominal is checked against the lowest single point of the window, not against the
    // averaged start or end.
    r.BelowNominal = In.HasNominal && r.MinPressure < In.Nominal - eps;
    r.Passed = !r.DropExceeded && !r.BelowNominal;

    // Checkpoint i targets From + i * (To - From) / K; compared as K times the time, so that
    // a tie is a tie and the earlier point takes it.
    const std::int64_t k = In.Checkpoints;
    const std::int64_t start = SampleMSecs(File, 0);
    const std::int64_t step = File.IntervalMs();
    const std::int64_t span = In.ToMSecs - In.FromMSecs;
    for (std::int64_t i = 0; i <= k; ++i) {
        std::int64_t point = r.First;
        // With a step of zero or less every point lies at the start time, so each checkpoint takes
        // the window's first point.
        if (step > 0) {
            // The target is K times the checkpoint's time, which avoids a division by K. below is
            // the last point at or before that time, and a and b are it and the next point, both
            // held inside the window. Example: start 0, step 1000, From 0, To 10000, K 4, i 1: the
            // target is 10000 and below = FloorDiv(10000, 4000) = 2. Points 2 and 3 each lie 2000
            // from the target, and the tie goes to point 2 at 2000 ms.
            const std::int64_t target = k * In.FromMSecs + i * span; // K times the time
            const std::int64_t below = FloorDiv(target - k * start, k * step);
            const std::int64_t a = std::clamp(below, r.First, r.Last - 1);
            const std::int64_t b = std::clamp(below + 1, r.First, r.Last - 1);
            const auto distance = [&](std::int64_t P) {
                return std::abs(k * (start + P * step) - target);
            };
            point = distance(b) < distance(a) ? b : a;
        }
        THoldCheckpoint c;
        c.Point = point;
        c.MSecs = SampleMSecs(File, point);
        c.Pressure = read.Pressure(point);
        if (!r.Checkpoints.empty()) {
            const THoldCheckpoint& prev = r.Checkpoints.back();
            c.HasDelta = true;
            c.Delta = c.Pressure - prev.Pressure;
            // Faster needs a delta before this one, so it can only be set from the third
            // checkpoint on; a delta larger by no more than eps does not count.
            c.Faster = prev.HasDelta && std::fabs(c.Delta) > std::fabs(prev.Delta) + eps;
        }
        r.Checkpoints.push_back(c);
    }
    r.Ok = true;
    return r;
}

QStringList HoldTestReasons(const THoldTestResult& R, const QString& PressUnit,
                            const QLocale& Locale, int Decimals) {
    QStringList reasons;
    if (!R.Ok) return reasons;
    const QString unit = PressUnit.isEmpty() ? QString() : u' ' + PressUnit;
    // Two decimals beyond the logfile's resolution: enough for a typed criterion and for
    // the means and differences, without the noise of their last binary digits.
    const auto value = [&](double V) {
        if (Decimals < 0) return Number(V, Locale);
        // Rounds to Decimals + 2 places: with Decimals 1 the scale is 1000, and 0.12345 reads as
        // 0.123.
        const double scale = std::pow(10.0, Decimals + 2);
        return Locale.toString(std::round(V * scale) / scale, 'g', QLocale::FloatingPointShortest);
    };
    if (R.DropExceeded) {
        QString drop = value(R.Drop), allowed = value(R.AllowedDrop);
        // Rounded alike, the two would read as equal: all their digits tell them apart.
        if (drop == allowed) {
            // When the rounded texts match, both are printed with Number's ten significant digits,
            // so a drop just over the allowed one does not read as equal to it.
            drop = Number(R.Drop, Locale);
            allowed = Number(R.AllowedDrop, Locale);
        }
        // %2 is the unit with its leading space and follows both numbers; an empty unit leaves the
        // numbers bare.
        reasons << (R.HasCorrectedChange
                        ? QStringLiteral("The pressure dropped by %1%2 after the temperature "
                                         "correction, more than the allowed %3%2.")
                        : QStringLiteral("The pressure dropped by %1%2, more than the allowed "
                                         "%3%2."))
                       .arg(drop, unit, allowed);
    }
    if (R.BelowNominal) {
        QString min = value(R.MinPressure), nominal = value(R.Nominal);
        if (min == nominal) {
            min = Number(R.MinPressure, Locale);
            nominal = Number(R.Nominal, Locale);
        }
        reasons << QStringLiteral("The minimum pressure %1%2 at %3 lies below the nominal "
                                  "pressure %4%2.")
                       .arg(min, unit, IsoDateTimeText(R.MinMSecs), nominal);
    }
    return reasons;
}
