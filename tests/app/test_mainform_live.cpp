// SPDX-License-Identifier: GPL-3.0-or-later
// The live page of the main window against the simulated instrument: a recording started and
// stopped with the button, the rate setting, too few values, and a recording cut off.
#include "SimWindow.h"
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "device/LiveLimits.h"
#include "device/LiveRecorder.h"
#include "logdata/Container.h"
#include "logdata/Excursions.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"
#include "support/ScriptedResponder.h"
#include "view/ChartPage.h"
#include "view/DataSet.h"
#include "view/DataTable.h"
#include "view/ExcursionPanel.h"
#include "view/LogChart.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestMainFormLive : public QObject, TSimWindowFixture {
    Q_OBJECT

    // Connected, on the live page.
    void ConnectLive(TSimConfig Config = {}) {
        ConnectTo(std::move(Config));
        fForm->SetPage(2);
    }
    // Starts with the button and waits for Answers answers.
    void Record(int Answers) {
        fForm->LivePanel().MeasureButton->click();
        Settle();
        QVERIFY(fForm->AppState() & asMeasuring);
        QVERIFY(QTest::qWaitFor([&] { return fForm->Recorder().Answers() >= Answers; }, 5000));
    }
    const TLogfile& Live() const { return fForm->Tarvo().LiveData(); }
    TLogChart* Chart() const { return fForm->DataSet().LogChart(); }

