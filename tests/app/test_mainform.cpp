// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the state table, the logfile list and the file commands.
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/DataView.h"
#include "app/DevicePage.h"
#include "app/LivePanel.h"
#include "app/LogfileList.h"
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "logdata/Container.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedModal.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"
#include "view/DataSet.h"
#include "view/DataTable.h"
#include "view/LogChart.h"

#include "app/Controls.h"
#include "app/MessageBoxResponder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

// A caption as the user reads it: the mnemonic mark does not show.
QString Caption(const QAction* Action) {
    // Works on a copy of the action's text, so the action's own caption keeps its mnemonic mark.
    QString text = Action->text();
    // QString::remove(QChar) drops every ampersand, so a doubled && written for a literal
    // ampersand would lose both characters; the captions compared in these tests contain none.
    return text.remove(u'&');
}

// Each slot builds its own main window, and several open through OpenWith, so no window state
// carries from one test to the next. The one shared piece is fTemp, a temporary folder that lives
// for the whole run: every file written by MakeFile and WriteBytes goes there, as do the save
// targets. Names are reused between slots, for example keys.tvl in three tests, so a later write
// simply replaces an earlier file.
class TestMainForm : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    // Writes raw bytes under the temporary folder and returns the full path. The damaged-file and
    // drop tests use it to make content the reader must refuse or skip.
    QString WriteBytes(const QString& Name, const QByteArray& Bytes) {
        const QString path = fTemp.filePath(Name);
        QFile out(path);
        // A failed open or a short write stops the whole test program through qFatal rather than
        // failing one slot, because every later comparison would then be about a file that is not
        // there.
        if (!out.open(QIODevice::WriteOnly) || out.write(Bytes) != Bytes.size())
            qFatal("cannot write the test file");
        return path;
    }

    // A file of Count small logfiles, the last one pressure only.
    QString MakeFile(const QString& Name, int Count) {
        // Builds the logfiles in memory and saves them, so each test reads back a real file
        // through the same path the window uses to open one.
        TTarvo t;
        t.SetDeviceId(QStringLiteral("TARVO P-LOG"));
        for (int i = 0; i < Count; ++i) {
            TLogfile& f = *t.GetFile(i);
            // Only the last logfile is given zero measurands, which the tests treat as pressure
            // only. With Count 1 the single logfile is pressure only, and with Count 3 logfiles 0
            // and 1 hold pairs while logfile 2 does not.
            f.SetMeasurands(i == Count - 1 ? 0 : 2);
            f.SetSamplerate(5);
            // The serial numbers 5000, 5001 and so on let tests see which logfile ended up where.
            // For example, after deleting row 0 of a two-logfile file the slot holds 5001, and
            // saving row 1 of four writes 5001 alone.
            f.SetSensorSerialNo(5000 + i);
            f.SetPMAX(10);
            f.SetTMIN(-40);
            f.SetTMAX(85);
            // Every logfile gets ten values. That gives five rows of pairs for a two-measurand
            // logfile and ten rows for the pressure-only one, the counts several tests compare
            // against.
            for (int k = 0; k < 10; ++k)
                f.AddData(std::uint16_t(6554 + k * 100));
        }
        // The loaded count is set only after the slots are filled, because GetFile hands out slots
        // beyond the count and only the counted ones are saved and listed.
        t.SetLoadedFileCount(std::uint8_t(Count));
        const QString path = fTemp.filePath(Name);
        // As in WriteBytes, a failed save ends the run, since every caller needs the file to
        // exist.
        if (SaveToFile(t, 0, true, path) != frOk) qFatal("cannot write the test file");
        return path;
    }

    // Returns the window on the heap, so a test can let it go at the end of its scope after all
    // scripted responders have been checked. Passing an empty QString still hands FormShow a
    // one-element list; portListFollowsPlugging relies on that opening nothing.
    std::unique_ptr<TMainForm> OpenWith(const QString& File) {
        auto form = std::make_unique<TMainForm>();
        form->FormShow({File});
        return form;
    }

