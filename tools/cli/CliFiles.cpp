// SPDX-License-Identifier: GPL-3.0-or-later
// File commands of tarvo-cli: info, dump and make-demo.
#include "CliCommands.h"

#include "logdata/Container.h"
#include "logdata/FileProperties.h"
#include "logdata/LogStats.h"
#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "logdata/StreamIO.h"
#include "logdata/TextExport.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace {
// The window reads any first string but version 1's as version 2; for a script a file that
// begins with neither format's name (/dev/zero, a CSV) is no recording, not an empty one.
// A pipe is not looked at first: it can be read once only.
bool HoldsNoRecording(const QString& Name) {
    // If stat fails, false is returned so that ReadFromFile reports the missing or unreadable file
    // in its own words. FIFOs and sockets are skipped because reading their first string here
    // would consume it.
    struct stat st = {};
    if (::stat(QFile::encodeName(Name).constData(), &st) != 0 || S_ISFIFO(st.st_mode) ||
        S_ISSOCK(st.st_mode))
        return false;
    QFile f(Name);
    QString magic;
    // The magic string must be read in full and match neither name before the file counts as no
    // recording.
    if (!f.open(QIODevice::ReadOnly)) return false; // reported by the read itself
    // A first string cut short is a damaged file, which the read reports as such.
    return ReadStreamString(f, magic) && magic != QLatin1String("TVL_1.00.00.00") &&
           magic != QLatin1String("TVL_2.00.00.00");
}

// Reads a .tvl file; on failure returns the exit code, having told the user why.
int ReadFile(TTarvo& Tarvo, const QString& Name) {
    // This runs before ReadFromFile, so a file of another kind is refused as such instead of being
    // loaded as an empty version 2 recording.
    if (HoldsNoRecording(Name))
        return CliFail(ExitUsage, QStringLiteral("%1 is not a recording (.tvl)").arg(Name));
    QString reason;
    // Each of the three results is handled. The ExitUsage after the switch covers any other value
    // the enum might hold.
    switch (ReadFromFile(Tarvo, Name, &reason)) {
    case frOk:
        return ExitOk;
    case frOpenError:
        return CliFail(ExitUsage, QStringLiteral("cannot open %1: %2").arg(Name, reason));
    // For an I/O error, reason is already the complete message, so it is passed on unchanged.
    case frIoError:
        return CliFail(ExitUsage, reason);
    }
    return ExitUsage;
}

// The format version of a file that was read: its first string names it.
int FileVersion(const QString& Name) {
    // The file is opened a second time, after it has been read successfully. Anything but version
    // 1's magic string gives 2, which mirrors how the window reads files.
    QFile f(Name);
    QString magic;
    return f.open(QIODevice::ReadOnly) && ReadStreamString(f, magic) &&
                   magic == QLatin1String("TVL_1.00.00.00")
               ? 1
               : 2;
}

// The range is null when the logfile lacks that measurand. Otherwise it is a two-element [min,
// max] array in engineering units.
QJsonValue Range(bool Has, Extended Min, Extended Max) {
    if (!Has) return QJsonValue::Null;
    return QJsonArray{double(Min), double(Max)};
}

