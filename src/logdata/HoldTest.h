// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QLocale;
class TLogfile;

// A pressure hold (leak) test over a window of a logfile: did the pressure hold within an
// allowed drop? The window, the command line and the report all evaluate it here, so that they
// agree. Times are milliseconds as in logdata/SampleTime.h; pressures in the logfile's
// pressure unit, temperatures in its temperature unit.
struct THoldTestInput {
    std::int64_t FromMSecs = 0, ToMSecs = 0; // the window [From, To]
    double MaxDrop = 0;                      // the allowed drop, in the unit or in per cent
    bool MaxDropPercent = false;             // MaxDrop is per cent of the start pressure
    bool HasNominal = false;
    double Nominal = 0;        // the minimum must not lie below it
    double AverageSeconds = 0; // start and end are means over this time at either end
    int Checkpoints = 4;       // equal intervals, 1 to 24
    bool HasTempCoefficient = false;
    double TempCoefficient = 0; // pressure unit per temperature unit
};

enum class THoldDirection { Falling, Rising, Stable };

struct THoldCheckpoint {
    std::int64_t Point = 0; // the point nearest to the checkpoint's time
    std::int64_t MSecs = 0; // that point's time
    double Pressure = 0;
    bool HasDelta = false; // all but the first
    double Delta = 0;      // pressure minus the previous checkpoint's
    bool Faster = false;   // the delta is larger in size than the one before: the loss speeds up
};

struct THoldTestResult {
    bool Ok = false; // false: Error tells why nothing was evaluated
    QString Error;
    bool Passed = false;
    std::int64_t First = 0, Last = 0;            // the window's points, First to Last - 1
    std::int64_t FirstMSecs = 0, LastMSecs = 0;  // the first and last point's time
    std::int64_t StartPoints = 0, EndPoints = 0; // points averaged at start and end
    double StartPressure = 0, EndPressure = 0;
    double Change = 0; // end - start
    THoldDirection Direction = THoldDirection::Stable;
    bool HasCorrectedChange = false;
    double CorrectedChange = 0; // change - C * (end temperature - start temperature)
    double DecidingChange = 0;  // the corrected change where there is one, else the change
    double Drop = 0;            // max(0, -deciding change)
    double AllowedDrop = 0;     // in the pressure unit
    bool HasNominal = false;
    double Nominal = 0;
    double MinPressure = 0;
    std::int64_t MinPoint = 0, MinMSecs = 0; // the minimum's earliest point and its time
    bool HasTemperature = false;
    double StartTemperature = 0, EndTemperature = 0, MinTemperature = 0, MaxTemperature = 0;
    bool DropExceeded = false; // the reasons for "not passed"
    bool BelowNominal = false;
    std::vector<THoldCheckpoint> Checkpoints;
};

// Evaluates the test on File. The window's points are those whose time lies in [From, To];
// fewer than two, a logfile without pressure or input out of range is an error (Ok false).
// Start pressure: the mean of the window's points with time <= From + S (at least the first
// point), end pressure likewise of those >= To - S; temperatures the same way. Passed when the
// drop is at most the allowed drop and, with a nominal pressure, the minimum is at least that.
// Checkpoint i of K takes the point nearest to From + i * (To - From) / K, the earlier on a tie.
THoldTestResult EvaluateHoldTest(const TLogfile& File, const THoldTestInput& Input);

// The reasons for "Not passed" as sentences, numbers in Locale; empty when passed. Units are
// the logfile's. Pressures to two decimals beyond Decimals (the logfile's display), or with
// all the digits that tell them (-1, for scripts); two values that would round alike get all
// their digits.
QStringList HoldTestReasons(const THoldTestResult& Result, const QString& PressUnit,
                            const QLocale& Locale, int Decimals = -1);
