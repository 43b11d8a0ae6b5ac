// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/ComLog.h"

#include "serial/SerialUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>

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

QString UniqueFileName(const QString& Folder, const QString& Prefix, const QString& Extension) {
    QString Dir = Folder.isEmpty() ? TempFolder() : Folder;
    if (!Dir.endsWith(QLatin1Char('/'))) Dir += QLatin1Char('/');
    // A random start keeps two programs apart from the first try; creating the file with
    // NewOnly (O_EXCL) makes the name ours even when they meet.
    const quint32 Start = QRandomGenerator::global()->bounded(0x10000u);
    for (quint32 i = 0; i < 0x10000u; ++i) {
        const quint32 Number = ((Start + i) & 0xFFFFu) ? ((Start + i) & 0xFFFFu) : 1u;
        const QString Name = Dir + Prefix + QString::number(Number, 16).toUpper() + Extension;
        QFile File(Name);
        if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return Name;
        if (File.exists()) continue;
        return QString(); // the folder refuses new files: trying other names is futile
    }
    return QString();
}

QString ComLogFolder() {
    return TempFolder() + QStringLiteral("TarvoComLogs");
}

TComLog::TComLog(std::function<bool()> Enabled) : fEnabled(std::move(Enabled)) {}

void TComLog::WriteComLog() {
    if (!Enabled()) return;
    WriteExchange(LastCommand(), LastReply());
    ClearLastExchange();
}

void TComLog::WriteExchange(const QString& Command, const QString& Reply) {
    fLines << "TxD > " + EscapeControlChars(Command);
    fLines << "RxD < " + EscapeControlChars(Reply);
}

bool TComLog::SaveComLog(QString* FileName) {
    if (!Enabled()) return true;
    const QString Folder = ComLogFolder();
    if (!FolderExists(Folder) && !QDir().mkpath(Folder)) {
        qWarning("Communication log not saved: cannot create %s", qPrintable(Folder));
        return false;
    }
    const QString Name = UniqueFileName(Folder, QStringLiteral("TVC"), QStringLiteral(".txt"));
    if (Name.isEmpty()) {
        qWarning("Communication log not saved: no new file in %s", qPrintable(Folder));
        return false;
    }
    QByteArray Data;
    for (const QString& Line : std::as_const(fLines)) {
        Data += Line.toLatin1();
        Data += "\r\n";
    }
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate) || File.write(Data) != Data.size() ||
        !File.flush()) {
        qWarning("Communication log not saved: cannot write %s", qPrintable(Name));
        File.close();
        if (File.size() == 0) File.remove();
        return false;
    }
    File.close();
    fLines.clear();
    if (FileName) *FileName = Name;
    return true;
}
