// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-sim: a simulated Tarvo instrument on a pseudo-terminal, registered as a virtual
// port. Prints "<device path> COM<n>" on one line at start; removes its port entry when it
// ends (SIGINT, SIGTERM, SIGHUP, or an unplug fault).
#include "sim/SimConfig.h"
#include "sim/SimEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// Builds a TSimConfig from an optional JSON file and then the command-line options, which override
// it, and rejects bad input through Usage, which prints the message to stderr and returns exit
// code 2. It then blocks the termination signals, starts a TSimEngine and prints its path and COM
// name. The main thread waits until a signal arrives or the engine reports an unplug, and then
// stops the engine.
int Usage(const QString& Message) {
    std::fprintf(stderr, "tarvo-sim: %s\n", qPrintable(Message));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-sim"));
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Simulated Tarvo instrument on a pseudo-terminal."));
    Parser.addHelpOption();
    const QList<QCommandLineOption> Options = {
        {"config", "Read the configuration from a JSON file.", "file"},
        {"com", "Register as COM<n> (default: the first free number from 200).", "n"},
        {"port-dir", "Folder of virtual ports (default: $TARVO_PORT_DIR or the runtime folder).",
         "dir"},
        {"device-id", "Instrument type text (12 characters, begins with TARVO).", "text"},
        {"revision", "Software revision text as sent (overrides --firmware and --no-logger).",
         "text"},
        {"firmware", "Firmware version MAIN.MINOR (default 1.5).", "version"},
        {"no-logger", "An instrument without logger memory."},
        {"serial", "Serial number of the instrument.", "n"},
        {"sensors", "Number of sensors (the last one is active).", "n"},
        {"logfiles", "Number of logfiles in the memory.", "n"},
        {"samples", "Raw values in each logfile (two per sample with both measurands).", "n"},
        {"measurands", "Measurands of each logfile: 0 pressure, 1 temperature, 2 both.", "m"},
        {"waveform", "Waveform of the logfiles: ramp, sine, noise, steps.", "kind"},
        {"block-size", "Samples per memory block (default 256).", "n"},
        {"clock", "The instrument's clock at start, YYYY-MM-DDTHH:MM:SS.", "time"},
        {"paced", "Answer at the line rate (57600 baud)."},
        {"turnaround", "Delay between a command and its reply.", "ms"},
        {"logging", "The instrument is recording: GDI gets ERLOG."},
        {"fault",
         "A fault KIND:WHEN[:VALUE]; KIND noreply, late, bad, length, nonhex, double, "
         "esc, unplug, split (the reply in two pieces VALUE ms apart); WHEN the n-th "
         "command, a command name or *. Repeatable.",
         "fault"},
        {"esc-after", "Send a spontaneous ESC line after this time.", "ms"},
        {"unplug-after", "Unplug after this time.", "ms"},
    };
    Parser.addOptions(Options);
    // QCommandLineParser::process handles --help and unknown options itself and exits the program.
    Parser.process(App);

    TSimConfig Config;
    QString Error;
    // The file is read before any option is applied, so every option given on the command line
    // overrides the file's value.
    if (Parser.isSet("config") && !ReadSimConfigFile(Parser.value("config"), Config, Error))
        return Usage(Error);
    // Leaves Target untouched when the option is absent and returns true. Otherwise it parses a
    // 64-bit value and converts it to Target's own type; only block size and COM number get a
    // range check below.
    auto Int = [&](const char* Name, auto& Target) {
        if (!Parser.isSet(Name)) return true;
        bool Ok = false;
        const qlonglong Value = Parser.value(Name).toLongLong(&Ok);
        if (Ok) Target = std::remove_reference_t<decltype(Target)>(Value);
        return Ok;
    };
    // -1 means "not given", so the logfiles and sensors from the config file stay as they are.
    int Sensors = -1, Logfiles = -1, Measurands = -1;
    qint64 Samples = -1;
    // Evaluation stops at the first bad option, and the message does not say which one failed.
    if (!Int("com", Config.ComNumber) || !Int("serial", Config.Serial) ||
        !Int("sensors", Sensors) || !Int("logfiles", Logfiles) || !Int("samples", Samples) ||
        !Int("measurands", Measurands) || !Int("block-size", Config.BlockSize) ||
        !Int("turnaround", Config.TurnaroundMs) || !Int("esc-after", Config.EscAfterMs) ||
        !Int("unplug-after", Config.UnplugAfterMs))
        return Usage(QStringLiteral("a number option is not a number"));
    if (Config.BlockSize < 1 || Config.ComNumber < 0 || Config.ComNumber > 255)
        return Usage(QStringLiteral("--block-size or --com out of range"));
    if (Parser.isSet("port-dir")) Config.PortDir = Parser.value("port-dir");
    if (Parser.isSet("device-id")) Config.DeviceId = Parser.value("device-id");
    if (Parser.isSet("revision")) Config.Revision = Parser.value("revision");
    // Exactly one dot is accepted: "1.5" gives main 1 and minor 5, while "1.5.2" splits into three
    // parts, leaves both flags false and is rejected.
    if (Parser.isSet("firmware")) {
        const QStringList Parts = Parser.value("firmware").split('.');
        bool Ok1 = false, Ok2 = false;
        if (Parts.size() == 2) {
            Config.MainVersion = Parts[0].toInt(&Ok1);
            Config.MinorVersion = Parts[1].toInt(&Ok2);
        }
        if (!Ok1 || !Ok2) return Usage(QStringLiteral("--firmware must read MAIN.MINOR"));
    }
    if (Parser.isSet("no-logger")) Config.Logger = false;
    if (Parser.isSet("paced")) Config.Paced = true;
    if (Parser.isSet("logging")) Config.Logging = true;
    if (Parser.isSet("clock")) {
        const QDateTime Clock = QDateTime::fromString(Parser.value("clock"), Qt::ISODate);
        if (!Clock.isValid()) return Usage(QStringLiteral("--clock is no date and time"));
        // The date and time fields are kept and read as UTC, so any offset written in the text
        // shifts nothing.
        Config.Clock = QDateTime(Clock.date(), Clock.time(), Qt::UTC);
    }
    // For example, --sensors 3 gives serials 5001, 5002 and 5003, with only 5003 active; --sensors
    // 0 leaves no sensors.
    if (Sensors >= 0) {
        Config.Sensors.clear();
        for (int i = 0; i < Sensors; ++i) {
            TSimSensor S;
            S.Serial = 5001 + i;
            S.Active = i == Sensors - 1;
            Config.Sensors << S;
        }
    }
    // New logfiles are default-constructed; the loop below then applies the per-file options to
    // them and to any logfiles from the config file.
    if (Logfiles >= 0) Config.Logfiles = QList<TSimLogfile>(Logfiles);
    // A logfile's waveform changes only when --waveform is set, so this Sine default never reaches
    // a logfile.
    TWaveform Wave = TWaveform::Sine;
    if (Parser.isSet("waveform") && !ParseWaveform(Parser.value("waveform"), Wave))
        return Usage(QStringLiteral("unknown --waveform"));
    for (TSimLogfile& F : Config.Logfiles) {
        if (Samples >= 0) F.Length = Samples;
        if (Measurands >= 0) F.Measurands = Measurands;
        if (Parser.isSet("waveform")) F.Waveform = Wave;
    }
    // Each --fault occurrence adds one fault, in command-line order.
    for (const QString& Text : Parser.values("fault")) {
        TSimFault Fault;
        if (!ParseFault(Text, Fault, Error)) return Usage(Error);
        Config.Faults << Fault;
    }

    // The engine's thread inherits the blocked signals; this thread takes them below.
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    sigaddset(&Signals, SIGHUP);
    // Without this mask, a signal could reach the engine's thread and end the process by default,
    // skipping Stop and leaving the port entry behind.
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
    // A write to a closed peer then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    TSimEngine Engine(Config);
    if (!Engine.Start(&Error)) return Usage(Error);
    std::printf("%s %s\n", qPrintable(Engine.DevicePath()), qPrintable(Engine.ComName()));
    // stdout is fully buffered when it is not a terminal, so a parent reading through a pipe would
    // otherwise not see the line at once.
    std::fflush(stdout);

    const timespec Tick{0, 100 * 1000 * 1000};
    while (!Engine.Unplugged()) {
        // sigtimedwait returns the signal number on a signal and -1 on timeout or interruption, so
        // Unplugged is checked again at least every 100 ms.
        if (sigtimedwait(&Signals, nullptr, &Tick) > 0) break;
    }
    // Reached both after a signal and after an unplug, so the engine is stopped either way.
    Engine.Stop();
    return 0;
}
