// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DialogSeam.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstdio>

namespace {
// The installed responder, which is not owned; while it is null, FileDialog returns an empty path
// as if cancelled and OpenWithShell returns false.
IFileDialogResponder* gResponder = nullptr;
}

QString FileDialog(const TFileDialogRequest& Request) {
    if (gResponder) return gResponder->Answer(Request);
    // Only the title is reported, so a run without dialogs still shows which question went
    // unanswered.
    std::fprintf(stderr, "%s: no dialog available\n", qUtf8Printable(Request.Title));
    return QString();
}

IFileDialogResponder* SetFileDialogResponder(IFileDialogResponder* Responder) {
    // The previous responder is handed back so a caller, such as a test, can reinstall it
    // afterwards.
    IFileDialogResponder* old = gResponder;
    gResponder = Responder;
    return old;
}

bool OpenWithShell(const QString& Path) {
    return gResponder && gResponder->OpenDocument(Path);
}

bool TQtFileDialogResponder::OpenDocument(const QString& Path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

QString FilterSuffix(const QString& QtFilter) {
    // Only the first parenthesised group is read; every blank-separated pattern in it must be
    // "*.ext" and all must name one extension, ignoring case: "TVL files (*.tvl *.TVL)" gives
    // "tvl", "(*.tvl *.txt)" gives empty.
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch m = patterns.match(QtFilter);
    if (!m.hasMatch()) return {};
    QString suffix;
    for (const QString& p : m.captured(1).split(u' ', Qt::SkipEmptyParts)) {
        if (!p.startsWith(QLatin1String("*.")) || p.mid(2).contains(u'*')) return {};
        const QString ext = p.mid(2).toLower();
        if (!suffix.isEmpty() && ext != suffix) return {};
        suffix = ext;
    }
    return suffix;
}

QString QtFilterString(const QString& Filter) {
    // Parts pair up as description and patterns, and a trailing unpaired part is dropped: "TVL
    // files (*.tvl)|*.TVL" becomes "TVL files (*.tvl *.TVL)", and entries are joined with ";;".
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        const int paren = desc.indexOf(u'(');
        // Qt appends the patterns itself, so a list already written in the description would show
        // twice.
        if (paren >= 0) desc = desc.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            for (const QString& v : {p.toLower(), p.toUpper()})
                if (!patterns.contains(v)) patterns << v;
        }
        out << desc + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QString TQtFileDialogResponder::Answer(const TFileDialogRequest& Request) {
    // A folder request ignores Filter, FileName and DefaultExt.
    if (Request.Kind == fdFolder) {
        return QFileDialog::getExistingDirectory(fParent, Request.Title, Request.Directory,
                                                 QFileDialog::ShowDirsOnly);
    }
    QFileDialog dialog(fParent, Request.Title, Request.Directory, QtFilterString(Request.Filter));
    dialog.setAcceptMode(Request.Kind == fdSave ? QFileDialog::AcceptSave
                                                : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Kind == fdSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!Request.DefaultExt.isEmpty()) dialog.setDefaultSuffix(Request.DefaultExt);
    // A name typed without extension takes the one of the file type chosen in the dialog;
    // a filter of several types keeps the default.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &Request](const QString& Filter) {
                         // The lambda holds references to the dialog and Request; both outlive it
                         // because exec() runs modally within this call.
                         QString suffix = Request.DefaultExt;
                         const QString ext = FilterSuffix(Filter);
                         if (!ext.isEmpty()) suffix = ext;
                         dialog.setDefaultSuffix(suffix);
                     });
    if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
    // Cancelling, or accepting with nothing selected, yields an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