private slots:
    void initTestCase() { Isolate(); }
    void cleanup() { Release(); }

    void recordAndStop() {
        ConnectLive();
        fForm->LivePanel().FrequencySelect->setCurrentIndex(2); // "100 ms"
        Record(4);
        QCOMPARE(fForm->LivePanel().MeasureButton->text(), QStringLiteral("Stop measuring"));
        QCOMPARE(fForm->SettingsForm().MeasFreq(), 100);
        QVERIFY(!Pages(*fForm)->isTabVisible(0));
        QVERIFY(!fForm->LivePanel().FrequencySelect->isEnabled());
        fForm->LivePanel().MeasureButton->click();
        Settle();
        QVERIFY(!(fForm->AppState() & asMeasuring));
        QVERIFY(fForm->AppState() & asLiveData);
        QCOMPARE(int(Live().Samplerate()), 23);

        // The curves hold the measured values only: one point per answer, none before the
        // first answer.
        const std::int64_t answers = fForm->Recorder().Answers();
        QCOMPARE(Chart()->Series(0)->dataCount(), int(answers));
        QCOMPARE(Chart()->Series(1)->dataCount(), int(answers));
        QVERIFY(Chart()->Series(0)->data()->constBegin()->key >=
                MSecsToChartKey(DateTimeToMSecs(Live().StartTime())));
        QCOMPARE(
            fForm->LivePanel().MeasCountLabel->text(),
            MeasurementCountText(fForm->Recorder().Answers(), fForm->Recorder().HeldSamples()));
        QCOMPARE(fForm->Recorder().Answers() + fForm->Recorder().HeldSamples(), Live().Count() / 2);
        QVERIFY(!fForm->LivePanel().DurationLabel->text().isEmpty());
        // The table shows the recording once it stops.
        QCOMPARE(fForm->DataSet().StringGrid()->Table()->RowCount(), Live().Count() / 2);
        QVERIFY(Live().Changed());
        // At 100 ms the rows' times carry their milliseconds, so that no two read the same.
        const TDataTableModel* table = fForm->DataSet().StringGrid()->Table();
        QCOMPARE(table->CellText(0, TDataTableModel::tcDateTime),
                 DateTimeToStrMs(SampleTime(Live(), 0)));
        QVERIFY(table->CellText(0, TDataTableModel::tcDateTime) !=
                table->CellText(1, TDataTableModel::tcDateTime));

        // The rate setting follows started recordings only.
        fForm->LivePanel().FrequencySelect->setCurrentIndex(8);
        QCOMPARE(fForm->SettingsForm().MeasFreq(), 100);
    }

    void tooFewValues() {
        ConnectLive();
        ScriptedResponder responder;
        responder.Expect(mtInformation,
                         QStringLiteral("Too few Measurements recorded for displaying Data"));
        Record(1);
        fForm->LivePanel().MeasureButton->click();
        Settle();
        QCOMPARE(Live().Count(), 0);
        QVERIFY(!(fForm->AppState() & asLiveData));
        QCOMPARE(Chart()->Series(0)->dataCount(), 0);
        QCOMPARE(fForm->LivePanel().MeasCountLabel->text(), QStringLiteral("0"));
    }

    // Typed text that names no rate keeps the rate of the previous recording.
    void noEntrySelected() {
        ConnectLive();
        fForm->LivePanel().FrequencySelect->setCurrentIndex(0); // "50 ms"
        Record(3);
        fForm->LivePanel().MeasureButton->click();
        Settle();
        QCOMPARE(int(Live().Samplerate()), 21);
        ScriptedResponder responder;
        responder.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbNo);
        fForm->LivePanel().FrequencySelect->lineEdit()->setText(QStringLiteral("7 ms"));
        Record(1);
        QCOMPARE(int(Live().Samplerate()), 21);
        QCOMPARE(fForm->Recorder().IntervalMs(), 50);
        fForm->Recorder().CutOff();
        Settle();
    }

    // The instrument goes away, or stops answering: the values stay unsaved and on screen,
    // on a live page that stays with the connection gone, and can be saved.
    void unplugKeepsValues_data() {
        QTest::addColumn<bool>("answers"); // the instrument stops answering, still plugged in
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("unplugged")
            << false << int(mtInformation) << "Device Removed. Closing Connection!";
        QTest::newRow("no answer") << true << int(mtError) << "Device is not responding";
    }
    void unplugKeepsValues() {
        QFETCH(bool, answers);
        QFETCH(int, type);
        QFETCH(QString, message);
        TSimConfig config;
        if (answers) {
            TSimFault f;
            f.Kind = TSimFault::NoReply;
            f.Nth = 4;
            f.Command = QStringLiteral("GCV");
            config.Faults << f;
        }
        ConnectLive(config);
        ScriptedResponder responder;
        responder.Expect(TMsgDlgType(type), message);
        Record(3);
        if (!answers) fSim->Unplug();
        QVERIFY(QTest::qWaitFor([&] { return !(fForm->AppState() & asMeasuring); }, 5000));
        QTRY_VERIFY(!fForm->Recorder().Running());
        QVERIFY(!(fForm->AppState() & asConnected));
        QVERIFY(Live().Count() >= 6);
        QVERIFY(Live().Changed());
        QVERIFY(!fForm->Recorder().Running());
        QCOMPARE(fForm->LivePanel().MeasureButton->text(), QStringLiteral("Start measuring"));
        // Held whole, as a stopped recording is: not in the view of its first second.
        QCOMPARE(Live().CurrentZoom().TimeMin(), Live().StartTime());
        QCOMPARE(Live().CurrentZoom().TimeMax(),
                 MSecsToDateTime(SampleMSecs(Live(), Live().Count() / 2)));
        // A complete page: the live page with the recording in chart and table.
        QVERIFY(Pages(*fForm)->isTabVisible(2));
        QCOMPARE(Pages(*fForm)->currentIndex(), 2);
        QCOMPARE(fForm->DataSet().parentWidget(), Named<QWidget>(*fForm, "TabSheet3"));
        QCOMPARE(Chart()->Series(0)->dataCount(), Live().Count() / 2);
        QCOMPARE(fForm->DataSet().StringGrid()->Table()->RowCount(), Live().Count() / 2);
        QVERIFY(Named<QToolButton>(*fForm, "MainSaveButton")->isEnabled());
        ScriptedDialogs dialogs;
        const QString out = fTemp.filePath(QStringLiteral("cut.tvl"));
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"), out);
        Named<QToolButton>(*fForm, "MainSaveButton")->click();
        QVERIFY(!Live().Changed());
        TTarvo check;
        QCOMPARE(ReadFromFile(check, out), frOk);
        QCOMPARE(check.GetFile(0)->Count(), Live().Count());
    }

    // A recording held stays on its page, saved or not, until a new one starts.
    void heldRecordingStaysOnThePage() {
        ConnectLive();
        Record(3);
        fForm->LivePanel().MeasureButton->click();
        Settle();
        const int count = Live().Count();
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"),
                       fTemp.filePath(QStringLiteral("held.tvl")));
        Named<QToolButton>(*fForm, "MainSaveButton")->click();
        QVERIFY(!Live().Changed());
        fForm->SetPage(0);
        fForm->SetPage(2);
        QCOMPARE(Live().Count(), count);
        QVERIFY(fForm->AppState() & asLiveData);
        QCOMPARE(fForm->DataSet().StringGrid()->Table()->RowCount(), count / 2);
        QCOMPARE(Chart()->graph(0)->dataCount(), count / 2);
    }

    // The read-outs' unit is the record's, in which the values are: an edit of the unit that
    // was not transferred does not change it.
    void readoutUnitIsTheRecords() {
        ConnectLive();
        QComboBox* unit = fForm->DevicePage().PressunitEdit;
        unit->setCurrentIndex(unit->currentIndex() == 3 ? 4 : 3);
        Record(1);
        QCOMPARE(fForm->LivePanel().PressPanel->title(),
                 QStringLiteral("Pressure [") + fForm->Tarvo().PressUnitStr() + u']');
        QVERIFY(fForm->LivePanel().PressPanel->title() !=
                QStringLiteral("Pressure [") + unit->currentText() + u']');
        fForm->Recorder().CutOff();
        Settle();
    }

    // Closing while recording stops as the Stop button does, then asks: the recording is
    // held whole, Cancel keeps the window with the recording stopped, Yes saves all of it.
    void closeWhileRecording() {
        ConnectLive();
        Record(3);
        ScriptedResponder responder;
        responder.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbCancel);
        QVERIFY(!fForm->FormCloseQuery());
        Settle();
        QVERIFY(!(fForm->AppState() & asMeasuring));
        QVERIFY(!fForm->Recorder().Running());
        QVERIFY(fForm->AppState() & asLiveData);
        const int count = Live().Count();
        QTest::qWait(300); // no polling goes on
        QCOMPARE(Live().Count(), count);
        ScriptedDialogs dialogs;
        const QString out = fTemp.filePath(QStringLiteral("closing.tvl"));
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"), out);
        responder.Expect(mtConfirmation, QStringLiteral("Save loaded Live Data?"), mbYes);
        QVERIFY(fForm->FormCloseQuery());
        TTarvo check;
        QCOMPARE(ReadFromFile(check, out), frOk);
        QCOMPARE(check.GetFile(0)->Count(), count);
    }

    // Opening a file from the live page shows its first logfile on the logger page and says
    // that the connection was closed.
    void openFromTheLivePage() {
        ConnectLive();
        Record(3);
        fForm->LivePanel().MeasureButton->click();
        Settle();
        ScriptedDialogs dialogs;
        const QString file = fTemp.filePath(QStringLiteral("live-open.tvl"));
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"), file);
        Named<QToolButton>(*fForm, "MainSaveButton")->click();
        ScriptedResponder responder; // nothing unsaved: no question
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        Named<QToolButton>(*fForm, "OpenButton")->click();
        Settle();
        QVERIFY(!(fForm->AppState() & asConnected));
        QCOMPARE(Pages(*fForm)->currentIndex(), 1);
        QCOMPARE(fForm->GetIndex(), 0);
        QCOMPARE(fForm->DataSet().StringGrid()->Table()->RowCount(),
                 fForm->Tarvo().GetFile(0)->Count() / 2);
        QVERIFY(fForm->statusBar()->currentMessage().contains(QStringLiteral("connection")));
    }

    // An unplug is reported twice (the link's loss and the port watcher's removal): while the
    // first ends the connection and the recording, the second finds it ending and does nothing,
    // so the user is told once and the communication log is saved once, not emptied.
    void twoRemovalNoticesEndTheConnectionOnce() {
        ConnectLive();
        fForm->SettingsForm().SetDoComLog(true);
        Record(3);
        ScriptedResponder responder; // a second message fails the test
        responder.Expect(mtInformation, QStringLiteral("Device Removed. Closing Connection!"));
        QMetaObject::invokeMethod(
            fForm.get(), [this] { fForm->DevicesChanged(true, {}); }, Qt::QueuedConnection);
        fForm->DevicesChanged(true, {});
        QTest::qWait(50);
        Settle();
        QVERIFY(!(fForm->AppState() & asConnected));
        QCOMPARE(responder.Messages().size(), 1);
        const QString log = fForm->Device().LastComLogFile();
        QVERIFY(!log.isEmpty());
        QVERIFY(QFileInfo(log).size() > 0);
    }

    // A double click on "Stop measuring" stops and starts nothing: the window system sends
    // press, release, double click, release, and the double click is not a second click.
    void doubleClickOnStop() {
        ConnectLive();
        Record(4);
        ScriptedResponder responder; // a new start would ask about the recording
        QPushButton* b = fForm->LivePanel().MeasureButton;
        const QPoint at = b->rect().center();
        QTest::mousePress(b, Qt::LeftButton, {}, at);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
        Settle();
        QVERIFY(!(fForm->AppState() & asMeasuring));
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, b->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &twice);
        QTest::mouseRelease(b, Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QVERIFY(!(fForm->AppState() & asMeasuring));
        QVERIFY(!fForm->Recorder().Running());
        QVERIFY(fForm->AppState() & asLiveData);
    }

    // The live chart takes the stored colours, as the logger chart does.
    void liveChartUsesTheSettings() {
        ConnectLive();
        fForm->SettingsForm().SetPressColor(0x0000FF); // red, in the stored blue-green-red order
        fForm->SettingsForm().SetTempColor(0xFF0000);  // blue
        Record(1);
        QCOMPARE(Chart()->Series(0)->pen().color(), QColor(Qt::red));
        QCOMPARE(Chart()->Series(1)->pen().color(), QColor(Qt::blue));
        fForm->Recorder().CutOff();
        Settle();
    }

    // A recording that goes above the pressure's high limit: the read-out turns red and the
    // status says since when, back inside both clear, and the stop lists the excursions as
    // they are in the recording.
    void limitsDuringRecording() {
        TSimConfig c;
        c.LiveWaveform = TWaveform::Steps; // 0, 2.5, 5, 7.5, 10 bar, 400 ms each
        c.LivePeriodMs = 400;
        ConnectLive(c);
        TLimits limits;
        limits.HasHigh = true;
        limits.High = 6;
        fForm->SettingsForm().Settings().PressLimits = limits;
        TLivePanel& panel = fForm->LivePanel();
        panel.FrequencySelect->setCurrentIndex(2); // "100 ms"
        panel.MeasureButton->click();
        Settle();
        const auto color = [](QLabel* Label) {
            return Label->palette().color(QPalette::WindowText);
        };
        const auto excursions = [this, &limits] {
            return FindExcursions(Live(), TMeasurand::Pressure, limits, 0, LogPointCount(Live()));
        };

        QVERIFY(QTest::qWaitFor([&] { return fForm->LimitWatch().PressOutside(); }, 5000));
        QCOMPARE(color(panel.PressLabel), QColor(Qt::red));
        QCOMPARE(color(panel.TempLabel), QColor(Qt::black));
        TExcursionList found = excursions();
        QVERIFY(!found.Events.empty());
        QCOMPARE(found.Events.back().LastPoint, LogPointCount(Live()) - 1); // the run goes on
        QCOMPARE(panel.LimitLabel->text(),
                 QStringLiteral("Pressure above the high limit since ") +
                     TimeToStr(MSecsToDateTime(found.Events.back().FirstMSecs)));

        QVERIFY(QTest::qWaitFor([&] { return !fForm->LimitWatch().PressOutside(); }, 5000));
        QCOMPARE(color(panel.PressLabel), QColor(Qt::black));
        QCOMPARE(panel.LimitLabel->text(), QString());

        panel.MeasureButton->click();
        Settle();
        QVERIFY(!(fForm->AppState() & asMeasuring));
        found = excursions();
        const TExcursionPanel& list = *fForm->DataSet().Chart().Excursions();
        QVERIFY(!list.isHidden());
        QCOMPARE(list.Table()->rowCount(), int(found.Events.size()));
        for (int r = 0; r < list.Table()->rowCount(); ++r) {
            const TExcursion& e = found.Events[std::size_t(r)];
            QCOMPARE(list.Table()->item(r, 2)->text(),
                     DateTimeToStrMs(MSecsToDateTime(e.FirstMSecs)));
            QCOMPARE(list.Table()->item(r, 4)->text(), QString::number(e.Points));
        }
        QCOMPARE(fForm->LimitWatch().PressList().PointsOutside, found.PointsOutside);
        QVERIFY2(panel.LimitLabel->text().startsWith(QString::number(found.Events.size()) +
                                                     QStringLiteral(" excursion(s)")),
                 qPrintable(panel.LimitLabel->text()));
    }

    // A download keeps an unsaved live recording: the logger memory goes into other slots.
    void downloadKeepsTheLiveRecording() {
        TSimConfig c;
        c.Logfiles = {TSimLogfile{}};
        ConnectLive(c);
        Record(3);
        fForm->LivePanel().MeasureButton->click();
        Settle();
        const int count = Live().Count();
        QVERIFY(Live().Changed());
        ScriptedResponder answers;
        fForm->ReadLogButtonClick();
        Settle();
        QCOMPARE(fForm->LogfileList().fileView->topLevelItemCount(), 1);
        QCOMPARE(Live().Count(), count);
        QVERIFY(Live().Changed());
    }
};

QTEST_MAIN(TestMainFormLive)
#include "test_mainform_live.moc"
