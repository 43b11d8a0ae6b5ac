// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsForm.h"

#include "app/Controls.h"
#include "app/DialogSeam.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Units.h"
#include "serial/ComLog.h"
#include "view/FilePropForm.h"
#include "view/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

// Builds three tabs: General Settings, Custom File Information and Chart Settings. Most controls
// write into fSettings as soon as the user changes them, so the working settings follow the dialog
// live. PrepareShow keeps a copy in fOld; Cancel in done and RestoreSettings bring the old values
// back.
TSettingsForm::TSettingsForm(QWidget* Parent) : QDialog(Parent), fZoom(nullptr), oldZoom(nullptr) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* main = new QVBoxLayout(this);
    fPages = new QTabWidget(this);
    fPages->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(fPages);

    // ---- General Settings ----
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("GeneralSheet"));
    auto* gl = new QVBoxLayout(general);
    // Index 1 means Metafile; any other index means Bitmap.
    ClipboardSelect = new TRadioGroup(QStringLiteral("Clipboard Graphic Format"),
                                      {QStringLiteral("Bitmap"), QStringLiteral("Metafile")});
    ClipboardSelect->setObjectName(QStringLiteral("ClipboardSelect"));
    connect(ClipboardSelect, &TRadioGroup::Clicked, this,
            [this](int i) { fSettings.ClipboardFormat = i == 1 ? ptMetafile : ptBitmap; });
    gl->addWidget(ClipboardSelect);
    auto* folderBox = new QGroupBox(QStringLiteral("Change Standard Folder"));
    folderBox->setObjectName(QStringLiteral("FolderBox"));
    auto* fl = new QGridLayout(folderBox);
    StdFolderEdit = new QLineEdit(folderBox);
    StdFolderEdit->setObjectName(QStringLiteral("StdFolderEdit"));
    // The folder can only be changed through the Change button's folder dialog.
    StdFolderEdit->setReadOnly(true);
    ChangeDirButton = new QPushButton(QStringLiteral("Change"), folderBox);
    ChangeDirButton->setObjectName(QStringLiteral("ChangeDirButton"));
    RememberDirCheck = new QCheckBox(QStringLiteral("Remember last Folder"), folderBox);
    RememberDirCheck->setObjectName(QStringLiteral("RememberDirCheck"));
    fl->addWidget(StdFolderEdit, 0, 0);
    fl->addWidget(ChangeDirButton, 0, 1);
    fl->addWidget(RememberDirCheck, 1, 0, 1, 2);
    connect(ChangeDirButton, &QPushButton::clicked, this, &TSettingsForm::ChangeDirButtonClick);
    connect(RememberDirCheck, &QCheckBox::clicked, this, &TSettingsForm::RememberDirCheckClick);
    gl->addWidget(folderBox);
    auto* serialBox = new QGroupBox(QStringLiteral("Serial Communication"));
    serialBox->setObjectName(QStringLiteral("SerialBox"));
    auto* sl = new QGridLayout(serialBox);
    ComLogCheck = new QCheckBox(QStringLiteral("Enable Communication Logging"), serialBox);
    ComLogCheck->setObjectName(QStringLiteral("ComLogCheck"));
    ShowComLogBtn = new QPushButton(QStringLiteral("Show Com Log"), serialBox);
    ShowComLogBtn->setObjectName(QStringLiteral("ShowComLogBtn"));
    ReconnectCheck = new QCheckBox(QStringLiteral("Reconnect automatically"), serialBox);
    ReconnectCheck->setObjectName(QStringLiteral("ReconnectCheck"));
    ReconnectCheck->setToolTip(
        QStringLiteral("Connect again when an unplugged instrument comes back (for 5 minutes)"));
    sl->addWidget(ComLogCheck, 0, 0);
    sl->addWidget(ShowComLogBtn, 0, 1);
    sl->addWidget(ReconnectCheck, 1, 0, 1, 2);
    sl->setColumnStretch(0, 1);
    connect(ReconnectCheck, &QCheckBox::clicked, this,
            [this](bool on) { fSettings.AutoReconnect = on; });
    // These checks listen to clicked rather than toggled: PrepareShow's setChecked calls do not
    // emit clicked, so only the user's own click reaches fSettings.
    connect(ComLogCheck, &QCheckBox::clicked, this, [this](bool on) { fSettings.DoComLog = on; });
    connect(ShowComLogBtn, &QPushButton::clicked, this, &TSettingsForm::ShowComLogBtnClick);
    gl->addWidget(serialBox);
    gl->addStretch();
    fPages->addTab(general, QStringLiteral("General Settings"));

    // ---- Custom File Information ----
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("UserInfoSheet"));
    auto* il = new QVBoxLayout(info);
    AddInfoCheck = new QCheckBox(QStringLiteral("Always add Values below to new Logger Files"));
    AddInfoCheck->setObjectName(QStringLiteral("AddInfoCheck"));
    // The flag is set first; AddInfoCheckClick then enables the panel and its rows to match.
    connect(AddInfoCheck, &QCheckBox::clicked, this, [this](bool on) {
        fSettings.AddUserInfo = on;
        AddInfoCheckClick();
    });
    il->addWidget(AddInfoCheck);
    UserInfoPanel = new QGroupBox(info);
    UserInfoPanel->setObjectName(QStringLiteral("UserInfoPanel"));
    auto* ul = new QGridLayout(UserInfoPanel);
    auto* nameHead = new QLabel(QStringLiteral("Name"), UserInfoPanel);
    nameHead->setObjectName(QStringLiteral("NameHeadLabel"));
    auto* valueHead = new QLabel(QStringLiteral("Value"), UserInfoPanel);
    valueHead->setObjectName(QStringLiteral("ValueHeadLabel"));
    ul->addWidget(nameHead, 0, 1);
    ul->addWidget(valueHead, 0, 2);
    for (int i = 0; i < UserInfoRows; ++i) {
        fEnabled[i] = new QCheckBox(UserInfoPanel);
        fEnabled[i]->setObjectName(QStringLiteral("Enabled%1").arg(i));
        // The texts present at construction; ShowUserRows refreshes them from the loaded settings.
        fName[i] = new QLineEdit(fSettings.UserInfo[std::size_t(i)].Name, UserInfoPanel);
        fName[i]->setObjectName(QStringLiteral("Name%1").arg(i));
        fValue[i] = new QLineEdit(fSettings.UserInfo[std::size_t(i)].Value, UserInfoPanel);
        fValue[i]->setObjectName(QStringLiteral("Value%1").arg(i));
        RefuseSemicolon(fName[i], QStringLiteral("the name of entry %1").arg(i + 1));
        RefuseSemicolon(fValue[i], QStringLiteral("the value of entry %1").arg(i + 1));
        ul->addWidget(fEnabled[i], i + 1, 0);
        ul->addWidget(fName[i], i + 1, 1);
        ul->addWidget(fValue[i], i + 1, 2);
        // The entries have no field of the dialog: each edit goes straight into the object.
        TUserInfoRow& row = fSettings.UserInfo[std::size_t(i)];
        connect(fEnabled[i], &QCheckBox::toggled, this, [&row](bool on) { row.Enabled = on; });
        connect(fName[i], &QLineEdit::textChanged, this,
                [&row](const QString& t) { row.Name = t; });
        connect(fValue[i], &QLineEdit::textChanged, this,
                [&row](const QString& t) { row.Value = t; });
        // Only a click re-greys the row's fields; toggling alone does not.
        connect(fEnabled[i], &QCheckBox::clicked, this, &TSettingsForm::UpdateRowStates);
    }
    ul->setColumnStretch(1, 1);
    ul->setColumnStretch(2, 2);
    il->addWidget(UserInfoPanel);
    il->addStretch();
    fPages->addTab(info, QStringLiteral("Custom File Information"));

    // ---- Chart Settings ----
    auto* chart = new QWidget;
    chart->setObjectName(QStringLiteral("ChartSheet"));
    auto* cl = new QGridLayout(chart);
    auto* pressColorLabel = new QLabel(QStringLiteral("Colour Pressure Channel"));
    ColorsPress = new TColorList;
    ColorsPress->setObjectName(QStringLiteral("ColorsPress"));
    auto* tempColorLabel = new QLabel(QStringLiteral("Colour Temperature Channel"));
    ColorsTemp = new TColorList;
    ColorsTemp->setObjectName(QStringLiteral("ColorsTemp"));
    // activated fires only on the user's choice, not when PrepareShow calls SelectColor.
    connect(ColorsPress, qOverload<int>(&QComboBox::activated), this,
            [this](int) { fSettings.PressColor = ColorsPress->SelectedColor(); });
    connect(ColorsTemp, qOverload<int>(&QComboBox::activated), this,
            [this](int) { fSettings.TempColor = ColorsTemp->SelectedColor(); });
    cl->addWidget(pressColorLabel, 0, 0);
    cl->addWidget(ColorsPress, 1, 0);
    cl->addWidget(tempColorLabel, 0, 1);
    cl->addWidget(ColorsTemp, 1, 1);
    SmoothCheck = new QCheckBox(QStringLiteral("Smooth Scale edges"));
    SmoothCheck->setObjectName(QStringLiteral("SmoothCheck"));
    connect(SmoothCheck, &QCheckBox::clicked, this,
            [this](bool on) { fSettings.SmoothScales = on; });
    cl->addWidget(SmoothCheck, 2, 0);
    StatsLineCheck =
        new QCheckBox(QStringLiteral("Statistics of the visible range below the chart"));
    StatsLineCheck->setObjectName(QStringLiteral("StatsLineCheck"));
    connect(StatsLineCheck, &QCheckBox::clicked, this,
            [this](bool on) { fSettings.StatsLine = on; });
    auto* printBox = new QGroupBox(QStringLiteral("Print Details"));
    printBox->setObjectName(QStringLiteral("PrintBox"));
    auto* pl = new QHBoxLayout(printBox);
    PrintDetailBar = new QSlider(Qt::Horizontal, printBox);
    PrintDetailBar->setObjectName(QStringLiteral("PrintDetailBar"));
    PrintDetailBar->setRange(0, 50);
    PrintDetailBar->setTickInterval(10);
    PrintDetailBar->setTickPosition(QSlider::TicksBelow);
    connect(PrintDetailBar, &QSlider::valueChanged, this,
            [this](int pos) { fSettings.PrintResolution = 50 - pos; });
    pl->addWidget(new QLabel(QStringLiteral("Low"), printBox));
    pl->addWidget(PrintDetailBar, 1);
    pl->addWidget(new QLabel(QStringLiteral("High"), printBox));
    cl->addWidget(printBox, 2, 1);
    ZoomBox = new QGroupBox(QStringLiteral("Manual Zoom"));
    ZoomBox->setObjectName(QStringLiteral("ZoomBox"));
    auto* zl = new QGridLayout(ZoomBox);
    zl->addWidget(new QLabel(QStringLiteral("Scale Min."), ZoomBox), 0, 1);
    zl->addWidget(new QLabel(QStringLiteral("Scale Max."), ZoomBox), 0, 2);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(ZoomBox);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    PressMin = edit("PressMin");
    PressMax = edit("PressMax");
    TempMin = edit("TempMin");
    TempMax = edit("TempMax");
    auto timeEdit = [this](const char* name) {
        auto* e = new QTimeEdit(ZoomBox);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    auto dateEdit = [this](const char* name) {
        auto* e = new QDateEdit(ZoomBox);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumDate(QDate(1899, 12, 30));
        e->setCalendarPopup(true);
        return e;
    };
    TimeMin = timeEdit("TimeMin");
    TimeMax = timeEdit("TimeMax");
    DateMin = dateEdit("DateMin");
    DateMax = dateEdit("DateMax");
    zl->addWidget(new QLabel(QStringLiteral("Pressure"), ZoomBox), 1, 0);
    zl->addWidget(PressMin, 1, 1);
    zl->addWidget(PressMax, 1, 2);
    zl->addWidget(new QLabel(QStringLiteral("Temperatur"), ZoomBox), 2, 0);
    zl->addWidget(TempMin, 2, 1);
    zl->addWidget(TempMax, 2, 2);
    zl->addWidget(new QLabel(QStringLiteral("Time / Date"), ZoomBox), 3, 0);
    zl->addWidget(TimeMin, 3, 1);
    zl->addWidget(TimeMax, 3, 2);
    zl->addWidget(DateMin, 4, 1);
    zl->addWidget(DateMax, 4, 2);
    Button1 = new QPushButton(QStringLiteral("Apply"), ZoomBox);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TSettingsForm::ApplyClick);
    zl->addWidget(Button1, 5, 2, Qt::AlignRight);
    cl->addWidget(ZoomBox, 3, 0, 1, 2);
    cl->addWidget(StatsLineCheck, 4, 0, 1, 2);
    LimitsBox = new QGroupBox(QStringLiteral("Limits"));
    LimitsBox->setObjectName(QStringLiteral("LimitsBox"));
    auto* ll = new QGridLayout(LimitsBox);
    ll->addWidget(new QLabel(QStringLiteral("Low limit"), LimitsBox), 0, 1);
    ll->addWidget(new QLabel(QStringLiteral("High limit"), LimitsBox), 0, 2);
    ll->addWidget(new QLabel(QStringLiteral("Unit"), LimitsBox), 0, 3);
    // Each logfile shows them converted into its own unit.
    PressUnitSelect = new QComboBox(LimitsBox);
    PressUnitSelect->setObjectName(QStringLiteral("PressLimitUnit"));
    // The combo box index equals the unit code, so the index is stored directly as the limit unit.
    for (int code = 0; code < PressUnitCount; ++code)
        PressUnitSelect->addItem(PressUnitName(std::uint8_t(code)));
    TempUnitSelect = new QComboBox(LimitsBox);
    TempUnitSelect->setObjectName(QStringLiteral("TempLimitUnit"));
    // Temperature has three unit codes, 0 to 2, listed in code order.
    for (int code = 0; code < 3; ++code)
        TempUnitSelect->addItem(TempUnitName(std::uint8_t(code)));
    connect(PressUnitSelect, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { fSettings.PressLimitUnit = i; });
    connect(TempUnitSelect, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { fSettings.TempLimitUnit = i; });
    ll->addWidget(PressUnitSelect, 1, 3);
    ll->addWidget(TempUnitSelect, 2, 3);
    const auto limitEdit = [this](const char* Name) {
        auto* e = new QLineEdit(LimitsBox);
        e->setObjectName(QString::fromLatin1(Name));
        e->setPlaceholderText(QStringLiteral("none"));
        e->setClearButtonEnabled(true);
        return e;
    };
    PressLowLimit = limitEdit("PressLowLimit");
    PressHighLimit = limitEdit("PressHighLimit");
    TempLowLimit = limitEdit("TempLowLimit");
    TempHighLimit = limitEdit("TempHighLimit");
    ll->addWidget(new QLabel(QStringLiteral("Pressure"), LimitsBox), 1, 0);
    ll->addWidget(PressLowLimit, 1, 1);
    ll->addWidget(PressHighLimit, 1, 2);
    ll->addWidget(new QLabel(QStringLiteral("Temperature"), LimitsBox), 2, 0);
    ll->addWidget(TempLowLimit, 2, 1);
    ll->addWidget(TempHighLimit, 2, 2);
    // Like the other controls, a field that reads as a limit is taken at once.
    for (QLineEdit* e : {PressLowLimit, PressHighLimit, TempLowLimit, TempHighLimit})
        connect(e, &QLineEdit::textEdited, this, [this] { TakeLimits(false); });
    cl->addWidget(LimitsBox, 5, 0, 1, 2);
    cl->setRowStretch(6, 1);
    fPages->addTab(chart, QStringLiteral("Chart Settings"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("OK"));
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Focus never makes OK the default button.
    OkBtn->setAutoDefault(false);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);
    resize(520, 520);
    // The zoom box starts greyed with "NA" until SetZoom supplies bounds.
    DisableZoom();
}

