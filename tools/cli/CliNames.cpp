// SPDX-License-Identifier: GPL-3.0-or-later
// File names of the command line that are not UTF-8: Qt holds names as UTF-16 and turns such
// bytes into U+FFFD, so the file is reached through a stand-in that it can hold.
#include "CliCommands.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
struct TStandIn {
    QString Path;    // what Qt opens: /proc/self/fd/N/NAME
    QString Display; // the name as given, bytes that are not UTF-8 as \xhh
    int Folder = -1; // descriptor of the folder
    QByteArray Base; // the file's own name in the folder
    QByteArray Temp; // the temporary name Qt uses instead, empty when Base itself is used
    bool Linked = false;
    dev_t Device = 0;
    ino_t Inode = 0; // of the file Temp was linked to
};

std::vector<TStandIn>& StandIns() {
    static std::vector<TStandIn> list;
    return list;
}

bool IsUtf8(const QByteArray& Bytes) {
    return QFile::encodeName(QFile::decodeName(Bytes)) == Bytes;
}

QString DisplayText(const QByteArray& Raw) {
    QString out;
    for (qsizetype i = 0; i < Raw.size();) {
        const auto c = uchar(Raw[i]);
        const int n = c < 0x80         ? 1
                      : (c >> 5) == 6  ? 2
                      : (c >> 4) == 14 ? 3
                      : (c >> 3) == 30 ? 4
                                       : 0;
        if (n > 0 && i + n <= Raw.size() && IsUtf8(Raw.mid(i, n))) {
            out += QString::fromUtf8(Raw.mid(i, n));
            i += n;
            continue;
        }
        out += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        ++i;
    }
    return out;
}

