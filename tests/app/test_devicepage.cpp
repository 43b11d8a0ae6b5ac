// SPDX-License-Identifier: GPL-3.0-or-later
// The device page on its own: an instrument record shown and read back, the texts without a
// connection, the transfer's fields and the hidden serial number field.
#include "app/AppState.h"
#include "app/ControlState.h"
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

namespace {
// The names of the controls that are on, in declaration order.
QString On(const TControls& c) {
    // Member pointers let one loop read every flag, and this order sets the order of names in the
    // result, so each expected string in controlsFollowTheFlags_data must follow it. A control
    // added to TControls but not listed here is never checked.
    const std::pair<const char*, bool TControls::*> all[] = {
        {"FileMenu", &TControls::FileMenu},
        {"DeviceMenu", &TControls::DeviceMenu},
        {"HelpMenu", &TControls::HelpMenu},
        {"Open", &TControls::Open},
        {"Settings", &TControls::Settings},
        {"Close", &TControls::Close},
        {"Save", &TControls::Save},
        {"ListCommands", &TControls::ListCommands},
        {"ReadSettings", &TControls::ReadSettings},
        {"TransferSettings", &TControls::TransferSettings},
        {"ReadLogger", &TControls::ReadLogger},
        {"ClearLogger", &TControls::ClearLogger},
        {"ChartTools", &TControls::ChartTools},
        {"DataView", &TControls::DataView},
        {"Disconnect", &TControls::Disconnect},
        {"DevicePage", &TControls::DevicePage},
        {"LoggerPage", &TControls::LoggerPage},
        {"LivePage", &TControls::LivePage},
        {"SerialPanel", &TControls::SerialPanel},
        {"DeviceInfo", &TControls::DeviceInfo},
        {"SettingsPanel", &TControls::SettingsPanel},
        {"LoggerPanel", &TControls::LoggerPanel},
        {"LoggerCounts", &TControls::LoggerCounts},
        {"LiveControls", &TControls::LiveControls},
        {"Measuring", &TControls::Measuring},
        {"ListToolBar", &TControls::ListToolBar},
        {"ListView", &TControls::ListView},
        {"DownloadHint", &TControls::DownloadHint},
    };
    // Names are joined by single spaces, so a state with nothing on gives an empty string.
    QStringList on;
    for (const auto& [name, member] : all)
        if (c.*member) on << QString::fromLatin1(name);
    return on.join(u' ');
}
} // namespace