private slots:
    void initTestCase() {
        // Runs once before every slot and stops the run early if the temporary folder could not be
        // made, since all the file-based slots depend on it.
        QVERIFY(fTemp.isValid());
        IsolateWindowEnvironment(fTemp);
    }

    // Each row gives the state flags to apply, the number of logfiles the logger reports, and the
    // expected controls as a twenty-character string, one character per entry of the actual array
    // in switchAppState, in the order the comment lists them.
    void switchAppState_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("files");
        // Serial, DeviceInfo, logger, settings panels; info panel shown; File menu;
        // MeasureButton; MainSave; ReadButton; ReadLogButton; tabs 0, 1, 2; DataSet;
        // FileToolBar shown; "Disconnect"; PortListBox; file tools (Save, Save All,
        // Properties, Delete) enabled; fileView enabled; ChartToolBar enabled.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logLabel");
        // Worked example for "start": character 0 (serial panel) is 1, the File menu at 5 is 1,
        // tab 0 at 10 is 1, the data set at 13 is 1, the port list at 16 is 1, and the list and
        // chart tool bar at 18 and 19 are 1. Everything else is off, including tabs 1 and 2, the
        // Save All tool at 17 and the Disconnect caption at 15.
        QTest::newRow("start") << 0 << 0 << "10000100001001001011"
                               << "Not connected";
        QTest::newRow("logger with files")
            << int(asConnected | asHasLogger) << 3 << "11111110111011011011"
            << "3000";
        QTest::newRow("downloaded")
            << int(asConnected | asHasLogger | asLogData) << 3 << "11110111111111111111"
            << "3000";
        // Connected without the logger flag, the label reads "Not available" rather than a count,
        // even though the value count is 0 here as well.
        QTest::newRow("no logger") << int(asConnected) << 0 << "11010110101011011011"
                                   << "Not available";
        QTest::newRow("logger, empty memory")
            << int(asConnected | asHasLogger) << 0 << "11010110101011011011"
            << "0";
        // While connecting, only tab 0 (character 10) and the data set (character 13) stay on.
        // Every panel, the File menu, the port list and the list itself are off, so nothing can
        // start a second exchange.
        QTest::newRow("connecting") << int(asBusy) << 0 << "00000000001001000000"
                                    << "Not connected";
        QTest::newRow("downloading")
            << int(asConnected | asHasLogger | asBusy) << 3 << "01001010001011010000"
            << "3000";
        // A second download over loaded logfiles: the list and its tools stay shown but
        // nothing may read or change the logfiles until the exchange ends.
        QTest::newRow("downloading over loaded files")
            << int(asConnected | asHasLogger | asBusy | asLogData) << 3 << "01000010001111110000"
            << "3000";
        // Busy with data loaded but no logger flag: the label falls back to "Not available", the
        // same as an idle connection without a logger.
        QTest::newRow("reading settings, disconnected data")
            << int(asConnected | asBusy | asLogData) << 0 << "01000010001011110000"
            << "Not available";
        // During a measurement the last five characters read 11110: the tool bar and the
        // Disconnect caption stay, the port list, Save All and the list are enabled, and only the
        // chart tool bar is off.
        QTest::newRow("measuring") << int(asConnected | asHasLogger | asMeasuring | asLogData) << 3
                                   << "11000010000010111110"
                                   << "3000";
        // Not connected but holding both logger and live data: the device panels are off, while
        // tabs, list, tools and chart stay usable. This row is the one with every one of the last
        // four characters set.
        QTest::newRow("disconnected, data kept")
            << int(asHasLogger | asLogData | asLiveData) << 3 << "10000101001111101111"
            << "Not connected";
    }
    // Builds the window, applies one state, then reads each control back into a string, so that a
    // failing row shows in one comparison which of the twenty controls differs.
    void switchAppState() {
        QFETCH(int, state);
        QFETCH(int, files);
        QFETCH(QString, expected);
        QFETCH(QString, logLabel);
        TMainForm f;
        // The memory file count and the value count are stored before the state change, so the
        // label the change writes can be checked against them.
        f.Tarvo().SetMemoryFileCount(std::uint8_t(files));
        f.Tarvo().SetValueCount(files * 1000);
        // Clearing the label first means its final text can only come from the state change, not
        // from construction.
        f.DevicePage().logLabel->setText(QString());
        // The first argument sets the flags of the row and the second clears every other flag
        // through ~state, so the result does not depend on any state the window starts in.
        f.State().Change(std::uint8_t(state), std::uint8_t(~state));
        // The order of this array must match the column comment in switchAppState_data exactly,
        // because the expected strings are read position by position.
        const bool actual[] = {f.DevicePage().SerialPanel->isEnabled(),
                               f.DevicePage().DeviceInfoPanel->isEnabled(),
                               f.DevicePage().loggerPanel->isEnabled(),
                               f.DevicePage().settingsPanel->isEnabled(),
                               !f.LogfileList().LogfileInfoPanel->isHidden(),
                               Named<QMenu>(f, "FileMenu")->menuAction()->isEnabled(),
                               f.LivePanel().MeasureButton->isEnabled(),
                               Named<QToolButton>(f, "MainSaveButton")->isEnabled(),
                               f.DevicePage().ReadButton->isEnabled(),
                               f.DevicePage().ReadLogButton->isEnabled(),
                               Pages(f)->isTabVisible(0),
                               Pages(f)->isTabVisible(1),
                               Pages(f)->isTabVisible(2),
                               f.DataSet().isEnabled(),
                               !f.LogfileList().FileToolBar->isHidden(),
                               f.DevicePage().ConnectButton->text() == QLatin1String("Disconnect"),
                               f.DevicePage().PortListBox->isEnabled(),
                               f.LogfileList().SaveAllButton->isEnabled(),
                               f.LogfileList().fileView->isEnabled(),
                               f.DataSet().ChartToolBar()->isEnabled()};
        // Renders the booleans as '1' and '0' in array order, which gives the same shape as the
        // expected column.
        QString got;
        for (bool b : actual)
            got += b ? u'1' : u'0';
        QCOMPARE(got, expected);
        // Commands that share a rule follow it together.
        QCOMPARE(Caption(Named<QAction>(f, "ConnectMenuItem")),
                 f.DevicePage().ConnectButton->text());
        // Save, Properties and Delete are each compared with Save All, so one rule governs all
        // four tools of the list.
        for (QAction* a : {f.LogfileList().SaveButton, f.LogfileList().PropsButton,
                           f.LogfileList().DeleteButton})
            QCOMPARE(a->isEnabled(), f.LogfileList().SaveAllButton->isEnabled());
        // The shortcuts of the File menu reach nothing its closed menu would not.
        if (!Named<QMenu>(f, "FileMenu")->menuAction()->isEnabled())
            for (QAction* a : Named<QMenu>(f, "FileMenu")->actions())
                QVERIFY2(!a->isEnabled() || a->isSeparator(), qPrintable(a->objectName()));
        // Each menu item must agree with the button that issues the same command, in every state
        // row.
        QCOMPARE(Named<QAction>(f, "SaveMenuItem")->isEnabled(),
                 Named<QToolButton>(f, "MainSaveButton")->isEnabled());
        QCOMPARE(Named<QAction>(f, "ClearLogMenuItem")->isEnabled(),
                 f.DevicePage().ReadLogButton->isEnabled());
        QCOMPARE(Named<QAction>(f, "TransferMenuItem")->isEnabled(),
                 f.DevicePage().ReadButton->isEnabled());
        // The label text now comes only from the state change, because it was cleared before.
        QCOMPARE(f.DevicePage().logLabel->text(), logLabel);
        const bool measuring = state & asMeasuring;
        QCOMPARE(f.LivePanel().MeasureButton->text(),
                 measuring ? QStringLiteral("Stop measuring") : QStringLiteral("Start measuring"));
        // Without a connection the device fields must be reset: index -1 means the damping box
        // shows no selection, and the user symbol is blank.
        if (!(state & asConnected)) {
            QCOMPARE(f.DevicePage().DeviceLabel->text(), QStringLiteral("Not connected"));
            QCOMPARE(f.DevicePage().DampingEdit->currentIndex(), -1);
            QVERIFY(f.DevicePage().userSymbolEdit->text().isEmpty());
        }
        // Outside a measurement the pressure readout shows zero with four decimals.
        if (!measuring) QCOMPARE(f.LivePanel().PressLabel->text(), QStringLiteral("0.0000"));
    }

    // Opens through the tool button with the file dialog scripted, then checks the rows, their
    // columns, the page shown and the folder remembered.
    void openFileListsTheLogfiles() {
        const QString file = MakeFile(QStringLiteral("three.tvl"), 3);
        TMainForm f;
        f.FormShow({});
        ScriptedDialogs dialogs;
        // This responder expects no message, so any question or error raised while opening fails
        // the test.
        ScriptedResponder messages;
        // The scripted dialog answers the request with this title by returning the path, as if the
        // user had picked it.
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        Named<QToolButton>(f, "OpenButton")->click();
        // Requests are recorded, so the filter the window asked for can be checked after the
        // dialog has been answered.
        QCOMPARE(dialogs.Requests.first().Filter, QStringLiteral("TVL files (*.tvl)|*.TVL"));
        QCOMPARE(f.LogfileList().fileView->topLevelItemCount(), 3);
        QVERIFY(Pages(f)->isTabVisible(1));
        QVERIFY(f.AppState() & asLogData);
        // The file's first logfile is shown on the logger page.
        QCOMPARE(Pages(f)->currentIndex(), 1);
        // A file that has just been opened selects its first logfile, unlike TLogfileList::Rebuild
        // on its own, which selects the last row.
        QCOMPARE(f.LogfileList().LastFileIndex(), 0);
        QVERIFY(f.LogfileList().fileView->topLevelItem(0)->isSelected());
        const QTreeWidgetItem* first = f.LogfileList().fileView->topLevelItem(0);
        // Column 2 shows the pressure range; its upper end follows SetPMAX(10) in MakeFile.
        QCOMPARE(first->text(2), QStringLiteral("0.000 ... 10.000 bar"));
        QCOMPARE(first->text(5), QStringLiteral("5000"));
        // Column 6 is the number of values, ten for every logfile from MakeFile.
        QCOMPARE(first->text(6), QStringLiteral("10"));
        QCOMPARE(first->text(7), QStringLiteral("1000 ms"));
        QCOMPARE(f.LogfileList().fileView->topLevelItem(2)->text(4),
                 QStringLiteral("- - -")); // pressure only
        // The folder is remembered with native separators and a trailing slash, ready to have a
        // file name appended.
        QCOMPARE(f.SettingsForm().LastDir(), QDir::toNativeSeparators(fTemp.path()) + u'/');
        // Page 1 shows the selected logfile; page 0 has none.
        f.SetPage(1);
        // GetIndex follows the page: the logger page shows the selected logfile, while the device
        // page shows none and gives -1.
        QCOMPARE(f.GetIndex(), 0);
        f.SetPage(0);
        QCOMPARE(f.GetIndex(), -1);
    }

    // The save proposes a name made from the data in the last folder, with the .tvl filter;
    // the same data saved again goes where it went, other data gets its own name.
    void saveProposesNamesFromTheData() {
        auto f = OpenWith(MakeFile(QStringLiteral("two.tvl"), 2));
        // Only the second logfile gets a start time, so only its proposed name carries a start
        // date and time, while the first logfile's name is built from the device id and serial
        // number alone.
        f->Tarvo().GetFile(1)->SetStartTime(
            DateTimeFromQt(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)));
        ScriptedDialogs dialogs;
        // The three expectations are used in order: the first save receives out, and the next two
        // receive an empty string, which the window treats as a cancelled dialog.
        const QString out = fTemp.filePath(QStringLiteral("saved.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), QString());
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), QString());
        // The return value tells the caller whether anything was written.
        QVERIFY(f->SaveLogdata(true));
        QVERIFY(QFileInfo::exists(out));
        // The second request proposes out itself, because the same data was already saved there.
        QVERIFY(!f->SaveLogdata(true));  // cancelled
        QVERIFY(!f->SaveLogdata(false)); // the selected logfile, the second
        // Worked example: the device id's space becomes an underscore, and the serial number 5000
        // of the first logfile follows it, giving the stem of the first proposal.
        QCOMPARE(dialogs.Requests[0].FileName, QStringLiteral("TARVO_P-LOG_5000.tvl"));
        QCOMPARE(dialogs.Requests[1].FileName, out);
        QCOMPARE(dialogs.Requests[2].FileName,
                 QStringLiteral("TARVO_P-LOG_5001_2026-03-14_0930.tvl"));
        for (const TFileDialogRequest& r : dialogs.Requests) {
            QCOMPARE(r.Filter, QStringLiteral("TVL files (*.tvl)|*.TVL"));
            QCOMPARE(r.DefaultExt, QStringLiteral("tvl"));
        }
        // The third request starts in the folder of the earlier save, not in the folder the file
        // was opened from.
        QCOMPARE(dialogs.Requests[2].Directory, FolderOf(out)); // the last folder used
        // Never an empty stem, and nothing a file system refuses.
        TTarvo bare;
        // With no device id and no logfile, a fixed stem is used, so the name is never empty.
        QCOMPARE(ProposedFileName(bare, nullptr), QStringLiteral("TarvoView.tvl"));
        bare.SetDeviceId(QStringLiteral(" A/B:C "));
        // Worked example: " A/B:C " is trimmed, then the slash and the colon become underscores,
        // giving A_B_C.
        QCOMPARE(ProposedFileName(bare, bare.GetFile(0)), QStringLiteral("A_B_C.tvl"));
    }

    void saveSelectedWritesOneLogfile() {
        auto f = OpenWith(MakeFile(QStringLiteral("four.tvl"), 4));
        // Making row 1 current also selects it, so the Save tool writes the logfile with serial
        // 5001 alone.
        f->LogfileList().fileView->setCurrentItem(f->LogfileList().fileView->topLevelItem(1));
        ScriptedDialogs dialogs;
        const QString out = fTemp.filePath(QStringLiteral("one.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
        f->LogfileList().SaveButton->trigger();
        TTarvo check;
        // Reading the written file back proves that exactly one logfile went into it.
        QCOMPARE(ReadFromFile(check, out), frOk);
        QCOMPARE(int(check.LoadedFileCount()), 1);
        QCOMPARE(check.GetFile(0)->SensorSerialNo(), 5001);
    }

    void deleteRules() {
        auto f = OpenWith(MakeFile(QStringLiteral("del.tvl"), 2));
        ScriptedResponder messages;
        f->SetPage(1);
        // The model and the chart are taken once and checked after each delete, which shows the
        // same objects are refreshed in place.
        const TDataTableModel* table = f->DataSet().StringGrid()->Table();
        const TLogChart* chart = f->DataSet().LogChart();
        f->LogfileList().fileView->setCurrentItem(f->LogfileList().fileView->topLevelItem(0));
        // Worked example: logfile 1 is pressure only, with ten values plus this one, so eleven
        // rows. Logfile 0 had five rows of pairs, so eleven rows after the delete can only come
        // from the view reloading the slot's new occupant.
        f->Tarvo().GetFile(1)->AddData(6554);     // the remaining logfile differs in length
        // Row 0 is the current row, so the logfile with serial 5000 is deleted, and 5001 moves
        // into slot 0.
        f->LogfileList().DeleteButton->trigger(); // several files: no question
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 1);
        QCOMPARE(f->Tarvo().GetFile(0)->SensorSerialNo(), 5001);
        // The view shows the logfile now in the slot, not the deleted one.
        QCOMPARE(table->RowCount(), 11);
        QCOMPARE(chart->graph(0)->dataCount(), 11);
        const QString question = QStringLiteral("If all Logfiles are deleted");
        // The last logfile is protected by a warning; Abort leaves it in the list.
        messages.Expect(mtWarning, question, mbAbort);
        f->LogfileList().DeleteButton->trigger();
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 1);
        // With Yes the last logfile goes, the logger-data flag clears, and the window falls back
        // to page 0 with the tool bar hidden.
        messages.Expect(mtWarning, question, mbYes);
        f->LogfileList().DeleteButton->trigger();
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 0);
        QVERIFY(!(f->AppState() & asLogData));
        QCOMPARE(Pages(*f)->currentIndex(), 0);
        QVERIFY(f->LogfileList().FileToolBar->isHidden());
        // Neither the table nor the chart keeps the emptied logfile.
        QCOMPARE(table->RowCount(), 0);
        // An empty heading in column 2 shows the table dropped its measurand columns along with
        // the rows.
        QCOMPARE(table->HeaderText(2), QString());
        QCOMPARE(chart->graphCount(), 0);
    }

    // Each row gives the answer to the unsaved-data question, whether the following save dialog
    // returns a path, and whether the window may then close.
    void closeWithUnsavedData_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveAnswered");
        QTest::addColumn<bool>("closes");
        QTest::newRow("yes, saved") << int(mbYes) << true << true;
        QTest::newRow("yes, save cancelled") << int(mbYes) << false << false;
        QTest::newRow("yes, save failed") << int(mbYes) << true << false;
        QTest::newRow("no") << int(mbNo) << false << true;
        QTest::newRow("cancel") << int(mbCancel) << false << false;
    }
    void closeWithUnsavedData() {
        QFETCH(int, answer);
        QFETCH(bool, saveAnswered);
        QFETCH(bool, closes);
        // Clears the stored settings first, so that a value written by an earlier row cannot make
        // a refused close look as if it had written them.
        QSettings(QStringLiteral("QUENOR"), QStringLiteral("TarvoView")).clear();
        auto f = OpenWith(MakeFile(QStringLiteral("close.tvl"), 1));
        // Marking the logfile changed is what makes closing ask the question at all.
        f->Tarvo().GetFile(0)->SetChanged(true);
        // A known measuring frequency, so the settings written on close can be recognised.
        f->SettingsForm().SetMeasFreq(3000);
        ScriptedResponder messages;
        ScriptedDialogs dialogs;
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        TMsgDlgBtn(answer));
        // A save into a folder that does not exist fails: the data is not dropped.
        const QString target = closes ? fTemp.filePath(QStringLiteral("kept.tvl"))
                                      : fTemp.filePath(QStringLiteral("no/such/folder/x.tvl"));
        // The save dialog is only reached after Yes; No and Cancel never ask for a file name.
        if (answer == mbYes)
            dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"),
                           saveAnswered ? target : QString());
        // The error text ends in a newline and is only expected when a save was actually attempted
        // and failed.
        if (answer == mbYes && saveAnswered && !closes)
            messages.Expect(mtError, QStringLiteral("Error writing file ") + target + u'\n');
        // FormCloseQuery returns whether the window may close, and the settings check below
        // depends on that same answer.
        QCOMPARE(f->FormCloseQuery(), closes);
        // The settings are written only when the window may close.
        QCOMPARE(QSettings(QStringLiteral("QUENOR"), QStringLiteral("TarvoView"))
                     .value("MeasFrequency")
                     .toString(),
                 closes ? QStringLiteral("3000") : QString());
    }

    // The page logic runs for every change of page, not only for a click on a tab: keys on
    // the tab bar move the data view and hide the list as a click does.
    void pageChangesByKeys() {
        // Two logfiles plus a live recording of six values, so both the logger page and the live
        // page have data to show.
        auto f = OpenWith(MakeFile(QStringLiteral("keys.tvl"), 2));
        f->Tarvo().LiveData().SetMeasurands(2);
        for (int k = 0; k < 6; ++k)
            f->Tarvo().LiveData().AddData(std::uint16_t(6554 + k));
        // Setting the live-data flag is what makes the live page available for the Right key to
        // reach.
        f->State().Change(asLiveData);
        f->SetPage(1);
        // The spy is attached after the page is set, so it counts only the loads caused by the key
        // presses.
        QSignalSpy loads(&f->View(), &TDataView::LoadDataView);
        QTabBar* bar = Pages(*f)->tabBar();
        // The key changes the tab through the tab bar alone, which shows the page logic hangs on
        // every change of the current tab and not on clicks only.
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(Pages(*f)->currentIndex(), 2);
        QVERIFY(f->LogfileList().isHidden());
        QCOMPARE(f->DataSet().parentWidget(), Named<QWidget>(*f, "TabSheet3"));
        QCOMPARE(f->GetIndex(), LiveFileIndex);
        QCOMPARE(loads.count(), 1);
        QCOMPARE(loads.last().first().toInt(), LiveFileIndex);
        // Worked example: the six live values are read as pairs, so the chart holds three points.
        QCOMPARE(f->DataSet().LogChart()->graph(0)->dataCount(), 3);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(Pages(*f)->currentIndex(), 1);
        QVERIFY(!f->LogfileList().isHidden());
        QCOMPARE(f->DataSet().parentWidget(), Named<QWidget>(*f, "TabSheet2"));
        QCOMPARE(loads.count(), 2);
        // Going back to the logger page reloads whatever row is selected rather than keeping the
        // live recording.
        QCOMPARE(loads.last().first().toInt(), f->SelectedFile());
        QCOMPARE(f->DataSet().LogChart()->graph(0)->dataCount(), 10);
    }

    // A new selection loads the chart and the table once, for the row selected.
    void selectionLoadsTheSelectedRowOnce() {
        auto f = OpenWith(MakeFile(QStringLiteral("sel.tvl"), 3));
        f->SetPage(1);
        // The spy starts after the page is set, so the one expected load is the one caused by the
        // new selection.
        QSignalSpy loads(&f->View(), &TDataView::LoadDataView);
        f->LogfileList().fileView->setCurrentItem(f->LogfileList().fileView->topLevelItem(0));
        QCOMPARE(loads.count(), 1);
        QCOMPARE(loads.first().first().toInt(), 0);
        // A click on the empty part of the list selects the row left again.
        f->LogfileList().fileView->clearSelection();
        QWidget* viewport = f->LogfileList().fileView->viewport();
        // Two pixels above the viewport's bottom edge, below the three rows, so the click lands on
        // the empty part of the list.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 2));
        // QTRY waits, because the row may be selected again only after the click has been handled
        // in the event loop.
        QTRY_VERIFY(f->LogfileList().fileView->topLevelItem(0)->isSelected());
        QCOMPARE(loads.last().first().toInt(), 0);
    }

    // Several rows selected: the chart shows them side by side with the choice of alignment
    // above it, the table the first selected; one row again gives its own chart.
    void severalRowsSideBySide() {
        auto f = OpenWith(MakeFile(QStringLiteral("several.tvl"), 3));
        f->SetPage(1);
        QTreeWidget* view = f->LogfileList().fileView;
        const TLogChart* chart = f->DataSet().LogChart();
        // The alignment choice belongs to the side-by-side chart and is hidden while one row is
        // selected.
        const QWidget* align = f->DataSet().Chart().AlignPanel;
        QVERIFY(align->isHidden());
        view->setCurrentItem(view->topLevelItem(0));
        // Select without Clear adds row 2 to row 0, the same as a Ctrl+click.
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The view's index stays on the first row selected, so the table keeps logfile 0.
        QCOMPARE(f->GetIndex(), 0);
        QVERIFY(chart->Several());
        QVERIFY(!align->isHidden());
        // Worked example: logfile 0 holds pairs, which gives a pressure graph and a temperature
        // graph, and logfile 2 is pressure only, which gives one graph: three in all.
        QCOMPARE(chart->graphCount(), 3); // pressure and temperature of 0, pressure of 2
        QCOMPARE(chart->legend->itemCount(), 3);
        // Graphs of several logfiles are told apart by the logfile's title followed by the
        // measurand.
        QCOMPARE(chart->graph(2)->name(),
                 TLogChart::FileTitle(*f->Tarvo().GetFile(2)) + QStringLiteral(": Pressure"));
        // Ten values of logfile 0 read as pairs give five rows.
        QCOMPARE(f->DataSet().StringGrid()->Table()->RowCount(), 5); // the pairs of logfile 0
        // The page shown again keeps them side by side.
        f->SetPage(0);
        f->SetPage(1);
        QVERIFY(chart->Several());
        // One row again: its own chart.
        view->setCurrentItem(view->topLevelItem(1));
        QVERIFY(!chart->Several());
        QVERIFY(align->isHidden());
    }

    // Export Data and Properties with several rows selected act on each of them: their titles
    // say so, with one they read as ever.
    void severalSelectedNameTheOneActedOn() {
        auto f = OpenWith(MakeFile(QStringLiteral("several-acts.tvl"), 3));
        f->SetPage(1);
        QTreeWidget* view = f->LogfileList().fileView;
        // Rows 1 and 2 are selected; the dialog titles number them from one, as logfiles 2 and 3.
        view->setCurrentItem(view->topLevelItem(1));
        view->selectionModel()->select(view->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList titles;
        // This handler records the title without accepting, so the dialog is not confirmed.
        const auto keepTitle = [&titles](QDialog& D) { titles << D.windowTitle(); };
        ScriptedModal modal;
        // OK goes on to the next logfile.
        const auto keepTitleOk = [&titles](QDialog& D) {
            titles << D.windowTitle();
            D.accept();
        };
        // One export dialog covers both logfiles, previewing the first, while Properties opens one
        // dialog per selected logfile, in selection order.
        modal.Expect(QStringLiteral("AsciiExpForm"), keepTitle);
        modal.Expect(QStringLiteral("FilePropForm"), keepTitleOk);
        modal.Expect(QStringLiteral("FilePropForm"), keepTitle);
        // This button raises the export form in the window, as the AsciiExpForm expectation shows.
        Named<QToolButton>(*f, "ToolButton1")->click();
        f->LogfileList().PropsButton->trigger();
        // A single selected row: both dialogs must keep their plain titles.
        view->setCurrentItem(view->topLevelItem(2));
        modal.Expect(QStringLiteral("AsciiExpForm"), keepTitle);
        modal.Expect(QStringLiteral("FilePropForm"), keepTitle);
        Named<QToolButton>(*f, "ToolButton1")->click();
        f->LogfileList().PropsButton->trigger();
        QCOMPARE(
            titles,
            QStringList({"Export Data – 2 logfiles, each into its own file (preview: logfile 2)",
                         "File Properties – logfile 2, 1 of 2 selected",
                         "File Properties – logfile 3, 2 of 2 selected", "Export Data",
                         "File Properties"}));
    }

    // Opening a file drops an unsaved live recording: it is asked about first, and Cancel
    // keeps it.
    void openAsksAboutTheLiveRecording() {
        TMainForm f;
        f.FormShow({});
        // A live recording of six values, so that opening a file would drop something unsaved.
        for (int k = 0; k < 6; ++k)
            f.Tarvo().LiveData().AddData(std::uint16_t(6554 + k));
        f.State().Change(asLiveData);
        ScriptedResponder messages;
        ScriptedDialogs dialogs; // no open dialog after Cancel
        // Cancel must end the open before any file dialog appears, leaving the recording as it
        // was.
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbCancel);
        Named<QToolButton>(f, "OpenButton")->click();
        QCOMPARE(f.Tarvo().LiveData().Count(), 6);
        const QString file = MakeFile(QStringLiteral("after-live.tvl"), 1);
        // No discards the recording; the open then goes ahead through the scripted dialog.
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbNo);
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        Named<QAction>(f, "OpenMenuItem")->trigger();
        QCOMPARE(f.Tarvo().LiveData().Count(), 0);
        QCOMPARE(f.LogfileList().fileView->topLevelItemCount(), 1);
        // Nothing live is held any more: no live page, nothing of it to save.
        QVERIFY(!(f.AppState() & asLiveData));
        QVERIFY(!Pages(f)->isTabVisible(2));
    }

    // Logfiles saved and an unsaved live recording: Open and Close ask about the recording
    // only, and the title marks unsaved data by the page's data.
    void onlyTheLiveRecordingUnsaved() {
        auto f = OpenWith(MakeFile(QStringLiteral("saved-logger.tvl"), 2));
        for (int k = 0; k < 6; ++k)
            f->Tarvo().LiveData().AddData(std::uint16_t(6554 + k));
        f->State().Change(asLiveData);
        f->SetPage(1);
        // Whether the title shows as modified depends on the data of the page shown: the logger
        // data was just opened and is saved, while the live recording is not.
        QVERIFY(!f->isWindowModified());
        f->SetPage(2);
        QVERIFY(f->isWindowModified());
        ScriptedResponder messages; // a logger question fails the test
        ScriptedDialogs dialogs;
        // Open and close each ask once about the live data. Cancelling both keeps the window open,
        // so FormCloseQuery returns false.
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbCancel);
        Named<QToolButton>(*f, "OpenButton")->click();
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbCancel);
        QVERIFY(!f->FormCloseQuery());
        // Exactly two messages were shown: no question about the logger data came up.
        QCOMPARE(messages.Messages().size(), 2);
    }

    // The file tool bar's commands are in the File menu too, with the keys the menu shows.
    void fileMenuHasTheListCommands() {
        auto f = OpenWith(MakeFile(QStringLiteral("menu.tvl"), 2));
        const QList<QAction*> items = Named<QMenu>(*f, "FileMenu")->actions();
        // The list's commands are items of the File menu itself, and they are enabled while
        // logfiles are loaded and no exchange runs.
        for (QAction* a :
             {Named<QAction>(*f, "SaveAllMenuItem"), Named<QAction>(*f, "PropsMenuItem"),
              Named<QAction>(*f, "DeleteMenuItem")}) {
            QVERIFY(items.contains(a));
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(Named<QAction>(*f, "SaveAllMenuItem")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        ScriptedDialogs dialogs;
        const QString all = fTemp.filePath(QStringLiteral("menu-all.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), all);
        // Save All writes both logfiles into one file, which then counts as saved.
        Named<QAction>(*f, "SaveAllMenuItem")->trigger();
        TTarvo check;
        QCOMPARE(ReadFromFile(check, all), frOk);
        QCOMPARE(int(check.LoadedFileCount()), 2);
        QVERIFY(!f->isWindowModified());
        Named<QAction>(*f, "DeleteMenuItem")
            ->trigger(); // two logfiles: the selected one goes without a question
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 1);
        // After the delete the list no longer matches the file on disk, so the title is marked
        // modified.
        QVERIFY(f->isWindowModified()); // the list is no longer the file's
        // With one argument Change only sets asBusy, and the loaded logfiles stay; the three menu
        // items must still go off.
        f->State().Change(asBusy);      // nothing that changes the logfiles during an exchange
        for (QAction* a :
             {Named<QAction>(*f, "SaveAllMenuItem"), Named<QAction>(*f, "PropsMenuItem"),
              Named<QAction>(*f, "DeleteMenuItem")})
            QVERIFY(!a->isEnabled());
    }

    // Ctrl+S saves the logfile selected in the list, Ctrl+Shift+S all of them, as the File
    // menu shows; the keys work wherever the keyboard is in the window.
    void saveKeys_data() {
        QTest::addColumn<QKeySequence>("keys");
        // Serial numbers identify which logfiles were saved: 5001 is the second, the one selected
        // below.
        QTest::addColumn<QList<int>>("serials"); // sensor serial numbers of the saved logfiles
        QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << QList<int>{5001};
        QTest::newRow("Ctrl+Shift+S")
            << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) << QList<int>{5000, 5001, 5002};
    }
    void saveKeys() {
        QFETCH(QKeySequence, keys);
        QFETCH(QList<int>, serials);
        // The shortcuts need an active window: keySequence on a widget of an inactive window would
        // not reach the window's actions.
        auto f = OpenWith(MakeFile(QStringLiteral("keys.tvl"), 3));
        f->show();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // Selects the second logfile, so Ctrl+S can be told apart from Ctrl+Shift+S by what gets
        // saved.
        f->SelectFile(1);
        // The file is named by the expected count, keys-1 or keys-3, so the two data rows never
        // share a target.
        const QString out = fTemp.filePath(QStringLiteral("keys-%1.tvl").arg(serials.size()));
        // One target in the list and one on the device page: the keys must work wherever the focus
        // is.
        for (QWidget* target : {static_cast<QWidget*>(f->LogfileList().fileView),
                                static_cast<QWidget*>(f->DevicePage().PortListBox)}) {
            // Removing the file first ensures that the read below sees this press's write and not
            // the previous target's.
            QFile::remove(out);
            target->setFocus();
            ScriptedDialogs dialogs;
            dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
            QTest::keySequence(target, keys);
            // Exactly one save dialog per key press.
            QCOMPARE(dialogs.Requests.size(), 1);
            TTarvo check;
            QCOMPARE(ReadFromFile(check, out), frOk);
            QList<int> saved;
            for (int i = 0; i < check.LoadedFileCount(); ++i)
                saved << check.GetFile(i)->SensorSerialNo();
            QCOMPARE(saved, serials);
        }
    }

    // The title names the file shown and marks unsaved data.
    void titleNamesTheFile() {
        const QString file = MakeFile(QStringLiteral("title.tvl"), 1);
        auto f = OpenWith(file);
        QCOMPARE(f->windowTitle(), QStringLiteral("TarvoView PC Interface – title.tvl[*]"));
        QVERIFY(!f->isWindowModified());
        f->Tarvo().GetFile(0)->AddData(6554);
        // Change(0) sets no flag, but it is the call after which the title is expected to show the
        // added value as unsaved.
        f->State().Change(0);
        QVERIFY(f->isWindowModified());
        ScriptedDialogs dialogs;
        const QString saved = fTemp.filePath(QStringLiteral("title-saved.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), saved);
        QVERIFY(f->SaveLogdata(true));
        // After Save As, the title names the new file, and the modified mark is gone.
        QCOMPARE(f->windowTitle(), QStringLiteral("TarvoView PC Interface – title-saved.tvl[*]"));
        QVERIFY(!f->isWindowModified());
        f->Clear(); // nothing of the file is shown any more
        QCOMPARE(f->windowTitle(), QStringLiteral("TarvoView PC Interface[*]"));
    }

    void busyWindowDoesNotClose() {
        TMainForm f;
        // Busy and connected: closing is refused without any question, which the empty responder
        // enforces.
        f.State().Change(asBusy | asConnected);
        ScriptedResponder messages;
        QVERIFY(!f.FormCloseQuery());
    }

    void commandLine_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("reported");
        // A file argument opens its two logfiles; a switch starting with a slash opens nothing and
        // raises no error.
        QTest::newRow("file") << "cmd.tvl" << 2 << false;
        QTest::newRow("service switch") << "/FR82665" << 0 << false;
        QTest::newRow("missing file") << "missing.tvl" << 0 << true;
        QTest::newRow("a folder") << "." << 0 << true;
    }
    void commandLine() {
        QFETCH(QString, argument);
        QFETCH(int, items);
        QFETCH(bool, reported);
        MakeFile(QStringLiteral("cmd.tvl"), 2);
        // Arguments starting with a slash are passed as they are. Every other argument is made
        // into a path inside the temporary folder, so "." becomes the temporary folder itself,
        // which cannot be opened as a file.
        const QString arg = argument.startsWith(u'/') ? argument : fTemp.filePath(argument);
        ScriptedResponder messages;
        // A refused argument is reported twice: once in a message box and once as a warning on
        // stderr.
        if (reported) {
            // In a message box and on stderr.
            messages.Expect(mtError, QStringLiteral("Error opening file ") + arg);
            // ignoreMessage also makes the test fail if the warning is never printed, so both
            // outputs are checked.
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("TarvoView: no such file: ") + arg));
        }
        auto f = OpenWith(arg);
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), items);
        // The logger-data flag must be set exactly when rows were added.
        QCOMPARE(bool(f->AppState() & asLogData), items > 0);
    }

    // Several files on the command line follow one another into the list; the title names
    // the first and counts the others.
    void severalFilesOnTheCommandLine() {
        const QString a = MakeFile(QStringLiteral("first.tvl"), 2);
        const QString b = MakeFile(QStringLiteral("second.tvl"), 3);
        TMainForm f;
        // Two files on the command line are loaded one after the other.
        f.FormShow({a, b});
        // Worked example: two logfiles and three logfiles give five rows.
        QCOMPARE(f.LogfileList().fileView->topLevelItemCount(), 5);
        // After several files the last row is the one selected, index 4, while a single opened
        // file selects its first.
        QCOMPARE(f.LogfileList().LastFileIndex(), 4);
        QVERIFY(Pages(f)->isTabVisible(1));
        QCOMPARE(f.windowTitle(), QStringLiteral("TarvoView PC Interface – first.tvl + 1 more[*]"));
        QVERIFY(!f.isWindowModified());
    }

    // Dropping files: .tvl files only, asked about as Open asks, the first replacing what is
    // held and the others added; nothing is taken while a recording runs.
    void dropOpensLogFiles() {
        // Two log files and one text file, dropped over a window that holds four unsaved logfiles.
        const QString a = MakeFile(QStringLiteral("drop-a.tvl"), 1);
        const QString b = MakeFile(QStringLiteral("drop-b.tvl"), 2);
        const QString text = WriteBytes(QStringLiteral("notes.txt"), "not a log");
        auto f = OpenWith(MakeFile(QStringLiteral("drop-held.tvl"), 4));
        // The added value makes the held data unsaved, so the drop must ask as Open does.
        f->Tarvo().GetFile(0)->AddData(6554); // unsaved
        f->State().Change(0);
        const auto mime = [](const QStringList& Files) {
            auto* data = new QMimeData;
            QList<QUrl> urls;
            for (const QString& file : Files)
                urls << QUrl::fromLocalFile(file);
            data->setUrls(urls);
            return data;
        };
        // Offered with .tvl files it is taken; with none it is not.
        const auto offered = [&](QMimeData* Data) {
            // Sends only a drag-enter event; whether the window accepted it tells whether it would
            // take the drop.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, Data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(f.get(), &enter);
            return enter.isAccepted();
        };
        // The mime data is owned here, because the drag and drop events only point to it.
        std::unique_ptr<QMimeData> onlyText(mime({text}));
        QVERIFY(!offered(onlyText.get()));
        // The text file sits between the two log files and must simply be skipped.
        std::unique_ptr<QMimeData> data(mime({a, text, b}));
        QVERIFY(offered(data.get()));
        ScriptedResponder messages;
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        mbNo);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        // The drop is accepted at once, while the files themselves load later, which is why the
        // row count is awaited below.
        QCoreApplication::sendEvent(f.get(), &drop);
        QVERIFY(drop.isAccepted());
        // Worked example: drop-a adds one logfile and drop-b two, giving three. The text file adds
        // nothing, and the four held logfiles are replaced.
        QTRY_COMPARE(f->LogfileList().fileView->topLevelItemCount(), 3);
        QCOMPARE(f->windowTitle(),
                 QStringLiteral("TarvoView PC Interface – drop-a.tvl + 1 more[*]"));
        // Slot 0 holds drop-a's only logfile (serial 5000), and slot 2 holds drop-b's second
        // (serial 5001).
        QCOMPARE(f->Tarvo().GetFile(0)->SensorSerialNo(), 5000);
        QCOMPARE(f->Tarvo().GetFile(2)->SensorSerialNo(), 5001);
        // While a recording runs the window takes no files, as Open is disabled then.
        f->State().Change(asMeasuring);
        QVERIFY(!offered(data.get()));
    }

    // File > Recent Files: hidden for a new user; files opened and saved enter it, the latest
    // first; it is kept in the settings for the next run; an entry whose file is gone is
    // removed with a message.
    void recentFilesMenu() {
        // Native user-scope settings are moved into the temporary folder, so the second window
        // below reads what the first wrote, and the user's own settings are not touched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           fTemp.filePath(QStringLiteral("recent-store")));
        const QString a = MakeFile(QStringLiteral("recent-a.tvl"), 1);
        const QString gone = MakeFile(QStringLiteral("recent-gone.tvl"), 2);
        // Lists the captions of the Recent Files submenu in order.
        const auto entries = [](TMainForm& Form) {
            QStringList texts;
            for (const QAction* e : Named<QMenu>(Form, "RecentMenu")->actions())
                texts << e->text();
            return texts;
        };
        {
            TMainForm f;
            f.FormShow({});
            QVERIFY(!Named<QAction>(f, "RecentMenuItem")->isVisible());
            ScriptedDialogs dialogs;
            // The soon-missing file is opened first and the other one second, so the other one is
            // the latest.
            dialogs.Expect(QStringLiteral("Open TarvoView file"), gone);
            Named<QAction>(f, "OpenMenuItem")->trigger();
            dialogs.Expect(QStringLiteral("Open TarvoView file"), a);
            Named<QAction>(f, "OpenMenuItem")->trigger();
            QVERIFY(Named<QAction>(f, "RecentMenuItem")->isVisible());
            // Entries are numbered from 1, with the digit as mnemonic, the latest first.
            QCOMPARE(entries(f), QStringList({"&1 " + a, "&2 " + gone}));
            ScriptedResponder messages;
            // Nothing is unsaved, so the close asks nothing and writes the settings, recent list
            // included.
            QVERIFY(f.FormCloseQuery()); // the settings are written
        }
        // The file is deleted only after the first window has saved its list.
        QVERIFY(QFile::remove(gone));
        TMainForm f;
        f.FormShow({});
        // The list is read back unchanged: whether an entry's file exists is checked only when the
        // entry is used.
        QCOMPARE(entries(f), QStringList({"&1 " + a, "&2 " + gone}));
        ScriptedResponder messages;
        messages.Expect(mtWarning, QStringLiteral("The file ") + gone + " no longer exists");
        // RecentFile1 is the second entry; its file is gone, so a warning follows and the entry is
        // removed.
        Named<QAction>(f, "RecentFile1")->trigger();
        QCOMPARE(entries(f), QStringList({"&1 " + a}));
        // The failed entry loaded nothing.
        QCOMPARE(f.LogfileList().fileView->topLevelItemCount(), 0);
        Named<QAction>(f, "RecentFile0")->trigger();
        QCOMPARE(f.LogfileList().fileView->topLevelItemCount(), 1);
        QCOMPARE(f.windowTitle(), QStringLiteral("TarvoView PC Interface – recent-a.tvl[*]"));
        // Like Open, not during an exchange.
        f.State().Change(asBusy);
        QVERIFY(!Named<QAction>(f, "RecentMenuItem")->isEnabled());
        f.State().Change(0, asBusy);
        // Points the settings back at the temporary folder for the slots that follow.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fTemp.path());
    }

    void portListFollowsPlugging() {
        ScriptedResponder messages; // nothing is connected: no message
        auto f = OpenWith(QString());
        // Creates a port-like entry in a ports folder inside the temporary folder; the port list
        // is expected to notice it appearing and going.
        const QString entry = fTemp.filePath(QStringLiteral("ports/COM250"));
        auto listed = [&] {
            for (int i = 0; i < f->DevicePage().PortListBox->count(); ++i)
                if (f->DevicePage().PortListBox->itemText(i).endsWith(QLatin1String("(COM250)")))
                    return true;
            return false;
        };
        QVERIFY(!listed());
        QVERIFY(QDir().mkpath(fTemp.filePath(QStringLiteral("ports"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), entry));
        // QTRY polls, because the list is refreshed by the window on its own, not by anything this
        // test calls.
        QTRY_VERIFY(listed());
        QVERIFY(QFile::remove(entry));
        QTRY_VERIFY(!listed());
    }

    void damagedFileLeavesNothingLoaded_data() {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<QByteArray>("bytes");
        // One command-line row, then the menu rows: text that is no log file, an empty file, and a
        // file holding only a header.
        QTest::newRow("command line, not a log file") << false << QByteArray("not a log file");
        QTest::newRow("menu, not a log file") << true << QByteArray("not a log file");
        QTest::newRow("menu, empty file") << true << QByteArray();
        QTest::newRow("menu, tag only") << true << QByteArray("\x0eTVL_2.00.00.00");
    }
    void damagedFileLeavesNothingLoaded() {
        QFETCH(bool, menu);
        QFETCH(QByteArray, bytes);
        const QString bad = WriteBytes(QStringLiteral("bad.tvl"), bytes);
        ScriptedResponder messages;
        ScriptedDialogs dialogs;
        std::unique_ptr<TMainForm> f;
        if (menu) {
            // Over a loaded file: the refused one replaces it by nothing.
            f = OpenWith(MakeFile(QStringLiteral("good.tvl"), 2));
            // Marking a logfile changed makes the open ask first; No lets it drop the held data,
            // and the read error follows.
            f->Tarvo().GetFile(0)->SetChanged(true);
            messages.Expect(mtConfirmation,
                            QStringLiteral("Save loaded Device Logger Memory Data?"), mbNo);
            messages.Expect(mtError, QStringLiteral("Error reading file ") + bad);
            dialogs.Expect(QStringLiteral("Open TarvoView file"), bad);
            Named<QAction>(*f, "OpenMenuItem")->trigger();
        } else {
            messages.Expect(mtError, QStringLiteral("Error reading file ") + bad);
            f = OpenWith(bad);
        }
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 0);
        QCOMPARE(int(f->Tarvo().LoadedFileCount()), 0);
        QVERIFY(!(f->AppState() & asLogData));
        // After the refusal nothing counts as changed, so the next Open asks no question.
        QVERIFY(!f->Tarvo().Changed());
        // The view let go of the logfiles dropped before the read.
        QCOMPARE(f->DataSet().StringGrid()->Table()->RowCount(), 0);
        QCOMPARE(f->DataSet().LogChart()->graphCount(), 0);
        // Nothing to save or delete, no logger page.
        QVERIFY(!Named<QAction>(*f, "SaveMenuItem")->isEnabled());
        QVERIFY(!Named<QToolButton>(*f, "MainSaveButton")->isEnabled());
        QVERIFY(f->LogfileList().FileToolBar->isHidden());
        QVERIFY(!f->LogfileList().SaveAllButton->isEnabled());
        QVERIFY(!f->LogfileList().DeleteButton->isEnabled());
        QVERIFY(!Pages(*f)->isTabVisible(1));
        // The next open asks nothing about the refused file.
        dialogs.Expect(QStringLiteral("Open TarvoView file"), QString());
        Named<QAction>(*f, "OpenMenuItem")->trigger();
    }

    void mainSaveOnDevicePageOnlyAsks() {
        auto f = OpenWith(MakeFile(QStringLiteral("main.tvl"), 2));
        ScriptedResponder messages;
        f->SetPage(0);
        // On the device page with nothing unsaved, the button does nothing: no message and no
        // dialog.
        Named<QToolButton>(*f, "MainSaveButton")->click(); // nothing unsaved: nothing happens
        f->Tarvo().GetFile(1)->SetChanged(true);
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        mbNo);
        // With unsaved data, the device page only asks the question; answered No, nothing is
        // saved.
        Named<QToolButton>(*f, "MainSaveButton")->click();
        // On page 1 it saves all logfiles, not only the selected one.
        f->SetPage(1);
        ScriptedDialogs dialogs;
        const QString all = fTemp.filePath(QStringLiteral("all.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), all);
        Named<QToolButton>(*f, "MainSaveButton")->click();
        TTarvo check;
        QCOMPARE(ReadFromFile(check, all), frOk);
        // Both logfiles are in the file, although the selection holds only one.
        QCOMPARE(int(check.LoadedFileCount()), 2);
    }

    // ---- keyboard

    void menusHaveMnemonics() {
        TMainForm f;
        const QStringList top{"File", "Device", "Settings", "Help"};
        QStringList captions;
        // Checks one menu level: every caption except separators has a mnemonic, and no two
        // siblings share one.
        auto checkSiblings = [](const QList<QAction*>& Actions) {
            QSet<QChar> keys;
            for (const QAction* a : Actions) {
                if (a->isSeparator()) continue;
                const QString text = a->text();
                const qsizetype at = text.indexOf(u'&');
                // The mark may not be last and must appear exactly once, so a doubled && for a
                // literal ampersand is not allowed either.
                QVERIFY2(at >= 0 && at + 1 < text.size() && text.count(u'&') == 1,
                         qPrintable(text));
                // Compared in lower case, so "&Save" and "&save" on the same level count as the
                // same key.
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(QStringLiteral("twice: ") + text));
                keys.insert(key);
            }
        };
        checkSiblings(f.menuBar()->actions());
        for (const QAction* a : f.menuBar()->actions()) {
            captions << Caption(a);
            if (a->menu()) checkSiblings(a->menu()->actions());
        }
        QCOMPARE(captions, top);
        QStringList items;
        for (const QAction* a : Named<QMenu>(f, "DeviceMenu")->actions())
            if (!a->isSeparator()) items << Caption(a);
        QCOMPARE(items, QStringList({"Connect", "Read settings", "Transfer settings",
                                     "Read out Logger Memory", "Clear Logger Memory"}));
        // As the user sees the File menu: "Recent Files" shows only once there are some.
        const auto fileItems = [&f] {
            QStringList shown;
            for (const QAction* a : Named<QMenu>(f, "FileMenu")->actions())
                if (a->isVisible()) shown << (a->isSeparator() ? QStringLiteral("-") : Caption(a));
            return shown;
        };
        // Before any file is opened the Recent Files item is hidden, and fileItems skips hidden
        // actions.
        QCOMPARE(fileItems(), QStringList({"Open", "-", "Save", "Save All", "Properties",
                                           "Delete File", "-", "Close"}));
        // Opening a file through the command-line path enters it into the recent list, which shows
        // the item.
        f.Files().OpenArgument({MakeFile(QStringLiteral("mnemonic.tvl"), 1)});
        QCOMPARE(fileItems(), QStringList({"Open", "Recent Files", "-", "Save", "Save All",
                                           "Properties", "Delete File", "-", "Close"}));
        checkSiblings(Named<QMenu>(f, "FileMenu")->actions());
        checkSiblings(Named<QMenu>(f, "RecentMenu")->actions());
        // The Connect item changes its caption to Disconnect once connected, and its mnemonic must
        // still be unique among its siblings.
        f.State().Change(asConnected);
        QCOMPARE(Caption(Named<QAction>(f, "ConnectMenuItem")), QStringLiteral("Disconnect"));
        checkSiblings(Named<QMenu>(f, "DeviceMenu")->actions());
    }

    void standardShortcuts() {
        auto f = OpenWith(MakeFile(QStringLiteral("keys.tvl"), 1));
        QCOMPARE(Named<QAction>(*f, "OpenMenuItem")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(Named<QAction>(*f, "SaveMenuItem")->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(Named<QAction>(*f, "QuitShortcut")->shortcut(), QKeySequence(QKeySequence::Quit));
        // Close has no key of its own; quitting goes through the separate QuitShortcut action.
        QVERIFY(Named<QAction>(*f, "Close")->shortcut().isEmpty());
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Marking the logfile changed makes both ways out ask first.
        f->Tarvo().GetFile(0)->SetChanged(true);
        // The quit key and File > Close both ask about unsaved data before the window goes.
        ScriptedResponder messages;
        const QString question = QStringLiteral("Save loaded Device Logger Memory Data?");
        messages.Expect(mtConfirmation, question, mbCancel);
        Named<QAction>(*f, "QuitShortcut")->trigger();
        QVERIFY(f->isVisible());
        messages.Expect(mtConfirmation, question, mbCancel);
        Named<QAction>(*f, "Close")->trigger();
        QVERIFY(f->isVisible());
        messages.Expect(mtConfirmation, question, mbNo);
        Named<QAction>(*f, "Close")->trigger();
        // The window goes once its connection has ended.
        QTRY_VERIFY(!f->isVisible());
    }

    // Walking the tab chain through a group box never goes back up or to the left: the
    // next control lies to the right of the last one or does not start above it.
    void tabOrderReadsTopToBottom_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("settings") << "settingsPanel"
                                  << QStringList{"DampingEdit",    "SampleEdit",     "SleepEdit",
                                                 "DecimalEdit",    "PressunitEdit",  "TempunitEdit",
                                                 "userSymbolEdit", "userFactorEdit", "passwordEdit",
                                                 "DateEdit",       "TimeEdit",       "ReadButton",
                                                 "TransferButton"};
        QTest::newRow("page") << "TabSheet1"
                              << QStringList{"PortListBox", "ConnectButton", "ClearLogButton",
                                             "ReadLogButton", "DampingEdit"};
    }
    void tabOrderReadsTopToBottom() {
        QFETCH(QString, group);
        QFETCH(QStringList, expected);
        TMainForm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The group is found by object name, and the first expected control starts the walk.
        auto* g = f.findChild<QWidget*>(group);
        QVERIFY(g);
        QWidget* first = f.findChild<QWidget*>(expected.first());
        QStringList chain;
        QList<QWidget*> widgets;
        QWidget* w = first;
        // The focus chain is circular, so the walk ends when it comes back to the control it
        // started from.
        do {
            // Only controls inside the group that take Tab focus, are shown and have a name count,
            // which leaves out the unnamed radio buttons.
            if (g->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->isHidden() &&
                !w->objectName().isEmpty()) {
                chain << w->objectName();
                widgets << w;
            }
            w = w->nextInFocusChain();
        } while (w != first);
        // The named controls come in the expected order (radio buttons carry no name).
        QStringList named;
        for (const QString& n : chain)
            if (expected.contains(n)) named << n;
        // Only the first expected.size() named controls are compared; anything after them in the
        // chain is free.
        QCOMPARE(named.mid(0, expected.size()), expected);
        if (group == QLatin1String("settingsPanel")) {
            for (int i = 1; i < widgets.size(); ++i) {
                // Both rectangles are mapped into the group's coordinates, so controls in nested
                // layouts compare on one scale.
                const QRect a(widgets[i - 1]->mapTo(g, QPoint()), widgets[i - 1]->size());
                const QRect b(widgets[i]->mapTo(g, QPoint()), widgets[i]->size());
                // QRect::right() is left + width - 1, so the next control may start on the
                // previous one's last column; otherwise its top must not lie above the previous
                // top.
                QVERIFY2(b.left() >= a.right() || b.top() >= a.top(),
                         qPrintable(chain[i - 1] + QStringLiteral(" -> ") + chain[i]));
            }
        }
    }

    // ---- layout

    void placeWindow_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // A 1024 x 700 window, least 960 x 560, with a frame of 1 px and a 25 px title bar.
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 740) << QRect(1, 32, 1022, 700);
        // Worked example: the outer size 1026 x 726 is centred in 1920 x 1040, giving 447 and 157,
        // and the frame moves the inside by 1 and 25 to 448 and 182.
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1040) << QRect(448, 182, 1024, 700);
        // Worked example: the same centring happens on a screen starting at x 1920: 1920 + 127 + 1
        // = 2048, and 149 + 25 = 174.
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(2048, 174, 1024, 700);
        // Worked example: the width stays at its least, 960, though it does not fit; the height
        // shrinks to 600 - 26 = 574, which is still above 560.
        QTest::newRow("smaller than the least size")
            << QRect(0, 0, 800, 600) << QRect(1, 25, 960, 574);
    }
    void placeWindow() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QMargins frame(1, 25, 1, 1);
        const QRect placed = PlaceWindow(QSize(1024, 700), QSize(960, 560), frame, available);
        QCOMPARE(placed, expected);
        const QRect outer = placed.marginsAdded(frame);
        // 962 is the least width plus one frame pixel on each side: only when that fits must the
        // whole outer rectangle lie on the screen.
        if (available.width() >= 962) QVERIFY(available.contains(outer));
        // Even when the window does not fit, its outer top-left corner stays on the screen, so the
        // title bar can be reached.
        QVERIFY(available.contains(outer.topLeft()));
    }

    void listColumnsShowHeadingsAndFit() {
        TMainForm f;
        QHeaderView* header = f.LogfileList().fileView->header();
        // At start, before any window size is known: no heading is cut.
        for (int c = 0; c < header->count(); ++c)
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                     qPrintable(f.LogfileList().fileView->headerItem()->text(c)));
        // The least width each of the eight columns should get when the window is 1920 wide.
        const int listed[] = {130, 130, 160, 100, 140, 100, 75, 75};
        ScriptedResponder messages;
        f.FormShow({MakeFile(QStringLiteral("cols.tvl"), 3)});
        for (int width : {1024, 1920}) {
            f.resize(width, 700);
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            // QTRY because the window system may apply the new size only after a round of events.
            QTRY_COMPARE(f.width(), width);
            // Lets the resize reach the list's columns before their widths are read.
            QApplication::processEvents();
            int sum = 0;
            for (int c = 0; c < header->count(); ++c) {
                QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
                sum += header->sectionSize(c);
                // With room to spare, every column has at least its listed width.
                if (width == 1920) QVERIFY(header->sectionSize(c) >= listed[c]);
            }
            // All eight columns are in view beside the file tool bar.
            QVERIFY2(sum <= f.LogfileList().fileView->viewport()->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(sum).arg(
                         f.LogfileList().fileView->viewport()->width())));
            // A horizontal scroll range of 0 confirms that no column lies out of view.
            QCOMPARE(f.LogfileList().fileView->horizontalScrollBar()->maximum(), 0);
            QVERIFY(f.LogfileList().fileView->geometry().right() <
                    f.LogfileList().FileToolBar->geometry().left());
        }
    }

    void leastWindowCutsNothing() {
        TMainForm f;
        const QString longest = QStringLiteral("Virtual Serial Port - /dev/pts/12 (COM200)");
        // The longest entry here stands for the widest port name the drop-down has to show.
        f.DevicePage().PortListBox->addItems({QStringLiteral("COM1"), longest});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Shrinks the window to its least size, where a cut-off text or an overlap would show
        // first.
        f.resize(f.minimumSizeHint());
        QApplication::processEvents();
        // The drop-down shows the whole name of the longest port.
        QVERIFY(f.DevicePage().PortListBox->width() >=
                f.DevicePage().PortListBox->fontMetrics().horizontalAdvance(longest) + 20);
        // The two settings buttons keep a gap between them.
        QVERIFY(f.DevicePage().TransferButton->x() -
                    (f.DevicePage().ReadButton->x() + f.DevicePage().ReadButton->width()) >=
                6);
        QVERIFY(f.DevicePage().ClearLogButton->geometry().right() <
                f.DevicePage().ReadLogButton->geometry().left());
    }

    // ---- destructive questions

    void enterKeepsTheDataInQuestions_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("defaultText");
        // Worked example: with OK and Cancel, Cancel given as default, Return answers Cancel,
        // labelled "Abbrechen" under the German locale.
        QTest::newRow("OK or Cancel, Cancel default")
            << int(mbOK | mbCancel) << int(mbCancel) << int(mbCancel) << "Abbrechen";
        QTest::newRow("Yes or Abort, Abort default")
            << int(mbYes | mbAbort) << int(mbAbort) << int(mbAbort) << "&Abbrechen";
        // With no default given, Return answers Yes; this question is about saving data, so Yes
        // keeps it.
        QTest::newRow("unsaved data, no default given")
            << int(mbYesNoCancel) << int(mbNone) << int(mbYes) << "&Ja";
    }
    void enterKeepsTheDataInQuestions() {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, answer);
        QFETCH(QString, defaultText);
        LocaleScope german("de_DE"); // the buttons' German texts
        QWidget parent;
        TMessageBoxResponder responder(&parent);
        // Installs the real message box for this test and keeps the one before, so it can be put
        // back after the question.
        IMessageResponder* previous = SetMessageResponder(&responder);
        QString shown;
        // Return is pressed in the next message box, and the caption of the button it triggered is
        // recorded in shown.
        PressInNextMessageBox(Qt::Key_Return, &shown);
        // MessageDlg blocks until the box closes and returns the button chosen.
        const TMsgDlgBtn got = MessageDlg(QStringLiteral("Question?"), mtWarning,
                                          TMsgDlgButtons(buttons), TMsgDlgBtn(defaultButton));
        SetMessageResponder(previous);
        QCOMPARE(shown, defaultText);
        QCOMPARE(int(got), answer);
    }

    // The standard titles and buttons follow the user's language: the German ones under a
    // German locale, the platform's English under any other.
    void messageTextsFollowTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("German") << "de_DE"
                                << "Bestätigen" << QStringList{"&Ja", "&Nein", "Abbrechen"};
        QTest::newRow("Austrian German")
            << "de_AT"
            << "Bestätigen" << QStringList{"&Ja", "&Nein", "Abbrechen"};
        QTest::newRow("English") << "en_US"
                                 << "Confirm" << QStringList{"&Yes", "&No", "Cancel"};
        QTest::newRow("French: English") << "fr_FR"
                                         << "Confirm" << QStringList{"&Yes", "&No", "Cancel"};
    }
    void messageTextsFollowTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        LocaleScope scope{QLocale(locale)};
        QWidget parent;
        TMessageBoxResponder responder(&parent);
        IMessageResponder* previous = SetMessageResponder(&responder);
        QString shownTitle;
        QStringList shownButtons;
        // The timer fires while MessageDlg's modal box is open, reads its title and buttons, and
        // closes it with Escape.
        QTimer::singleShot(50, &parent, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownTitle = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                shownButtons << b->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        MessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYesNoCancel);
        SetMessageResponder(previous);
        QCOMPARE(shownTitle, title);
        // Both lists are sorted, because the order of the buttons can differ between platform
        // styles.
        std::sort(shownButtons.begin(), shownButtons.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(shownButtons, buttons);
        // The other kinds of message follow the same locale rule, without a box being shown.
        const QStringList kinds{MessageTitle(mtError), MessageTitle(mtWarning),
                                MessageTitle(mtInformation)};
        QCOMPARE(kinds, locale.startsWith(QLatin1String("de"))
                            ? QStringList({"Fehler", "Warnung", "Informationen"})
                            : QStringList({"Error", "Warning", "Information"}));
    }

    void enterDoesNotDeleteTheLastFile() {
        auto f = OpenWith(MakeFile(QStringLiteral("last.tvl"), 1));
        {
            ScriptedResponder messages;
            messages.Expect(mtWarning, QStringLiteral("If all Logfiles are deleted"), mbAbort);
            f->LogfileList().DeleteButton->trigger();
            // The scripted responder also records the default button the window asked for: Abort,
            // so Enter does not delete.
            QCOMPARE(messages.Messages().first().Default, mbAbort);
        }
        LocaleScope german("de_DE"); // the buttons' German texts
        TMessageBoxResponder responder(f.get());
        IMessageResponder* previous = SetMessageResponder(&responder);
        QString shown;
        // The same question now in a real box: Return presses the default, and the logfile stays.
        PressInNextMessageBox(Qt::Key_Return, &shown);
        f->LogfileList().DeleteButton->trigger();
        SetMessageResponder(previous);
        QCOMPARE(shown, QStringLiteral("&Abbrechen"));
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 1);
        QVERIFY(f->AppState() & asLogData);
    }

    // ---- busy

    void noFileCommandDuringAnExchange() {
        auto f = OpenWith(MakeFile(QStringLiteral("busy.tvl"), 2));
        f->Tarvo().GetFile(0)->SetChanged(true);
        f->State().Change(asConnected | asBusy);
        // No dialog, no question, no change: the scripted seams fail on any.
        ScriptedResponder messages;
        ScriptedDialogs dialogs;
        // Each command is triggered while busy; none may open a dialog, ask a question or change
        // the logfiles.
        for (QAction* a : {f->LogfileList().SaveButton, f->LogfileList().SaveAllButton,
                           f->LogfileList().DeleteButton, Named<QAction>(*f, "OpenMenuItem"),
                           Named<QAction>(*f, "SaveMenuItem"), Named<QAction>(*f, "Close")})
            a->trigger();
        // While busy, none of these checks may give permission to clear or discard, so nothing can
        // be dropped during an exchange.
        QVERIFY(!f->CheckClearLogdata());
        QVERIFY(!f->CheckClearLivedata());
        QVERIFY(!f->CanDiscard());
        QCOMPARE(f->LogfileList().fileView->topLevelItemCount(), 2);
        // Both the list and the loaded count still show two logfiles.
        QCOMPARE(int(f->Tarvo().LoadedFileCount()), 2);
    }

    void serialEditRevealedByFourCtrlClicks() {
        TMainForm f;
        f.DevicePage().Label4Click(true);
        // A click without Ctrl neither counts nor resets the count: the next two clicks make
        // three, and the fourth Ctrl+click shows the field.
        f.DevicePage().Label4Click(false); // without Ctrl: not counted
        f.DevicePage().Label4Click(true);
        f.DevicePage().Label4Click(true);
        QVERIFY(f.DevicePage().SerialEdit->isHidden());
        f.DevicePage().Label4Click(true);
        QVERIFY(!f.DevicePage().SerialEdit->isHidden());
        // Showing the edit hides the label it replaces.
        QVERIFY(f.DevicePage().SerialLabel->isHidden());
    }
};

QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