// Written: the name is an output of the command (rather than a file it reads).
QString StandIn(const QByteArray& Raw, bool Written) {
    TStandIn s;
    s.Display = DisplayText(Raw);
    const qsizetype slash = Raw.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : Raw.left(slash);
    s.Base = Raw.mid(slash + 1);
    if (s.Base.isEmpty() || s.Base == "." || s.Base == "..") return s.Display;
    s.Folder = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // A folder that does not exist: the name fails as such a name does.
    if (s.Folder < 0) return s.Display;
    const QString through = QStringLiteral("/proc/self/fd/%1/").arg(s.Folder);
    struct stat st = {};
    const bool exists = ::fstatat(s.Folder, s.Base.constData(), &st, 0) == 0;
    if (IsUtf8(s.Base) || (exists && (!S_ISREG(st.st_mode) || !Written))) {
        if (IsUtf8(s.Base)) {
            s.Path = through + QFile::decodeName(s.Base);
        } else {
            // A file only read, a FIFO or a device is reached through a descriptor of its
            // own: nothing is added to its folder, which may be read-only or take no links.
            const int fd = ::openat(s.Folder, s.Base.constData(), O_PATH | O_CLOEXEC);
            if (fd < 0) return s.Display;
            s.Path = QStringLiteral("/proc/self/fd/%1").arg(fd);
        }
        StandIns().push_back(s);
        return s.Path;
    }
    // A temporary name beside the file, with the file's extension (which chooses formats):
    // a hard link of an existing file, which a save replaces; for a new file, or where the
    // folder takes no link, a free name, put in place of the file when written whole.
    const qsizetype dot = s.Base.lastIndexOf('.');
    const QByteArray extension =
        dot > 0 && IsUtf8(s.Base.mid(dot)) ? s.Base.mid(dot) : QByteArray();
    for (int k = 0; k < 1000 && s.Temp.isEmpty(); ++k) {
        const QByteArray temp = ".tarvo-cli-" + QByteArray::number(qint64(::getpid())) + '-' +
                                QByteArray::number(k) + extension;
        struct stat other = {};
        if (::fstatat(s.Folder, temp.constData(), &other, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (!exists) {
            s.Temp = temp;
        } else if (::linkat(s.Folder, s.Base.constData(), s.Folder, temp.constData(), 0) == 0) {
            s.Temp = temp;
            s.Linked = true;
            s.Device = st.st_dev;
            s.Inode = st.st_ino;
        } else if (errno != EEXIST) {
            s.Temp = temp;
        }
    }
    if (s.Temp.isEmpty()) {
        ::close(s.Folder);
        return s.Display;
    }
    s.Path = through + QFile::decodeName(s.Temp);
    StandIns().push_back(s);
    return s.Path;
}
} // namespace

QStringList CliArguments(int Argc, char** Argv) {
    QStringList args;
    // make-demo writes the file it is given; the other commands write only "-o"/"--output".
    const bool writesFiles = Argc > 1 && qstrcmp(Argv[1], "make-demo") == 0;
    for (int i = 1; i < Argc; ++i) {
        const QByteArray raw(Argv[i]);
        const QByteArray before = i > 1 ? QByteArray(Argv[i - 1]) : QByteArray();
        const bool written = writesFiles || before == "-o" || before == "--output";
        if (IsUtf8(raw)) {
            args << QFile::decodeName(raw);
            continue;
        }
        // "--output=NAME": the name is the value.
        const qsizetype eq = raw.indexOf('=');
        if (raw.startsWith("--") && eq > 2 && IsUtf8(raw.left(eq + 1)) &&
            CliOptionTakesValue(QString::fromUtf8(raw.left(eq)))) {
            args << QString::fromUtf8(raw.left(eq + 1)) +
                        StandIn(raw.mid(eq + 1), raw.startsWith("--output="));
            continue;
        }
        args << StandIn(raw, written);
    }
    return args;
}

namespace {
// Puts the file written under Temp (in the folder of S) at Base; false after the message when
// that fails.
bool PutInPlace(const TStandIn& S, const QByteArray& Temp, const QByteArray& Base) {
    if (::renameat(S.Folder, Temp.constData(), S.Folder, Base.constData()) == 0) return true;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    // What was written stays under the temporary name: it is not lost.
    CliFail(ExitUsage, QStringLiteral("cannot write %1: %2; it was written to %3 instead")
                           .arg(DisplayText(Base), reason, DisplayText(Temp)));
    return false;
}
} // namespace

int CliFinishNames(int Code) {
    bool ok = true;
    for (TStandIn& s : StandIns()) {
        if (s.Temp.isEmpty()) continue;
        struct stat st = {};
        if (::fstatat(s.Folder, s.Temp.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (s.Linked && st.st_dev == s.Device && st.st_ino == s.Inode) {
            ::unlinkat(s.Folder, s.Temp.constData(), 0); // only read
            continue;
        }
        // Written whole under the temporary name: it replaces the file of its own name at once.
        ok = PutInPlace(s, s.Temp, s.Base) && ok;
        // The further files of a live recording resumed after an unplug: NAME-2.EXT, ...
        const qsizetype tempDot = s.Temp.lastIndexOf('.'), baseDot = s.Base.lastIndexOf('.');
        const bool extension =
            tempDot > 0 && baseDot > 0 && s.Temp.mid(tempDot) == s.Base.mid(baseDot);
        const QByteArray tempStem = extension ? s.Temp.left(tempDot) : s.Temp;
        const QByteArray baseStem = extension ? s.Base.left(baseDot) : s.Base;
        const QByteArray suffix = extension ? s.Temp.mid(tempDot) : QByteArray();
        for (int part = 2;; ++part) {
            const QByteArray temp = tempStem + '-' + QByteArray::number(part) + suffix;
            if (::fstatat(s.Folder, temp.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
            ok = PutInPlace(s, temp, baseStem + '-' + QByteArray::number(part) + suffix) && ok;
        }
    }
    return ok || Code != ExitOk ? Code : ExitUsage;
}

int CliStat(const QString& Name, struct stat& St) {
    // An output's stand-in may be a free name where the folder took no link: the file of its
    // own name is the one it replaces.
    for (const TStandIn& s : StandIns())
        if (s.Path == Name && !s.Temp.isEmpty())
            return ::fstatat(s.Folder, s.Base.constData(), &St, 0);
    return ::stat(QFile::encodeName(Name).constData(), &St);
}

QString CliDisplayName(const QString& Name) {
    for (const TStandIn& s : StandIns())
        if (s.Path == Name) return s.Display;
    return Name;
}

QString CliShowNames(QString Text) {
    if (StandIns().empty()) return Text;
    // The longest first: /proc/self/fd/7 must not take the start of /proc/self/fd/70/x.
    std::vector<const TStandIn*> list;
    for (const TStandIn& s : StandIns())
        list.push_back(&s);
    std::sort(list.begin(), list.end(),
              [](const TStandIn* A, const TStandIn* B) { return A->Path.size() > B->Path.size(); });
    for (const TStandIn* s : list)
        Text.replace(s->Path, s->Display);
    return Text;
}
