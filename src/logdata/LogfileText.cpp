// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/LogfileText.h"

#include "protocol/Units.h"

namespace LogfileText {
const QString NoValue = QStringLiteral("- - -");

// Measurands codes: 0 is pressure only, 1 temperature only, 2 both; any other code makes this and
// HasTemperature false, while Measurands shows it as "Unknown (n)".
bool HasPressure(const TLogfile& File) {
    return File.Measurands() == 0 || File.Measurands() == 2;
}
bool HasTemperature(const TLogfile& File) {
    return File.Measurands() == 1 || File.Measurands() == 2;
}

QString PressureRange(const TLogfile& File) {
    // Only a temperature-only logfile shows NoValue; an unknown code still gets a pressure range.
    if (File.Measurands() == 1) return NoValue;
    return File.PressToStr(File.PMIN_Unit()) + QStringLiteral(" ... ") +
           File.PressToStr(File.PMAX_Unit()) + u' ' + File.PressUnitStr();
}

QString PressureType(const TLogfile& File) {
    if (File.Measurands() == 1) return NoValue;
    QString name = PresstypeName(File.Presstype()); // the list writes it capitalised
    // An empty name stands for a code PresstypeName does not know, shown with its raw number.
    if (name.isEmpty()) return QStringLiteral("Unknown (%1)").arg(File.Presstype());
    // Only the first character is raised to upper case; the rest stays as PresstypeName gives it.
    name[0] = name[0].toUpper();
    return name;
}

QString TemperatureRange(const TLogfile& File) {
    // Only a pressure-only logfile shows NoValue here.
    if (File.Measurands() == 0) return NoValue;
    return File.TempToStr(File.TMIN_Unit()) + QStringLiteral(" ... ") +
           File.TempToStr(File.TMAX_Unit()) + u' ' + File.TempUnitStr();
}

QString Samplerate(const TLogfile& File) {
    // The interval as a whole number of milliseconds, e.g. 250 gives "250 ms".
    return QString::number(File.IntervalMs()) + QStringLiteral(" ms");
}

QString Measurands(const TLogfile& File) {
    switch (File.Measurands()) {
    case 0:
        return QStringLiteral("Pressure");
    case 1:
        return QStringLiteral("Temperature");
    case 2:
        return QStringLiteral("Pressure and temperature");
    default:
        return QStringLiteral("Unknown (%1)").arg(File.Measurands());
    }
}
} // namespace LogfileText