class TestDevicePage : public QObject {
    Q_OBJECT
private slots:
    // Every state of the window as a table: the flags and the logger's file count decide every
    // control, with no window built.
    void controlsFollowTheFlags_data() {
        // Flags are an OR of the as* values held as int and narrowed to std::uint8_t before
        // DeriveControls sees them.
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("on");
        // These six controls are on in every row that is neither busy nor measuring.
        const QString idle = QStringLiteral("FileMenu DeviceMenu HelpMenu Open Settings Close");
        QTest::newRow("nothing") << 0 << 0
                                 << idle + " ChartTools DataView DevicePage SerialPanel ListView";
        // Loaded data alone adds Save, ListCommands and ListToolBar to the idle set.
        QTest::newRow("a file") << int(asLogData) << 0
                                << idle + " Save ListCommands ChartTools DataView DevicePage "
                                          "SerialPanel ListToolBar ListView";
        QTest::newRow("connected, no logger")
            << int(asConnected) << 0
            << idle + " ReadSettings TransferSettings ChartTools DataView Disconnect DevicePage "
                      "LivePage SerialPanel DeviceInfo SettingsPanel LiveControls ListView";
        // With a logger whose memory is empty, only LoggerCounts is added; ReadLogger,
        // ClearLogger, LoggerPanel and DownloadHint wait for a count above zero.
        QTest::newRow("logger, empty memory")
            << int(asConnected | asHasLogger) << 0
            << idle + " ReadSettings TransferSettings ChartTools DataView Disconnect DevicePage "
                      "LivePage SerialPanel DeviceInfo SettingsPanel LoggerCounts LiveControls "
                      "ListView";
        // DownloadHint shows while the logger holds files that are not yet loaded; the next row
        // sets asLogData, which removes the hint and adds LoggerPage, Save and the list commands.
        QTest::newRow("logger with logfiles")
            << int(asConnected | asHasLogger) << 3
            << idle + " ReadSettings TransferSettings ReadLogger ClearLogger ChartTools DataView "
                      "Disconnect DevicePage LivePage SerialPanel DeviceInfo SettingsPanel "
                      "LoggerPanel LoggerCounts LiveControls ListView DownloadHint";
        QTest::newRow("logger, logfiles shown")
            << int(asConnected | asHasLogger | asLogData) << 3
            << idle + " Save ListCommands ReadSettings TransferSettings ReadLogger ClearLogger "
                      "ChartTools DataView Disconnect DevicePage LoggerPage LivePage SerialPanel "
                      "DeviceInfo SettingsPanel LoggerPanel LoggerCounts LiveControls "
                      "ListToolBar ListView";
        // A count left from the last connection decides nothing.
        QTest::newRow("count without connection")
            << int(asHasLogger) << 3
            << idle + " ChartTools DataView DevicePage SerialPanel ListView";
        // Busy removes the menus, the file actions and every action that would start another
        // exchange, but it keeps Disconnect and the pages in view.
        QTest::newRow("busy") << int(asConnected | asHasLogger | asLogData | asBusy) << 3
                              << QStringLiteral("DataView Disconnect DevicePage LoggerPage "
                                                "LivePage DeviceInfo LoggerCounts LiveControls "
                                                "ListToolBar");
        // Measuring keeps only the connection and live controls, plus the list, which stays shown
        // and usable.
        QTest::newRow("measuring")
            << int(asConnected | asHasLogger | asLogData | asMeasuring | asLiveData) << 3
            << QStringLiteral("Disconnect LivePage SerialPanel DeviceInfo LoggerCounts "
                              "LiveControls Measuring ListToolBar ListView");
        // A kept recording with no connection still offers Save and LivePage, but not ListCommands
        // or ListToolBar, which need asLogData.
        QTest::newRow("a recording kept") << int(asLiveData) << 0
                                          << idle + " Save ChartTools DataView DevicePage "
                                                    "LivePage SerialPanel ListView";
    }
    void controlsFollowTheFlags() {
        QFETCH(int, flags);
        QFETCH(int, files);
        QFETCH(QString, on);
        // DeriveControls takes the flags and the logger's file count and is called here as a plain
        // function.
        QCOMPARE(On(DeriveControls({std::uint8_t(flags), files})), on);
    }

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
        // The symbol field is edited first to show that ShowInstrument overwrites stale text.
        p.userSymbolEdit->setText(QStringLiteral("EDITED"));
        p.ShowInstrument(t, false);
        QCOMPARE(p.DeviceLabel->text(), QStringLiteral("TARVO LOG3"));
        QCOMPARE(p.DampingEdit->currentIndex(), 2);
        QCOMPARE(p.userSymbolEdit->text(), QStringLiteral("PSI"));
        // The password is shown zero-padded to four digits, so 42 gives "0042".
        QCOMPARE(p.passwordEdit->text(), QStringLiteral("0042"));
        QCOMPARE(p.SerialLabel->text(), QStringLiteral("987654"));
        // Read back into another record, as Transfer Settings does.
        p.DampingEdit->setCurrentIndex(4);
        TTarvo back;
        p.ApplyTo(back);
        QCOMPARE(int(back.Damping()), 4);
        QCOMPARE(int(back.Samplerate()), 5);
        QCOMPARE(back.UserUnitString(), QStringLiteral("PSI"));
        // Back's serial stays 0: ApplyTo does not copy the serial from the page.
        QCOMPARE(back.Serial(), 0); // the hidden serial field is not sent
        // TransferFields reads the same controls as ApplyTo, so it also sees damping 4 and rate 5.
        const TTransferFields f = p.TransferFields();
        QCOMPARE(f.Damping, 4);
        QCOMPARE(f.Rate, 5);
        QVERIFY(f.FactorIsNumber);
    }

    void withoutConnection() {
        TTarvo t;
        TDevicePage p;
        // An empty flag set is the state before any connection: the settings panel is disabled and
        // the damping box has no selection.
        p.ShowState(DeriveControls({}), &t);
        QCOMPARE(p.ConnectButton->text(), QStringLiteral("Connect"));
        QCOMPARE(p.DeviceLabel->text(), QStringLiteral("Not connected"));
        QCOMPARE(p.logLabel->text(), QStringLiteral("Not connected"));
        QVERIFY(!p.settingsPanel->isEnabled());
        QCOMPARE(p.DampingEdit->currentIndex(), -1);
        // Connected without a logger, the log label reads "Not available" and the logger panel
        // stays disabled.
        p.ShowState(DeriveControls({asConnected, 0}), &t);
        QCOMPARE(p.ConnectButton->text(), QStringLiteral("Disconnect"));
        QCOMPARE(p.logLabel->text(), QStringLiteral("Not available"));
        QVERIFY(p.settingsPanel->isEnabled());
        QVERIFY(!p.loggerPanel->isEnabled());
    }

    // "Transfer Settings" on the page: refused fields give their messages and corrections and
    // no command; passing ones go into the record, and the command is the record's.
    void transferCommand_data() {
        // Rate and damping are combo box indices, not the instrument's physical values.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("damping");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("dampingAfter");
        QTest::addColumn<QString>("factorAfter");
        QTest::newRow("passes") << 5 << 4 << "2.5" << QStringList{} << 4 << "2.5";
        // The refused damping is lowered to the highest index this rate allows, 1 here, and the
        // valid factor is left as it is.
        QTest::newRow("damping too high for the rate")
            << 1 << 2 << "1" << QStringList{"Lower damping to max 2x for selected samplerate"} << 1
            << "1";
        // Both faults are reported, the factor before the damping; the factor goes back to "1" and
        // the damping to index 0.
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
        // The record starts with damping 3 and symbol "MWS", so a refused transfer can be seen to
        // leave it untouched.
        TTarvo t;
        t.SetDamping(3);
        t.SetUserUnitString(QStringLiteral("MWS"));
        TDevicePage p;
        p.ShowInstrument(t, false);
        p.SampleEdit->setCurrentIndex(rate);
        p.DampingEdit->setCurrentIndex(damping);
        p.userFactorEdit->setText(factor);
        p.userSymbolEdit->setText(QStringLiteral("KPA"));
        // Each error must arrive as an mtError message in this order, and Texts() returns what was
        // actually shown.
        ScriptedResponder messages;
        for (const QString& e : errors)
            messages.Expect(mtError, e);
        QString command = QStringLiteral("untouched");
        // TransferCommand returns true only when no message was raised, and it writes the command
        // only in that case.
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
        // The command must match the record's own encoding, with the time flags off because the
        // time choice was left at "Do not change".
        QCOMPARE(command, t.EncodeParamStr(false, false, 0)); // "Do not change": no time
    }

    void timeAndSerialField() {
        TDevicePage p;
        TDateTime moment = 0;
        // While the time choice is "Do not change", TransferTime returns false.
        QVERIFY(!p.TransferTime(moment)); // "Do not change"
        // Choosing item 2 and running the click handler makes TransferTime read the date and time
        // editors, and the value comes back as UTC.
        p.DateTimeCheck->SetItemIndex(2);
        p.DateTimeCheckClick();
        p.DateEdit->setDate(QDate(2026, 3, 14));
        p.TimeEdit->setTime(QTime(9, 30, 5));
        QVERIFY(p.TransferTime(moment));
        QCOMPARE(DateTimeToQt(moment), QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5), Qt::UTC));
        // Ctrl-clicks on the label are counted; a click without Ctrl is not counted and does not
        // reset the count, so the fourth Ctrl-click reveals the serial field.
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
