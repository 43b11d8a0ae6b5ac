// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Logfile.h"

#include <QString>

// Texts of a logfile as the logfile list and the table show them.
namespace LogfileText {
extern const QString NoValue; // "- - -", for a quantity the logfile does not hold

QString PressureRange(const TLogfile& File); // "0.0000 ... 10.0000 bar" or NoValue
QString
PressureType(const TLogfile& File); // "Relative", "Absolute", "Absolute (tared)", "Unknown (n)"
QString TemperatureRange(const TLogfile& File); // "-40.0 ... 85.0 °C" or NoValue
QString Samplerate(const TLogfile& File);       // "250 ms"
QString Measurands(const TLogfile& File);  // "Pressure", "Temperature", "Pressure and temperature"
bool HasPressure(const TLogfile& File);    // Measurands 0 or 2
bool HasTemperature(const TLogfile& File); // Measurands 1 or 2
} // namespace LogfileText
