// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli holdtest: did the pressure hold over a window of a logfile?
#include "CliCommands.h"

#include "logdata/HoldTest.h"
#include "logdata/SampleTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "view/HoldTestReport.h"

#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTextStream>
#include <cmath>

namespace {
// Scripts tell a test that was evaluated and not passed from one that could not be.
constexpr int ExitNotPassed = 3;

// This line appears in every usage error and in the registrar's usage.
const char* const kUsage =
    "holdtest FILE.tvl [--logfile N] --from T --to T --max-drop X[%] [--nominal P] "
    "[--average SECONDS] [--checkpoints K] [--temp-coefficient C] [--json] [-o REPORT.pdf]";

int Usage(const QString& Why) {
    return CliFail(ExitUsage, Why + QStringLiteral("; usage: tarvo-cli ") + QLatin1String(kUsage));
}

// A number as scripts write it, whatever the locale: "0.5", "-1e-3".
bool ReadNumber(const QString& Text, double& Value) {
    bool ok = false;
    Value = QLocale::c().toDouble(Text, &ok);
    return ok && std::isfinite(Value);
}

const char* DirectionName(THoldDirection D) {
    switch (D) {
    case THoldDirection::Falling:
        return "falling";
    case THoldDirection::Rising:
        return "rising";
    // Any value other than Falling or Rising is printed as "stable".
    default:
        return "stable";
    }
}

QJsonValue OrNull(bool Has, double Value) {
    return Has ? QJsonValue(Value) : QJsonValue(QJsonValue::Null);
}

// All numbers are in the logfile's units. Reasons use the C locale, so the JSON does not change
// with the user's locale, unlike WriteText.
QJsonObject ResultJson(const TLogfile& F, const THoldTestResult& R) {
    QJsonArray checkpoints;
    for (const THoldCheckpoint& c : R.Checkpoints)
        checkpoints.append(QJsonObject{{QLatin1String("time"), IsoDateTimeText(c.MSecs)},
                                       {QLatin1String("pressure"), c.Pressure},
                                       {QLatin1String("delta"), OrNull(c.HasDelta, c.Delta)},
                                       {QLatin1String("faster"), c.Faster}});
    QJsonValue temperature(QJsonValue::Null);
    if (R.HasTemperature)
        temperature = QJsonObject{{QLatin1String("start"), R.StartTemperature},
                                  {QLatin1String("end"), R.EndTemperature},
                                  {QLatin1String("min"), R.MinTemperature},
                                  {QLatin1String("max"), R.MaxTemperature},
                                  {QLatin1String("unit"), F.TempUnitStr()}};
    // change_percent is null when the start pressure is 0, which avoids a division by zero. For
    // example, a start of 10.0 with a change of -0.2 gives -2.
    return QJsonObject{
        {QLatin1String("result"), R.Passed ? "passed" : "not passed"},
        {QLatin1String("direction"), DirectionName(R.Direction)},
        {QLatin1String("unit"), F.PressUnitStr()},
        {QLatin1String("from"), IsoDateTimeText(R.FirstMSecs)},
        {QLatin1String("to"), IsoDateTimeText(R.LastMSecs)},
        {QLatin1String("duration_s"), double(R.LastMSecs - R.FirstMSecs) / 1000.0},
        {QLatin1String("start_pressure"), R.StartPressure},
        {QLatin1String("end_pressure"), R.EndPressure},
        {QLatin1String("change"), R.Change},
        {QLatin1String("change_percent"),
         OrNull(R.StartPressure != 0, R.Change / R.StartPressure * 100.0)},
        {QLatin1String("corrected_change"), OrNull(R.HasCorrectedChange, R.CorrectedChange)},
        {QLatin1String("allowed_drop"), R.AllowedDrop},
        {QLatin1String("nominal"), OrNull(R.HasNominal, R.Nominal)},
        {QLatin1String("min_pressure"), R.MinPressure},
        {QLatin1String("min_at"), IsoDateTimeText(R.MinMSecs)},
        {QLatin1String("temperature"), temperature},
        {QLatin1String("checkpoints"), checkpoints},
        {QLatin1String("reasons"),
         QJsonArray::fromStringList(HoldTestReasons(R, F.PressUnitStr(), QLocale::c()))}};
}

void WriteText(QTextStream& Out, const TLogfile& F, int Index, const THoldTestResult& R) {
    QLocale locale;
    // Group separators are left out so every number reads as a single token. FloatingPointShortest
    // prints the fewest digits that still round-trip.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&locale](double V) {
        return locale.toString(V, 'g', QLocale::FloatingPointShortest);
    };
    const QString pu = u' ' + CliPrintable(F.PressUnitStr());
    const QString tu = u' ' + CliPrintable(F.TempUnitStr());
    Out << "Result:        " << (R.Passed ? "Passed" : "Not passed") << '\n';
    Out << "Logfile:       " << Index << '\n';
    Out << "From:          " << IsoDateTimeText(R.FirstMSecs) << '\n';
    Out << "To:            " << IsoDateTimeText(R.LastMSecs) << '\n';
    // The division drops the milliseconds, whereas duration_s in the JSON keeps them through its
    // double division.
    Out << "Duration:      " << DurationText((R.LastMSecs - R.FirstMSecs) / 1000) << '\n';
    Out << "Start:         " << number(R.StartPressure) << pu;
    if (R.HasTemperature) Out << "  " << number(R.StartTemperature) << tu;
    Out << '\n' << "End:           " << number(R.EndPressure) << pu;
    if (R.HasTemperature) Out << "  " << number(R.EndTemperature) << tu;
    Out << '\n' << "Change:        " << number(R.Change) << pu;
    // The per cent is omitted for a start pressure of 0, as in the JSON.
    if (R.StartPressure != 0) Out << " (" << number(R.Change / R.StartPressure * 100.0) << " %)";
    Out << ", " << DirectionName(R.Direction) << '\n';
    if (R.HasCorrectedChange) Out << "Corrected:     " << number(R.CorrectedChange) << pu << '\n';
    Out << "Allowed drop:  " << number(R.AllowedDrop) << pu << '\n';
    if (R.HasNominal) Out << "Nominal:       " << number(R.Nominal) << pu << '\n';
    Out << "Minimum:       " << number(R.MinPressure) << pu << "  at "
        << IsoDateTimeText(R.MinMSecs) << '\n';
    Out << "Checkpoints:\n";
    for (const THoldCheckpoint& c : R.Checkpoints) {
        Out << "  " << IsoDateTimeText(c.MSecs) << "  " << number(c.Pressure);
        // Only positive deltas get an explicit '+'. Negative ones already carry their minus sign.
        if (c.HasDelta) Out << "  " << (c.Delta > 0 ? "+" : "") << number(c.Delta);
        if (c.Faster) Out << "  faster";
        Out << '\n';
    }
    // Unlike the JSON, the reasons use the user's locale and the logfile's pressure decimals, with
    // the unit made printable for the terminal.
    for (const QString& reason :
         HoldTestReasons(R, CliPrintable(F.PressUnitStr()), locale, F.PressDecimals()))
        Out << "Reason:        " << reason << '\n';
}

