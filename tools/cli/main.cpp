// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli: the instrument model and its files on the command line.
#include "CliCommands.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>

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
    // Only the commands that draw the chart pay for a widget application; it needs no display.
    bool widgets = false;
    for (const CliCommand& c : CliCommandList())
        widgets = widgets || (argc > 1 && c.NeedsWidgets && qstrcmp(argv[1], c.Name) == 0);
    if (widgets && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (widgets)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
        PrintHelp();
        return CliEndOutput(args.isEmpty() ? ExitUsage : ExitOk);
    }
    InstallConsoleResponder();
    const QString name = args.takeFirst();
    for (const CliCommand& c : CliCommandList())
        if (name == QLatin1String(c.Name)) return CliEndOutput(c.Run(args));
    CliFail(ExitUsage, QStringLiteral("unknown command \"%1\"; see tarvo-cli --help").arg(name));
    return ExitUsage;
}
