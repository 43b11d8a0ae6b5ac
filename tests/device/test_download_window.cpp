// SPDX-License-Identifier: GPL-3.0-or-later
// The download as the user sees it in the window, against the simulated instrument: the
// progress window's bar, time left and Cancel, and the logger panel after clearing.
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "app/SimWindow.h"
#include "app/WaitForm.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class TestDownloadWindow : public QObject, TSimWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { Isolate(); }
    void cleanup() { Release(); }

    void cancelFromTheProgressWindow() {
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 100;
        c.Logfiles[1].Length = 256 * 40;
        c.TurnaroundMs = 20; // time for the test to look at the window between blocks
        ConnectTo(c);
        ScriptedResponder answers;
        answers.Expect(mtInformation, QStringLiteral("Download cancelled. 1 of 2 logfiles were "
                                                     "read completely and are kept."));
        TWaitForm& wait = fForm->WaitForm();
        int percent = -2;
        QString timeLeft;
        bool clicked = false;
        // Presses Cancel once the estimate is there, as a user watching the window would.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (clicked || !wait.isVisible() || !wait.CancelButton()->isVisible()) return;
            if (!wait.TimeLabel()->text().endsWith(QLatin1String("s left"))) return;
            percent = wait.ProgressBar()->value();
            timeLeft = wait.TimeLabel()->text();
            clicked = true;
            wait.CancelButton()->click();
        });
        poll.start();
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        poll.stop();
        QVERIFY(clicked);
        QVERIFY2(percent > 0 && percent < 100, qPrintable(QString::number(percent)));
        QVERIFY2(!timeLeft.startsWith(u'-'), qPrintable(timeLeft));
        QVERIFY(wait.isHidden());
        QCOMPARE(answers.Messages().size(), 1);
        // The logfile read completely is listed; the connection and its commands stay.
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 1);
        QVERIFY(fForm->AppState() & asConnected);
        QVERIFY(!(fForm->AppState() & asBusy));
        QVERIFY(fForm->DevicePage().ReadLogButton->isEnabled());
        const int requests = fSim->CommandCount();

        // The next download shows a fresh window: bar back at the start, Cancel enabled. Its
        // blocks come slowly enough for the window to be seen between them, also when this
        // thread is held up while the session's thread reads them all.
        fSim->SetTurnaround(10);
        answers.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                       mbNo); // the kept logfile is unsaved
        bool fresh = false;
        QTimer look;
        look.setInterval(0);
        connect(&look, &QTimer::timeout, this, [&] {
            if (wait.isVisible() && wait.CancelButton()->isVisible())
                fresh = wait.CancelButton()->isEnabled() && !wait.CancelRequested();
        });
        look.start();
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        look.stop();
        QVERIFY(fresh);
        QVERIFY(fSim->CommandCount() > requests);
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);
        QCOMPARE(answers.Messages().size(), 2); // all values read: no warning
    }

    void clearedMemoryShowsZero() {
        TSimConfig c;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        ConnectTo(c);
        QCOMPARE(fForm->DevicePage().fileLabel->text(), QStringLiteral("2"));
        QVERIFY(fForm->DevicePage().ReadLogButton->isEnabled());
        ScriptedResponder answers;
        answers.Expect(mtWarning, QStringLiteral("Delete all logging data in device memory?"),
                       mbOK);
        answers.Expect(mtInformation, QStringLiteral("Device Logger Memory Cleared"));
        fForm->DevicePage().ClearLogButton->click();
        Settle();
        QCOMPARE(fForm->DevicePage().logLabel->text(), QStringLiteral("0"));
        QCOMPARE(fForm->DevicePage().fileLabel->text(), QStringLiteral("0"));
        QVERIFY(!fForm->DevicePage().ReadLogButton->isEnabled());
        QVERIFY(!Named<QAction>(*fForm, "ReadLogMenuItem")->isEnabled());
        QVERIFY(fForm->AppState() & asConnected);
    }
};

QTEST_MAIN(TestDownloadWindow)
#include "test_download_window.moc"