int HoldTest(const QStringList& Args) {
    CliFileArgs files;
    bool json = false, hasFrom = false, hasTo = false, hasDrop = false;
    THoldTestInput in;
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        const bool hasValue = i + 1 < Args.size();
        if (a == QLatin1String("--json")) {
            json = true;
        } else if ((a == QLatin1String("--from") || a == QLatin1String("--to")) && hasValue) {
            const bool from = a == QLatin1String("--from");
            // The time is written straight into FromMSecs or ToMSecs, so a repeated option keeps
            // the last value.
            if (!IsoDateTimeToMSecs(Args[++i], from ? in.FromMSecs : in.ToMSecs))
                return Usage(a +
                             QStringLiteral(" needs a time as 2026-03-14T09:30, "
                                            "2026-03-14T09:30:00 or 2026-03-14T09:30:00.250, "
                                            "not ") +
                             Args[i]);
            (from ? hasFrom : hasTo) = true;
        } else if (a == QLatin1String("--max-drop") && hasValue) {
            QString v = Args[++i];
            // A trailing '%' switches to per cent of the start pressure: "5%" gives MaxDrop 5 in
            // per cent, and "0.3" gives 0.3 in the pressure unit.
            in.MaxDropPercent = v.endsWith(u'%');
            if (in.MaxDropPercent) v.chop(1);
            if (!ReadNumber(v, in.MaxDrop) || in.MaxDrop < 0)
                return Usage(QStringLiteral("--max-drop needs a number of at least 0, in the "
                                            "pressure unit or with % of the start pressure, "
                                            "not ") +
                             Args[i]);
            hasDrop = true;
        } else if (a == QLatin1String("--nominal") && hasValue) {
            in.HasNominal = true;
            if (!ReadNumber(Args[++i], in.Nominal))
                return Usage(QStringLiteral("--nominal needs a pressure, not ") + Args[i]);
        } else if (a == QLatin1String("--average") && hasValue) {
            // The upper bound keeps the seconds within a finite range that can be handled further
            // on.
            if (!ReadNumber(Args[++i], in.AverageSeconds) || in.AverageSeconds < 0 ||
                in.AverageSeconds > 1e9)
                return Usage(QStringLiteral("--average needs seconds of at least 0, not ") +
                             Args[i]);
        } else if (a == QLatin1String("--checkpoints") && hasValue) {
            bool ok = false;
            // toInt refuses "4.5" and "four". The range check then limits the count to 1..24.
            in.Checkpoints = Args[++i].toInt(&ok);
            if (!ok || in.Checkpoints < 1 || in.Checkpoints > 24)
                return Usage(QStringLiteral("--checkpoints needs a whole number from 1 to 24, "
                                            "not ") +
                             Args[i]);
        } else if (a == QLatin1String("--temp-coefficient") && hasValue) {
            in.HasTempCoefficient = true;
            if (!ReadNumber(Args[++i], in.TempCoefficient))
                return Usage(QStringLiteral("--temp-coefficient needs a number (pressure unit "
                                            "per temperature unit), not ") +
                             Args[i]);
        } else {
            const CliArg taken = TakeCliFileArg(Args, i, files);
            if (taken == CliArg::Failed) return ExitUsage;
            if (taken == CliArg::NotMine) return Usage(QStringLiteral("unexpected argument ") + a);
        }
    }
    // The checks run in this order, so the first missing piece is the one reported.
    if (files.File.isEmpty()) return Usage(QStringLiteral("FILE.tvl needed"));
    if (!hasFrom || !hasTo) return Usage(QStringLiteral("--from and --to needed"));
    if (!hasDrop) return Usage(QStringLiteral("--max-drop needed"));
    // The report is always a PDF; another name would hide what the file holds.
    if (!files.Out.isEmpty() &&
        QFileInfo(files.Out).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return Usage(QStringLiteral("the report's name must end in .pdf"));
    if (const int rc = CheckCliOutput(files)) return rc;
    TTarvo tarvo;
    if (const int rc = ReadCliLogfile(tarvo, files.File, files.Index)) return rc;
    const TLogfile& f = *tarvo.GetFile(files.Index);
    // When Ok is false, the test could not be evaluated, for example with fewer than two points in
    // the window. That exits with 2, not with ExitNotPassed.
    const THoldTestResult r = EvaluateHoldTest(f, in);
    if (!r.Ok)
        return CliFail(ExitUsage, QStringLiteral("logfile %1 of %2: %3")
                                      .arg(files.Index)
                                      .arg(CliDisplayName(files.File), r.Error));
    // The report first: a report that could not be written is a failure, and then no result
    // is shown that a script could take for the whole job done.
    if (!files.Out.isEmpty()) {
        // The report holds pointers to f and tarvo. Both live until HoldTest returns, after the
        // PDF has been saved.
        THoldTestReportData report;
        report.Logfile = &f;
        report.Device = &tarvo;
        report.Input = in;
        report.Result = r;
        QString error;
        if (!SaveHoldTestReportPdf(report, files.Out, &error)) return CliFail(ExitUsage, error);
    }
    if (json)
        CliStdout().write(QJsonDocument(ResultJson(f, r)).toJson(QJsonDocument::Indented));
    else
        WriteText(CliOut(), f, files.Index, r);
    // Text or JSON is printed either way. The exit code alone tells a script whether the test
    // passed.
    return r.Passed ? ExitOk : ExitNotPassed;
}

