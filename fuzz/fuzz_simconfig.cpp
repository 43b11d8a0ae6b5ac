// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's configuration reader on arbitrary files, and its command-line forms of a
// fault and of a revision: refuses or reads, never crashes, hangs or over-allocates.
#include "sim/SimConfig.h"

#include <QBuffer>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {
void Check(bool Condition) {
    if (!Condition) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader behind the file's, on a buffer: no file system per input.
    QBuffer file;
    file.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    TSimConfig config;
    QString error;
    const bool read = ReadSimConfigDevice(file, QStringLiteral("fuzz.json"), config, error);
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
