// SPDX-License-Identifier: GPL-3.0-or-later
// The device page on its own: an instrument record shown and read back, the texts without a
// connection, the transfer's fields and the hidden serial number field.
#include "app/Controls.h"
#include "app/DevicePage.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

class TestDevicePage : public QObject {
    Q_OBJECT
private slots:
    void showAndApply() {
        TTarvo t;
        t.SetDeviceId(QStringLiteral("TARVO LOG3"));
        t.SetDamping(2);
        t.SetSamplerate(5);
        t.SetPressunit(1);
        t.SetUserUnitString(QStringLiteral("PSI"));
        t.SetPassword(42);
        t.SetSerial(987654);
        TDevicePage p;
        p.userSymbolEdit->setText(QStringLiteral("EDITED"));
        p.ShowInstrument(t, false);
        QCOMPARE(p.DeviceLabel->text(), QStringLiteral("TARVO LOG3"));
        QCOMPARE(p.DampingEdit->currentIndex(), 2);
        QCOMPARE(p.userSymbolEdit->text(), QStringLiteral("PSI"));
        QCOMPARE(p.passwordEdit->text(), QStringLiteral("0042"));
        QCOMPARE(p.SerialLabel->text(), QStringLiteral("987654"));
        // Read back into another record, as Transfer Settings does.
        p.DampingEdit->setCurrentIndex(4);
        TTarvo back;
        p.ApplyTo(back);
        QCOMPARE(int(back.Damping()), 4);
        QCOMPARE(int(back.Samplerate()), 5);
        QCOMPARE(back.UserUnitString(), QStringLiteral("PSI"));
        QCOMPARE(back.Serial(), 0); // the hidden serial field is not sent
        const TTransferFields f = p.TransferFields();
        QCOMPARE(f.Damping, 4);
        QCOMPARE(f.Rate, 5);
        QVERIFY(f.FactorIsNumber);
    }

    void withoutConnection() {
        TTarvo t;
        TDevicePage p;
        p.ShowState(false, false, false, false, false, &t);
        QCOMPARE(p.ConnectButton->text(), QStringLiteral("Connect"));
        QCOMPARE(p.DeviceLabel->text(), QStringLiteral("Not connected"));
        QCOMPARE(p.logLabel->text(), QStringLiteral("Not connected"));
        QVERIFY(!p.settingsPanel->isEnabled());
        QCOMPARE(p.DampingEdit->currentIndex(), -1);
        p.ShowState(true, false, false, false, false, &t);
        QCOMPARE(p.ConnectButton->text(), QStringLiteral("Disconnect"));
        QCOMPARE(p.logLabel->text(), QStringLiteral("Not available"));
        QVERIFY(p.settingsPanel->isEnabled());
        QVERIFY(!p.loggerPanel->isEnabled());
    }

    // "Transfer Settings" on the page: refused fields give their messages and corrections and
    // no command; passing ones go into the record, and the command is the record's.
    void transferCommand_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("damping");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("dampingAfter");
        QTest::addColumn<QString>("factorAfter");
        QTest::newRow("passes") << 5 << 4 << "2.5" << QStringList{} << 4 << "2.5";
        QTest::newRow("damping too high for the rate")
            << 1 << 2 << "1" << QStringList{"Lower damping to max 2x for selected samplerate"} << 1
            << "1";
        QTest::newRow("factor and damping")
            << 0 << 4 << "x"
            << QStringList{"Invalid number in field \"User unit factor\"",
                           "Turn damping off for selected samplerate"}
            << 0 << "1";
    }
    void transferCommand() {
        QFETCH(int, rate);
        QFETCH(int, damping);
        QFETCH(QString, factor);
        QFETCH(QStringList, errors);
        QFETCH(int, dampingAfter);
        QFETCH(QString, factorAfter);
        TTarvo t;
        t.SetDamping(3);
        t.SetUserUnitString(QStringLiteral("MWS"));
        TDevicePage p;
        p.ShowInstrument(t, false);
        p.SampleEdit->setCurrentIndex(rate);
        p.DampingEdit->setCurrentIndex(damping);
        p.userFactorEdit->setText(factor);
        p.userSymbolEdit->setText(QStringLiteral("KPA"));
        ScriptedResponder messages;
        for (const QString& e : errors)
            messages.Expect(mtError, e);
        QString command = QStringLiteral("untouched");
        QCOMPARE(p.TransferCommand(t, command), errors.isEmpty());
        QCOMPARE(messages.Texts(), errors);
        QCOMPARE(p.DampingEdit->currentIndex(), dampingAfter);
        QCOMPARE(p.userFactorEdit->text(), factorAfter);
        if (!errors.isEmpty()) {
            QCOMPARE(command, QStringLiteral("untouched"));
            QCOMPARE(int(t.Damping()), 3); // nothing taken, the symbol neither
            QCOMPARE(t.UserUnitString(), QStringLiteral("MWS"));
            return;
        }
        QCOMPARE(t.UserUnitString(), QStringLiteral("KPA"));
        QCOMPARE(int(t.Damping()), 4);
        QCOMPARE(int(t.Samplerate()), 5);
        QCOMPARE(double(t.UserUnitFactor()), 2.5);
        QVERIFY(command.startsWith(QLatin1String("SDP")));
        QCOMPARE(command, t.EncodeParamStr(false, false, 0)); // "Do not change": no time
    }

    void timeAndSerialField() {
        TDevicePage p;
        TDateTime moment = 0;
        QVERIFY(!p.TransferTime(moment)); // "Do not change"
        p.DateTimeCheck->SetItemIndex(2);
        p.DateTimeCheckClick();
        p.DateEdit->setDate(QDate(2026, 3, 14));
        p.TimeEdit->setTime(QTime(9, 30, 5));
        QVERIFY(p.TransferTime(moment));
        QCOMPARE(DateTimeToQt(moment), QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::UTC));
        for (int i = 0; i < 3; ++i)
            p.Label4Click(true);
        p.Label4Click(false); // without Ctrl: not counted
        QVERIFY(!p.SerialEditShown());
        p.Label4Click(true);
        QVERIFY(p.SerialEditShown());
    }
};

QTEST_MAIN(TestDevicePage)
#include "test_devicepage.moc"
