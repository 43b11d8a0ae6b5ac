// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli stats: minimum, maximum, mean and spread of a logfile's points in a time range.
#include "CliCommands.h"

#include "logdata/Excursions.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/Tarvo.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>
#include <cmath>
#include <limits>

namespace {
// Used both in the usage text of error messages and as the usage line of the registration, so the
// two cannot drift apart.
const char* const kUsage = "stats FILE.tvl [--logfile N] [--from T] [--to T] [--high X] [--low Y] "
                           "[--temp-high X] [--temp-low Y] [--json]";

int Usage(const QString& Why) {
    return CliFail(ExitUsage, Why + QStringLiteral("; usage: tarvo-cli ") + QLatin1String(kUsage));
}

// A limit's value as scripts write it, whatever the locale.
bool ReadLimit(const QString& Text, double& Value) {
    // The C locale makes "1.5" parse even where the user's locale writes "1,5"; "1,5" itself is
    // refused. Values that are not finite, such as "inf" or "nan", are refused as well.
    bool ok = false;
    Value = QLocale::c().toDouble(Text, &ok);
    return ok && std::isfinite(Value);
}

// A limit that was not given becomes JSON null rather than being left out, so "high" and "low" are
// always present.
QJsonValue LimitJson(bool Has, double Value) {
    return Has ? QJsonValue(Value) : QJsonValue(QJsonValue::Null);
}

// Durations are stored in milliseconds but written in seconds. For example, a DurationMs of 2500
// becomes a duration_s of 2.5.
QJsonObject ExcursionJson(const TExcursion& E) {
    return QJsonObject{{QLatin1String("side"), E.Side == TLimitSide::High ? "high" : "low"},
                       {QLatin1String("from"), IsoDateTimeText(E.FirstMSecs)},
                       {QLatin1String("to"), IsoDateTimeText(E.LastMSecs)},
                       {QLatin1String("points"), qint64(E.Points)},
                       {QLatin1String("duration_s"), double(E.DurationMs) / 1000.0},
                       {QLatin1String("extreme"), E.Extreme}};
}

// "first" repeats events[0], or is null when the range had no excursion.
QJsonObject LimitsJson(const TLimits& L, const TExcursionList& X) {
    QJsonArray events;
    for (const TExcursion& e : X.Events)
        events.append(ExcursionJson(e));
    return QJsonObject{{QLatin1String("high"), LimitJson(L.HasHigh, L.High)},
                       {QLatin1String("low"), LimitJson(L.HasLow, L.Low)},
                       {QLatin1String("events"), events},
                       {QLatin1String("points_outside"), qint64(X.PointsOutside)},
                       {QLatin1String("time_outside_s"), double(X.TimeOutsideMs) / 1000.0},
                       {QLatin1String("first"), X.Events.empty()
                                                    ? QJsonValue(QJsonValue::Null)
                                                    : QJsonValue(ExcursionJson(X.Events.front()))}};
}

void WriteLimitsText(QTextStream& Out, const TLimits& L, const TExcursionList& X,
                     const QString& Unit) {
    // Text output uses the user's locale with no group separators, and the shortest form that
    // reads back exactly. For example, 1234.5 prints as "1234,5" under a locale with a decimal
    // comma.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&locale](double V) {
        return locale.toString(V, 'g', QLocale::FloatingPointShortest);
    };
    Out << "  Limits:";
    // Only the limits that were given appear; a run with only --low prints "Limits:  low Y".
    if (L.HasHigh) Out << "  high " << number(L.High);
    if (L.HasLow) Out << "  low " << number(L.Low);
    Out << '\n'
        << "  Outside: " << X.PointsOutside << " points, "
        << number(double(X.TimeOutsideMs) / 1000.0) << " s, " << X.Events.size() << " excursions\n";
    for (const TExcursion& e : X.Events)
        Out << "    " << (e.Side == TLimitSide::High ? "high" : "low ") << "  "
            << IsoDateTimeText(e.FirstMSecs) << " - " << IsoDateTimeText(e.LastMSecs) << "  "
            << e.Points << " points  " << number(double(e.DurationMs) / 1000.0) << " s  "
            << (e.Side == TLimitSide::High ? "max " : "min ") << number(e.Extreme) << ' ' << Unit
            << '\n';
}

