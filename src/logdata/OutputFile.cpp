// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/OutputFile.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {
// True when Name leads through an open descriptor's entry (/dev/stdout, /dev/fd/1): that is
// the stream of a process, also when it is a regular file the shell opened.
bool ThroughDescriptor(QString Name) {
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(Name);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.startsWith(QLatin1String("/proc/")) && folder.endsWith(QLatin1String("/fd")))
            return true;
        if (!info.isSymLink()) return false;
        Name = info.symLinkTarget();
    }
    return false;
}
} // namespace

qint64 TStreamFile::writeData(const char* Data, qint64 Len) {
    qint64 done = 0;
    while (done < Len) {
        const qint64 n = QFile::writeData(Data + done, Len - done);
        if (n <= 0) return done > 0 ? done : n; // the error is set with its reason
        done += n;
    }
    return done;
}

bool IsStreamTarget(const QString& Name) {
    struct stat st = {};
    // The target a symbolic link leads to counts (/dev/stdout is one).
    if (Name.isEmpty() || ::stat(QFile::encodeName(Name).constData(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return false;
    return !S_ISREG(st.st_mode) || ThroughDescriptor(Name);
}

TOutputFile::TOutputFile(const QString& Name)
    : fInPlace(IsStreamTarget(Name)), fSave(Name), fDirect(Name) {}

bool TOutputFile::Open() {
    // In place: no truncation, which a pipe or device does not take and a stream needs not;
    // unbuffered, so that a failed write keeps the system's reason.
    return fInPlace ? fDirect.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)
                    : fSave.open(QIODevice::WriteOnly);
}

QFileDevice& TOutputFile::Device() {
    if (fInPlace) return fDirect;
    return fSave;
}

bool TOutputFile::Commit() {
    // The flush first: a commit or close alone misses a failure of the last buffered write.
    if (fInPlace) {
        if (!fDirect.isOpen()) return false;
        const bool ok = fDirect.flush() && fDirect.error() == QFileDevice::NoError;
        fDirect.close();
        return ok && fDirect.error() == QFileDevice::NoError;
    }
    return fSave.isOpen() && fSave.flush() && fSave.commit();
}

void TOutputFile::Cancel() {
    if (fInPlace)
        fDirect.close();
    else
        fSave.cancelWriting();
}

QString TOutputFile::ErrorString() {
    if (!fInPlace) return fSave.errorString();
    // No probe byte here to learn the reason of a write cut short: it would reach the reader.
    // TStreamFile has written on up to the failure.
    return fDirect.error() != QFileDevice::NoError
               ? fDirect.errorString()
               : QStringLiteral("the output was not written completely");
}

QString WriteErrorText(const QString& FileName, const QString& Reason) {
    return QStringLiteral("Error writing file ") + FileName + QStringLiteral(": ") + Reason;
}
