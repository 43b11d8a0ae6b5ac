// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>

#ifndef TARVO_VERSION
#error "TARVO_VERSION comes from the build's project version"
#endif

namespace {
// "COM7" or "7" gives 7; anything else 0.
int PortNumberOf(const QString& Text) {
    // The prefix is matched without regard to case, so "com7" reads as 7. "COM" alone leaves an
    // empty number and gives 0.
    const QString digits =
        Text.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) ? Text.mid(3) : Text;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // Only 1 to 255 count: "COM0", "COM256" and "7a" all give 0, which the caller reports as wrong
    // usage.
    return ok && n >= 1 && n <= 255 ? n : 0;
}
} // namespace

TAppOptions ParseAppCommandLine(const QStringList& Arguments) {
    QCommandLineParser parser;
    // A single dash before a word reads as a long option, so "-port COM3" works like "--port
    // COM3".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("COMn"));
    const QCommandLineOption grab(QStringLiteral("grab"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, version, port, grab});
    TAppOptions o;
    // QCommandLineParser takes the first element for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("tarvoview")} + Arguments)) {
        // An unknown option or a missing option value ends parsing here. Every other field keeps
        // its default.
        o.Error = parser.errorText();
        return o;
    }
    o.Help = parser.isSet(help);
    o.Version = parser.isSet(version);
    if (parser.isSet(port)) {
        o.Port = PortNumberOf(parser.value(port));
        // The error is recorded, but parsing goes on, so Grab and Files are still filled.
        if (o.Port == 0)
            o.Error = QStringLiteral("--port needs a COM name from COM1 to COM255, not \"%1\"")
                          .arg(parser.value(port));
    }
    // Empty when --grab is not given.
    o.Grab = parser.value(grab);
    o.Files = parser.positionalArguments();
    return o;
}

QString AppHelpText() {
    return QStringLiteral(
        "Usage: tarvoview [OPTIONS] [FILE.tvl...]\n"
        "\n"
        "TarvoView: settings, logger memory and live readings of Tarvo pressure and\n"
        "temperature data loggers on a serial port, and their .tvl files.\n"
        "\n"
        "Options:\n"
        "  -h, --help        show this help and exit\n"
        "  -v, --version     show the version and exit\n"
        "  --port COMn       preselect port COMn in the port list for this run\n"
        "  --grab DIR        write pictures of every page and dialog into DIR, then exit\n"
        "\n"
        "FILE.tvl is opened at start; the logfiles of further files are added to the list\n"
        "after it, up to 16 logfiles. The ports the list shows are the serial ports of the\n"
        "system and the virtual ports in $TARVO_PORT_DIR (see tarvo-sim).\n"
        "\n"
        "Exit status: 0 when the window was closed, 2 for wrong usage.\n");
}

QString AppVersionText() {
    // The version is joined to the name as adjacent string literals, so TARVO_VERSION must expand
    // to a string literal.
    return QStringLiteral("tarvoview " TARVO_VERSION);
}
