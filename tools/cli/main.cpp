// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli: the instrument model and its files on the command line.
#include "CliCommands.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {
void PrintHelp() {
    std::printf("Usage: tarvo-cli COMMAND [ARGUMENTS]\n\nCommands:\n");
    std::vector<CliCommand> commands = CliCommandList();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return qstrcmp(a.Name, b.Name) < 0; });
    for (const CliCommand& c : commands)
        std::printf("  %-40s %s\n", c.Usage, c.Summary);
    std::printf("\nExit codes: 0 success, 1 instrument or link failure, 2 wrong usage or a file "
                "that cannot be read or written.\n");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
        PrintHelp();
        return args.isEmpty() ? ExitUsage : ExitOk;
    }
    InstallConsoleResponder();
    const QString name = args.takeFirst();
    for (const CliCommand& c : CliCommandList())
        if (name == QLatin1String(c.Name)) return c.Run(args);
    CliFail(ExitUsage, QStringLiteral("unknown command \"%1\"; see tarvo-cli --help").arg(name));
    return ExitUsage;
}
