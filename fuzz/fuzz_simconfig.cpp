// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's configuration reader on arbitrary files, and its command-line forms of a
// fault and of a revision: refuses or reads, never crashes, hangs or over-allocates.
#include "sim/SimConfig.h"

#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {
void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        QStringLiteral("/dev/shm/fuzz_simconfig.%1.json").arg(qint64(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TSimConfig config;
    QString error;
    const bool read = ReadSimConfigFile(path, config, error);
    QFile::remove(path);
    if (read) {
        // A revision made from the version numbers parses back to them.
        if (config.Revision.isEmpty() && config.MainVersion >= 0 && config.MinorVersion >= 0) {
            bool logger = !config.Logger;
            int main = -1, minor = -1;
            Check(ParseRevision(config.RevisionText(), logger, main, minor));
            Check(logger == config.Logger && main == config.MainVersion &&
                  minor == config.MinorVersion);
        }
    } else {
        Check(!error.isEmpty());
    }

    // Each line also as a fault given on the command line and as a revision text.
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
    for (const QString& line : lines) {
        TSimFault fault;
        QString faultError;
        if (!ParseFault(line, fault, faultError)) Check(!faultError.isEmpty());
        bool logger = false;
        int main = 0, minor = 0;
        ParseRevision(line, logger, main, minor);
    }
    return 0;
}