QJsonObject MeasurandJson(const TLogfile& File, const TMeasurandStats& S, const QString& Unit) {
    return QJsonObject{{QLatin1String("unit"), Unit},
                       {QLatin1String("min"), S.Min},
                       {QLatin1String("max"), S.Max},
                       {QLatin1String("mean"), S.Mean},
                       {QLatin1String("std"), S.Std},
                       {QLatin1String("min_at"), IsoDateTimeText(SampleMSecs(File, S.MinAt))},
                       {QLatin1String("max_at"), IsoDateTimeText(SampleMSecs(File, S.MaxAt))}};
}

void WriteMeasurandText(QTextStream& Out, const TLogfile& File, const char* Name,
                        const TMeasurandStats& S, const QString& Unit) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&locale](double V) {
        return locale.toString(V, 'g', QLocale::FloatingPointShortest);
    };
    Out << Name << " [" << Unit << "]\n";
    // MinAt and MaxAt are point indexes; SampleMSecs turns them into the instrument's times before
    // formatting.
    Out << "  Min:   " << number(S.Min) << "  at " << IsoDateTimeText(SampleMSecs(File, S.MinAt))
        << '\n';
    Out << "  Max:   " << number(S.Max) << "  at " << IsoDateTimeText(SampleMSecs(File, S.MaxAt))
        << '\n';
    Out << "  Mean:  " << number(S.Mean) << '\n';
    Out << "  Std:   " << number(S.Std) << '\n';
}

int Stats(const QStringList& Args) {
    CliFileArgs files;
    bool json = false;
    TLimits press, temp;
    // The widest int64 range is the default, so without --from or --to every point of the logfile
    // is counted.
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        if (a == QLatin1String("--json")) {
            json = true;
        } else if ((a == QLatin1String("--from") || a == QLatin1String("--to")) &&
                   i + 1 < Args.size()) {
            // The parsed time goes into from or to, whichever the option names. After ++i, Args[i]
            // is the text that was refused, and it is quoted in the message.
            if (!IsoDateTimeToMSecs(Args[++i], a == QLatin1String("--from") ? from : to))
                return Usage(a +
                             QStringLiteral(" needs a time as 2026-03-14T09:30, "
                                            "2026-03-14T09:30:00 or 2026-03-14T09:30:00.250, "
                                            "not ") +
                             Args[i]);
        } else if ((a == QLatin1String("--high") || a == QLatin1String("--low") ||
                    a == QLatin1String("--temp-high") || a == QLatin1String("--temp-low")) &&
                   i + 1 < Args.size()) {
            // "--temp-" options fill temp and the others fill press. endsWith("-high") matches
            // both "--high" and "--temp-high".
            TLimits& l = a.startsWith(QLatin1String("--temp-")) ? temp : press;
            const bool high = a.endsWith(QLatin1String("-high"));
            (high ? l.HasHigh : l.HasLow) = true;
            if (!ReadLimit(Args[++i], high ? l.High : l.Low))
                return Usage(a + QStringLiteral(" needs a number, not ") + Args[i]);
        } else {
            const CliArg taken = TakeCliFileArg(Args, i, files);
            if (taken == CliArg::Failed) return ExitUsage;
            // stats writes only to standard output, so an -o/--output taken by TakeCliFileArg is
            // refused like any stray argument.
            if (taken == CliArg::NotMine || !files.Out.isEmpty())
                return Usage(QStringLiteral("unexpected argument ") + a);
        }
    }
    if (files.File.isEmpty()) return Usage(QStringLiteral("FILE.tvl needed"));
    // Equal limits pass this check; only a high limit strictly below the low one is refused.
    if (press.HasHigh && press.HasLow && press.High < press.Low)
        return Usage(QStringLiteral("--high lies below --low"));
    if (temp.HasHigh && temp.HasLow && temp.High < temp.Low)
        return Usage(QStringLiteral("--temp-high lies below --temp-low"));
    const bool pressLimits = press.HasHigh || press.HasLow;
    const bool tempLimits = temp.HasHigh || temp.HasLow;
    TTarvo tarvo;
    // The logfile is read only after every argument and limit has been checked, so a usage error
    // never opens the file.
    if (const int rc = ReadCliLogfile(tarvo, files.File, files.Index)) return rc;
    const TLogfile& f = *tarvo.GetFile(files.Index);
    std::int64_t first = 0, last = 0;
    // first and last are used here as a half-open range of point indexes: the time written for
    // "to" is that of point last - 1. An empty range gives Points 0.
    PointsInTime(f, from, to, first, last);
    const TRangeStats s = RangeStats(f, first, last);
    // Excursions are searched for even without limits of that measurand, but they are written only
    // when pressLimits or tempLimits is set.
    const TExcursionList pressOut = FindExcursions(f, TMeasurand::Pressure, press, first, last);
    const TExcursionList tempOut = FindExcursions(f, TMeasurand::Temperature, temp, first, last);

    if (json) {
        QJsonObject o{{QLatin1String("logfile"), files.Index},
                      {QLatin1String("points"), qint64(s.Points)}};
        // With no point in the range, the object holds only "logfile" and "points", as the help
        // text promises.
        if (s.Points > 0) {
            o[QLatin1String("from")] = IsoDateTimeText(SampleMSecs(f, first));
            o[QLatin1String("to")] = IsoDateTimeText(SampleMSecs(f, last - 1));
            // A measurand is written only if the logfile holds it, and gets "limits" only if at
            // least one of its limits was given.
            if (s.HasPressure) {
                QJsonObject m = MeasurandJson(f, s.Pressure, f.PressUnitStr());
                if (pressLimits) m[QLatin1String("limits")] = LimitsJson(press, pressOut);
                o[QLatin1String("pressure")] = m;
            }
            if (s.HasTemperature) {
                QJsonObject m = MeasurandJson(f, s.Temperature, f.TempUnitStr());
                if (tempLimits) m[QLatin1String("limits")] = LimitsJson(temp, tempOut);
                o[QLatin1String("temperature")] = m;
            }
        }
        // The JSON bytes go straight to CliStdout rather than through the CliOut text stream.
        CliStdout().write(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return ExitOk;
    }
    QTextStream& out = CliOut();
    out << "Logfile: " << files.Index << '\n' << "Points:  " << s.Points << '\n';
    // An empty range stops after the count and still counts as success.
    if (s.Points == 0) return ExitOk;
    out << "From:    " << IsoDateTimeText(SampleMSecs(f, first)) << '\n'
        << "To:      " << IsoDateTimeText(SampleMSecs(f, last - 1)) << '\n';
    if (s.HasPressure) {
        WriteMeasurandText(out, f, "Pressure", s.Pressure, f.PressUnitStr());
        if (pressLimits) WriteLimitsText(out, press, pressOut, f.PressUnitStr());
    }
    if (s.HasTemperature) {
        WriteMeasurandText(out, f, "Temperature", s.Temperature, f.TempUnitStr());
        if (tempLimits) WriteLimitsText(out, temp, tempOut, f.TempUnitStr());
    }
    return ExitOk;
}

