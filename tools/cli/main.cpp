// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli: the instrument model and its files on the command line.
#include "CliCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifndef TARVO_VERSION
#error "TARVO_VERSION comes from the build's project version"
#endif

namespace {
const char* const kExitCodes =
    "Exit codes: 0 success, 1 instrument or link failure, 2 wrong usage or a file "
    "that cannot be read or written, 3 a hold test not passed.\n";

void PrintHelp(std::FILE* Out) {
    std::fprintf(Out, "Usage: tarvo-cli COMMAND [ARGUMENTS]\n"
                      "       tarvo-cli COMMAND --help | help COMMAND | --version\n\nCommands:\n");
    std::vector<CliCommand> commands = CliCommandList();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return qstrcmp(a.Name, b.Name) < 0; });
    for (const CliCommand& c : commands)
        std::fprintf(Out, "  %-40s %s\n", c.Usage, c.Summary);
    std::fprintf(
        Out,
        "\nEvery option with a value also takes the form --name=value. \"export ... -o -\" "
        "writes to standard output.\n%s",
        kExitCodes);
}

void PrintCommandHelp(const CliCommand& C) {
    std::printf("Usage: tarvo-cli %s\n\n%s.\n\n%s", C.Usage, C.Summary, C.Help);
}

const CliCommand* FindCommand(const QString& Name) {
    for (const CliCommand& c : CliCommandList())
        if (Name == QLatin1String(c.Name)) return &c;
    return nullptr;
}

// Scripts read the tool's own lines only: Qt's diagnostics (a missing runtime folder under
// cron, a painter warning before an error the tool reports itself) are no part of them.
void QuietMessages(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type != QtFatalMsg) return;
    std::fprintf(stderr, "tarvo-cli: %s\n", qUtf8Printable(Text));
    std::abort();
}

// Runs the command line once the application exists.
int Dispatch(QStringList args) {
    if (args.isEmpty()) {
        PrintHelp(stderr);
        return ExitUsage;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h") ||
        (args.first() == QLatin1String("help") && args.size() == 1)) {
        PrintHelp(stdout);
        return CliEndOutput(ExitOk);
    }
    if (args.first() == QLatin1String("--version") && args.size() == 1) {
        std::printf("tarvo-cli %s\n", TARVO_VERSION);
        return CliEndOutput(ExitOk);
    }
    if (args.first() == QLatin1String("help")) {
        const CliCommand* c = args.size() == 2 ? FindCommand(args[1]) : nullptr;
        if (!c)
            return CliFail(ExitUsage, QStringLiteral("unknown command \"%1\"; see tarvo-cli --help")
                                          .arg(args.mid(1).join(u' ')));
        PrintCommandHelp(*c);
        return CliEndOutput(ExitOk);
    }
    InstallConsoleResponder();
    const QString name = args.takeFirst();
    const CliCommand* c = FindCommand(name);
    if (!c) {
        CliFail(ExitUsage,
                QStringLiteral("unknown command \"%1\"; see tarvo-cli --help").arg(name));
        return ExitUsage;
    }
    args = SplitCliOptionValues(args);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        PrintCommandHelp(*c);
        return CliEndOutput(ExitOk);
    }
    return CliEndOutput(c->Run(args));
}
} // namespace

int main(int argc, char** argv) {
    // A reader that goes away (| head) makes writes fail with EPIPE, reported as a full
    // output is; the signal would kill a recording before it is saved.
    std::signal(SIGPIPE, SIG_IGN);
    if (!qEnvironmentVariableIsSet("TARVO_CLI_QT_MESSAGES")) qInstallMessageHandler(QuietMessages);
    // The arguments as given, before an application could take any of them as its own option.
    QStringList args = CliArguments(argc, argv);
    // Only the commands that draw the chart pay for a widget application. It draws offscreen
    // whatever platform the environment names: with no display, another one would abort.
    bool widgets = false;
    for (const CliCommand& c : CliCommandList())
        widgets = widgets || (argc > 1 && c.NeedsWidgets && qstrcmp(argv[1], c.Name) == 0);
    if (widgets) qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (widgets)
        app = std::make_unique<QApplication>(appArgc, appArgv);
    else
        app = std::make_unique<QCoreApplication>(appArgc, appArgv);
    // Outputs written under a stand-in for a name that is not UTF-8 go to their own names.
    return CliFinishNames(Dispatch(std::move(args)));
}
