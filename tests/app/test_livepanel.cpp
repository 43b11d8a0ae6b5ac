// SPDX-License-Identifier: GPL-3.0-or-later
// The live panel on its own: the captions of a running and a stopped measurement, one
// reading, and the rate list; and the live page around a recording, without the window.
#include "app/AppState.h"
#include "app/DataView.h"
#include "app/LivePanel.h"
#include "app/LiveView.h"
#include "app/LogfileList.h"
#include "device/LiveRecorder.h"
#include "protocol/Tarvo.h"
#include "support/ChartHostFixture.h"
#include "support/TestLocale.h"
#include "view/DataSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

// Every slot builds its own panel, record or page, so nothing carries over from one test to the
// next.
class TestLivePanel : public QObject {
    Q_OBJECT
private slots:
    // A running measurement sets the button and captions. The rate list is locked while it runs.
    // Stopping resets the readings to zeros in the separator passed at that moment.
    void stateAndReadings() {
        TLivePanel p;
        p.ShowState(true, true, QStringLiteral("mbar"), true, QStringLiteral(","));
        QCOMPARE(p.MeasureButton->text(), QStringLiteral("Stop measuring"));
        QCOMPARE(p.StatusGroup->title(), QStringLiteral("Status: Active"));
        QCOMPARE(p.PressPanel->title(), QStringLiteral("Pressure [mbar]"));
        QCOMPARE(p.TempPanel->title(), QStringLiteral("Temperature [°F]"));
        QVERIFY(!p.FrequencySelect->isEnabled());
        // 127 seconds is shown as 2m 7s: two whole minutes and 7 seconds left over. The count 400
        // carries its 151 repeated values in brackets.
        p.ShowReading(QStringLiteral("1,2345"), QStringLiteral("21,5"), 127, 400, 151);
        QCOMPARE(p.PressLabel->text(), QStringLiteral("1,2345"));
        QCOMPARE(p.DurationLabel->text(), QStringLiteral("2m 7s"));
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("400 (151 repeated)"));
        // This call passes no unit and a point as separator. The readings fall back to zeros
        // written with that point and greyed, and the button cannot be pressed.
        p.ShowState(false, false, QString(), false, QStringLiteral("."));
        QCOMPARE(p.MeasureButton->text(), QStringLiteral("Start measuring"));
        QVERIFY(!p.MeasureButton->isEnabled());
        QCOMPARE(p.PressLabel->text(), QStringLiteral("0.0000"));
        QCOMPARE(p.TempLabel->text(), QStringLiteral("0.0"));
        QCOMPARE(p.PressLabel->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        // After ResetCounters the count reads a plain 0, with no bracketed repeats.
        p.ResetCounters();
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("0"));
    }

    // A raw answer is shown in the record's units, as the record formats its values.
    void readingFromRawValues() {
        // The locale is pinned so that the record's number formatting, which the expected strings
        // come from, is the same on every machine.
        LocaleScope locale("en_GB");
        TTarvo t;
        t.SetPMIN(0);
        t.SetPMAX(10);
        t.SetPressunit(0);
        t.SetTempunit(1); // °F
        TLivePanel p;
        // These are raw increments, not physical values. The panel must convert them through the
        // record's range 0 to 10 and its units, so its text can only match the record's own
        // conversion and formatting.
        const std::uint16_t press = 40000, temp = 30000;
        p.ShowReading(t, press, temp, 61, 12, 0);
        QCOMPARE(p.PressLabel->text(), t.PressToStr(t.IncToFloatPress(press)));
        QCOMPARE(p.TempLabel->text(), t.TempToStr(t.IncToFloatTemp(temp)));
        // This guards against both labels being filled from the same raw value.
        QVERIFY(p.PressLabel->text() != p.TempLabel->text());
        // 61 seconds gives one whole minute and 1 second over.
        QCOMPARE(p.DurationLabel->text(), QStringLiteral("1m 1s"));
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("12"));
    }

    void rates() {
        TLivePanel p;
        QCOMPARE(p.FrequencySelect->count(), 22);
        p.SelectRateForMs(250, 8);
        QCOMPARE(p.FrequencySelect->currentText(), QStringLiteral("250 ms"));
        QCOMPARE(p.SelectedRate(), 5);
        // 7 ms matches no entry in the list, so the selection falls back to the 1 s entry.
        p.SelectRateForMs(7, 8); // no entry: the fallback
        QCOMPARE(p.FrequencySelect->currentText(), QStringLiteral("1 s"));
        // Typed text that names no entry makes SelectedRate report -1.
        p.FrequencySelect->lineEdit()->setText(QStringLiteral("7 ms"));
        QCOMPARE(p.SelectedRate(), -1);
    }

    // How a recording's end leaves the live page, without the window: a recording cut off
    // with values is held and shown (unless the window closes), one stopped with too few is
    // dropped and the page prepared anew, a stopped one stays as it is.
    void recordingEnds_data() {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("values");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<int>("page");  // the page shown when it ends
        QTest::addColumn<bool>("held"); // asLiveData afterwards
        QTest::addColumn<int>("pageAfter");
        QTest::addColumn<int>("countAfter"); // the live logfile's values
        // The rows refer to pages by their TDataView index, so the tab widget built below must
        // keep that order.
        const int live = TDataView::LivePage, logger = TDataView::LoggerPage;
        const int cut = int(TLiveEnd::CutOff);
        // A cut-off recording with 6 values is kept as live data and its page comes to the front.
        // A closing window or an empty recording leaves the logger page shown and nothing held.
        QTest::newRow("cut off, values") << cut << 6 << false << logger << true << live << 6;
        QTest::newRow("cut off, closing") << cut << 6 << true << logger << false << logger << 6;
        QTest::newRow("cut off, nothing") << cut << 0 << false << logger << false << logger << 0;
        QTest::newRow("stopped") << int(TLiveEnd::Stopped) << 6 << false << live << false << live
                                 << 6;
        // Four values are too few: the live logfile is emptied to 0 and the live page stays.
        QTest::newRow("too few") << int(TLiveEnd::TooFew) << 4 << false << live << false << live
                                 << 0;
    }
    void recordingEnds() {
        QFETCH(int, end);
        QFETCH(int, values);
        QFETCH(bool, closing);
        QFETCH(int, page);
        QFETCH(bool, held);
        QFETCH(int, pageAfter);
        QFETCH(int, countAfter);
        TTarvo t;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pages = new QTabWidget;
        layout->addWidget(pages);
        // Three tabs, each with its own layout, let the panel and the data set be added into pages
        // by their TDataView index.
        for (int i = 0; i < 3; ++i) {
            auto* sheet = new QWidget;
            new QVBoxLayout(sheet);
            pages->addTab(sheet, QString::number(i));
        }
        auto* panel = new TLivePanel(pages->widget(TDataView::LivePage));
        pages->widget(TDataView::LivePage)->layout()->addWidget(panel);
        auto* list = new TLogfileList;
        layout->addWidget(list);
        // The data set starts on the logger page. A held recording must move it to the live page.
        auto* set = new TDataSet(pages->widget(TDataView::LoggerPage));
        pages->widget(TDataView::LoggerPage)->layout()->addWidget(set);
        TDataView view(*pages, *list, *set, t);
        TTestChartSettings settings;
        TAppState state;
        TLiveView live(*panel, *set, view, t, settings, state);
        // The page shown when the recording ends decides whether a cut-off recording brings its
        // page to the front.
        view.SetPage(page);
        t.LiveData().SetMeasurands(2);
        for (int k = 0; k < values; ++k)
            t.LiveData().AddData(std::uint16_t(6554 + k));
        // The state is marked connected before the end is reported, as it would be during a real
        // recording.
        state.Change(asConnected);

        live.Finished(TLiveEnd(end), closing);
        QCOMPARE(state.Has(asLiveData), held);
        QCOMPARE(pages->currentIndex(), pageAfter);
        QCOMPARE(int(t.LiveData().Count()), countAfter);
        // When the recording is held, the data set has moved onto the live page to show it.
        if (held) QCOMPARE(set->parentWidget(), pages->widget(TDataView::LivePage));
    }
};

QTEST_MAIN(TestLivePanel)
#include "test_livepanel.moc"