QJsonObject LogfileJson(const TTarvo& Tarvo, int Index) {
    const TLogfile& f = *Tarvo.GetFile(Index);
    // p and t decide which units, ranges and pressure type are written as null.
    const bool p = LogfileText::HasPressure(f), t = LogfileText::HasTemperature(f);
    QJsonObject o;
    o[QLatin1String("index")] = Index;
    o[QLatin1String("source")] =
        f.Source() == fsLiveMeasurement ? QStringLiteral("live") : QStringLiteral("logger");
    // Sample 0 is the start. The end passes the point count as a sample index, one past the last
    // point. For example, 1200 points at 500 ms from 09:30:00.000 end at 09:40:00.000.
    o[QLatin1String("start")] = IsoDateTimeText(SampleMSecs(f, 0));
    // The end as the list shows it, start + points x interval, exact to the millisecond.
    o[QLatin1String("end")] = IsoDateTimeText(SampleMSecs(f, LogPointCount(f)));
    o[QLatin1String("interval_ms")] = f.IntervalMs();
    // Measurands 0, 1 and 2 index this table. A larger value becomes null instead of reading past
    // its end.
    const char* const measurands[] = {"pressure", "temperature", "pressure+temperature"};
    o[QLatin1String("measurands")] = f.Measurands() <= 2
                                         ? QJsonValue(QLatin1String(measurands[f.Measurands()]))
                                         : QJsonValue(QJsonValue::Null);
    o[QLatin1String("points")] = qint64(LogPointCount(f));
    // values is the raw stored count. A logfile holding pressure and temperature stores two values
    // per point, as the indexing in Dump shows.
    o[QLatin1String("values")] = f.Count();
    o[QLatin1String("sensor_serial")] = f.SensorSerialNo();
    o[QLatin1String("pressure_unit")] = p ? QJsonValue(f.PressUnitStr()) : QJsonValue();
    o[QLatin1String("temperature_unit")] = t ? QJsonValue(f.TempUnitStr()) : QJsonValue();
    o[QLatin1String("pressure_range")] = Range(p, f.PMIN_Unit(), f.PMAX_Unit());
    o[QLatin1String("temperature_range")] = Range(t, f.TMIN_Unit(), f.TMAX_Unit());
    const QString type = PresstypeName(f.Presstype());
    // pressure_type is null when there is no pressure, and also when PresstypeName has no name for
    // the code.
    o[QLatin1String("pressure_type")] = p && !type.isEmpty() ? QJsonValue(type) : QJsonValue();
    QJsonArray entries;
    for (const TFileInfoEntry& e : FileInfoEntries(Tarvo, Index))
        entries.append(QJsonObject{{QLatin1String("enabled"), e.Enabled},
                                   {QLatin1String("name"), e.Name},
                                   {QLatin1String("value"), e.Value}});
    o[QLatin1String("entries")] = entries;
    return o;
}

// The JSON path reads the file itself instead of sharing Info's read, then opens it once more for
// the version.
int InfoJson(const QString& File) {
    TTarvo tarvo;
    if (const int rc = ReadFile(tarvo, File)) return rc;
    QJsonObject o;
    o[QLatin1String("file")] = CliDisplayName(File);
    o[QLatin1String("version")] = FileVersion(File);
    o[QLatin1String("device")] = tarvo.DeviceId();
    o[QLatin1String("software_rev")] = tarvo.SoftwareRev();
    o[QLatin1String("serial")] = tarvo.Serial();
    QJsonArray files;
    for (int i = 0; i < tarvo.LoadedFileCount(); ++i)
        files.append(LogfileJson(tarvo, i));
    o[QLatin1String("logfiles")] = files;
    // toJson yields UTF-8 bytes. They go to the raw stdout device, not through the QTextStream
    // that the text mode uses.
    CliStdout().write(QJsonDocument(o).toJson(QJsonDocument::Indented));
    return ExitOk;
}

int Info(const QStringList& Args) {
    QString file;
    bool json = false;
    // A second positional argument, or any unknown option, sets file to "-". That value is refused
    // below, which turns every such case into the usage error.
    for (const QString& a : Args) {
        if (a == QLatin1String("--json"))
            json = true;
        else if (file.isEmpty() && !a.startsWith(u'-'))
            file = a;
        else
            file = QStringLiteral("-"); // wrong usage below
    }
    if (file.isEmpty() || file == QLatin1String("-"))
        return CliFail(ExitUsage, QStringLiteral("usage: tarvo-cli info FILE.tvl [--json]"));
    if (json) return InfoJson(file);
    TTarvo tarvo;
    if (const int rc = ReadFile(tarvo, file)) return rc;
    // The texts of a file reach the terminal as text: their control characters escaped. The
    // end is the JSON's, start + points x interval in milliseconds, also before 1899-12-30.
    QTextStream& out = CliOut();
    // Strings from the file pass through CliPrintable. Serial numbers and counts are numbers and
    // are written directly.
    out << "File: " << CliPrintable(QFileInfo(CliDisplayName(file)).fileName()) << '\n'
        << "Device: " << CliPrintable(tarvo.DeviceId()) << '\n'
        << "Software Rev.: " << CliPrintable(tarvo.SoftwareRev()) << '\n'
        << "Serial No.: " << tarvo.Serial() << '\n'
        << "Logfiles: " << tarvo.LoadedFileCount() << '\n';
    for (int i = 0; i < tarvo.LoadedFileCount(); ++i) {
        const TLogfile& f = *tarvo.GetFile(i);
        // The end is computed in milliseconds, as in the JSON, and only then converted to a
        // TDateTime for the locale's display format.
        out << '#' << i << "  Start time: " << DateTimeToStr(f.StartTime())
            << "  End time: " << DateTimeToStr(MSecsToDateTime(SampleMSecs(f, LogPointCount(f))))
            << "  Measurands: " << LogfileText::Measurands(f) << "  Units: "
            << CliPrintable(LogfileText::HasPressure(f) ? f.PressUnitStr() : LogfileText::NoValue)
            << ", "
            << CliPrintable(LogfileText::HasTemperature(f) ? f.TempUnitStr() : LogfileText::NoValue)
            << "  Pressure Range: " << CliPrintable(LogfileText::PressureRange(f))
            << "  Temperature Range: " << CliPrintable(LogfileText::TemperatureRange(f))
            << "  Sensor Serial No.: " << f.SensorSerialNo() << "  Values: " << f.Count()
            << "  Samplerate: " << LogfileText::Samplerate(f) << '\n';
    }
    return ExitOk;
}

