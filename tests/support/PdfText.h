// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Standard output of Program (a poppler tool reading our PDFs); empty when it failed.
inline QString ProgramOutput(const QString& Program, const QStringList& Args) {
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF's lines as pdftotext lays them out, runs of blanks made single, empty lines dropped.
inline QStringList PdfLines(const QString& Pdf) {
    QStringList lines;
    const QString text =
        ProgramOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, "-"});
    for (const QString& l : text.split(u'\n')) {
        const QString s = l.simplified();
        if (!s.isEmpty()) lines << s;
    }
    return lines;
}
