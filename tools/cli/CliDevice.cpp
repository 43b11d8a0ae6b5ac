// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli identify / download: the instrument operations of the program, without a window.
#include "CliCommands.h"

#include "device/DeviceOps.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/PortList.h"
#include "serial/SerialUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// A port given as a device path that carries no COM number (a pseudo-terminal) is reached
// through a virtual-port entry of a private folder, which lives as long as this object.
class TPortResolver {
public:
    // The COM number to open; 0 with Error set when the port is unusable.
    int Resolve(const QString& Port, QString& Error) {
        static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = com.match(Port);
        if (m.hasMatch()) {
            const int n = m.captured(1).toInt();
            if (n < 1 || n > 255) Error = QStringLiteral("port number out of range: ") + Port;
            return Error.isEmpty() ? n : 0;
        }
        const QFileInfo path(Port);
        if (!path.exists()) {
            Error = QStringLiteral("no such port: ") + Port;
            return 0;
        }
        const QString target = path.canonicalFilePath();
        const int n = ComNumberForDevice(Port);
        if (n > 0 && QFileInfo(ComPortLocation(n)).canonicalFilePath() == target) return n;
        if (const int entry = ComNumberForEntry(path.fileName());
            entry > 0 && QFileInfo(ComPortLocation(entry)).canonicalFilePath() == target)
            return entry;
        fFolder = std::make_unique<QTemporaryDir>();
        const int number = 255;
        if (!fFolder->isValid() ||
            !QFile::link(target, fFolder->filePath(QStringLiteral("COM%1").arg(number)))) {
            Error = QStringLiteral("cannot reach port ") + Port;
            return 0;
        }
        qputenv(PortDirVariable, QFile::encodeName(fFolder->path()));
        return number;
    }

private:
    std::unique_ptr<QTemporaryDir> fFolder;
};

struct TCliOptions {
    QString Port;
    QString Output;
};

// Parses --port PORT and, when Output is wanted, -o FILE.
bool ParseOptions(const QStringList& Args, bool WantOutput, TCliOptions& Options, QString& Error) {
    for (int i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        if ((a == QLatin1String("--port") || a == QLatin1String("-p")) && i + 1 < Args.size()) {
            Options.Port = Args[++i];
        } else if (a.startsWith(QLatin1String("--port="))) {
            Options.Port = a.mid(7);
        } else if (WantOutput && (a == QLatin1String("-o") || a == QLatin1String("--output")) &&
                   i + 1 < Args.size()) {
            Options.Output = Args[++i];
        } else {
            Error = QStringLiteral("unexpected argument \"%1\"").arg(a);
            return false;
        }
    }
    if (Options.Port.isEmpty())
        Error = QStringLiteral("--port is required");
    else if (WantOutput && Options.Output.isEmpty())
        Error = QStringLiteral("-o FILE is required");
    return Error.isEmpty();
}

// Progress texts go to stderr, one line per block.
class TCliHost : public TConsoleHost {
public:
    void ShowProgress(const QString&, const QString& Action) override { Print(Action); }
    void SetProgressAction(const QString& Action) override { Print(Action); }

private:
    static void Print(const QString& Text) {
        if (!Text.isEmpty()) std::fprintf(stderr, "%s\n", qUtf8Printable(Text));
    }
};

void PrintIdentity(const TTarvo& t) {
    std::printf("Device:            %s\n", qUtf8Printable(t.DeviceId()));
    std::printf("Software Rev.:     %s\n", qUtf8Printable(t.SoftwareRev()));
    std::printf("Serial No.:        %d\n", t.Serial());
    std::printf("SensorSerial No.:  %d\n", t.SensorSerial());
    std::printf("P-Min:             %s bar\n", qUtf8Printable(t.PressToStr(t.PMIN())));
    std::printf("P-Max:             %s bar\n", qUtf8Printable(t.PressToStr(t.PMAX())));
    std::printf("Pressure Type:     %s\n", qUtf8Printable(PresstypeName(t.Presstype())));
    std::printf("Logger:            %s\n", t.HasLogger() ? "yes" : "no");
    if (t.HasLogger()) {
        std::printf("Sensors:           %d\n", t.SensorCount());
        std::printf("Logged values:     %d\n", t.ValueCount());
        std::printf("Logfiles:          %d\n", t.MemoryFileCount());
        std::printf("Clock:             %s\n", qUtf8Printable(DateTimeToStr(t.DateTime())));
    }
}

// One connection of the tool: the program's instrument operations over the serial link.
struct TCliSession {
    TPortResolver Resolver;
    TCliHost Host;
    TSerialUnitLink Link;
    TTarvo Tarvo;
    TDeviceOps Ops{Host, Link, Tarvo};

    // Connects with the program's three identification attempts; the exit code on failure
    // (the message went to stderr through the console responder).
    int Connect(const TCliOptions& Options) {
        QString error;
        const int number = Resolver.Resolve(Options.Port, error);
        if (number == 0) return CliFail(ExitDeviceError, error);
        SetPortNumber(std::uint8_t(number));
        return Ops.Connect(std::uint8_t(number)) == seNone ? ExitOk : ExitDeviceError;
    }
};

int Identify(const QStringList& Args) {
    TCliOptions options;
    QString error;
    if (!ParseOptions(Args, false, options, error)) return CliFail(ExitUsage, error);
    TCliSession session;
    if (const int rc = session.Connect(options); rc != ExitOk) return rc;
    PrintIdentity(session.Tarvo);
    session.Ops.Disconnect();
    return ExitOk;
}

int Download(const QStringList& Args) {
    TCliOptions options;
    QString error;
    if (!ParseOptions(Args, true, options, error)) return CliFail(ExitUsage, error);
    if (!QFileInfo(QFileInfo(options.Output).absolutePath()).isDir())
        return CliFail(ExitUsage, QStringLiteral("cannot write ") + options.Output);
    TCliSession session;
    if (const int rc = session.Connect(options); rc != ExitOk) return rc;
    TTarvo& tarvo = session.Tarvo;
    if (!tarvo.HasLogger()) {
        session.Ops.Disconnect();
        return CliFail(ExitDeviceError, QStringLiteral("the instrument has no logger memory"));
    }
    if (session.Ops.ReadLoggerMemory() != seNone) return ExitDeviceError;
    session.Ops.Disconnect();
    QString openError;
    switch (tarvo.SaveToFile(0, true, options.Output, &openError)) {
    case frOk:
        break;
    case frOpenError:
        return CliFail(ExitUsage,
                       QStringLiteral("cannot write %1: %2").arg(options.Output, openError));
    case frIoError:
        return ExitUsage; // reported by the save
    }
    std::printf("%d logfile(s) written to %s\n", tarvo.LoadedFileCount(),
                qUtf8Printable(options.Output));
    return ExitOk;
}

const CliRegistrar kIdentify({"identify", "identify --port PORT",
                              "connect to the instrument and show its identification", Identify});
const CliRegistrar kDownload({"download", "download --port PORT -o FILE.tvl",
                              "download the logger memory into a file", Download});

} // namespace

CliPort ResolveCliPort(const QString& Port, QString& Error, bool& Usage) {
    auto resolver = std::make_shared<TPortResolver>();
    CliPort port;
    Usage = false;
    port.Number = resolver->Resolve(Port, Error);
    port.Keep = resolver;
    return port;
}
