// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driving the simulated instrument: settings transfer checks, the SDP text,
// download with the unsaved-data question.
#include "SimWindow.h"
#include "app/Controls.h"
#include "app/DevicePage.h"
#include "app/MainForm.h"
#include "app/MessageBoxResponder.h"
#include "app/SettingsForm.h"
#include "app/WaitForm.h"
#include "device/Reconnector.h"
#include "logdata/Container.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

// Each test builds its window through the fixture's ConnectTo and gives it back in cleanup.
// LastSent reads the newest command the simulator recorded, so the tests call it only after a
// transfer has sent something.
class TestMainFormDevice : public QObject, TSimWindowFixture {
    Q_OBJECT

    QByteArray LastSent() const { return fSim->Commands().last(); }

private slots:
    // Isolate runs once before the first test and Release after each one, so every test starts
    // from a window of its own made by ConnectTo.
    void initTestCase() { Isolate(); }
    void cleanup() { Release(); }

    // Rate and damping are combo indices; by the row names, rate 0 is 125 ms, 1 is 200 ms, 2 is
    // 250 ms and 5 is 1 s, and damping 1 to 4 are 2x, 4x, 8x and 16x. Messages lists the expected
    // texts in order. DampingAfter and factorAfter are what the fields show afterwards: a damping
    // too high is lowered to the rate's maximum, and a rejected factor goes back to "1".
    void transferChecks_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("damping");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("dampingAfter");
        QTest::addColumn<QString>("factorAfter");
        // Only this success text begins with "Device", which transferChecks uses to tell a
        // transfer that went out from one that was refused.
        const QString ok = QStringLiteral("Device Parameters sucessfully transfered");
        QTest::newRow("125 ms with 2x")
            << 0 << 1 << "1"
            << "BAR" << QStringList{"Turn damping off for selected samplerate"} << 0 << "1";
        QTest::newRow("200 ms with 4x")
            << 1 << 2 << "1"
            << "BAR" << QStringList{"Lower damping to max 2x for selected samplerate"} << 1 << "1";
        QTest::newRow("250 ms with 16x")
            << 2 << 4 << "1"
            << "BAR" << QStringList{"Lower damping to max 8x for selected samplerate"} << 3 << "1";
        QTest::newRow("250 ms with 8x") << 2 << 3 << "1"
                                        << "BAR" << QStringList{ok} << 3 << "1";
        QTest::newRow("1 s with 16x") << 5 << 4 << "1"
                                      << "BAR" << QStringList{ok} << 4 << "1";
        // 9999 passes while 9999.5 fails, so the limit lies just below 10000 and fractions count
        // against it.
        QTest::newRow("factor 9999") << 5 << 0 << "9999"
                                     << "BAR" << QStringList{ok} << 0 << "9999";
        QTest::newRow("factor 9999.5")
            << 5 << 0 << "9999.5"
            << "BAR" << QStringList{"Value in field \"User unit factor\" too high (>= 10000)"} << 0
            << "1";
        QTest::newRow("factor abc")
            << 5 << 0 << "abc"
            << "BAR" << QStringList{"Invalid number in field \"User unit factor\""} << 0 << "1";
        // "nan" and "-inf" are rejected with the same text as letters, so non-finite numbers never
        // reach the instrument.
        QTest::newRow("factor nan")
            << 5 << 0 << "nan"
            << "BAR" << QStringList{"Invalid number in field \"User unit factor\""} << 0 << "1";
        QTest::newRow("factor -inf")
            << 5 << 0 << "-inf"
            << "BAR" << QStringList{"Invalid number in field \"User unit factor\""} << 0 << "1";
        // "1,5" is rejected rather than read as 1.5: the field does not take a decimal comma.
        QTest::newRow("other locale's separator")
            << 5 << 0 << "1,5"
            << "BAR" << QStringList{"Invalid number in field \"User unit factor\""} << 0 << "1";
        // An empty symbol is not an error; the transfer goes through and the symbol is replaced,
        // as checked in transferChecks.
        QTest::newRow("empty symbol") << 5 << 0 << "1"
                                      << "" << QStringList{ok} << 0 << "1";
        // Both faults are reported, the factor first and the damping second, and nothing is sent.
        // The damping still drops to off, while the factor returns to "1".
        QTest::newRow("several failures")
            << 0 << 4 << "x"
            << "BAR"
            << QStringList{"Invalid number in field \"User unit factor\"",
                           "Turn damping off for selected samplerate"}
            << 0 << "1";
    }
    // The test sets the four fields, scripts the expected answers and clicks Transfer. It then
    // checks the messages, the corrected fields, and exactly one new command on success or none on
    // refusal. The connection must survive every row.
    void transferChecks() {
        QFETCH(int, rate);
        QFETCH(int, damping);
        QFETCH(QString, factor);
        QFETCH(QString, symbol);
        QFETCH(QStringList, messages);
        QFETCH(int, dampingAfter);
        QFETCH(QString, factorAfter);
        ConnectTo();
        fForm->DevicePage().SampleEdit->setCurrentIndex(rate);
        fForm->DevicePage().DampingEdit->setCurrentIndex(damping);
        fForm->DevicePage().userFactorEdit->setText(factor);
        fForm->DevicePage().userSymbolEdit->setText(symbol);
        const int before = fSim->CommandCount();
        ScriptedResponder answers;
        // The message type follows the text: the success text expects an information box, and
        // every other text expects an error box. For example, "Turn damping off for selected
        // samplerate" is scripted as mtError.
        for (const QString& m : messages)
            answers.Expect(m.startsWith(QLatin1String("Device")) ? mtInformation : mtError, m);
        fForm->DevicePage().TransferButton->click();
        Settle();
        // Comparing the whole list checks both the order and that no extra message appeared.
        QCOMPARE(answers.Texts(), messages);
        QCOMPARE(fForm->DevicePage().DampingEdit->currentIndex(), dampingAfter);
        QCOMPARE(fForm->DevicePage().userFactorEdit->text(), factorAfter);
        // Success is judged by the last message. In "several failures" the last text is the
        // damping error, so sent is false and the command count must stay at before.
        const bool sent = messages.last().startsWith(QLatin1String("Device"));
        QCOMPARE(fSim->CommandCount(), before + (sent ? 1 : 0));
        if (sent) {
            QVERIFY(LastSent().startsWith("SDP"));
            // An empty symbol is shown and sent as USERUNIT.
            if (symbol.isEmpty()) {
                QCOMPARE(fForm->DevicePage().userSymbolEdit->text(), QStringLiteral("USERUNIT"));
                QVERIFY(LastSent().contains("USERUNIT"));
            }
        }
        // Even refused settings leave the instrument connected.
        QVERIFY(fForm->AppState() & asConnected);
    }

    void sdpWithDateTimeAndSerial() {
        ConnectTo();
        // The test calls DateTimeCheckClick itself after SetItemIndex; with item 2 chosen, the
        // date and time editors must then be enabled for an explicit moment.
        fForm->DevicePage().DateTimeCheck->SetItemIndex(2);
        fForm->DevicePage().DateTimeCheckClick();
        QVERIFY(fForm->DevicePage().DateEdit->isEnabled());
        fForm->DevicePage().DateEdit->setDate(QDate(2025, 6, 30));
        fForm->DevicePage().TimeEdit->setTime(QTime(13, 45, 10));
        for (int i = 0; i < 4; ++i)
            fForm->DevicePage().Label4Click(true);
        fForm->DevicePage().SerialEdit->setValue(7654321);
        ScriptedResponder answers;
        answers.Expect(mtInformation, QStringLiteral("sucessfully transfered"));
        fForm->DevicePage().TransferButton->click();
        Settle();
        // The expected time field is built with the protocol's own encoders: the moment, with 0
        // ms, becomes a TDateTime and then hex text that the sent SDP must contain.
        TDateTime moment = 0;
        QVERIFY(TryEncodeDateTime({2025, 6, 30, 13, 45, 10, 0}, moment));
        const QByteArray sent = LastSent();
        QVERIFY(sent.contains(EncodeHexDateTime(moment).toLatin1()));
        // The serial number travels as 8 upper-case hex digits: 7654321 is 0x74CBB1, padded to
        // "0074CBB1".
        QVERIFY(sent.contains(QByteArray::number(7654321, 16).toUpper().rightJustified(8, '0')));
        // A successful transfer also writes the new serial number into the record.
        QCOMPARE(fForm->Tarvo().Serial(), 7654321);
    }

    // During a download the file commands, the unsaved-data questions and closing do
    // nothing: a Save All would write a logfile being filled, a Delete would shift the slots.
    void fileCommandsWaitForTheDownload() {
        // Block size 256 with lengths of 100 and 256 * 20 = 5120 makes the second logfile span 20
        // blocks. That download runs long enough for the timer below to act in the middle of it.
        TSimConfig c;
        c.BlockSize = 256;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        c.Logfiles[0].Length = 100;
        c.Logfiles[1].Length = 256 * 20;
        ConnectTo(c);
        ScriptedResponder answers;
        ScriptedDialogs dialogs; // any dialog fails the test
        // A first download loads both logfiles, so the Save, Delete and unsaved-data paths have
        // data to act on during the second one.
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);
        // SetTurnaround(5) adds time between blocks, so the window stays busy while the clicks
        // below are made.
        fSim->SetTurnaround(5); // time between blocks for the clicks below
        // Whether the first download left changed data is read, not assumed. If it did, answering
        // No lets the second download start without saving.
        if (fForm->Tarvo().Changed())
            answers.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                           mbNo);
        // Tries limits the clicks to one round. Closed starts true, so the later !closed check
        // proves that close() ran and returned false.
        int tries = 0;
        bool closed = true;
        QTimer during;
        // An interval of 0 fires on every pass of the event loop, so the lambda runs while Settle
        // processes the download.
        during.setInterval(0);
        connect(&during, &QTimer::timeout, this, [&] {
            // Ticks before the busy state is set, and every tick after the first round, do
            // nothing.
            if (!(fForm->AppState() & asBusy) || tries > 0) return;
            ++tries;
            // The only scripted question is the one before the download. A question or dialog
            // raised by any of these triggers would fail the test.
            for (QAction* a :
                 {fForm->LogfileList().SaveAllButton, fForm->LogfileList().SaveButton,
                  fForm->LogfileList().DeleteButton, Named<QAction>(*fForm, "OpenMenuItem"),
                  Named<QAction>(*fForm, "SaveMenuItem"), Named<QAction>(*fForm, "QuitShortcut")})
                a->trigger();
            Named<QToolButton>(*fForm, "MainSaveButton")->click();
            Named<QToolButton>(*fForm, "OpenButton")->click();
            // Close() returning false means the window refused to close while the download was
            // busy.
            closed = fForm->close();
            QVERIFY(!fForm->CanDiscard());
        });
        during.start();
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        during.stop();
        // Exactly one round of clicks happened, so the busy state was seen during the download.
        QCOMPARE(tries, 1);
        QVERIFY(!closed);
        // The download ended as if nobody had clicked.
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);
        // The second logfile arrived whole: 5120 values in the record and the same count in column
        // 6 of its list row.
        QCOMPARE(fForm->Tarvo().GetFile(1)->Count(), 256 * 20);
        QCOMPARE(fForm->LogfileList().fileView->topLevelItem(1)->text(6),
                 QString::number(256 * 20));
        QVERIFY(fForm->AppState() & asConnected);
        // Once the download is done, Save All is enabled again.
        QVERIFY(fForm->LogfileList().SaveAllButton->isEnabled());
    }

    // Enter in the question before the memory is erased keeps the memory.
    void clearQuestionDefaultsToCancel() {
        TSimConfig c;
        // Two logfiles give the page something to erase; the file label must still read "2"
        // afterwards.
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        ConnectTo(c);
        const int before = fSim->CommandCount();
        {
            // The first round inspects the question itself: OK and Cancel buttons with Cancel as
            // the default, answered with Cancel.
            ScriptedResponder answers;
            answers.Expect(mtWarning, QStringLiteral("Delete all logging data in device memory?"),
                           mbCancel);
            Named<QAction>(*fForm, "ClearLogMenuItem")->trigger();
            QCOMPARE(answers.Messages().first().Buttons, TMsgDlgButtons(mbOK | mbCancel));
            QCOMPARE(answers.Messages().first().Default, mbCancel);
        }
        // The second round goes through the real message box in German. Pressing Return takes the
        // default button, and the captured text "Abbrechen" shows that it was Cancel.
        LocaleScope german("de_DE"); // the buttons' German texts
        TMessageBoxResponder responder(fForm.get());
        // The previous responder is kept and restored after the click, so the code that follows
        // uses it again.
        IMessageResponder* previous = SetMessageResponder(&responder);
        QString shown;
        // The key press is armed before the click because the box appears during the click.
        PressInNextMessageBox(Qt::Key_Return, &shown);
        fForm->DevicePage().ClearLogButton->click();
        Settle();
        SetMessageResponder(previous);
        QCOMPARE(shown, QStringLiteral("Abbrechen"));
        // Cancel keeps the memory: no command is sent, the count stays at two and the download
        // button stays enabled.
        QCOMPARE(fSim->CommandCount(), before); // no DLM
        QCOMPARE(fForm->DevicePage().fileLabel->text(), QStringLiteral("2"));
        QVERIFY(fForm->DevicePage().ReadLogButton->isEnabled());
    }

    // The instrument's clock against the PC's: a line on the device page on connecting and,
    // beyond a minute, the advice in the status line. Setting the clock with the PC's time
    // brings both in step; a disconnect takes the line away.
    void instrumentClockBehind() {
        TSimConfig c;
        // Two minutes behind the PC's wall clock, to the millisecond.
        const QDateTime now = QDateTime::currentDateTime();
        // The PC's local date and time are relabelled as UTC, so the simulator's clock shows the
        // same wall-clock reading; it is then set back 120 s.
        c.Clock = QDateTime(now.date(), now.time(), Qt::UTC).addSecs(-120);
        ConnectTo(c);
        TDevicePage& page = fForm->DevicePage();
        const QLabel* line = page.ClockLabel;
        // The reply may cross a second boundary on its way: one second either way is not the
        // program's doing.
        const QStringList behind{QStringLiteral("Instrument clock: 2 min behind this PC"),
                                 QStringLiteral("Instrument clock: 2 min 1 s behind this PC")};
        // QVERIFY2 prints the actual line text if it is neither of the two accepted ones.
        QVERIFY2(behind.contains(line->text()), qPrintable(line->text()));
        QVERIFY(!line->isHidden());
        const QString status = fForm->statusBar()->currentMessage();
        // Beyond a minute the status line repeats the page's line followed by ". " and names the
        // "Use System Time" choice.
        QVERIFY2(status.startsWith(line->text() + QStringLiteral(". ")), qPrintable(status));
        QVERIFY(status.contains(QLatin1String("\"Use System Time\"")));

        // Item 1 sets the clock from the PC's time; after the transfer the line reads in step and
        // the status advice is cleared.
        page.DateTimeCheck->SetItemIndex(1);
        page.DateTimeCheckClick();
        {
            ScriptedResponder answers;
            answers.Expect(mtInformation, QStringLiteral("sucessfully transfered"));
            page.TransferButton->click();
            Settle();
        }
        const QString inStep = QStringLiteral("Instrument clock: in step with this PC");
        QCOMPARE(line->text(), inStep);
        QCOMPARE(fForm->statusBar()->currentMessage(), QString());
        // The instrument reports it so when asked again.
        page.ReadButton->click();
        Settle();
        QCOMPARE(line->text(), inStep);

        // While connected, the Connect button disconnects, and the clock line is then hidden.
        page.ConnectButton->click();
        Settle();
        QVERIFY(!(fForm->AppState() & asConnected));
        QVERIFY(line->isHidden());
    }

    // Only a logger reports its clock: without one the page shows no line, and a clock
    // within a minute gives no advice.
    void instrumentClockLineOnlyWithALogger_data() {
        // Logger sets c.Logger; shown is the expected visibility of the clock line.
        QTest::addColumn<bool>("logger");
        QTest::addColumn<bool>("shown");
        QTest::newRow("logger in step") << true << true;
        QTest::newRow("no logger") << false << false;
    }
    void instrumentClockLineOnlyWithALogger() {
        QFETCH(bool, logger);
        QFETCH(bool, shown);
        TSimConfig c;
        c.Logger = logger;
        const QDateTime now = QDateTime::currentDateTime();
        // The clock equals the PC's wall time, so no status advice is expected with or without a
        // logger.
        c.Clock = QDateTime(now.date(), now.time(), Qt::UTC);
        ConnectTo(c);
        const QLabel* line = fForm->DevicePage().ClockLabel;
        QCOMPARE(!line->isHidden(), shown);
        if (shown) QCOMPARE(line->text(), QStringLiteral("Instrument clock: in step with this PC"));
        QCOMPARE(fForm->statusBar()->currentMessage(), QString());
    }

    // Read Settings shows what the instrument holds, also over edits that were not sent.
    void readSettingsShowsTheInstrument() {
        ConnectTo();
        const QString symbol = fForm->DevicePage().userSymbolEdit->text();
        const int unit = fForm->DevicePage().PressunitEdit->currentIndex();
        const QString factor = fForm->DevicePage().userFactorEdit->text();
        fForm->DevicePage().userSymbolEdit->setText(QStringLiteral("EDITED"));
        // If the unit index is 1, index 2 is picked, otherwise 1, so the edit always differs from
        // what the instrument holds.
        fForm->DevicePage().PressunitEdit->setCurrentIndex(unit == 1 ? 2 : 1);
        fForm->DevicePage().userFactorEdit->setText(QStringLiteral("42"));
        // Read Settings must restore all three fields from the instrument even though the edits
        // were never sent.
        fForm->DevicePage().ReadButton->click();
        Settle();
        QCOMPARE(fForm->DevicePage().userSymbolEdit->text(), symbol);
        QCOMPARE(fForm->DevicePage().PressunitEdit->currentIndex(), unit);
        QCOMPARE(fForm->DevicePage().userFactorEdit->text(), factor);
    }

    // Connecting changes no data: a file opened before asks nothing when the window closes.
    void connectingLeavesAFileSaved() {
        // Four values are added to logfile 0 and the loaded count is set to 1, so the saved file
        // holds one logfile and the list later shows one row.
        TTarvo t;
        t.GetFile(0)->SetMeasurands(0);
        for (int k = 0; k < 4; ++k)
            t.GetFile(0)->AddData(std::uint16_t(6554 + k));
        t.SetLoadedFileCount(1);
        const QString file = fTemp.filePath(QStringLiteral("opened.tvl"));
        QCOMPARE(SaveToFile(t, 0, true, file), frOk);
        // ConnectTo opens the window with the file passed in its second argument, as the one-row
        // list shows.
        ConnectTo({}, {file});
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 1);
        QVERIFY(!fForm->Tarvo().Changed());
        ScriptedResponder answers; // any question fails the test
        // FormCloseQuery returning true with no scripted answer means that closing asks nothing.
        QVERIFY(fForm->FormCloseQuery());
    }

    void downloadAsksAboutUnsavedData() {
        TSimConfig c;
        c.Logfiles = {TSimLogfile{}, TSimLogfile{}};
        ConnectTo(c);
        // The info panel is visible before the first download and hidden after it; the wait form
        // must be gone when the download ends.
        QVERIFY(!fForm->LogfileList().LogfileInfoPanel->isHidden());
        // No answer is scripted, so the first download, with nothing unsaved, must ask nothing.
        ScriptedResponder answers;
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);
        QVERIFY(fForm->LogfileList().LogfileInfoPanel->isHidden());
        QVERIFY(fForm->WaitForm().isHidden());
        // Unsaved downloaded data: Cancel leaves everything as it is and sends nothing.
        fForm->Tarvo().GetFile(0)->SetChanged(true);
        const int before = fSim->CommandCount();
        answers.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                       mbCancel);
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        // Cancel stops the download before any command goes out.
        QCOMPARE(fSim->CommandCount(), before);
        answers.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                       mbNo);
        fForm->DevicePage().ReadLogButton->click();
        Settle();
        // No discards the changes and the download runs, sending commands again.
        QVERIFY(fSim->CommandCount() > before);
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);

        // Opening a file while connected disconnects first.
        const QString file = fTemp.filePath(QStringLiteral("dl.tvl"));
        // Logfile 0 is saved to a file so that there is something to open.
        QCOMPARE(SaveToFile(fForm->Tarvo(), 0, true, file), frOk);
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        fForm->OpenMenuItemClick();
        Settle();
        QVERIFY(!(fForm->AppState() & asConnected));
        // The last exchange is ESC with a carriage return, sent on the link while disconnecting
        // before the file is opened.
        QCOMPARE(Link().LastExchange().Command, QStringLiteral("ESC\r"));
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 2);
        QVERIFY(Pages(*fForm)->isTabVisible(1));
    }

    // Another port going leaves the connection; the instrument's own port entry going (the
    // terminal still there: only the folder watch tells) ends it with one message.
    void removalOfTheOpenPortOnly() {
        ConnectTo();
        // A link to /dev/null named COM230 in the watched ports folder stands as another port. The
        // port list shows entries ending in "(COMn)", which the listed lambda matches.
        const QString other = fTemp.filePath(QStringLiteral("ports/COM230"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), other));
        const auto listed = [this](const QString& Com) {
            for (int i = 0; i < fForm->DevicePage().PortListBox->count(); ++i)
                if (fForm->DevicePage().PortListBox->itemText(i).endsWith(u'(' + Com + u')'))
                    return true;
            return false;
        };
        // QTRY_VERIFY polls until the folder watch has added the new entry.
        QTRY_VERIFY(listed(QStringLiteral("COM230")));
        {
            // Removing the other port must raise no message, keep the connection and leave the
            // instrument's port selected.
            ScriptedResponder messages; // no message may appear
            QVERIFY(QFile::remove(other));
            QTRY_VERIFY(!listed(QStringLiteral("COM230")));
            QVERIFY(fForm->AppState() & asConnected);
            QVERIFY(Link().IsOpen());
            QVERIFY(
                fForm->DevicePage().PortListBox->currentText().endsWith(fSim->ComName() + u')'));
        }
        ScriptedResponder messages;
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        // Removing the instrument's own entry while its terminal stays open ends the connection
        // with the one scripted message.
        QVERIFY(QFile::remove(fSim->EntryPath()));
        QTRY_VERIFY(!(fForm->AppState() & asConnected));
        QVERIFY(!Link().IsOpen());
        QVERIFY(!listed(fSim->ComName()));
        QCOMPARE(fForm->DevicePage().ConnectButton->text(), QStringLiteral("Connect"));
    }

    // Unplugging hangs the terminal up and removes its entry: two reports, one ending.
    void unplugEndsTheConnectionOnce() {
        ConnectTo();
        ScriptedResponder messages;
        messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        fSim->Unplug();
        QTRY_VERIFY(!(fForm->AppState() & asConnected));
        QTRY_VERIFY(!QFile::exists(fSim->EntryPath()));
        // Fifty short passes of the event loop give a late second report time to arrive before the
        // test checks that only one message was shown.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCOMPARE(messages.Messages().size(), 1);
        QVERIFY(!Link().IsOpen());
    }

    // An unplugged instrument that comes back on its port is connected again. Another one
    // that comes first is refused without leaving a trace in the record, and the wait goes
    // on; the line about it stays until something newer happens (here: the user connects).
    void reconnectsWhenTheInstrumentComesBack_data() {
        QTest::addColumn<bool>("anotherFirst");
        QTest::addColumn<bool>("userConnects"); // after the refusal
        QTest::newRow("same instrument") << false << false;
        QTest::newRow("another instrument, then the right one") << true << false;
        QTest::newRow("another instrument, then the user connects") << true << true;
    }
    void reconnectsWhenTheInstrumentComesBack() {
        QFETCH(bool, anotherFirst);
        QFETCH(bool, userConnects);
        TSimConfig c;
        c.Serial = 4242;
        ConnectTo(c);
        // Automatic reconnecting must be on, or the unplug would end the wait.
        QVERIFY(fForm->SettingsForm().AutoReconnect());
        const int com = fSim->ComNumber();
        // The password is kept to show that a refused instrument's password (99) is never taken
        // into the record.
        const std::int32_t password = fForm->Tarvo().Password();
        {
            ScriptedResponder messages;
            messages.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
            fSim->Unplug();
            QTRY_VERIFY(!(fForm->AppState() & asConnected));
        }
        QVERIFY(fForm->Reconnector().Armed());
        QCOMPARE(fForm->statusBar()->currentMessage(), QStringLiteral("Reconnecting to ") +
                                                           fForm->Tarvo().DeviceId() +
                                                           QStringLiteral(" 4242…"));
        // PlugIn starts a new simulator on the same COM number and ports folder with the given
        // serial and password 99. It returns null if Start fails.
        auto plugIn = [&](std::int32_t Serial) {
            TSimConfig back;
            back.Serial = Serial;
            back.Password = 99;
            back.ComNumber = com;
            back.PortDir = fTemp.filePath(QStringLiteral("ports"));
            auto sim = std::make_unique<TSimEngine>(back);
            return sim->Start() ? std::move(sim) : nullptr;
        };
        ScriptedResponder none; // an attempt shows no message
        if (anotherFirst) {
            auto wrong = plugIn(5353);
            QVERIFY(wrong);
            // A wrong instrument is named in the status line within 10 s, while the reconnector
            // stays armed and the link stays closed.
            QTRY_VERIFY_WITH_TIMEOUT(
                fForm->statusBar()->currentMessage().contains(QLatin1String("serial number 5353")),
                10000);
            QVERIFY(fForm->Reconnector().Armed()); // still waiting for 4242
            QVERIFY(!(fForm->AppState() & asConnected));
            QVERIFY(!Link().IsOpen());
            // Nothing of the other instrument in the record or on the page.
            QCOMPARE(fForm->Tarvo().Serial(), 4242);
            QCOMPARE(fForm->Tarvo().Password(), password);
            QVERIFY(fForm->DevicePage().SerialLabel->text() != QLatin1String("5353"));
            // Connecting by hand accepts the other instrument: the reconnector is disarmed, the
            // status is cleared and the record takes serial 5353.
            if (userConnects) {
                fForm->DevicePage().ConnectButton->click();
                Settle();
                QVERIFY(fForm->AppState() & asConnected);
                QVERIFY(!fForm->Reconnector().Armed());
                QCOMPARE(fForm->statusBar()->currentMessage(), QString());
                QCOMPARE(fForm->Tarvo().Serial(), 5353);
                // The window is destroyed before wrong goes out of scope, just as at the end the
                // window goes before again.
                fForm.reset();
                return;
            }
        }
        auto again = plugIn(4242);
        QVERIFY(again);
        // A swap the reconnector did not see asks again after its pause.
        QTRY_VERIFY_WITH_TIMEOUT(!fForm->Reconnector().Armed(),
                                 10000 + int(TReconnector::RetryRefusedMs));
        QVERIFY(fForm->AppState() & asConnected);
        QCOMPARE(fForm->statusBar()->currentMessage(), QStringLiteral("Reconnected"));
        QCOMPARE(fForm->DevicePage().SerialLabel->text(), QStringLiteral("4242"));
        // Reconnecting reads the returning instrument afresh, so the record now holds its password
        // of 99.
        QCOMPARE(fForm->Tarvo().Password(), 99);
        fForm.reset();
        again.reset();
    }

    // Settings refused by the instrument, or lost on the way, stay out of the record (and so
    // out of the live header and saved files); accepted ones are taken.
    void transferredSettingsWaitForTheAcknowledgement_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void transferredSettingsWaitForTheAcknowledgement() {
        QFETCH(bool, refused);
        TSimConfig c;
        // Rate 5 is 1 s, where 16x damping (index 4) passes the page's checks, so only the
        // instrument's reply decides the outcome.
        c.Samplerate = 5;
        c.Damping = 0;
        if (refused) {
            // The fault answers the SDP command with "ERRSDP", making the instrument refuse the
            // settings.
            TSimFault f;
            f.Kind = TSimFault::Bad;
            f.Command = QStringLiteral("SDP");
            f.Text = QStringLiteral("ERRSDP");
            c.Faults << f;
        }
        ConnectTo(c);
        const QString symbol = fForm->Tarvo().UserUnitString();
        fForm->DevicePage().DampingEdit->setCurrentIndex(4);
        fForm->DevicePage().userSymbolEdit->setText(QStringLiteral("NEW"));
        ScriptedResponder answers;
        answers.Expect(refused ? mtError : mtInformation,
                       refused ? QStringLiteral("Device refused parameter control string")
                               : QStringLiteral("Device Parameters sucessfully transfered"));
        fForm->DevicePage().TransferButton->click();
        Settle();
        QCOMPARE(answers.Texts().size(), 1);
        const QList<QByteArray> sent = fSim->Commands();
        // SDP was sent in both rows, so a refusal comes from the instrument, not from the page.
        QVERIFY(std::any_of(sent.begin(), sent.end(),
                            [](const QByteArray& c) { return c.startsWith("SDP"); }));
        // A refusal keeps the old damping of 0 and the old symbol in the record; acceptance takes
        // 4 and "NEW".
        QCOMPARE(int(fForm->Tarvo().Damping()), refused ? 0 : 4);
        QCOMPARE(fForm->Tarvo().UserUnitString(), refused ? symbol : QStringLiteral("NEW"));
        // A refused transfer also ends the connection.
        QCOMPARE(bool(fForm->AppState() & asConnected), !refused);
    }

    // A choice to set the clock is used once: after a transfer, and for a new connection,
    // the page is back at "Do not change".
    void clockChoiceIsNotCarriedOver() {
        ConnectTo();
        TDevicePage& page = fForm->DevicePage();
        // Item 1 sets the clock from the PC; after the transfer the choice is back at 0 and the
        // date editor is disabled.
        page.DateTimeCheck->SetItemIndex(1);
        page.DateTimeCheckClick();
        {
            ScriptedResponder answers;
            answers.Expect(mtInformation, QStringLiteral("sucessfully transfered"));
            page.TransferButton->click();
            Settle();
        }
        QCOMPARE(page.DateTimeCheck->ItemIndex(), 0);
        QVERIFY(!page.DateEdit->isEnabled());
        // The choice is made again and then a disconnect and reconnect follow; the new connection
        // must still start at item 0.
        page.DateTimeCheck->SetItemIndex(1);
        page.DateTimeCheckClick();
        page.ConnectButton->click(); // disconnect
        Settle();
        QVERIFY(!(fForm->AppState() & asConnected));
        page.ConnectButton->click();
        Settle();
        QVERIFY(fForm->AppState() & asConnected);
        QCOMPARE(page.DateTimeCheck->ItemIndex(), 0);
        // The next transfer leaves the clock alone.
        ScriptedResponder answers;
        answers.Expect(mtInformation, QStringLiteral("sucessfully transfered"));
        page.TransferButton->click();
        Settle();
        // The test takes the last fourteen characters of the SDP command, all '0', as the clock
        // left unchanged.
        QVERIFY(LastSent().endsWith("00000000000000"));
    }
};

QTEST_MAIN(TestMainFormDevice)
#include "test_mainform_device.moc"
