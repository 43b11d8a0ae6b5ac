// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LivePanel.h"

#include "app/Controls.h"
#include "device/LiveRecorder.h"
#include "protocol/UnitRecord.h"
#include "protocol/Units.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {
// The rate list's entries in the order shown. SelectedRate returns an index into this order, and
// SelectRateForMs selects the index that LiveRateIndexForMs gives, so both count entries as listed
// here.
const char* const FrequencyItems[] = {"50 ms",  "75 ms",  "100 ms", "125 ms", "200 ms", "250 ms",
                                      "333 ms", "500 ms", "1 s",    "2 s",    "3 s",    "4 s",
                                      "5 s",    "10 s",   "15 s",   "20 s",   "30 s",   "45 s",
                                      "60 s",   "90 s",   "120 s",  "150 s"};

// Copies the label's palette and changes only its WindowText role, so the label keeps every other
// colour it had.
void SetTextColor(QLabel* Label, const QColor& Color) {
    QPalette p = Label->palette();
    p.setColor(QPalette::WindowText, Color);
    Label->setPalette(p);
}
} // namespace

// Builds, from left to right: the two read-outs with stretch 2 each, then the rate list and button
// column and the status box with stretch 1 each. Spare width is shared 2:2:1:1, so each read-out
// grows twice as fast as either of the others.
TLivePanel::TLivePanel(QWidget* Parent) : QGroupBox(Parent) {
    setTitle(QStringLiteral("Live Measurement"));
    setObjectName(QStringLiteral("LivePanel"));
    auto* ll = new QHBoxLayout(this);
    // Makes one read-out: a group box holding a single large, bold, centred label. It returns both
    // widgets, because ShowState rewrites the box's title with the unit and ShowReading sets the
    // label's text.
    auto readout = [this](const char* panelName, const char* title, const char* labelName) {
        auto* panel = new QGroupBox(QString::fromLatin1(title), this);
        panel->setObjectName(QString::fromLatin1(panelName));
        auto* l = new QVBoxLayout(panel);
        auto* value = new QLabel(panel);
        value->setObjectName(QString::fromLatin1(labelName));
        QFont big = value->font();
        big.setPointSize(26);
        big.setBold(true);
        value->setFont(big);
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(200);
        l->addWidget(value);
        return std::make_pair(panel, value);
    };
    auto press = readout("PressPanel", " Pressure ", "PressLabel");
    PressPanel = press.first;
    PressLabel = press.second;
    auto temp = readout("TempPanel", " Temperature", "TempLabel");
    TempPanel = temp.first;
    TempLabel = temp.second;
    ll->addWidget(PressPanel, 2);
    ll->addWidget(TempPanel, 2);
    auto* controls = new QVBoxLayout;
    controls->addWidget(
        MakeLabel(QStringLiteral("Label18"), QStringLiteral("Select Measurement Frequency"), this));
    FrequencySelect = new QComboBox(this);
    FrequencySelect->setObjectName(QStringLiteral("FrequencySelect"));
    // Editable, so a rate can be typed. SelectedRate accepts typed text only when it equals an
    // entry's text.
    FrequencySelect->setEditable(true);
    for (const char* item : FrequencyItems)
        FrequencySelect->addItem(QString::fromLatin1(item));
    controls->addWidget(FrequencySelect);
    MeasureButton = new QPushButton(QStringLiteral("Start live measuring"), this);
    MeasureButton->setObjectName(QStringLiteral("MeasureButton"));
    // The button's events pass through eventFilter first, so a double click can be stopped before
    // the button handles it.
    MeasureButton->installEventFilter(this);
    controls->addWidget(MeasureButton);
    controls->addStretch();
    ll->addLayout(controls, 1);
    StatusGroup = new QGroupBox(QStringLiteral("Status: Stopped"), this);
    StatusGroup->setObjectName(QStringLiteral("StatusGroup"));
    auto* sg = new QGridLayout(StatusGroup);
    sg->addWidget(MakeLabel(QStringLiteral("Label19"), QStringLiteral("Duration:"), StatusGroup), 0,
                  0);
    DurationLabel = MakeLabel(QStringLiteral("DurationLabel"), QString(), StatusGroup);
    sg->addWidget(DurationLabel, 0, 1);
    sg->addWidget(
        MakeLabel(QStringLiteral("Label20"), QStringLiteral("Measurements:"), StatusGroup), 1, 0);
    MeasCountLabel = MakeLabel(QStringLiteral("MeasCountLabel"), QString(), StatusGroup);
    sg->addWidget(MeasCountLabel, 1, 1);
    LimitLabel = MakeLabel(QStringLiteral("LimitLabel"), QString(), StatusGroup);
    LimitLabel->setWordWrap(true);
    sg->addWidget(LimitLabel, 2, 0, 1, 2);
    sg->setColumnStretch(1, 1);
    sg->setRowStretch(3, 1);
    ll->addWidget(StatusGroup, 1);
}