TSettingsForm::~TSettingsForm() = default;

void TSettingsForm::LoadDefaults() {
    fSettings.Load();
    // The rows are refreshed after loading, so the fields show the loaded entries.
    ShowUserRows();
}

void TSettingsForm::SaveDefaults() {
    fSettings.Save(); // a store that cannot be written is left as it is, silently
}

void TSettingsForm::ShowUserRows() {
    for (int i = 0; i < UserInfoRows; ++i) {
        // A copy: the setters below fire toggled and textChanged, which write into this same row.
        const TUserInfoRow row = fSettings.UserInfo[std::size_t(i)];
        fEnabled[i]->setChecked(row.Enabled);
        fName[i]->setText(row.Name);
        fValue[i]->setText(row.Value);
    }
}

void TSettingsForm::UpdateRowStates() {
    for (int i = 0; i < UserInfoRows; ++i) {
        fName[i]->setEnabled(fEnabled[i]->isChecked());
        fValue[i]->setEnabled(fEnabled[i]->isChecked());
    }
}

void TSettingsForm::AddInfoCheckClick() {
    // Reads the check itself, so the method gives the same result after a user click and after
    // PrepareShow's setChecked.
    fSettings.AddUserInfo = AddInfoCheck->isChecked();
    UserInfoPanel->setEnabled(fSettings.AddUserInfo);
    EnableChildren(UserInfoPanel);
    UpdateRowStates();
}