// Same field order as the other registrars, with the flag set to true for this command.
const CliRegistrar kHoldTest(
    {"holdtest", kUsage, "pressure hold (leak) test over a window of a logfile", HoldTest, true,
     "Options:\n"
     "  --logfile N              the logfile of FILE.tvl, counted from 0 (default 0)\n"
     "  --from T, --to T         the test window: ISO 8601, 2026-03-14T09:30[:00[.250]], the\n"
     "                           instrument's wall clock; its points are those from T to T\n"
     "  --max-drop X[%]          the allowed drop in the logfile's pressure unit, or in per\n"
     "                           cent of the start pressure\n"
     "  --nominal P              the minimum must not lie below the nominal pressure P\n"
     "  --average SECONDS        start and end are the means of the points within SECONDS\n"
     "                           after --from and before --to (default 0: the first and the\n"
     "                           last point)\n"
     "  --checkpoints K          K equal intervals, 1 to 24 (default 4): each checkpoint takes\n"
     "                           the point nearest to its time, the earlier on a tie\n"
     "  --temp-coefficient C     corrects the change by C times the temperature's change\n"
     "                           (pressure unit per temperature unit); the corrected change\n"
     "                           decides\n"
     "  --json                   one JSON object: result (\"passed\" or \"not passed\"),\n"
     "                           direction, unit, from and to (the window's first and last\n"
     "                           point), duration_s, start_pressure, end_pressure, change,\n"
     "                           change_percent, corrected_change, allowed_drop, nominal,\n"
     "                           min_pressure, min_at, temperature (start, end, min, max, unit),\n"
     "                           checkpoints (time, pressure, delta, faster) and reasons; null\n"
     "                           where there is no value\n"
     "  -o REPORT.pdf            also writes the test report, an A4 PDF to print and sign:\n"
     "                           the result with its reasons, instrument, window, criterion,\n"
     "                           measured values, checkpoints, the logfile's entries, the\n"
     "                           chart of the window and lines for the signatures\n\n"
     "Passed when the drop (the fall of the deciding change) is at most the allowed drop and\n"
     "the minimum is at least the nominal pressure. A checkpoint whose change is larger than\n"
     "the one before is marked faster (the loss speeds up); it does not decide. Without\n"
     "--json the same as text in the locale's number format, with every reason for a test\n"
     "not passed.\n\n"
     "Exit codes: 0 success, the test passed; 3 the test not passed; 2 wrong usage, a file\n"
     "that cannot be read, a window with fewer than two points, or a report that could not\n"
     "be written (an older file of that name stays as it was).\n"});
} // namespace