bool TLivePanel::eventFilter(QObject* Watched, QEvent* Event) {
    // Swallowing the double-click event, which takes the place of the second press, leaves the
    // button one press and release, so it clicks once. Every other event, and every other watched
    // object, goes on to the base class.
    if (Watched == MeasureButton && Event->type() == QEvent::MouseButtonDblClick) return true;
    return QGroupBox::eventFilter(Watched, Event);
}

// The panels and the button follow Connected whether or not a measurement runs. Measuring then
// chooses between the running captions and colours and the stopped, grey zero read-outs.
void TLivePanel::ShowState(bool Connected, bool Measuring, const QString& PressUnit,
                           bool Fahrenheit, const QString& DecimalPoint) {
    PressPanel->setEnabled(Connected);
    TempPanel->setEnabled(Connected);
    MeasureButton->setEnabled(Connected);
    for (QWidget* g : std::initializer_list<QWidget*>{PressPanel, TempPanel})
        EnableChildren(g);
    // The rate can be changed only while no measurement runs.
    FrequencySelect->setEnabled(!Measuring);
    if (Measuring) {
        MeasureButton->setText(QStringLiteral("Stop measuring"));
        StatusGroup->setTitle(QStringLiteral("Status: Active"));
        PressPanel->setTitle(QStringLiteral("Pressure [") + PressUnit + u']');
        TempPanel->setTitle(Fahrenheit ? QStringLiteral("Temperature [°F]")
                                       : QStringLiteral("Temperature [°C]"));
        // From here ShowLimits also recolours the read-outs. The flags it left colour them at
        // once: red when outside, black otherwise.
        fMeasuring = true;
        ColorReadouts();
    } else {
        fMeasuring = false;
        // Cleared so that the next start shows both read-outs black until ShowLimits reports an
        // excursion.
        fPressOutside = fTempOutside = false;
        const QColor grey(128, 128, 128);
        MeasureButton->setText(QStringLiteral("Start measuring"));
        StatusGroup->setTitle(QStringLiteral("Status: Stopped"));
        PressPanel->setTitle(QStringLiteral("Pressure"));
        // Zeros in the form the read-outs use: with DecimalPoint "," the pressure shows "0,0000"
        // and the temperature "0,0".
        PressLabel->setText(QStringLiteral("0") + DecimalPoint + QStringLiteral("0000"));
        TempPanel->setTitle(QStringLiteral("Temperature"));
        TempLabel->setText(QStringLiteral("0") + DecimalPoint + QStringLiteral("0"));
        SetTextColor(PressLabel, grey);
        SetTextColor(TempLabel, grey);
    }
}

void TLivePanel::ShowReading(const QString& Pressure, const QString& Temperature,
                             std::int64_t Seconds, std::int64_t Answers, std::int64_t Repeated) {
    PressLabel->setText(Pressure);
    TempLabel->setText(Temperature);
    // DurationText formats the whole seconds since the start.
    DurationLabel->setText(DurationText(Seconds));
    // Answers, with the samples that repeat one for a tick without an answer beside them.
    MeasCountLabel->setText(MeasurementCountText(Answers, Repeated));
}

// The unit record does both steps: it turns the raw increments into values and then into text in
// its own units, and the text overload shows the result.
void TLivePanel::ShowReading(const TUnitRecord& Units, std::uint16_t PressData,
                             std::uint16_t TempData, std::int64_t Seconds, std::int64_t Answers,
                             std::int64_t Repeated) {
    ShowReading(Units.PressToStr(Units.IncToFloatPress(PressData)),
                Units.TempToStr(Units.IncToFloatTemp(TempData)), Seconds, Answers, Repeated);
}

void TLivePanel::ResetCounters() {
    DurationLabel->setText(QStringLiteral("0"));
    MeasCountLabel->setText(QStringLiteral("0"));
    // The status of a previous recording goes as well, so a new one starts without an excursion
    // line.
    LimitLabel->clear();
}

// The flags are kept even while stopped, but read-outs are recoloured only while measuring, so
// stopped read-outs stay grey. The status line is red when either measurand is outside, and
// otherwise takes the panel's normal text colour.
void TLivePanel::ShowLimits(bool PressOutside, bool TempOutside, const QString& Status) {
    fPressOutside = PressOutside;
    fTempOutside = TempOutside;
    if (fMeasuring) ColorReadouts();
    LimitLabel->setText(Status);
    SetTextColor(LimitLabel,
                 PressOutside || TempOutside ? Qt::red : palette().color(QPalette::WindowText));
}

void TLivePanel::ColorReadouts() {
    SetTextColor(PressLabel, fPressOutside ? Qt::red : Qt::black);
    SetTextColor(TempLabel, fTempOutside ? Qt::red : Qt::black);
}

int TLivePanel::SelectedRate() const {
    // Typed text that names no entry selects none (the previous rate is kept).
    return FrequencySelect->findText(FrequencySelect->currentText());
}

void TLivePanel::SelectRateForMs(std::int32_t IntervalMs, int Fallback) {
    const int entry = LiveRateIndexForMs(IntervalMs);
    // Fallback is passed on unchecked; a negative one leaves no entry current.
    FrequencySelect->setCurrentIndex(entry >= 0 ? entry : Fallback);
}
