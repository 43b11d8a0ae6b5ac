// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// What a run of tarvo-cli gave: exit code, standard output (as text and as bytes) and errors.
struct TCliRun {
    int code = -1;
    QString out, err;
    QByteArray bytes;
};

// Runs the program Exe with Args and the extra environment Env; a run that does not end in
// TimeoutMs is killed.
inline TCliRun RunCli(const QString& Exe, const QStringList& Args,
                      const std::vector<std::pair<QString, QString>>& Env = {},
                      int TimeoutMs = 30000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Env)
        env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(Exe, Args);
    if (!p.waitForFinished(TimeoutMs)) p.kill();
    TCliRun r;
    r.code = p.exitCode();
    r.bytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.bytes);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The German locale (Qt's own data: decimal comma, dd.MM.yyyy) and Berlin time.
inline std::vector<std::pair<QString, QString>> GermanCliEnvironment() {
    return {{QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")},
            {QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8")},
            {QStringLiteral("TZ"), QStringLiteral("Europe/Berlin")}};
}
