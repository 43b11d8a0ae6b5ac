// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/ComLog.h"

#include "serial/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>
#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const ControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                      "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                      "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                      "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

} // namespace

QString EscapeControlChars(const QString& Text) {
    static const char Hex[] = "0123456789ABCDEF";
    QString Result;
    Result.reserve(Text.size());
    for (QChar Ch : Text) {
        const unsigned C = Ch.unicode() & 0xFFu;
        if (C < 32) {
            Result += QLatin1Char('<') + QLatin1String(ControlNames[C]) + QLatin1Char('>');
        } else if (C < 127) {
            Result += QChar(C);
        } else if (C == 127) {
            Result += QLatin1String("<DEL>");
        } else {
            Result += QLatin1Char('<');
            Result += QLatin1Char(Hex[C >> 4]);
            Result += QLatin1Char(Hex[C & 15]);
            Result += QLatin1Char('>');
        }
    }
    return Result;
}

QString TempFolder() {
    QString Path = QDir::tempPath();
    if (!Path.endsWith(QLatin1Char('/'))) Path += QLatin1Char('/');
    return Path;
}

bool FolderExists(const QString& Path) {
    // The same answer as trying to enter the folder, without touching the process-wide
    // current directory (other threads may rely on it).
    const QFileInfo Info(Path);
    return Info.isDir() && Info.isExecutable();
}

