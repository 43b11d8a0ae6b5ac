// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/resource.h>

// What a run of tarvo-cli gave: exit code, standard output (as text and as bytes) and errors.
struct TCliRun {
    int code = -1;
    QString out, err;
    QByteArray bytes;
};

// How a run is set up beyond its arguments.
struct TCliSetup {
    // A file that takes the standard output instead of a pipe (e.g. /dev/full).
    QString StdoutFile;
    // Bytes a file of the process may grow to (0: no limit): a write beyond fails with EFBIG
    // as on a full disk, for root as well.
    rlim_t FileSizeLimit = 0;
};

// Runs the program Exe with Args and the extra environment Env; a run that does not end in
// TimeoutMs is killed.
inline TCliRun RunCli(const QString& Exe, const QStringList& Args,
                      const std::vector<std::pair<QString, QString>>& Env = {},
                      int TimeoutMs = 30000, const TCliSetup& Setup = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Env)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    if (!Setup.StdoutFile.isEmpty()) p.setStandardOutputFile(Setup.StdoutFile);
    if (Setup.FileSizeLimit > 0) {
        const rlim_t limit = Setup.FileSizeLimit;
        p.setChildProcessModifier([limit] {
            // Ignored, the signal leaves the failed write to report EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit r{};
            if (getrlimit(RLIMIT_FSIZE, &r) == 0) {
                r.rlim_cur = limit;
                setrlimit(RLIMIT_FSIZE, &r);
            }
        });
    }
    p.start(Exe, Args);
    if (!p.waitForFinished(TimeoutMs)) p.kill();
    TCliRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.bytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.bytes);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The tool's own lines on stderr ("tarvo-cli: ..." without that prefix); Qt may add warnings
// of its own there.
// The bytes of a file the tool wrote; "unreadable" when it cannot be read.
inline QByteArray ReadAll(const QString& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
}

inline QStringList CliMessages(const QString& Err) {
    QStringList lines;
    for (const QString& l : Err.split(u'\n', Qt::SkipEmptyParts))
        if (l.startsWith(QLatin1String("tarvo-cli: "))) lines << l.mid(11);
    return lines;
}

// The German locale (Qt's own data: decimal comma, dd.MM.yyyy) and Berlin time.
inline std::vector<std::pair<QString, QString>> GermanCliEnvironment() {
    return {{QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")},
            {QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8")},
            {QStringLiteral("TZ"), QStringLiteral("Europe/Berlin")}};
}