void TSettingsForm::RememberDirCheckClick() {
    fSettings.RememberDir = RememberDirCheck->isChecked();
    // With the option on, the fixed folder cannot be edited. Turning it off shows LastDir as the
    // folder.
    StdFolderEdit->setEnabled(!fSettings.RememberDir);
    ChangeDirButton->setEnabled(!fSettings.RememberDir);
    if (!fSettings.RememberDir) StdFolderEdit->setText(fSettings.LastDir);
}

void TSettingsForm::ChangeDirButtonClick() {
    TFileDialogRequest r;
    r.Kind = fdFolder;
    r.Title = QStringLiteral("Select a directory");
    r.Directory = fSettings.LastDir;
    const QString folder = FileDialog(r);
    // An empty result means the dialog was cancelled; the folder stays as it was.
    if (folder.isEmpty()) return;
    fSettings.LastDir = folder;
    StdFolderEdit->setText(folder);
}

void TSettingsForm::ShowComLogBtnClick() {
    // The folder holds what was sent and received: never one another user could read or
    // has put in our way.
    const QString folder = OpenPrivateLogFolder();
    // An empty folder means the log folder could not be opened; the error names the folder.
    if (folder.isEmpty()) {
        ShowError(QStringLiteral("Cannot open the communication log folder ") + ComLogFolder());
        return;
    }
    TFileDialogRequest r;
    r.Kind = fdOpen;
    r.Title = QStringLiteral("Open Com Log");
    r.Directory = folder;
    r.Filter = QStringLiteral("Textfiles (*.txt)|*.TXT");
    r.DefaultExt = QStringLiteral("txt");
    const QString file = FileDialog(r);
    // Without a program for text files the user is told where the log is.
    if (!file.isEmpty() && !OpenWithShell(file))
        MessageDlg(QStringLiteral("No program was found to open ") + file, mtInformation, mbOKOnly);
}

