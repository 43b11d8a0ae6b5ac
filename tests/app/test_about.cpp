// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, the version texts and finding and opening the help pages.
#include "ScriptedDialogs.h"
#include "app/AboutBox.h"
#include "app/MainForm.h"
#include "protocol/DateTime.h"
#include "support/ScriptedResponder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Tests the about box, the version and update-status texts, and how help pages are found and
// opened; QTEST_MAIN runs each private slot as one case. initTestCase points settings, ports and
// the temporary folder into fTemp before any window exists. Window cases pair a TMainForm with
// ScriptedResponder and ScriptedDialogs: file dialogs and document opening go to the script, and a
// dialog left unanswered fails the case. The help cases create a start page beside the test
// program and remove it again before comparing.
class TestAbout : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    static void Touch(const QString& Path) {
        // QFile::open does not create missing folders, so the parent path is made first.
        QDir().mkpath(QFileInfo(Path).path());
        QFile f(Path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A minimal page: only the file's existence matters to the help lookup.
        f.write("<html></html>");
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        // Must come before any TMainForm is built, so no case reads or writes the user's real
        // settings or temporary folder.
        IsolateWindowEnvironment(fTemp);
    }

    void fourPartVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three") << "0.1.0"
                               << "0.1.0.0";
        QTest::newRow("two") << "2.5"
                             << "2.5.0.0";
        QTest::newRow("one") << "7"
                             << "7.0.0.0";
        QTest::newRow("four") << "1.2.3.4"
                              << "1.2.3.4";
        QTest::newRow("five") << "1.2.3.4.5"
                              << "1.2.3.4";
        QTest::newRow("empty") << ""
                               << "0.0.0.0";
        QTest::newRow("beyond16bit") << "1.65536.3"
                                     << "1.0.3.0";
    }
    void fourPartVersion() {
        QFETCH(QString, version);
        QFETCH(QString, expected);
        QCOMPARE(FourPartVersion(version), expected);
    }

    void versionComesFromTheBuild() {
        // The project version of the build, whatever it is now, in four parts.
        QCOMPARE(ReadFileVersion(), QStringLiteral("Version ") + FourPartVersion(TARVO_VERSION));
        // Four parts means exactly three dots, whatever the build's version is.
        QVERIFY(ReadFileVersion().count(u'.') == 3);
        // An unknown key yields an empty string, not an error text.
        QCOMPARE(ReadVersionValue("Unknown"), QString());
        QVERIFY(ReadVersionValue("LegalCopyright").contains("GPL-3.0-or-later"));
    }

    void updateStatusFollowsTheFile_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        QTest::newRow("midnight") << QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0));
    }
    void updateStatusFollowsTheFile() {
        QFETCH(QDateTime, when);
        const QString file = fTemp.filePath("program");
        // Touch writes a fresh file; its modification time is then set to the row's time.
        Touch(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        const QString text = UpdateStatusText(file);
        QCOMPARE(text, QStringLiteral("Update Status: ") + DateTimeToStr(DateTimeFromQt(when)));
        // The time is left out exactly at midnight, not otherwise.
        QCOMPARE(text.count(u':') > 1, when.time() != QTime(0, 0));
        // A missing file leaves only the label's prefix, with no time.
        QCOMPARE(UpdateStatusText(fTemp.filePath("missing")), QStringLiteral("Update Status: "));
    }

    void boxShowsItsTextsAndIsOne() {
        ScriptedResponder messages;
        TMainForm form;
        form.show();
        const auto boxes = form.findChildren<TAboutBox*>();
        // The window creates the box once, hidden, before it is ever asked for.
        QCOMPARE(boxes.size(), 1);
        TAboutBox* box = boxes.first();
        QVERIFY(!box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Info"));
        QCOMPARE(box->ProductName->text(), QStringLiteral("TARVO PC Interface V2"));
        QVERIFY(box->ProductName->font().bold());
        QCOMPARE(box->Description->text(), QStringLiteral("Software for Quenor TARVO instruments"));
        QCOMPARE(box->Version->text(), ReadFileVersion());
        QCOMPARE(box->Copyright->text(), ReadVersionValue("LegalCopyright"));
        QCOMPARE(box->DateLabel->text(), UpdateStatusText(QCoreApplication::applicationFilePath()));
        // The real program file exists, so a time must follow the prefix.
        QVERIFY(box->DateLabel->text().size() > QStringLiteral("Update Status: ").size());
        // The icon is drawn, not an empty picture.
        const QImage icon = box->ProgramIcon->pixmap().toImage();
        QCOMPARE(icon.size(), QSize(48, 48));
        // A pixel near the top middle must be opaque, which an empty or blank picture would not
        // give.
        QVERIFY(icon.pixelColor(24, 4).alpha() > 0);

        auto* about = form.findChild<QAction*>("AboutMenu");
        QVERIFY(about);
        about->trigger();
        QVERIFY(box->isVisible());
        // A non-modal box leaves the window enabled, as the next check confirms.
        QVERIFY(!box->isModal());
        QVERIFY(form.isEnabled());
        about->trigger(); // again while shown: still the one box
        QCOMPARE(form.findChildren<TAboutBox*>().size(), 1);
        QVERIFY(box->OKButton->isDefault());
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
        QVERIFY(!box->isVisible());
        about->trigger(); // shown again with the same texts
        QVERIFY(box->isVisible());
        QCOMPARE(box->ProductName->text(), QStringLiteral("TARVO PC Interface V2"));
        QVERIFY(messages.Messages().isEmpty());
    }

    void helpFolders() {
        const QString root = fTemp.filePath("help-layouts");
        // Beside the program.
        Touch(root + "/beside/Help/index.htm");
        // Layout one: a Help folder directly in the program's folder.
        QCOMPARE(HelpIndexFile(root + "/beside"),
                 QDir(root).absoluteFilePath("beside/Help/index.htm"));
        // Installed: the data folder relative to the program's folder.
        Touch(root + "/usr/share/tarvoview/Help/index.htm");
        QDir().mkpath(root + "/usr/bin");
        // Layout two: the program in usr/bin finds its pages under ../share/tarvoview/Help.
        QCOMPARE(HelpIndexFile(root + "/usr/bin"),
                 QDir(root).absoluteFilePath("usr/share/tarvoview/Help/index.htm"));
        // A folder without a start page does not count.
        QDir().mkpath(root + "/empty/Help");
        QCOMPARE(HelpIndexFile(root + "/empty"), QString());
    }

    void buildPutsHelpBesideProgram() {
        const QString index = HelpIndexFile(TARVO_APP_DIR);
        // TARVO_APP_DIR is the build's program folder; the build must have placed Help/index.htm
        // there with the project's own page.
        QCOMPARE(index, QDir(TARVO_APP_DIR).absoluteFilePath("Help/index.htm"));
        QFile f(index);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("TarvoView"));
    }

    void helpMenuOpensStartPageSilently() {
        ScriptedResponder messages; // a missing page is not reported: no message expected
        ScriptedDialogs dialogs;
        TMainForm form;
        auto* help = form.findChild<QAction*>("TarvoViewManual1");
        QVERIFY(help);
        const QString beside = QCoreApplication::applicationDirPath() + "/Help/index.htm";
        // Help beside the test program would be found by the first trigger and change the expected
        // result.
        QVERIFY(!QFile::exists(beside));
        // The test program has no help beside it; an installed one may still be found.
        const QString found = HelpIndexFile(QCoreApplication::applicationDirPath());
        help->trigger();
        // Opening needs no dialog; the seam records the path, and nothing is opened when no page
        // is found.
        QCOMPARE(dialogs.Opened, found.isEmpty() ? QStringList() : QStringList{found});
        Touch(beside);
        help->trigger();
        QFile::remove(beside);
        // rmdir removes only an empty folder, so the page is deleted first.
        QDir().rmdir(QFileInfo(beside).path());
        // Once a page exists beside the program, it is the one opened.
        QCOMPARE(dialogs.Opened.last(), QFileInfo(beside).absoluteFilePath());
        QVERIFY(messages.Messages().isEmpty());
    }

    // Without a program that opens the page (no browser, no launcher) the user learns where
    // the help's start page is, to open it by hand.
    void helpWithoutBrowserSaysWhereItIs() {
        TMainForm form;
        auto* help = form.findChild<QAction*>("TarvoViewManual1");
        QVERIFY(help);
        const QString beside = QCoreApplication::applicationDirPath() + "/Help/index.htm";
        Touch(beside);
        const QString index = QFileInfo(beside).absoluteFilePath();
        ScriptedDialogs dialogs;
        // Makes the seam report that no program could open the page.
        dialogs.OpenResult = false;
        ScriptedResponder messages;
        // The single expected message is an information box naming the start page's full path.
        messages.Expect(mtInformation, index);
        help->trigger();
        QFile::remove(beside);
        QDir().rmdir(QFileInfo(beside).path());
        QCOMPARE(dialogs.Opened, QStringList{index});
        QCOMPARE(messages.Messages().size(), 1);
        QCOMPARE(messages.Messages().first().Buttons, TMsgDlgButtons(mbOK));
    }
};

QTEST_MAIN(TestAbout)
#include "test_about.moc"
