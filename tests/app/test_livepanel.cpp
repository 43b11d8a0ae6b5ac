// SPDX-License-Identifier: GPL-3.0-or-later
// The live panel on its own: the captions of a running and a stopped measurement, one
// reading, and the rate list.
#include "app/LivePanel.h"
#include "protocol/Tarvo.h"
#include "support/TestLocale.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestLivePanel : public QObject {
    Q_OBJECT
private slots:
    void stateAndReadings() {
        TLivePanel p;
        p.ShowState(true, true, QStringLiteral("mbar"), true, QStringLiteral(","));
        QCOMPARE(p.MeasureButton->text(), QStringLiteral("Stop measuring"));
        QCOMPARE(p.StatusGroup->title(), QStringLiteral("Status: Active"));
        QCOMPARE(p.PressPanel->title(), QStringLiteral("Pressure [mbar]"));
        QCOMPARE(p.TempPanel->title(), QStringLiteral("Temperature [°F]"));
        QVERIFY(!p.FrequencySelect->isEnabled());
        p.ShowReading(QStringLiteral("1,2345"), QStringLiteral("21,5"), 127, 400, 151);
        QCOMPARE(p.PressLabel->text(), QStringLiteral("1,2345"));
        QCOMPARE(p.DurationLabel->text(), QStringLiteral("2m 7s"));
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("400 (151 repeated)"));
        p.ShowState(false, false, QString(), false, QStringLiteral("."));
        QCOMPARE(p.MeasureButton->text(), QStringLiteral("Start measuring"));
        QVERIFY(!p.MeasureButton->isEnabled());
        QCOMPARE(p.PressLabel->text(), QStringLiteral("0.0000"));
        QCOMPARE(p.TempLabel->text(), QStringLiteral("0.0"));
        QCOMPARE(p.PressLabel->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        p.ResetCounters();
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("0"));
    }

    // A raw answer is shown in the record's units, as the record formats its values.
    void readingFromRawValues() {
        LocaleScope locale("en_GB");
        TTarvo t;
        t.SetPMIN(0);
        t.SetPMAX(10);
        t.SetPressunit(0);
        t.SetTempunit(1); // °F
        TLivePanel p;
        const std::uint16_t press = 40000, temp = 30000;
        p.ShowReading(t, press, temp, 61, 12, 0);
        QCOMPARE(p.PressLabel->text(), t.PressToStr(t.IncToFloatPress(press)));
        QCOMPARE(p.TempLabel->text(), t.TempToStr(t.IncToFloatTemp(temp)));
        QVERIFY(p.PressLabel->text() != p.TempLabel->text());
        QCOMPARE(p.DurationLabel->text(), QStringLiteral("1m 1s"));
        QCOMPARE(p.MeasCountLabel->text(), QStringLiteral("12"));
    }

    void rates() {
        TLivePanel p;
        QCOMPARE(p.FrequencySelect->count(), 22);
        p.SelectRateForMs(250, 8);
        QCOMPARE(p.FrequencySelect->currentText(), QStringLiteral("250 ms"));
        QCOMPARE(p.SelectedRate(), 5);
        p.SelectRateForMs(7, 8); // no entry: the fallback
        QCOMPARE(p.FrequencySelect->currentText(), QStringLiteral("1 s"));
        p.FrequencySelect->lineEdit()->setText(QStringLiteral("7 ms"));
        QCOMPARE(p.SelectedRate(), -1);
    }
};

QTEST_MAIN(TestLivePanel)
#include "test_livepanel.moc"