int Dump(const QStringList& Args) {
    CliFileArgs a;
    for (int i = 0; i < Args.size(); ++i) {
        const CliArg taken = TakeCliFileArg(Args, i, a);
        // Dump writes only to standard output. A -o or --output is accepted by TakeCliFileArg and
        // then refused here, through the check on Out.
        if (taken == CliArg::Failed) return ExitUsage;
        if (taken == CliArg::NotMine || !a.Out.isEmpty())
            return CliFail(ExitUsage,
                           QStringLiteral("usage: tarvo-cli dump FILE.tvl [--logfile N]"));
    }
    const QString& file = a.File;
    const int index = a.Index;
    if (file.isEmpty())
        return CliFail(ExitUsage, QStringLiteral("usage: tarvo-cli dump FILE.tvl [--logfile N]"));
    TTarvo tarvo;
    if (const int rc = ReadFile(tarvo, file)) return rc;
    // Indexes are checked against the loaded count before GetFile. "--logfile -1" parses as a
    // number and fails here.
    if (index < 0 || index >= tarvo.LoadedFileCount())
        return CliFail(ExitUsage, QStringLiteral("%1 holds %2 logfile(s); there is no logfile %3")
                                      .arg(file)
                                      .arg(tarvo.LoadedFileCount())
                                      .arg(index));
    const TLogfile& f = *tarvo.GetFile(index);
    QTextStream& out = CliOut();
    // The header always names both units, even for a measurand the logfile lacks. The rows then
    // carry NoValue in that column.
    out << "#\tDate/Time\tPressure [" << CliPrintable(f.PressUnitStr()) << "]\tTemperature ["
        << CliPrintable(f.TempUnitStr()) << "]\n";
    // The texts of the export: the same exact sample times and values, each made once. Every
    // row has date and time, also at midnight.
    TTextLineWriter texts(f, TTextExportOptions{});
    const int m = f.Measurands();
    const std::int64_t points = texts.DataLines();
    QString row;
    for (std::int64_t k = 0; k < points; ++k) {
        // Values are stored per point. With both measurands, point k's pressure is at 2k and its
        // temperature at 2k+1; otherwise the single value is at k. For example, k = 3 with m = 2
        // reads indexes 6 and 7.
        const int i = int(m == 2 ? 2 * k : k);
        // setNum replaces the whole content of row, so one buffer is reused for every line. Point
        // numbers start at 1.
        row.setNum(k + 1);
        row += u'\t';
        row += texts.DateText(k);
        row += u' ';
        row += texts.TimeText(k);
        row += u'\t';
        // Measurands 1 is temperature only, so its pressure column gets NoValue.
        row += m == 1 ? LogfileText::NoValue : texts.PressText(f.GetData(i));
        row += u'\t';
        row += m == 1   ? texts.TempText(f.GetData(i))
               : m == 2 ? texts.TempText(f.GetData(i + 1))
                        : LogfileText::NoValue;
        row += u'\n';
        out << row;
    }
    return ExitOk;
}