namespace {

// A folder opened for creating files in it. POSIX: its descriptor, so that every name is
// looked up in this very folder, even when the path is replaced meanwhile.
struct TOpenFolder {
    QString Path; // with a trailing separator
#ifndef Q_OS_WIN
    int Fd = -1;
    ~TOpenFolder() {
        if (Fd >= 0) ::close(Fd);
    }
#endif
};

QString WithSeparator(const QString& Folder) {
    QString Dir = Folder.isEmpty() ? TempFolder() : Folder;
    if (!Dir.endsWith(QLatin1Char('/'))) Dir += QLatin1Char('/');
    return Dir;
}

// Creates a new file Prefix + hexadecimal number + Extension in the folder and opens it
// in File for writing: the one handle through which it is ever written. The name is taken
// only by creating the file (an existing file or symbolic link is never opened), so two
// programs never share one. Empty when no such file could be made.
QString CreateUniqueFile(const TOpenFolder& Folder, const QString& Prefix, const QString& Extension,
                         QFile& File) {
    // A random start keeps two programs apart from the first try.
    const quint32 Start = QRandomGenerator::global()->bounded(0x10000u);
    for (quint32 i = 0; i < 0x10000u; ++i) {
        const quint32 Number = ((Start + i) & 0xFFFFu) ? ((Start + i) & 0xFFFFu) : 1u;
        const QString Name = Prefix + QString::number(Number, 16).toUpper() + Extension;
#ifdef Q_OS_WIN
        File.setFileName(Folder.Path + Name);
        if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return Folder.Path + Name;
        if (File.exists()) continue;
#else
        const int Fd = ::openat(Folder.Fd, QFile::encodeName(Name).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (Fd >= 0) {
            if (File.open(Fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                return Folder.Path + Name;
            ::close(Fd);
            ::unlinkat(Folder.Fd, QFile::encodeName(Name).constData(), 0);
            return QString();
        }
        if (errno == EEXIST) continue;
#endif
        return QString(); // the folder refuses new files: trying other names is futile
    }
    return QString();
}

// Opens (and creates when missing) the com-log folder, private to this user: created with
// mode 0700, an own folder with wider rights is narrowed. Refused, with the reason in Why:
// a folder of another user, or a symbolic link or other file in its place. In a shared
// temporary folder either could hand our logs, or the files we create, to someone else.
bool OpenPrivateFolder(const QString& Path, TOpenFolder& Folder, QString& Why) {
    Folder.Path = WithSeparator(Path);
#ifdef Q_OS_WIN
    if (!QDir().mkpath(Path)) {
        Why = QStringLiteral("cannot create it");
        return false;
    }
    return true;
#else
    const QByteArray Name = QFile::encodeName(Path);
    if (::mkdir(Name.constData(), 0700) != 0 && errno != EEXIST) {
        Why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    Folder.Fd = ::open(Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Folder.Fd < 0) {
        Why = errno == ELOOP || errno == ENOTDIR
                  ? QStringLiteral("a symbolic link or a file is in its place")
                  : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat Info;
    if (::fstat(Folder.Fd, &Info) != 0) {
        Why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (Info.st_uid != ::geteuid()) {
        Why = QStringLiteral("it belongs to another user");
        return false;
    }
    if ((Info.st_mode & 07777) != 0700 && ::fchmod(Folder.Fd, 0700) != 0) {
        Why = QStringLiteral("cannot make it private");
        return false;
    }
    return true;
#endif
}

} // namespace

QString UniqueFileName(const QString& Folder, const QString& Prefix, const QString& Extension) {
    TOpenFolder Open;
    Open.Path = WithSeparator(Folder);
#ifndef Q_OS_WIN
    Open.Fd = ::open(QFile::encodeName(Open.Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Open.Fd < 0) return QString();
#endif
    QFile File;
    return CreateUniqueFile(Open, Prefix, Extension, File);
}

QString ComLogFolder() {
    return TempFolder() + QStringLiteral("TarvoComLogs");
}

QString OpenPrivateLogFolder() {
    const QString Path = ComLogFolder();
    TOpenFolder Folder;
    QString Why;
    if (!OpenPrivateFolder(Path, Folder, Why)) {
        qWarning("Communication log folder %s refused: %s", qPrintable(Path), qPrintable(Why));
        return QString();
    }
    return Path;
}

TComLog::TComLog(std::function<bool()> Enabled) : fEnabled(std::move(Enabled)) {}

void TComLog::WriteComLog(TExchange& Exchange) {
    if (!Enabled()) return;
    if (Exchange.SendFailure.isEmpty()) {
        WriteExchange(Exchange.Command, Exchange.Reply);
    } else {
        // Nothing can have been received for a command that did not go out.
        AddSent(Exchange);
    }
    Exchange.Clear();
}

void TComLog::WriteExchange(const QString& Command, const QString& Reply) {
    Add("TxD > " + EscapeControlChars(Command));
    Add("RxD < " + EscapeControlChars(Reply));
}

void TComLog::AddSent(const TExchange& Exchange) {
    AddCommand(Exchange.Command);
    if (!Exchange.SendFailure.isEmpty()) Add("ERR > Not sent: " + Exchange.SendFailure);
}

void TComLog::Add(const QString& Line) {
    fLines << Line;
    // Dropped in runs of an eighth of the tail, so that a line costs no move of them all.
    const int marker = fDropped > 0 ? 1 : 0;
    const int limit = fHead + marker + fTail;
    if (fLines.size() <= limit + std::max(fTail / 8, 1)) return;
    qsizetype drop = fLines.size() - limit;
    // A reply goes with its command.
    if (fHead + marker + drop < fLines.size() &&
        fLines.at(fHead + marker + drop).startsWith(QLatin1String("RxD < ")))
        ++drop;
    fLines.remove(fHead + marker, drop);
    fDropped += drop;
    const QString text = QStringLiteral("... %1 lines dropped").arg(fDropped);
    if (marker)
        fLines[fHead] = text;
    else
        fLines.insert(fHead, text);
}

void TComLog::Clear() {
    fLines.clear();
    fDropped = 0;
}

void TComLog::SetLimits(int Head, int Tail) {
    fHead = std::max(Head, 0);
    fTail = std::max(Tail, 1);
}

bool TComLog::SaveComLog(QString* FileName) {
    if (!Enabled()) return true;
    const QString Path = ComLogFolder();
    TOpenFolder Folder;
    QString Why;
    if (!OpenPrivateFolder(Path, Folder, Why)) {
        qWarning("Communication log not saved: folder %s refused: %s", qPrintable(Path),
                 qPrintable(Why));
        return false;
    }
    QFile File;
    const QString Name =
        CreateUniqueFile(Folder, QStringLiteral("TVC"), QStringLiteral(".txt"), File);
    if (Name.isEmpty()) {
        qWarning("Communication log not saved: no new file in %s", qPrintable(Path));
        return false;
    }
    QByteArray Data;
    for (const QString& Line : std::as_const(fLines)) {
        Data += Line.toLatin1();
        Data += "\r\n";
    }
    const bool Written = File.write(Data) == Data.size() && File.flush();
    File.close();
    if (!Written) {
        qWarning("Communication log not saved: cannot write %s", qPrintable(Name));
        // The file is ours (just created); remove it through the folder we hold.
#ifdef Q_OS_WIN
        QFile::remove(Name);
#else
        ::unlinkat(Folder.Fd, QFile::encodeName(QFileInfo(Name).fileName()).constData(), 0);
#endif
        return false;
    }
    Clear();
    if (FileName) *FileName = Name;
    return true;
}