void TSettingsForm::PrepareShow() {
    // The snapshot that Cancel in done and RestoreSettings restore from. It must be taken before
    // any control writes into fSettings.
    fOld = fSettings;
    oldZoom.AssignBounds(fZoom);
    const TAppSettings& v = fSettings;
    ShowUserRows();
    UpdateRowStates();
    // The lists are filled before SelectColor, so the setting's colour is among the entries to
    // select.
    ColorsPress->Fill();
    ColorsTemp->Fill();
    ColorsTemp->SelectColor(v.TempColor);
    ColorsPress->SelectColor(v.PressColor);
    AddInfoCheck->setChecked(v.AddUserInfo);
    // Called by hand because setChecked does not emit clicked; this brings the panel and rows into
    // line with the check.
    AddInfoCheckClick();
    StdFolderEdit->setText(v.LastDir);
    RememberDirCheck->setChecked(v.RememberDir);
    StdFolderEdit->setEnabled(!v.RememberDir);
    ChangeDirButton->setEnabled(!v.RememberDir);
    SmoothCheck->setChecked(v.SmoothScales);
    StatsLineCheck->setChecked(v.StatsLine);
    ShowLimits();
    {
        const int res = v.PrintResolution;
        // For example, a setting of 40 puts the slider at 10, and valueChanged writes back 50 − 10
        // = 40. A setting of 70 would clamp the slider to 0 and write 50, so the next line
        // restores 70.
        PrintDetailBar->setValue(50 - res);
        fSettings.PrintResolution = res; // the slider's own clamp must not change the setting
    }
    ComLogCheck->setChecked(v.DoComLog);
    ReconnectCheck->setChecked(v.AutoReconnect);
    ClipboardSelect->SetItemIndex(int(v.ClipboardFormat));
    // Focus starts on Cancel.
    CancelBtn->setFocus();
}

