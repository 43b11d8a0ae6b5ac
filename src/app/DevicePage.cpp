// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DevicePage.h"

#include "app/ControlState.h"
#include "app/Controls.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/PortList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <climits>
#include <functional>
#include <utility>

namespace {
QComboBox* MakeList(const QString& Name, const QStringList& Items, QWidget* Parent) {
    auto* c = new QComboBox(Parent);
    c->setObjectName(Name);
    c->addItems(Items);
    // The list starts empty, so a field shows nothing until ShowInstrument selects the
    // instrument's code.
    c->setCurrentIndex(-1);
    return c;
}

// The value labels of a group: its label children whose name does not begin with "Label".
QList<QLabel*> ValueLabels(QWidget* Group) {
    QList<QLabel*> result;
    // Captions are made with names "Label1", "Label2" and so on, so only value labels are
    // returned. These include DeviceLabel, logLabel, fileLabel and also ClockLabel, which
    // ShowState then overwrites.
    for (QLabel* l : Group->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!l->objectName().startsWith(QLatin1String("Label"))) result << l;
    return result;
}

// The port drop-down tells when the user opens it, so that it can be refilled first.
class TPortListBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Set by the constructor to refill the list from TPortList just before the list opens.
    std::function<void()> OnDropDown;
    void showPopup() override {
        // The callback runs before the popup, so the user chooses from the ports present now, not
        // from those found at start-up.
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
    // The whole name of the longest port: QComboBox keeps the least size it had before its
    // first items, which would let a narrow window cut the names.
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

TDevicePage::TDevicePage(QWidget* Parent) : QWidget(Parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(10);

    // Serial Interface
    SerialPanel = new QGroupBox(QStringLiteral("Serial Interface"), this);
    SerialPanel->setObjectName(QStringLiteral("SerialPanel"));
    auto* sl = new QHBoxLayout(SerialPanel);
    auto* ports = new TPortListBox(SerialPanel);
    ports->OnDropDown = [this] {
        TPortList list;
        // Without a LastCom callback, 0 is passed as the last port used.
        list.DropDown(std::uint8_t(LastCom ? LastCom() : 0));
        PortListBox->clear();
        PortListBox->addItems(list.Items());
        PortListBox->setCurrentIndex(list.Selected());
    };
    PortListBox = ports;
    PortListBox->setObjectName(QStringLiteral("PortListBox"));
    // The longest port name sets the least width, so that no window size cuts it.
    PortListBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ConnectButton = new QPushButton(QStringLiteral("Connect"), SerialPanel);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    // The port list takes the spare width of the panel; the button keeps its own size.
    sl->addWidget(PortListBox, 1);
    sl->addWidget(ConnectButton);

    // Device Info
    DeviceInfoPanel = new QGroupBox(QStringLiteral("Device Info"), this);
    DeviceInfoPanel->setObjectName(QStringLiteral("DeviceInfoPanel"));
    auto* dl = new QGridLayout(DeviceInfoPanel);
    dl->setColumnStretch(1, 1);
    // Each row adds a caption in column 0 and an empty value label in column 1, and returns both.
    // The value text can be selected with the mouse for copying.
    auto infoRow = [&](int row, const QString& captionName, const QString& caption,
                       const QString& valueName) {
        QLabel* c = MakeLabel(captionName, caption, DeviceInfoPanel);
        QLabel* v = MakeLabel(valueName, QString(), DeviceInfoPanel);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dl->addWidget(c, row, 0);
        dl->addWidget(v, row, 1);
        return std::make_pair(c, v);
    };
    DeviceLabel = infoRow(0, QStringLiteral("Label1"), QStringLiteral("Device:"),
                          QStringLiteral("DeviceLabel"))
                      .second;
    SoftrevLabel = infoRow(1, QStringLiteral("Label2"), QStringLiteral("Software Rev.:"),
                           QStringLiteral("SoftrevLabel"))
                       .second;
    PMinLabel =
        infoRow(2, QStringLiteral("Label3"), QStringLiteral("P-Min:"), QStringLiteral("PMinLabel"))
            .second;
    PMaxLabel =
        infoRow(3, QStringLiteral("Label5"), QStringLiteral("P-Max:"), QStringLiteral("PMaxLabel"))
            .second;
    auto pt = infoRow(4, QStringLiteral("Label26"), QStringLiteral("Pressure Type:"),
                      QStringLiteral("PresstypeLabel"));
    PressTypeCaption = pt.first;
    PresstypeLabel = pt.second;
    auto sn = infoRow(5, QStringLiteral("Label4"), QStringLiteral("Serial No.:"),
                      QStringLiteral("SerialLabel"));
    SerialCaption = sn.first;
    SerialLabel = sn.second;
    SensorSerialLabel = infoRow(6, QStringLiteral("Label6"), QStringLiteral("SensorSerial No.:"),
                                QStringLiteral("SensorSerialLabel"))
                            .second;
    // The full int range lets any serial number from the record show without being clamped. The
    // edit shares row 5, column 1 with SerialLabel and stays hidden until Label4Click swaps the
    // two.
    SerialEdit = new QSpinBox(DeviceInfoPanel);
    SerialEdit->setObjectName(QStringLiteral("SerialEdit"));
    SerialEdit->setRange(INT_MIN, INT_MAX);
    SerialEdit->hide();
    dl->addWidget(SerialEdit, 5, 1, Qt::AlignLeft);
    // Both captions feed eventFilter, and clicks on either count toward the same Ctrl-click
    // counter.
    SerialCaption->installEventFilter(this);
    PressTypeCaption->installEventFilter(this);
    // Shown only while a connected logger's clock is known, so the panel looks as before
    // otherwise.
    ClockLabel = MakeLabel(QStringLiteral("ClockLabel"), QString(), DeviceInfoPanel);
    ClockLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ClockLabel->hide();
    // The clock line spans both columns below the serial rows. Row 8 takes the spare height, so
    // the rows stay packed at the top.
    dl->addWidget(ClockLabel, 7, 0, 1, 2);
    dl->setRowStretch(8, 1);

    // Settings
    settingsPanel = new QGroupBox(QStringLiteral(" Settings "), this);
    settingsPanel->setObjectName(QStringLiteral("settingsPanel"));
    auto* st = new QGridLayout(settingsPanel);
    st->setColumnStretch(1, 1);
    st->setColumnStretch(3, 1);
    st->setHorizontalSpacing(8);
    // An item's index is the instrument's code for that setting; ShowInstrument selects by code
    // and ApplyTo writes the index back.
    DampingEdit =
        MakeList(QStringLiteral("DampingEdit"), {"Off", "2x", "4x", "8x", "16x"}, settingsPanel);
    SampleEdit = MakeList(QStringLiteral("SampleEdit"),
                          {"125 ms", "200 ms", "250 ms", "1/3 s", "0.5 s", "1 s"}, settingsPanel);
    SleepEdit = MakeList(QStringLiteral("SleepEdit"),
                         {"Off", "15 s", "30 s", "1 Min", "2 Min", "5 Min", "10 Min", "15 Min",
                          "30 Min", "1 h", "2 h", "4 h", "8 h", "12 h"},
                         settingsPanel);
    // The pressure units fill indexes 0 to PressUnitCount-1, and "User Unit" comes last at
    // PressUnitCount.
    QStringList units;
    for (int i = 0; i < PressUnitCount; ++i)
        units << PressUnitName(std::uint8_t(i));
    units << QStringLiteral("User Unit");
    PressunitEdit = MakeList(QStringLiteral("PressunitEdit"), units, settingsPanel);
    TempunitEdit = MakeList(
        QStringLiteral("TempunitEdit"),
        {QStringLiteral("°C"), QStringLiteral("°F"), QStringLiteral("Off (Not displayed)")},
        settingsPanel);
    DecimalEdit = MakeList(QStringLiteral("DecimalEdit"),
                           {"None", "0000.0", "000.00", "00.000", "0.0000"}, settingsPanel);
    // The length limits bound what the user can type: 8 characters for the symbol and 10 for the
    // factor.
    userSymbolEdit = new QLineEdit(QStringLiteral("USERUNIT"), settingsPanel);
    userSymbolEdit->setObjectName(QStringLiteral("userSymbolEdit"));
    userSymbolEdit->setMaxLength(8);
    userFactorEdit = new QLineEdit(QStringLiteral("1"), settingsPanel);
    userFactorEdit->setObjectName(QStringLiteral("userFactorEdit"));
    userFactorEdit->setMaxLength(10);
    passwordEdit = new QLineEdit(QStringLiteral("0000"), settingsPanel);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setMaxLength(4);
    // The validator admits 0 to 4 digits. An unfinished entry such as "" or "12" is allowed while
    // typing, and ApplyTo reads it with toInt.
    passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}")), passwordEdit));
    // The caption goes in column c and its control in column c+1, so each grid row holds two
    // pairs.
    auto row = [&](int r, int c, const char* name, const char* caption, QWidget* w) {
        st->addWidget(
            MakeLabel(QString::fromLatin1(name), QString::fromUtf8(caption), settingsPanel), r, c);
        st->addWidget(w, r, c + 1);
    };
    row(0, 0, "Label7", "Damping:", DampingEdit);
    row(0, 2, "Label8", "Samplerate:", SampleEdit);
    row(1, 0, "Label9", "Sleep Timer:", SleepEdit);
    row(1, 2, "Label10", "Decimal Places:", DecimalEdit);
    row(2, 0, "Label11", "Pressure Unit:", PressunitEdit);
    row(2, 2, "Label12", "Temperature Unit:", TempunitEdit);
    row(3, 0, "Label13", "User Unit Symbol:", userSymbolEdit);
    row(3, 2, "Label14", "User Unit Factor:", userFactorEdit);
    row(4, 0, "Label15", "Password (0000 = Off)", passwordEdit);
    DateTimeCheck =
        new TRadioGroup(QStringLiteral("Date / Time"),
                        {QStringLiteral("Do not change"), QStringLiteral("Use System Time"),
                         QStringLiteral("Use Settings")},
                        settingsPanel);
    DateTimeCheck->setObjectName(QStringLiteral("DateTimeCheck"));
    // This runs before Clicked is connected and does not emit it anyway. The pickers are disabled
    // by hand below to match "Do not change".
    DateTimeCheck->SetItemIndex(0);
    connect(DateTimeCheck, &TRadioGroup::Clicked, this, &TDevicePage::DateTimeCheckClick);
    Panel2 = new QFrame(settingsPanel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 8, 0, 0);
    DateEdit = new QDateEdit(Panel2);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    // The earliest date that can be picked for the clock.
    DateEdit->setMinimumDate(QDate(2020, 1, 1));
    DateEdit->setCalendarPopup(true);
    DateEdit->setEnabled(false);
    TimeEdit = new QTimeEdit(Panel2);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TimeEdit->setEnabled(false);
    p2->addWidget(DateEdit);
    p2->addWidget(TimeEdit);
    // The stretch keeps the two pickers at the top of Panel2 when the radio group beside them is
    // taller.
    p2->addStretch();
    st->addWidget(DateTimeCheck, 5, 0, 1, 2);
    st->addWidget(Panel2, 5, 2, 1, 2);
    ReadButton = new QPushButton(QStringLiteral("Read Settings"), settingsPanel);
    ReadButton->setObjectName(QStringLiteral("ReadButton"));
    TransferButton = new QPushButton(QStringLiteral("Transfer Settings"), settingsPanel);
    TransferButton->setObjectName(QStringLiteral("TransferButton"));
    auto* buttons = new QHBoxLayout;
    // The grid's two spacings differ, so a nested layout would not inherit one.
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(ReadButton);
    buttons->addWidget(TransferButton);
    // The buttons span all four columns, pushed to the right by the stretch.
    st->addLayout(buttons, 6, 0, 1, 4);
    st->setRowStretch(7, 1);

    // Datalogger
    loggerPanel = new QGroupBox(QStringLiteral("Datalogger (Device Memory)"), this);
    loggerPanel->setObjectName(QStringLiteral("loggerPanel"));
    auto* ll = new QGridLayout(loggerPanel);
    ll->addWidget(
        MakeLabel(QStringLiteral("Label16"), QStringLiteral("No. of logged values:"), loggerPanel),
        0, 0);
    logLabel = MakeLabel(QStringLiteral("logLabel"), QString(), loggerPanel);
    ll->addWidget(logLabel, 0, 1);
    ll->addWidget(
        MakeLabel(QStringLiteral("Label17"), QStringLiteral("No. of logfiles:"), loggerPanel), 1,
        0);
    fileLabel = MakeLabel(QStringLiteral("fileLabel"), QString(), loggerPanel);
    ll->addWidget(fileLabel, 1, 1);
    ll->setColumnStretch(1, 1);
    ClearLogButton = new QPushButton(QStringLiteral("Clear Logger Memory"), loggerPanel);
    ClearLogButton->setObjectName(QStringLiteral("ClearLogButton"));
    ReadLogButton = new QPushButton(QStringLiteral("Read out Logger Memory"), loggerPanel);
    ReadLogButton->setObjectName(QStringLiteral("ReadLogButton"));
    auto* lb = new QHBoxLayout;
    lb->addWidget(ClearLogButton);
    lb->addWidget(ReadLogButton);
    ll->addLayout(lb, 2, 0, 1, 2);

    grid->addWidget(SerialPanel, 0, 0);
    grid->addWidget(DeviceInfoPanel, 1, 0);
    grid->addWidget(loggerPanel, 2, 0);
    // The settings span all three rows on the right. Columns share the width 2:3 and the device
    // info row takes the spare height.
    grid->addWidget(settingsPanel, 0, 1, 3, 1);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(1, 1);

    // Tab order: the left column from top to bottom, then the settings as they read, row by
    // row and left to right (creation order would jump between the two columns).
    const QList<QWidget*> order{PortListBox,
                                ConnectButton,
                                SerialEdit,
                                ClearLogButton,
                                ReadLogButton,
                                DampingEdit,
                                SampleEdit,
                                SleepEdit,
                                DecimalEdit,
                                PressunitEdit,
                                TempunitEdit,
                                userSymbolEdit,
                                userFactorEdit,
                                passwordEdit,
                                DateTimeCheck->Button(0),
                                DateTimeCheck->Button(1),
                                DateTimeCheck->Button(2),
                                DateEdit,
                                TimeEdit,
                                ReadButton,
                                TransferButton};
    // Each widget is chained after the one before it, so the list order above is the Tab order.
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TDevicePage::ShowPorts(const QStringList& Items, int Selected) {
    // The list is rebuilt from Items; Selected is taken as the index to show.
    PortListBox->clear();
    PortListBox->addItems(Items);
    PortListBox->setCurrentIndex(Selected);
}

void TDevicePage::ShowState(const TControls& c, const TTarvo* Tarvo) {
    // Each group gets its own setting from the derived controls before the children are brought in
    // line.
    SerialPanel->setEnabled(c.SerialPanel);
    DeviceInfoPanel->setEnabled(c.DeviceInfo);
    loggerPanel->setEnabled(c.LoggerPanel);
    settingsPanel->setEnabled(c.SettingsPanel);
    ReadButton->setEnabled(c.ReadSettings);
    TransferButton->setEnabled(c.TransferSettings);
    ReadLogButton->setEnabled(c.ReadLogger);
    ClearLogButton->setEnabled(c.ClearLogger);
    // EnableChildren runs once per group, after the single buttons have been set.
    for (QWidget* g :
         std::initializer_list<QWidget*>{SerialPanel, settingsPanel, loggerPanel, DeviceInfoPanel})
        EnableChildren(g);
    // Disconnect is the connected case, where the connect button offers to disconnect.
    if (c.Disconnect) {
        ConnectButton->setText(QStringLiteral("Disconnect"));
        // repaint draws the new caption at once rather than at the next event loop pass.
        ConnectButton->repaint();
        // A connection without a logger shows "Not available" in both count labels.
        if (!c.LoggerCounts) {
            for (QLabel* l : ValueLabels(loggerPanel))
                l->setText(QStringLiteral("Not available"));
        } else if (Tarvo) {
            // The counts follow the record, which a clearing of the memory sets to 0.
            ShowCounts(*Tarvo);
        }
    } else {
        ConnectButton->setText(QStringLiteral("Connect"));
        // Without a connection, every settings list loses its selection and the symbol, factor and
        // password edits are emptied. Nothing from the last instrument stays on show.
        for (QComboBox* c :
             settingsPanel->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
            c->setCurrentIndex(-1);
        for (QLineEdit* e :
             settingsPanel->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            e->clear();
        // ClockLabel is among these labels and gets "Not connected" too. ShowClock must come after
        // this loop to empty and hide it.
        for (QLabel* l : ValueLabels(DeviceInfoPanel))
            l->setText(QStringLiteral("Not connected"));
        ShowClock(QString()); // no clock to compare without an instrument
        for (QLabel* l : ValueLabels(loggerPanel))
            l->setText(QStringLiteral("Not connected"));
    }
}

void TDevicePage::ShowCounts(const TTarvo& Tarvo) {
    // Both counts come from the record, not from the instrument directly.
    logLabel->setText(QString::number(Tarvo.ValueCount()));
    fileLabel->setText(QString::number(Tarvo.MemoryFileCount()));
}

void TDevicePage::ShowClock(const QString& Line) {
    ClockLabel->setText(Line);
    // An empty line hides the label, so a page without a clock line looks as it does with no clock
    // known.
    ClockLabel->setVisible(!Line.isEmpty());
}

void TDevicePage::ShowInstrument(const TTarvo& t, bool HasLogger) {
    // The item index is the instrument's code; a code beyond the list selects nothing.
    auto select = [](QComboBox* List, int Code) {
        // Example: SleepEdit has 14 items, so code 13 selects "12 h" and code 14 selects nothing.
        List->setCurrentIndex(Code < List->count() ? Code : -1);
    };
    select(DampingEdit, t.Damping());
    select(SampleEdit, t.Samplerate());
    select(SleepEdit, t.Sleeptimer());
    select(PressunitEdit, t.Pressunit());
    select(TempunitEdit, t.Tempunit());
    select(DecimalEdit, t.Decimalplace());
    // The symbol is trimmed before DecodeChars, so the edit holds it without padding spaces.
    QString symbol = t.UserUnitString().trimmed();
    TTarvo::DecodeChars(symbol);
    userSymbolEdit->setText(symbol);
    userFactorEdit->setText(FloatToStrG(t.UserUnitFactor()));
    // The password is padded to four digits: 42 shows as "0042" and 0 as "0000".
    passwordEdit->setText(QStringLiteral("%1").arg(t.Password(), 4, 10, QLatin1Char('0')));
    // Only a logger's clock fills the pickers; otherwise they keep their earlier date and time.
    if (HasLogger) {
        const QDateTime dt = DateTimeToQt(t.DateTime());
        DateEdit->setDate(dt.date());
        TimeEdit->setTime(dt.time());
    }
    DeviceLabel->setText(t.DeviceId());
    SoftrevLabel->setText(t.SoftwareRev());
    // With pressure unit 0 only the bar value shows, as in "x bar". With any other unit it shows
    // the value in that unit and symbol, followed by the bar value in parentheses.
    auto range = [&t](Extended Bar, Extended Unit) {
        if (t.Pressunit() != 0)
            return t.PressToStr(Unit) + u' ' + t.PressUnitStr() + QStringLiteral(" (") +
                   t.PressToStr(Bar) + QStringLiteral(" bar)");
        return t.PressToStr(Bar) + QStringLiteral(" bar");
    };
    PMinLabel->setText(range(t.PMIN(), t.PMIN_Unit()));
    PMaxLabel->setText(range(t.PMAX(), t.PMAX_Unit()));
    // A pressure type above 2 leaves the label's earlier text.
    if (t.Presstype() <= 2) PresstypeLabel->setText(PresstypeName(t.Presstype()));
    SensorSerialLabel->setText(QString::number(t.SensorSerial()));
    SerialLabel->setText(QString::number(t.Serial()));
    // The serial edit is kept equal to the label, so showing it later starts from the instrument's
    // number.
    SerialEdit->setValue(t.Serial());
    logLabel->setText(QString::number(t.ValueCount()));
    fileLabel->setText(QString::number(t.MemoryFileCount()));
}

void TDevicePage::ApplyTo(TTarvo& t) const {
    // Each list's current index is written as the code, the reverse of ShowInstrument's select.
    t.SetDamping(std::uint8_t(DampingEdit->currentIndex()));
    t.SetSamplerate(std::uint8_t(SampleEdit->currentIndex()));
    t.SetSleeptimer(std::uint8_t(SleepEdit->currentIndex()));
    t.SetPressunit(std::uint8_t(PressunitEdit->currentIndex()));
    t.SetTempunit(std::uint8_t(TempunitEdit->currentIndex()));
    t.SetDecimalplace(std::uint8_t(DecimalEdit->currentIndex()));
    t.SetUserUnitString(userSymbolEdit->text());
    double factor = 0;
    // A factor that does not parse leaves the factor already in t untouched.
    if (TryStrToFloat(userFactorEdit->text(), factor)) t.SetUserUnitFactor(factor);
    // The text holds at most four digits, so toInt gives 0 to 9999. "0000" and "" both give 0,
    // which the caption calls off.
    t.SetPassword(passwordEdit->text().toInt());
    // isHidden tells whether the edit was shown by Label4Click, even while the page itself is not
    // visible. Until then the serial number is not written.
    if (!SerialEdit->isHidden()) t.SetSerial(SerialEdit->value());
}

TTransferFields TDevicePage::TransferFields() const {
    TTransferFields fields;
    fields.Symbol = userSymbolEdit->text();
    fields.Password = passwordEdit->text();
    // Factor has a meaning only when FactorIsNumber is true, because TryStrToFloat writes it only
    // on success.
    fields.FactorIsNumber = TryStrToFloat(userFactorEdit->text(), fields.Factor);
    fields.Rate = SampleEdit->currentIndex();
    fields.Damping = DampingEdit->currentIndex();
    return fields;
}

// The order is: check the raw fields, write the checked ones back to the page, report each error,
// and stop on failure with Command and *ClockSet untouched. Only then are the settings applied to
// Settings, the time taken and the command encoded. Settings is changed only when the check
// passes.
bool TDevicePage::TransferCommand(TTarvo& Settings, QString& Command, TDateTime* ClockSet) {
    const TTransferFields fields = TransferFields();
    const TTransferCheck check = CheckTransferFields(fields);
    ShowChecked(check);
    for (const QString& error : check.Errors)
        ShowError(error);
    if (!check.Passed) return false;
    ApplyTo(Settings);
    TDateTime moment = 0;
    // withTime is false for "Do not change" or no choice; the command then carries no time and
    // ClockSet stays as the caller set it.
    const bool withTime = TransferTime(moment);
    if (withTime && ClockSet) *ClockSet = moment;
    // The serial number goes into the command only while SerialEdit is shown, matching ApplyTo.
    Command = Settings.EncodeParamStr(SerialEditShown(), withTime, moment);
    return true;
}

QString TDevicePage::PressUnitText() const {
    return PressunitEdit->currentText();
}

bool TDevicePage::FahrenheitChosen() const {
    return TempunitEdit->currentIndex() == 1;
}

void TDevicePage::ShowChecked(const TTransferCheck& Check) {
    // The fields are written back as the check left them, so the page shows what is sent. A
    // rejected factor goes back to "1" only when the check reset it.
    userSymbolEdit->setText(Check.Fields.Symbol);
    passwordEdit->setText(Check.Fields.Password);
    if (Check.FactorReset) userFactorEdit->setText(QStringLiteral("1"));
    DampingEdit->setCurrentIndex(Check.Fields.Damping);
}

bool TDevicePage::TransferTime(TDateTime& Moment) {
    // With "Use System Time" the pickers are set to now at transfer time, not at the earlier
    // click, so the clock is set to the moment of sending.
    if (DateTimeCheck->ItemIndex() == 1) {
        const QDateTime now = QDateTime::currentDateTime();
        DateEdit->setDate(now.date());
        TimeEdit->setTime(now.time());
    }
    // Choices 1 and 2 both read the pickers, so Moment is whatever the pickers show after the
    // refresh above.
    if (DateTimeCheck->ItemIndex() == 1 || DateTimeCheck->ItemIndex() == 2) {
        Moment = PickerDateTime(DateEdit, TimeEdit);
        return true;
    }
    return false;
}

void TDevicePage::ResetDateTimeChoice() {
    DateTimeCheck->SetItemIndex(0);
    // SetItemIndex emits no Clicked, so the click handler is run here to disable the pickers
    // again.
    DateTimeCheckClick();
}

void TDevicePage::DateTimeCheckClick() {
    const int i = DateTimeCheck->ItemIndex();
    // The pickers can be edited only for "Use Settings". With "Use System Time" they show the
    // current moment, greyed out.
    DateEdit->setEnabled(i == 2);
    TimeEdit->setEnabled(i == 2);
    if (i == 1) {
        const QDateTime now = QDateTime::currentDateTime();
        DateEdit->setDate(now.date());
        TimeEdit->setTime(now.time());
    }
}

void TDevicePage::Label4Click(bool CtrlHeld) {
    if (!CtrlHeld) return;
    // The count is kept across clicks, and a click without Ctrl does not reset it. The fourth
    // Ctrl-click on either caption swaps the label for the edit, which nothing here hides again.
    if (++fSerialEditClicks >= 4) {
        SerialLabel->hide();
        SerialEdit->show();
        fSerialEditClicks = 0;
    }
}

bool TDevicePage::eventFilter(QObject* Watched, QEvent* Event) {
    if ((Watched == SerialCaption || Watched == PressTypeCaption) &&
        Event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(Event);
        // Only a left-button release counts, with Ctrl checked at that moment.
        if (me->button() == Qt::LeftButton) Label4Click(me->modifiers() & Qt::ControlModifier);
    }
    // The event is always passed on, so the captions still get their own mouse handling.
    return QWidget::eventFilter(Watched, Event);
}

bool TDevicePage::SerialEditShown() const {
    // This is the same test ApplyTo uses, so the command and the record agree on whether the
    // serial number is sent.
    return !SerialEdit->isHidden();
}
