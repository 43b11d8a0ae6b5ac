// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

// An output file of the program, written whole or not at all. A regular file (or a new one)
// is written through a save file that replaces it only when complete, so that an older file
// stays as it was after a failure. A save file would replace a FIFO, a device or a terminal
// by a regular file: an existing target of that kind is written in place, as a stream.
// A target written in place: a write the system takes only in part is taken up again for the
// rest, so that a failure (a reader that went away) is seen with the system's reason.
class TStreamFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char* Data, qint64 Len) override;
};

class TOutputFile {
public:
    explicit TOutputFile(const QString& Name);

    // Opens for writing (false with ErrorString set).
    bool Open();
    // Where the output goes once open.
    QFileDevice& Device();
    // Writes what is buffered and ends the output: the save file replaces the target. False
    // with ErrorString set when any write failed; a save file then leaves the target as it was.
    bool Commit();
    // Drops what was written to a save file; a target written in place is closed.
    void Cancel();
    // Why the output failed (after a failed write or Open, before Cancel).
    QString ErrorString();
    // The target is written in place (it exists and is no regular file).
    bool InPlace() const { return fInPlace; }

private:
    bool fInPlace;
    QSaveFile fSave;
    TStreamFile fDirect;
};

// True when Name exists and is neither a regular file nor a folder (a FIFO, a device), or is
// the file behind an open descriptor (/dev/stdout when the shell sent it to a file).
bool IsStreamTarget(const QString& Name);

// The message of an output that failed: "Error writing file " + FileName + ": " + Reason.
QString WriteErrorText(const QString& FileName, const QString& Reason);