int TSettingsForm::ShowModalOn(TPage Page) {
    // Page's integer value is the tab index, so its order must match the order in which the tabs
    // were added. The tab is chosen before PrepareShow runs.
    fPages->setCurrentIndex(int(Page));
    PrepareShow();
    CancelBtn->setDefault(false);
    return ExecModal(*this);
}

bool TSettingsForm::ShowModal(bool ChartPage) {
    // True only when the dialog was accepted, which requires done's limit check to pass.
    return ShowModalOn(ChartPage ? pgChart : pgGeneral) == QDialog::Accepted;
}

void TSettingsForm::RestoreSettings() {
    // Depends on fOld and oldZoom, both set by PrepareShow; SetZoom also refreshes oldZoom.
    fSettings.RestoreFrom(fOld);
    fZoom.AssignBounds(oldZoom);
}

void TSettingsForm::ShowZoomValue(QLineEdit* Edit, double Value) {
    // NaN stands for a bound the zoom lacks. The field shows "NA" and is disabled, and ApplyClick
    // and CheckForm skip a pair unless both of its edits are enabled.
    if (std::isnan(Value)) {
        Edit->setText(QStringLiteral("NA"));
        Edit->setEnabled(false);
    } else {
        Edit->setText(FloatToStrG(Value));
        Edit->setEnabled(true);
    }
}