// A small recording of each kind, for trying the program without an instrument.
int MakeDemo(const QStringList& Args) {
    if (Args.size() != 1)
        return CliFail(ExitUsage, QStringLiteral("usage: tarvo-cli make-demo FILE.tvl"));
    TTarvo tarvo;
    // These fixed instrument fields make the demo file the same on each run.
    tarvo.SetDeviceId(QStringLiteral("TARVO LOG"));
    tarvo.SetSoftwareRev(QStringLiteral("L01 1.05"));
    tarvo.SetSerial(20261212);
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 9, 30, 0, 0}, start);
    // measurands uses the 0/1/2 codes that LogfileJson names. rate, unit and type go unchanged to
    // their setters.
    struct Spec {
        std::uint8_t measurands, rate, unit, type;
        int points;
        double pmax;
    };
    // The logfiles have 1200, 600 and 900 points. The third holds both measurands and so stores
    // 1800 values.
    const Spec specs[] = {
        {0, 2, 0, 0, 1200, 10.0}, {1, 5, 0, 0, 600, 10.0}, {2, 4, 1, 1, 900, 2.0}};
    int slot = 0;
    for (const Spec& s : specs) {
        // slot is the logfile index. It also gives each logfile its own sensor serial number and
        // start offset.
        TLogfile& f = *tarvo.GetFile(slot);
        f.SetMeasurands(s.measurands);
        f.SetSamplerate(s.rate);
        f.SetPressunit(s.unit);
        f.SetPresstype(s.type);
        f.SetTempunit(0);
        f.SetSensorSerialNo(4711 + slot);
        f.SetUserUnitFactor(1.0L);
        f.SetUserUnitString(QStringLiteral("USERUNIT"));
        f.SetPMIN(0);
        f.SetPMAX(s.pmax);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        for (int k = 0; k < s.points; ++k) {
            // The pressure wave has a period of 400 samples, and the temperature wave one of 1200.
            const double phase = 2 * M_PI * k / 400.0;
            // 32767 ± 20000 keeps the pressure within 12767..52767, and 33000 ± 3000 keeps the
            // temperature within 30000..36000. Both fit uint16_t without wrapping.
            const auto press = std::uint16_t(6554 + 26213 + 20000 * std::sin(phase));
            const auto temp = std::uint16_t(33000 + 3000 * std::cos(phase / 3));
            // Pressure is added before temperature. This is the per-point order that Dump's
            // indexing reads back.
            if (s.measurands != 1) f.AddData(press);
            if (s.measurands != 0) f.AddData(temp);
        }
        f.SetStartTime(start + slot);
        ++slot;
    }
    // The loaded count is set only after all three slots are filled. The save below then writes
    // every loaded logfile, since AllFiles is true.
    tarvo.SetLoadedFileCount(std::uint8_t(slot));
    return SaveCliFile(tarvo, 0, true, Args[0]);
}

const CliRegistrar kInfo(
    {"info", "info FILE.tvl [--json]", "instrument fields and one line per logfile", Info, false,
     "Options:\n"
     "  --json   one JSON object (UTF-8): the file's format version, the instrument's fields\n"
     "           and per logfile its source, start and end (ISO 8601, the instrument's wall\n"
     "           clock), interval, measurands, points, values, sensor serial number, units\n"
     "           and ranges in engineering units (null for a measurand it does not hold),\n"
     "           pressure type and the five custom entries\n\n"
     "Without --json: the instrument's fields and one line per logfile, in the locale's\n"
     "formats.\n\n"
     "Exit codes: 0 success; 2 wrong usage, or a file that cannot be read.\n"});
const CliRegistrar
    kDump({"dump", "dump FILE.tvl [--logfile N]",
           "the points of logfile N (default 0) in engineering units", Dump, false,
           "Options:\n"
           "  --logfile N   the logfile of FILE.tvl, counted from 0 (default 0)\n\n"
           "Writes a header and one tab-separated line per point: its number, date and time, "
           "pressure\nand temperature (\"- - -\" for a measurand the logfile does not hold), in "
           "the locale's formats.\n\n"
           "Exit codes: 0 success; 2 wrong usage, or a file that cannot be read.\n"});
const CliRegistrar kDemo({"make-demo", "make-demo FILE.tvl",
                          "writes a small recording of each kind", MakeDemo, false,
                          "Writes FILE.tvl with three logfiles: pressure, temperature, and "
                          "pressure and\ntemperature, for trying the program without an "
                          "instrument.\n\n"
                          "Exit codes: 0 success; 2 wrong usage, or FILE.tvl cannot be "
                          "written.\n"});
} // namespace

