// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/DialogSeam.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Points everything a window keeps outside itself into Folder: the settings store, the
// folder of virtual ports and the temporary folder (communication logs).
inline void IsolateWindowEnvironment(const QTemporaryDir& Folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder.path());
    qputenv("TARVO_PORT_DIR", QFile::encodeName(Folder.filePath(QStringLiteral("ports"))));
    qputenv("TMPDIR", QFile::encodeName(Folder.path()));
}

// Answers the file-dialog seam from a script and records every request. A dialog without a
// scripted answer fails the test (and is cancelled); so does an answer left unused.
class ScriptedDialogs : public IFileDialogResponder {
public:
    ScriptedDialogs() : fPrevious(SetFileDialogResponder(this)) {}
    ~ScriptedDialogs() override {
        SetFileDialogResponder(fPrevious);
        if (!fAnswers.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("Expected dialog never shown: ") +
                                    fAnswers.first().Title),
                         __FILE__, __LINE__);
    }
    // The next dialog must have Title; it returns Path (empty: cancelled).
    void Expect(const QString& Title, const QString& Path) { fAnswers.append({Title, Path}); }
    QString Answer(const TFileDialogRequest& Request) override {
        Requests.append(Request);
        if (fAnswers.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("Unexpected dialog: ") + Request.Title),
                         __FILE__, __LINE__);
            return QString();
        }
        const Step s = fAnswers.takeFirst();
        if (s.Title != Request.Title)
            QTest::qFail(
                qPrintable(QStringLiteral("Dialog differs from the script: ") + Request.Title),
                __FILE__, __LINE__);
        return s.Path;
    }
    bool OpenDocument(const QString& Path) override {
        Opened.append(Path);
        return OpenResult;
    }

    QList<TFileDialogRequest> Requests;
    QStringList Opened;
    // What opening a document reports: false as on a desktop without a browser.
    bool OpenResult = true;

private:
    struct Step {
        QString Title, Path;
    };
    QList<Step> fAnswers;
    IFileDialogResponder* fPrevious;
};

// Presses Key in the next message box that opens and keeps the text of its default button.
inline void PressInNextMessageBox(int Key, QString* DefaultText) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        *DefaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key(Key));
    });
    timer->start(10);
}
