// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli props: the file properties list and the custom entries, as the dialog shows them.
#include "CliCommands.h"

#include "logdata/FileProperties.h"
#include "protocol/Tarvo.h"

#include <QTextStream>
#include <cstdio>

namespace {
const QString PropsUsage = QStringLiteral("usage: tarvo-cli props FILE.tvl [--logfile N]");

int Props(const QStringList& Args) {
    QString file;
    int index = 0;
    for (int i = 0; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--logfile") && i + 1 < Args.size()) {
            bool ok = false;
            index = Args[++i].toInt(&ok);
            if (!ok) return CliFail(ExitUsage, QStringLiteral("--logfile needs a number"));
        } else if (file.isEmpty() && !Args[i].startsWith(u'-')) {
            file = Args[i];
        } else {
            return CliFail(ExitUsage, PropsUsage);
        }
    }
    if (file.isEmpty()) return CliFail(ExitUsage, PropsUsage);

    TTarvo tarvo;
    if (const int rc = ReadCliLogfile(tarvo, file, index)) return rc;

    QTextStream out(stdout);
    for (const TFileProperty& line : FilePropertyLines(tarvo, index))
        out << line.first << '=' << line.second << '\n';
    // The entries as the dialog's rows: check box, name, value.
    out << "Custom File Information\n";
    for (const TFileInfoEntry& e : FileInfoEntries(tarvo, index))
        out << (e.Enabled ? "[x] " : "[ ] ") << e.Name << '\t' << e.Value << '\n';
    out.flush();
    return ExitOk;
}

const CliRegistrar kProps({"props", "props FILE.tvl [--logfile N]",
                           "the file properties list and the five custom entries", Props});
} // namespace