void TSettingsForm::ShowZoomTime(QTimeEdit* Time, QDateEdit* Date, double Value) {
    const bool set = !std::isnan(Value);
    // A missing time is decoded from 0.0, so the pickers still hold a valid value while they are
    // disabled.
    const TDateParts p = DecodeDateTime(set ? Value : 0.0);
    Time->setTime(QTime(p.Hour, p.Minute, p.Second, p.MSec));
    Date->setDate(QDate(p.Year, p.Month, p.Day));
    Time->setEnabled(set);
    Date->setEnabled(set);
}

void TSettingsForm::SetZoom(const TZoom& Value) {
    // Both the working zoom and the old zoom take the new bounds, so a later RestoreSettings
    // returns to this zoom rather than an earlier one.
    fZoom.AssignBounds(Value);
    oldZoom.AssignBounds(Value);
    ZoomBox->setEnabled(true);
    // Enabling every child undoes DisableZoom; ShowZoomValue and ShowZoomTime then disable the
    // fields with missing bounds again.
    for (QWidget* w : ZoomBox->findChildren<QWidget*>())
        w->setEnabled(true);
    ShowZoomValue(PressMin, fZoom.PressMin());
    ShowZoomValue(PressMax, fZoom.PressMax());
    ShowZoomValue(TempMin, fZoom.TempMin());
    ShowZoomValue(TempMax, fZoom.TempMax());
    ShowZoomTime(TimeMin, DateMin, fZoom.TimeMin());
    ShowZoomTime(TimeMax, DateMax, fZoom.TimeMax());
}