CliArg TakeCliFileArg(const QStringList& Args, int& I, CliFileArgs& Files) {
    const QString& a = Args[I];
    const bool hasValue = I + 1 < Args.size();
    if (a == QLatin1String("--logfile") && hasValue) {
        // Indexes is rebuilt on each --logfile, so a repeated option keeps the last one.
        const QStringList parts = Args[++I].split(u',');
        Files.Indexes.clear();
        // A list is allowed only with AllowList. With it, "0,2" passes, while "0,0" fails as a
        // duplicate and "1,x" fails as not a number. Without it, "0,2" fails because it has two
        // parts.
        bool ok = Files.AllowList || parts.size() == 1;
        for (const QString& p : parts) {
            bool number = false;
            Files.Indexes << p.toInt(&number);
            ok = ok && number &&
                 !Files.Indexes.mid(0, Files.Indexes.size() - 1).contains(Files.Indexes.last());
        }
        if (!ok) {
            CliFail(ExitUsage, Files.AllowList
                                   ? QStringLiteral("--logfile needs a number or a list of "
                                                    "different numbers (0,2)")
                                   : QStringLiteral("--logfile needs a number"));
            return CliArg::Failed;
        }
        // The first index becomes Index. Its range is not checked here; ReadCliLogfile or the
        // caller checks it against the loaded count.
        Files.Index = Files.Indexes.first();
        return CliArg::Taken;
    }
    if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && hasValue) {
        Files.Out = Args[++I];
        return CliArg::Taken;
    }
    // Only the first argument that does not start with '-' becomes File. A second one, or "-", is
    // NotMine, and the caller decides what that means.
    if (Files.File.isEmpty() && !a.startsWith(u'-')) {
        Files.File = a;
        return CliArg::Taken;
    }
    return CliArg::NotMine;
}

int CheckCliOutput(const CliFileArgs& Files) {
    // A return of 0 means there is no conflict. Standard output and an empty Out can never be the
    // input.
    if (Files.Out.isEmpty() || Files.Out == QLatin1String("-")) return ExitOk;
    // One file is one device and inode, whatever path, symbolic or hard link leads to it.
    struct stat in = {};
    struct stat out = {};
    // If either stat fails, as for an output that does not exist yet, the paths cannot be the same
    // file and the check passes.
    if (CliStat(Files.File, in) != 0 || CliStat(Files.Out, out) != 0) return ExitOk;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return ExitOk;
    return CliFail(ExitUsage, QStringLiteral("the output %1 is the input file %2; nothing written")
                                  .arg(Files.Out, Files.File));
}

// This maps results as SaveCliFile does, but returns the message instead of printing it. An empty
// string means success, and newlines in an I/O error become spaces so the text stays on one line.
QString SaveCliFileText(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& File) {
    QString error;
    switch (SaveToFile(Tarvo, FileIndex, AllFiles, File, &error)) {
    case frOk:
        return QString();
    case frOpenError:
        return QStringLiteral("cannot write %1: %2").arg(File, error);
    case frIoError:
        break;
    }
    return error.replace(u'\n', u' ');
}

int SaveCliFile(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& File) {
    QString error;
    switch (SaveToFile(Tarvo, FileIndex, AllFiles, File, &error)) {
    case frOk:
        return ExitOk;
    case frOpenError:
        return CliFail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(File, error));
    case frIoError:
        break;
    }
    return CliFail(ExitUsage, error);
}

QString TNameBook::Take(const QString& Folder, const TTarvo& Tarvo, const QDateTime& At) {
    // Trimming comes before replacement. Each run of characters other than letters, digits, '.'
    // and '-' becomes one '-', so "TARVO LOG" becomes "TARVO-LOG". An empty result falls back to
    // "instrument".
    QString device = Tarvo.DeviceId().trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9.-]+"));
    device.replace(unsafe, QStringLiteral("-"));
    if (device.isEmpty()) device = QStringLiteral("instrument");
    const QString base = QStringLiteral("%1/%2_%3_%4")
                             .arg(Folder, device)
                             .arg(Tarvo.Serial())
                             .arg(At.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // The lock covers both the check and the insert, so two callers cannot get the same name.
    // fTaken also holds names handed out whose files do not exist yet.
    const std::lock_guard<std::mutex> lock(fLock);
    QString name = base + QStringLiteral(".tvl");
    // The first name has no counter. Later ones add _2, _3 and so on, for example
    // Folder/TARVO-LOG_20261212_20260314-093000_2.tvl.
    for (int n = 2; fTaken.contains(name) || QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("_%1.tvl").arg(n);
    fTaken << name;
    return name;
}

// Returns 0 on success. Otherwise it returns the exit code after reporting either a failed read or
// an index outside 0..LoadedFileCount-1.
int ReadCliLogfile(TTarvo& Tarvo, const QString& File, int Index) {
    if (const int rc = ReadFile(Tarvo, File)) return rc;
    if (Index < 0 || Index >= Tarvo.LoadedFileCount())
        return CliFail(ExitUsage, QStringLiteral("%1 holds %2 logfile(s); there is no logfile %3")
                                      .arg(File)
                                      .arg(Tarvo.LoadedFileCount())
                                      .arg(Index));
    return 0;
}
