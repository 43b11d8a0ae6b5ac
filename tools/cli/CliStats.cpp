// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli stats: minimum, maximum, mean and spread of a logfile's points in a time range.
#include "CliCommands.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/Tarvo.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>
#include <limits>

namespace {
const char* const kUsage = "stats FILE.tvl [--logfile N] [--from T] [--to T] [--json]";

int Usage(const QString& Why) {
    return CliFail(ExitUsage, Why + QStringLiteral("; usage: tarvo-cli ") + QLatin1String(kUsage));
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
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        if (a == QLatin1String("--json")) {
            json = true;
        } else if ((a == QLatin1String("--from") || a == QLatin1String("--to")) &&
                   i + 1 < Args.size()) {
            if (!IsoDateTimeToMSecs(Args[++i], a == QLatin1String("--from") ? from : to))
                return Usage(a +
                             QStringLiteral(" needs a time as 2026-03-14T09:30, "
                                            "2026-03-14T09:30:00 or 2026-03-14T09:30:00.250, "
                                            "not ") +
                             Args[i]);
        } else {
            const CliArg taken = TakeCliFileArg(Args, i, files);
            if (taken == CliArg::Failed) return ExitUsage;
            if (taken == CliArg::NotMine || !files.Out.isEmpty())
                return Usage(QStringLiteral("unexpected argument ") + a);
        }
    }
    if (files.File.isEmpty()) return Usage(QStringLiteral("FILE.tvl needed"));
    TTarvo tarvo;
    if (const int rc = ReadCliLogfile(tarvo, files.File, files.Index)) return rc;
    const TLogfile& f = *tarvo.GetFile(files.Index);
    std::int64_t first = 0, last = 0;
    PointsInTime(f, from, to, first, last);
    const TRangeStats s = RangeStats(f, first, last);

    if (json) {
        QJsonObject o{{QLatin1String("logfile"), files.Index},
                      {QLatin1String("points"), qint64(s.Points)}};
        if (s.Points > 0) {
            o[QLatin1String("from")] = IsoDateTimeText(SampleMSecs(f, first));
            o[QLatin1String("to")] = IsoDateTimeText(SampleMSecs(f, last - 1));
            if (s.HasPressure)
                o[QLatin1String("pressure")] = MeasurandJson(f, s.Pressure, f.PressUnitStr());
            if (s.HasTemperature)
                o[QLatin1String("temperature")] = MeasurandJson(f, s.Temperature, f.TempUnitStr());
        }
        CliStdout().write(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return ExitOk;
    }
    QTextStream& out = CliOut();
    out << "Logfile: " << files.Index << '\n' << "Points:  " << s.Points << '\n';
    if (s.Points == 0) return ExitOk;
    out << "From:    " << IsoDateTimeText(SampleMSecs(f, first)) << '\n'
        << "To:      " << IsoDateTimeText(SampleMSecs(f, last - 1)) << '\n';
    if (s.HasPressure) WriteMeasurandText(out, f, "Pressure", s.Pressure, f.PressUnitStr());
    if (s.HasTemperature) WriteMeasurandText(out, f, "Temperature", s.Temperature, f.TempUnitStr());
    return ExitOk;
}

const CliRegistrar kStats(
    {"stats", kUsage, "minimum, maximum, mean and standard deviation of a logfile", Stats, false,
     "Options:\n"
     "  --logfile N   the logfile of FILE.tvl, counted from 0 (default 0)\n"
     "  --from T      only points at or after T: ISO 8601, 2026-03-14T09:30[:00[.250]],\n"
     "                the instrument's wall clock\n"
     "  --to T        only points at or before T\n"
     "  --json        one JSON object: logfile, points, from and to (the first and last\n"
     "                point's time) and per measurand unit, min, max, mean, std (sample\n"
     "                standard deviation), min_at and max_at (the first point holding it)\n\n"
     "Values are in engineering units at full precision; a measurand the logfile does not\n"
     "hold is left out; with no point in the range only the count 0 is written. Without\n"
     "--json the same as aligned text in the locale's number format.\n\n"
     "Exit codes: 0 success (also for no point in the range); 2 wrong usage, or a file that\n"
     "cannot be read.\n"});
} // namespace
