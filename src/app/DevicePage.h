// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/TransferChecks.h"
#include "protocol/TarvoTypes.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class TRadioGroup;
class TTarvo;
struct TControls;

// The "Device Settings" page: the serial panel with the port list, the instrument's
// identification, its settings with the date and time choice, and the logger memory's counts.
// It shows an instrument record and reads the settings fields back; the window runs the
// commands its buttons start.
class TDevicePage : public QWidget {
    Q_OBJECT
public:
    explicit TDevicePage(QWidget* Parent = nullptr);

    // The port last used, which the drop-down preselects when the user opens it.
    std::function<int()> LastCom;

    void ShowPorts(const QStringList& Items, int Selected);
    // The state's part of the page: panels enabled as the controls say, the connect caption,
    // and "Not connected" / "Not available" in the value labels without a connection or a
    // logger.
    void ShowState(const TControls& Controls, const TTarvo* Tarvo);
    // Every control shows the instrument: settings, identification, counts (the clock only
    // with a logger). Edits that were not transferred give way.
    void ShowInstrument(const TTarvo& Tarvo, bool HasLogger);
    void ShowCounts(const TTarvo& Tarvo);
    // The line about the instrument's clock below the identification; empty hides it.
    void ShowClock(const QString& Line);
    // The settings fields into the record (as they stand after the checks).
    void ApplyTo(TTarvo& Tarvo) const;
    // The fields the transfer checks look at, and the corrections the checks made.
    TTransferFields TransferFields() const;
    void ShowChecked(const TTransferCheck& Check);
    // "Transfer Settings": checks the fields (showing the corrections and a message for each
    // fault), and when they pass takes them into Settings (a record of the transfer's own, not
    // the instrument's until it accepts them) and builds the settings command. False when the
    // checks refuse the fields. ClockSet, when given, receives the moment the command sets the
    // clock to (unchanged when it leaves the clock alone).
    bool TransferCommand(TTarvo& Settings, QString& Command, TDateTime* ClockSet = nullptr);
    // The pressure unit chosen, as its list shows it, and whether the temperature is in °F.
    QString PressUnitText() const;
    bool FahrenheitChosen() const;
    // The date and time to set with the settings: false for "Do not change"; "Use System
    // Time" shows the moment taken in the pickers.
    bool TransferTime(TDateTime& Moment);
    // The hidden serial number field is shown (to set the instrument's serial number).
    bool SerialEditShown() const;

    void DateTimeCheckClick();
    // Back to "Do not change": after a transfer and for a new connection.
    void ResetDateTimeChoice();
    // Ctrl-clicks on "Serial No.:" and "Pressure Type:" reveal SerialEdit.
    void Label4Click(bool CtrlHeld);

    QGroupBox *SerialPanel, *DeviceInfoPanel, *settingsPanel, *loggerPanel;
    QComboBox* PortListBox;
    QPushButton* ConnectButton;
    QLabel *DeviceLabel, *SoftrevLabel, *PMinLabel, *PMaxLabel, *PresstypeLabel, *SerialLabel,
        *SensorSerialLabel, *ClockLabel;
    // The captions "Pressure Type:" and "Serial No.:", whose Ctrl-clicks reveal SerialEdit.
    // Their object names stay "Label26" and "Label4": the value labels are told apart from
    // the captions by their names not beginning with "Label".
    QLabel *PressTypeCaption, *SerialCaption;
    QSpinBox* SerialEdit;
    QComboBox *DampingEdit, *SampleEdit, *SleepEdit, *PressunitEdit, *TempunitEdit, *DecimalEdit;
    QLineEdit *userSymbolEdit, *userFactorEdit, *passwordEdit;
    TRadioGroup* DateTimeCheck;
    QFrame* Panel2;
    QDateEdit* DateEdit;
    QTimeEdit* TimeEdit;
    QPushButton *ReadButton, *TransferButton;
    QLabel *logLabel, *fileLabel;
    QPushButton *ClearLogButton, *ReadLogButton;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::uint8_t fSerialEditClicks = 0;
};
