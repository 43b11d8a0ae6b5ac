// SPDX-License-Identifier: GPL-3.0-or-later
// File commands of tarvo-cli: info, dump and make-demo.
#include "CliCommands.h"

#include "logdata/LogfileText.h"
#include "logdata/TextExport.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace {
// Reads a .tvl file; on failure returns the exit code, having told the user why.
int ReadFile(TTarvo& Tarvo, const QString& Name) {
    QString reason;
    switch (Tarvo.ReadFromFile(Name, &reason)) {
    case frOk:
        return ExitOk;
    case frOpenError:
        return CliFail(ExitUsage, QStringLiteral("cannot open %1: %2").arg(Name, reason));
    case frIoError:
        return ExitUsage; // the container has reported it already
    }
    return ExitUsage;
}

int Info(const QStringList& Args) {
    if (Args.size() != 1)
        return CliFail(ExitUsage, QStringLiteral("usage: tarvo-cli info FILE.tvl"));
    TTarvo tarvo;
    if (const int rc = ReadFile(tarvo, Args[0])) return rc;
    QTextStream& out = CliOut();
    out << "File: " << QFileInfo(Args[0]).fileName() << '\n'
        << "Device: " << tarvo.DeviceId() << '\n'
        << "Software Rev.: " << tarvo.SoftwareRev() << '\n'
        << "Serial No.: " << tarvo.Serial() << '\n'
        << "Logfiles: " << tarvo.LoadedFileCount() << '\n';
    for (int i = 0; i < tarvo.LoadedFileCount(); ++i) {
        const TLogfile& f = *tarvo.GetFile(i);
        out << '#' << i << "  Start time: " << DateTimeToStr(f.StartTime())
            << "  End time: " << DateTimeToStr(f.EndTime())
            << "  Measurands: " << LogfileText::Measurands(f) << "  Units: "
            << (LogfileText::HasPressure(f) ? f.PressUnitStr() : LogfileText::NoValue) << ", "
            << (LogfileText::HasTemperature(f) ? f.TempUnitStr() : LogfileText::NoValue)
            << "  Pressure Range: " << LogfileText::PressureRange(f)
            << "  Temperature Range: " << LogfileText::TemperatureRange(f)
            << "  Sensor Serial No.: " << f.SensorSerialNo() << "  Values: " << f.Count()
            << "  Samplerate: " << LogfileText::Samplerate(f) << '\n';
    }
    return ExitOk;
}

int Dump(const QStringList& Args) {
    CliFileArgs a;
    for (int i = 0; i < Args.size(); ++i) {
        const CliArg taken = TakeCliFileArg(Args, i, a);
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
    if (index < 0 || index >= tarvo.LoadedFileCount())
        return CliFail(ExitUsage, QStringLiteral("%1 holds %2 logfile(s); there is no logfile %3")
                                      .arg(file)
                                      .arg(tarvo.LoadedFileCount())
                                      .arg(index));
    const TLogfile& f = *tarvo.GetFile(index);
    QTextStream& out = CliOut();
    out << "#\tDate/Time\tPressure [" << f.PressUnitStr() << "]\tTemperature [" << f.TempUnitStr()
        << "]\n";
    // The texts of the export: the same exact sample times and values, each made once. Every
    // row has date and time, also at midnight.
    TTextLineWriter texts(f, TTextExportOptions{});
    const int m = f.Measurands();
    const std::int64_t points = texts.DataLines();
    QString row;
    for (std::int64_t k = 0; k < points; ++k) {
        const int i = int(m == 2 ? 2 * k : k);
        row.setNum(k + 1);
        row += u'\t';
        row += texts.DateText(k);
        row += u' ';
        row += texts.TimeText(k);
        row += u'\t';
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
    tarvo.SetDeviceId(QStringLiteral("TARVO LOG"));
    tarvo.SetSoftwareRev(QStringLiteral("L01 1.05"));
    tarvo.SetSerial(20261212);
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 9, 30, 0, 0}, start);
    struct Spec {
        std::uint8_t measurands, rate, unit, type;
        int points;
        double pmax;
    };
    const Spec specs[] = {
        {0, 2, 0, 0, 1200, 10.0}, {1, 5, 0, 0, 600, 10.0}, {2, 4, 1, 1, 900, 2.0}};
    int slot = 0;
    for (const Spec& s : specs) {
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
            const double phase = 2 * M_PI * k / 400.0;
            const auto press = std::uint16_t(6554 + 26213 + 20000 * std::sin(phase));
            const auto temp = std::uint16_t(33000 + 3000 * std::cos(phase / 3));
            if (s.measurands != 1) f.AddData(press);
            if (s.measurands != 0) f.AddData(temp);
        }
        f.SetStartTime(start + slot);
        ++slot;
    }
    tarvo.SetLoadedFileCount(std::uint8_t(slot));
    return SaveCliFile(tarvo, 0, true, Args[0]);
}

