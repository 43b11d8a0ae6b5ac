// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <cstdint>

class TUnitRecord;

class QComboBox;
class QLabel;
class QPushButton;

// The live page's panel ("LivePanel"): the pressure and temperature read-outs, the rate list,
// the start/stop button and the status with the duration and the count of measurements. It
// shows what it is told; the window runs the recorder and the chart page draws.
class TLivePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TLivePanel(QWidget* Parent = nullptr);

    // The state's part of the panel: enabled read-outs with a connection, the captions and
    // colours of a running measurement (PressUnit: the pressure unit's text, Fahrenheit: the
    // temperature unit), the rate list closed while measuring.
    void ShowState(bool Connected, bool Measuring, const QString& PressUnit, bool Fahrenheit,
                   const QString& DecimalPoint);
    // One answer: the read-outs, the time since the start and the count with its repeats.
    void ShowReading(const QString& Pressure, const QString& Temperature, std::int64_t Seconds,
                     std::int64_t Answers, std::int64_t Repeated);
    // One answer as the instrument sent it (raw increments), in the units of Units.
    void ShowReading(const TUnitRecord& Units, std::uint16_t PressData, std::uint16_t TempData,
                     std::int64_t Seconds, std::int64_t Answers, std::int64_t Repeated);
    // A new recording: duration and count at 0.
    void ResetCounters();
    // The read-out of a measurand outside its limits in red while measuring, and Status (what
    // lies outside since when, or what a recording found) below the count.
    void ShowLimits(bool PressOutside, bool TempOutside, const QString& Status);
    // The rate list entry that the text typed or chosen names, -1 for none.
    int SelectedRate() const;
    // Chooses the entry of IntervalMs, or Fallback when no entry has it.
    void SelectRateForMs(std::int32_t IntervalMs, int Fallback);

    QGroupBox *PressPanel, *TempPanel, *StatusGroup;
    QLabel *PressLabel, *TempLabel, *DurationLabel, *MeasCountLabel, *LimitLabel;
    QComboBox* FrequencySelect;
    QPushButton* MeasureButton;

protected:
    // A double click on the button is one click: its second half would undo what the first
    // did (start right after stop, or stop right after start).
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ColorReadouts();

    bool fMeasuring = false;
    bool fPressOutside = false, fTempOutside = false;
};
