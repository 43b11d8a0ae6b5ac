// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/FileProperties.h"

#include "logdata/LogfileText.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <cmath>

namespace {
// The list's words for the pressure types; spellings as the users know them.
QString PressTypeText(std::uint8_t Code) {
    // A code without a word gives an empty string, and the caller then leaves the Pressure Type
    // line out.
    switch (Code) {
    case 0:
        return QStringLiteral("Relative");
    case 1:
        return QStringLiteral("Absolute");
    case 2:
        return QStringLiteral("Absolut (tared)");
    case 3:
        return QStringLiteral("Differential");
    default:
        return QString();
    }
}

// An unknown measurand code likewise gives an empty string and no Measurands line.
QString MeasurandsText(int Code) {
    switch (Code) {
    case 0:
        return QStringLiteral("Pressure only");
    case 1:
        return QStringLiteral("Temmperature only");
    case 2:
        return QStringLiteral("Pressure and Temperature");
    default:
        return QString();
    }
}
} // namespace

// Only measurand code 1 blanks the pressure values and only code 0 the temperature values, each
// with the NoValue text; any other code shows both. The Measurands and Pressure Type lines may
// drop out, and the other lines are present whenever the slot exists.
QList<TFileProperty> FilePropertyLines(const TTarvo& Tarvo, int FileIndex) {
    QList<TFileProperty> lines;
    const TLogfile* file = Tarvo.GetFile(FileIndex);
    if (!file) return lines;
    const TLogfile& f = *file;
    const QString none = LogfileText::NoValue;
    const int m = f.Measurands();
    const bool noPressure = m == 1;
    const bool noTemperature = m == 0;
    // Keys are Latin-1 literals; the lambda appends in call order, which is the order the list
    // shows.
    auto add = [&lines](const char* Key, const QString& Value) {
        lines.append({QString::fromLatin1(Key), Value});
    };

    add("Sensor Serial no.", QString::number(f.SensorSerialNo()));
    add("Start Time", DateTimeToStr(f.StartTime()));
    add("End Time", DateTimeToStr(f.EndTime()));
    if (const QString text = MeasurandsText(m); !text.isEmpty()) add("Measurands", text);
    add("Pressure Range", noPressure ? none
                                     : f.PressToStr(f.PMIN_Unit()) + QStringLiteral(" ... ") +
                                           f.PressToStr(f.PMAX_Unit()) + u' ' + f.PressUnitStr());
    // A temperature-only logfile shows the NoValue text for the type, while a logfile with
    // pressure but an unknown type code gets no type line at all.
    if (noPressure)
        add("Pressure Type", none);
    else if (const QString text = PressTypeText(f.Presstype()); !text.isEmpty())
        add("Pressure Type", text);
    add("Temperature Range", noTemperature
                                 ? none
                                 : f.TempToStr(f.TMIN_Unit()) + QStringLiteral(" ... ") +
                                       f.TempToStr(f.TMAX_Unit()) + u' ' + f.TempUnitStr());
    // The Samplerate line shows the interval between points in milliseconds, not a rate.
    add("Samplerate", QString::number(f.IntervalMs()) + QStringLiteral(" ms"));
    add("No. of recorded Values", QString::number(f.Count()));

    const TLogStats s = Tarvo.GetStats(std::uint8_t(FileIndex));
    // An empty logfile (or a code the statistics do not know) has no statistics: "NAN" would
    // mean nothing to the user.
    auto press = [&](Extended v) {
        // A NaN statistic and an absent measurand both read as the NoValue text.
        return noPressure || std::isnan(v) ? none : f.PressToStr(v) + u' ' + f.PressUnitStr();
    };
    auto temp = [&](Extended v) {
        return noTemperature || std::isnan(v) ? none : f.TempToStr(v) + u' ' + f.TempUnitStr();
    };
    add("Min. Pressure", press(s.PMin));
    add("Max. Pressure", press(s.PMax));
    add("Mean Pressure", press(s.PMean));
    add("Min. Temperature", temp(s.TMin));
    add("Max. Temperature", temp(s.TMax));
    add("Mean Temperature", temp(s.TMean));
    return lines;
}

TFileInfoEntries FileInfoEntries(const TTarvo& Tarvo, int FileIndex) {
    TFileInfoEntries entries;
    const TLogfile* file = Tarvo.GetFile(FileIndex);
    if (!file) return entries;
    // Each of the FileInfoCount raw entries is split into its name, value and enabled flag through
    // TTarvo::DecodeFileInfo.
    for (int i = 0; i < FileInfoCount; ++i) {
        TFileInfoEntry& e = entries[std::size_t(i)];
        TTarvo::DecodeFileInfo(file->GetFileInfo(i), e.Name, e.Value, e.Enabled);
    }
    return entries;
}

bool WriteFileInfoEntries(TTarvo& Tarvo, int FileIndex, const TFileInfoEntries& Entries) {
    TLogfile* file = Tarvo.GetFile(FileIndex);
    if (!file) return false;
    // Every entry is encoded and stored, unchanged and disabled ones too; a missing slot has
    // already returned false before any write.
    for (int i = 0; i < FileInfoCount; ++i) {
        const TFileInfoEntry& e = Entries[std::size_t(i)];
        file->SetFileInfo(i, TTarvo::EncodeFileInfo(e.Name, e.Value, e.Enabled));
    }
    return true;
}