const CliRegistrar kInfo({"info", "info FILE.tvl", "instrument fields and one line per logfile",
                          Info});
const CliRegistrar kDump({"dump", "dump FILE.tvl [--logfile N]",
                          "the points of logfile N (default 0) in engineering units", Dump});
const CliRegistrar kDemo({"make-demo", "make-demo FILE.tvl",
                          "writes a small recording of each kind", MakeDemo});
} // namespace

CliArg TakeCliFileArg(const QStringList& Args, int& I, CliFileArgs& Files) {
    const QString& a = Args[I];
    const bool hasValue = I + 1 < Args.size();
    if (a == QLatin1String("--logfile") && hasValue) {
        bool ok = false;
        Files.Index = Args[++I].toInt(&ok);
        if (!ok) {
            CliFail(ExitUsage, QStringLiteral("--logfile needs a number"));
            return CliArg::Failed;
        }
        return CliArg::Taken;
    }
    if (a == QLatin1String("-o") && hasValue) {
        Files.Out = Args[++I];
        return CliArg::Taken;
    }
    if (Files.File.isEmpty() && !a.startsWith(u'-')) {
        Files.File = a;
        return CliArg::Taken;
    }
    return CliArg::NotMine;
}

int CheckCliOutput(const CliFileArgs& Files) {
    if (Files.Out.isEmpty() || Files.Out == QLatin1String("-")) return ExitOk;
    // One file is one device and inode, whatever path, symbolic or hard link leads to it.
    struct stat in = {};
    struct stat out = {};
    if (::stat(QFile::encodeName(Files.File).constData(), &in) != 0 ||
        ::stat(QFile::encodeName(Files.Out).constData(), &out) != 0)
        return ExitOk;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return ExitOk;
    return CliFail(ExitUsage, QStringLiteral("the output %1 is the input file %2; nothing written")
                                  .arg(Files.Out, Files.File));
}

int SaveCliFile(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& File) {
    QString openError;
    switch (Tarvo.SaveToFile(FileIndex, AllFiles, File, &openError)) {
    case frOk:
        return ExitOk;
    case frOpenError:
        return CliFail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(File, openError));
    case frIoError:
        break;
    }
    return ExitUsage; // reported by the save
}

int ReadCliLogfile(TTarvo& Tarvo, const QString& File, int Index) {
    QString reason;
    switch (Tarvo.ReadFromFile(File, &reason)) {
    case frOk:
        break;
    case frOpenError:
        return CliFail(ExitUsage, QStringLiteral("cannot open %1: %2").arg(File, reason));
    case frIoError:
        return ExitUsage; // the container has reported it already
    }
    if (Index < 0 || Index >= Tarvo.LoadedFileCount())
        return CliFail(ExitUsage, QStringLiteral("%1 holds %2 logfile(s); there is no logfile %3")
                                      .arg(File)
                                      .arg(Tarvo.LoadedFileCount())
                                      .arg(Index));
    return 0;
}
