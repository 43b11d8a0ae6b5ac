// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli props: the file properties list and the custom entries, as the dialog shows them.
#include "CliCommands.h"

#include "logdata/FileProperties.h"
#include "protocol/Tarvo.h"

#include <QTextStream>

namespace {
// Shown whenever an argument is not accepted, or when FILE.tvl is missing.
const QString PropsUsage = QStringLiteral("usage: tarvo-cli props FILE.tvl [--logfile N]");

int Props(const QStringList& Args) {
    CliFileArgs a;
    for (int i = 0; i < Args.size(); ++i) {
        const CliArg taken = TakeCliFileArg(Args, i, a);
        if (taken == CliArg::Failed) return ExitUsage;
        // props writes only to standard output, so an -o/--output taken by TakeCliFileArg is
        // refused with the usage text.
        if (taken == CliArg::NotMine || !a.Out.isEmpty()) return CliFail(ExitUsage, PropsUsage);
    }
    const QString& file = a.File;
    const int index = a.Index;
    if (file.isEmpty()) return CliFail(ExitUsage, PropsUsage);

    TTarvo tarvo;
    // A nonzero code means the file or logfile could not be read, and it is returned unchanged.
    if (const int rc = ReadCliLogfile(tarvo, file, index)) return rc;

    QTextStream& out = CliOut();
    // One KEY=VALUE line for each property, in the order FilePropertyLines returns them; both
    // sides pass through CliPrintable.
    for (const TFileProperty& line : FilePropertyLines(tarvo, index))
        out << CliPrintable(line.first) << '=' << CliPrintable(line.second) << '\n';
    // The entries as the dialog's rows: check box, name, value.
    out << "Custom File Information\n";
    // One row for each entry: "[x] " when enabled, otherwise "[ ] ", then the name, a tab and the
    // value. The number of rows is however many FileInfoEntries returns.
    for (const TFileInfoEntry& e : FileInfoEntries(tarvo, index))
        out << (e.Enabled ? "[x] " : "[ ] ") << CliPrintable(e.Name) << '\t'
            << CliPrintable(e.Value) << '\n';
    return ExitOk;
}

const CliRegistrar kProps({"props", "props FILE.tvl [--logfile N]",
                           "the file properties list and the five custom entries", Props, false,
                           "Options:\n"
                           "  --logfile N   the logfile of FILE.tvl, counted from 0 (default "
                           "0)\n\n"
                           "Writes the properties as KEY=VALUE lines, then \"Custom File "
                           "Information\" and the\nfive entries: \"[x] \" or \"[ ] \", "
                           "the name, a tab and the value.\n\n"
                           "Exit codes: 0 success; 2 wrong usage, or a file that cannot be "
                           "read.\n"});
} // namespace