void TSettingsForm::DisableZoom() {
    // Only the four number fields are reset to "NA"; the time and date pickers keep their values.
    for (QLineEdit* e : {PressMin, PressMax, TempMin, TempMax})
        e->setText(QStringLiteral("NA"));
    ZoomBox->setEnabled(false);
}

// Checks in order: min parses, max parses, max is not below min. It stops at the first failure, by
// which time Min may already be written. Equal values pass: 3 and 3 are accepted, while min 5 with
// max 3 is refused.
bool TSettingsForm::CheckPair(QLineEdit* MinEdit, QLineEdit* MaxEdit, double& Min, double& Max) {
    if (!TryStrToFloat(MinEdit->text(), Min)) {
        ShowError(MinEdit->text() + QStringLiteral(" is not a valid floating-point number"));
        return false;
    }
    if (!TryStrToFloat(MaxEdit->text(), Max)) {
        ShowError(MaxEdit->text() + QStringLiteral(" is not a valid floating-point number"));
        return false;
    }
    if (Max < Min) {
        ShowError(QStringLiteral("Minimum Value must be less than Maximum Value "));
        return false;
    }
    return true;
}

void TSettingsForm::ReadTimeRange(double& Start, double& End) const {
    Start = PickerDateTime(DateMin, TimeMin);
    End = PickerDateTime(DateMax, TimeMax);
}

void TSettingsForm::ApplyClick() {
    double lo = 0, hi = 0;
    // Each enabled pair is stored as soon as it passes. If a later check fails, the pairs already
    // stored stay in fZoom.
    if (PressMin->isEnabled() && PressMax->isEnabled()) {
        if (!CheckPair(PressMin, PressMax, lo, hi)) return;
        fZoom.SetPressMin(lo);
        fZoom.SetPressMax(hi);
    }
    if (TempMin->isEnabled() && TempMax->isEnabled()) {
        if (!CheckPair(TempMin, TempMax, lo, hi)) return;
        fZoom.SetTempMin(lo);
        fZoom.SetTempMax(hi);
    }
    double start = 0, end = 0;
    ReadTimeRange(start, end);
    // The end must be strictly later than the start. OnApply runs only after the time range is
    // stored; on an error, only the time range is left out.
    if (end > start) {
        fZoom.SetTimeMin(start);
        fZoom.SetTimeMax(end);
        if (OnApply) OnApply();
    } else {
        ShowError(QStringLiteral("Start Time must be earlier than End Time"));
    }
}