// The help text here is the only place that states the JSON keys; it must be kept in line with
// MeasurandJson, LimitsJson and ExcursionJson.
const CliRegistrar kStats(
    {"stats", kUsage, "minimum, maximum, mean and standard deviation of a logfile", Stats, false,
     "Options:\n"
     "  --logfile N   the logfile of FILE.tvl, counted from 0 (default 0)\n"
     "  --from T      only points at or after T: ISO 8601, 2026-03-14T09:30[:00[.250]],\n"
     "                the instrument's wall clock\n"
     "  --to T        only points at or before T\n"
     "  --high X, --low Y\n"
     "                pressure limits: the runs of points strictly above X or strictly\n"
     "                below Y are listed as excursions (either limit may be left out)\n"
     "  --temp-high X, --temp-low Y\n"
     "                the same for temperature\n"
     "  --json        one JSON object: logfile, points, from and to (the first and last\n"
     "                point's time) and per measurand unit, min, max, mean, std (sample\n"
     "                standard deviation), min_at and max_at (the first point holding it);\n"
     "                a measurand with limits gains limits: high, low (null when not\n"
     "                given), events (side \"high\" or \"low\", from, to, points,\n"
     "                duration_s as points times the interval, extreme), points_outside,\n"
     "                time_outside_s and first (the first event, or null)\n\n"
     "Values are in engineering units at full precision; a measurand the logfile does not\n"
     "hold is left out; with no point in the range only the count 0 is written. Without\n"
     "--json the same as aligned text in the locale's number format.\n\n"
     "Exit codes: 0 success (also for no point in the range); 2 wrong usage, or a file that\n"
     "cannot be read.\n"});
} // namespace