// The same checks as ApplyClick, but nothing is stored. Here only an end earlier than the start
// fails.
bool TSettingsForm::CheckForm() {
    double lo = 0, hi = 0;
    if (PressMin->isEnabled() && PressMax->isEnabled() && !CheckPair(PressMin, PressMax, lo, hi))
        return false;
    if (TempMin->isEnabled() && TempMax->isEnabled() && !CheckPair(TempMin, TempMax, lo, hi))
        return false;
    double start = 0, end = 0;
    ReadTimeRange(start, end);
    if (end < start) {
        ShowError(QStringLiteral("Start Time must be earlier than End Time"));
        return false;
    }
    return true;
}

void TSettingsForm::ShowLimits() {
    const auto show = [](QLineEdit* Edit, bool Has, double Value) {
        // A limit that is absent leaves the field empty, so its "none" placeholder shows.
        Edit->setText(Has ? FloatToStrG(Value) : QString());
    };
    show(PressLowLimit, fSettings.PressLimits.HasLow, fSettings.PressLimits.Low);
    show(PressHighLimit, fSettings.PressLimits.HasHigh, fSettings.PressLimits.High);
    show(TempLowLimit, fSettings.TempLimits.HasLow, fSettings.TempLimits.Low);
    show(TempHighLimit, fSettings.TempLimits.HasHigh, fSettings.TempLimits.High);
    // The stored unit code is used directly as the combo box index.
    PressUnitSelect->setCurrentIndex(fSettings.PressLimitUnit);
    TempUnitSelect->setCurrentIndex(fSettings.TempLimitUnit);
}

// Builds both pairs in local variables and writes them into fSettings only when all four fields
// pass, so one bad field leaves both pairs as they were. With Tell false it stays silent while the
// user types; with Tell true, from OK, it shows the error and focuses the field.
bool TSettingsForm::TakeLimits(bool Tell) {
    // An empty field is no limit.
    const auto read = [Tell](QLineEdit* Edit, bool& Has, double& Value) {
        const QString text = Edit->text().trimmed();
        Has = !text.isEmpty();
        Value = 0;
        if (!Has) return true;
        // A number that parses but is not finite is refused like text that does not parse.
        if (TryStrToFloat(text, Value) && std::isfinite(Value)) return true;
        if (Tell) {
            ShowError(text + QStringLiteral(" is not a valid floating-point number"));
            Edit->setFocus();
        }
        return false;
    };
    const auto pair = [&read, Tell](QLineEdit* Low, QLineEdit* High, const QString& What,
                                    TLimits& Limits) {
        if (!read(Low, Limits.HasLow, Limits.Low) || !read(High, Limits.HasHigh, Limits.High))
            return false;
        // Equal limits pass. For example, low 5 with high 3 is refused and focus goes to the high
        // field.
        if (Limits.HasLow && Limits.HasHigh && Limits.High < Limits.Low) {
            if (Tell) {
                ShowError(QStringLiteral("The high limit of ") + What +
                          QStringLiteral(" must not be below its low limit"));
                High->setFocus();
            }
            return false;
        }
        return true;
    };
    TLimits press, temp;
    if (!pair(PressLowLimit, PressHighLimit, QStringLiteral("pressure"), press) ||
        !pair(TempLowLimit, TempHighLimit, QStringLiteral("temperature"), temp))
        return false;
    fSettings.PressLimits = press;
    fSettings.TempLimits = temp;
    return true;
}

void TSettingsForm::done(int Result) {
    // Returning without calling QDialog::done keeps the dialog open, so the user can correct the
    // field.
    if (Result == QDialog::Accepted && !TakeLimits(true)) return;
    // The fields take their limits at once: Cancel takes them back, with or without a zoom.
    if (Result != QDialog::Accepted) {
        // Only the limits and their units are taken back here; the other settings stay as the
        // controls left them.
        fSettings.PressLimits = fOld.PressLimits;
        fSettings.TempLimits = fOld.TempLimits;
        fSettings.PressLimitUnit = fOld.PressLimitUnit;
        fSettings.TempLimitUnit = fOld.TempLimitUnit;
    }
    QDialog::done(Result);
}
