// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainForm.h"

#include "app/AboutBox.h"
#include "app/Controls.h"
#include "app/DialogSeam.h"
#include "app/FileCommands.h"
#include "app/LivePanel.h"
#include "app/LogfileList.h"
#include "app/SettingsForm.h"
#include "app/WaitForm.h"
#include "app/ZoomCursor.h"
#include "device/LiveRecorder.h"
#include "device/TransferChecks.h"
#include "logdata/LogfileText.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Messages.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/DeviceWatcher.h"
#include "serial/PortList.h"
#include "serial/SerialUnit.h"
#include "view/AsciiExpForm.h"
#include "view/ChartPrinter.h"
#include "view/ChartSettings.h"
#include "view/DataSet.h"
#include "view/FilePropForm.h"
#include "view/LogChart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace {
QLabel* MakeLabel(const QString& Name, const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(Name);
    return l;
}

QComboBox* MakeList(const QString& Name, const QStringList& Items, QWidget* Parent) {
    auto* c = new QComboBox(Parent);
    c->setObjectName(Name);
    c->addItems(Items);
    c->setCurrentIndex(-1);
    return c;
}

// The value labels of a group: its label children whose name does not begin with "Label".
QList<QLabel*> ValueLabels(QWidget* Group) {
    QList<QLabel*> result;
    for (QLabel* l : Group->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!l->objectName().startsWith(QLatin1String("Label"))) result << l;
    return result;
}

// Marks a user command as running for its lifetime; false when one already runs, and the
// new one is then dropped.
class TCommandScope {
public:
    explicit TCommandScope(bool& Running) : fRunning(Running), fEntered(!Running) {
        if (fEntered) fRunning = true;
    }
    ~TCommandScope() {
        if (fEntered) fRunning = false;
    }
    TCommandScope(const TCommandScope&) = delete;
    TCommandScope& operator=(const TCommandScope&) = delete;
    explicit operator bool() const { return fEntered; }

private:
    bool& fRunning;
    bool fEntered;
};

// The port drop-down tells when the user opens it, so that it can be refilled first.
class TPortListBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
    // The whole name of the longest port: QComboBox keeps the least size it had before its
    // first items, which would let a narrow window cut the names.
    QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

TMainForm::TMainForm(std::unique_ptr<IDeviceLink> Link, QWidget* Parent)
    : QMainWindow(Parent), fLink(std::move(Link)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("TarvoView PC Interface[*]"));
    if (!fLink) fLink = std::make_unique<TSerialUnitLink>();

    BuildMenus();
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* cl = new QVBoxLayout(central);
    cl->setContentsMargins(4, 4, 4, 0);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Device Settings"));
    PageControl1->setTabToolTip(0, QStringLiteral("Device Settings and Logdata Download"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Logger Memory"));
    PageControl1->setTabToolTip(1, QStringLiteral("Display downloaded Logdata"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Live Measurement"));
    PageControl1->setTabToolTip(2, QStringLiteral("Capture data via USB and display "));
    BuildDevicePage(TabSheet1);
    auto* p2 = new QVBoxLayout(TabSheet2);
    p2->setContentsMargins(4, 4, 4, 4);
    DataSet = new TDataSet(TabSheet2);
    p2->addWidget(DataSet);
    // The measuring read-out sits beside the data view's tabs and moves with it.
    MeasurePanel = DataSet->MeasurePanel();
    BuildLivePage(TabSheet3);
    cl->addWidget(PageControl1, 1);
    fList = new TLogfileList(central);
    ListViewPanel = fList;
    fileView = fList->fileView;
    FileToolBar = fList->FileToolBar;
    SaveButton = fList->SaveButton;
    SaveAllButton = fList->SaveAllButton;
    PropsButton = fList->PropsButton;
    DeleteButton = fList->DeleteButton;
    BorderShape1 = fList->BorderShape1;
    LogfileInfoPanel = fList->LogfileInfoPanel;
    connect(fList, &TLogfileList::RowSelected, this, &TMainForm::fileViewSelectItem);
    connect(SaveButton, &QAction::triggered, this, &TMainForm::SaveMenuItemClick);
    connect(SaveAllButton, &QAction::triggered, this, &TMainForm::SaveAllClick);
    connect(DeleteButton, &QAction::triggered, this, &TMainForm::DeleteButtonClick);
    // The properties dialog, created once, opens for the file list's selected logfile, on
    // whichever page: the list and its tool bar stand beside all of them.
    TFilePropForm::Attach(
        PropsButton, this, [this]() -> TTarvo& { return Tarvo(); },
        [this] { return SelectedFile(); });
    connect(PropsMenuItem, &QAction::triggered, PropsButton, &QAction::trigger);
    cl->addWidget(fList);
    setCentralWidget(central);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);

    // FormCreate
    fLocaleFormat = QLocale();
    RegisterCursor(crZoom, CreateZoomCursor());
    SwitchAppState();
    fTarvo = std::make_unique<TTarvo>();
    fTarvo->SetOnFileLoad([this](TLogfile& Logfile) { OnLogfileLoad(Logfile); });
    fSettingsForm = new TSettingsForm(this);
    fFiles = std::make_unique<TFileCommands>(*this, *fTarvo, *fSettingsForm);
    DataSet->Chart().Attach({[this] { return GetIndex(); },
                             [this](int I) { return fTarvo->GetFile(I); },
                             [this] { return (fState.Flags() & (asLogData | asLiveData)) != 0; }},
                            std::make_unique<TChartSettingsOf<TSettingsForm>>(*fSettingsForm));
    DataSet->Chart().AttachPrinting({[this]() -> const TTarvo* { return fTarvo.get(); },
                                     [this] { return fSettingsForm->PrintResolution(); }});
    DataSet->Chart().SetZoomCursor(CustomCursor(crZoom));
    // The text export asks for its file in the settings' last folder, which it leaves as is.
    DataSet->Chart().AsciiExpForm()->AskFileName =
        [this](const QString& Title, const QString& Filter, const QString& Ext) {
            return FileDialog({fdSave, Title, fSettingsForm->LastDir(), QString(), Filter, Ext});
        };
    // A picture is asked for in the last folder, which then becomes the picture's folder.
    DataSet->Chart().AttachPictures(
        {[this](const QString& Title, const QString& Filter, const QString& Ext) {
             return FileDialog({fdSave, Title, fSettingsForm->LastDir(), QString(), Filter, Ext});
         },
         [this](const QString& File) { fSettingsForm->SetLastDir(FolderOf(File)); },
         [this] { return fSettingsForm->ClipboardFormat() == ptMetafile; }});
    connect(this, &TMainForm::LoadDataView, &DataSet->Chart(), &TChartPage::LoadLogChart);
    connect(this, &TMainForm::LoadDataView, this,
            [this](int I) { DataSet->LoadStringGrid(fTarvo->GetFile(I)); });
    fWaitForm = new TWaitForm(this);
    fDevice = std::make_unique<TDeviceOps>(*this, *fLink, *fTarvo);
    fRecorder = new TLiveRecorder(*this, *fDevice, *fLink, *fTarvo, this);
    connect(fRecorder, &TLiveRecorder::ValueReceived, this, &TMainForm::AddLiveData);
    connect(fRecorder, &TLiveRecorder::Finished, this, &TMainForm::LiveFinished);
    connect(SerialLink(), &TSerialLink::DeviceLost, this,
            [this] { DevicesChanged(true, GetComPortNames()); });
    // Plugging and unplugging: the port list follows, and losing the open port ends the
    // connection.
    auto* watcher = new TDeviceWatcher(this);
    connect(watcher, &TDeviceWatcher::DeviceChange, this, [this](int Code) {
        if (Code == DeviceArrival || Code == DeviceRemoveComplete)
            DevicesChanged(Code == DeviceRemoveComplete, GetComPortNames());
    });
    // Every way of changing the page runs the page logic once: a click, the keys on the tab
    // bar, or SwitchAppState hiding the page shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TMainForm::PageControl1Change);
    resize(1024, 700);
}

TMainForm::~TMainForm() {
    fTarvo->SetOnFileLoad({});
}

void TMainForm::BuildMenus() {
    // Mnemonics (&) are unique among their siblings; the captions read as before.
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    OpenMenuItem =
        FileMenu->addAction(QStringLiteral("&Open"), this, &TMainForm::OpenMenuItemClick);
    OpenMenuItem->setObjectName(QStringLiteral("OpenMenuItem"));
    OpenMenuItem->setShortcut(QKeySequence::Open);
    FileMenu->addSeparator();
    SaveMenuItem =
        FileMenu->addAction(QStringLiteral("&Save"), this, &TMainForm::SaveMenuItemClick);
    SaveMenuItem->setObjectName(QStringLiteral("SaveMenuItem"));
    SaveMenuItem->setShortcut(QKeySequence::Save);
    SaveAllMenuItem =
        FileMenu->addAction(QStringLiteral("Save &All"), this, &TMainForm::SaveAllClick);
    SaveAllMenuItem->setObjectName(QStringLiteral("SaveAllMenuItem"));
    SaveAllMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    PropsMenuItem = FileMenu->addAction(QStringLiteral("P&roperties"));
    PropsMenuItem->setObjectName(QStringLiteral("PropsMenuItem"));
    DeleteMenuItem =
        FileMenu->addAction(QStringLiteral("&Delete File"), this, &TMainForm::DeleteButtonClick);
    DeleteMenuItem->setObjectName(QStringLiteral("DeleteMenuItem"));
    FileMenu->addSeparator();
    Close = FileMenu->addAction(QStringLiteral("&Close"), this, &TMainForm::CloseClick);
    Close->setObjectName(QStringLiteral("Close"));
    // "Close" leaves without asking; the platform's quit key closes the window as its close
    // button does, so that unsaved data is asked about.
    QuitShortcut = new QAction(QStringLiteral("Quit"), this);
    QuitShortcut->setObjectName(QStringLiteral("QuitShortcut"));
    QuitShortcut->setShortcut(QKeySequence::Quit);
    QuitShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(QuitShortcut, &QAction::triggered, this, &QWidget::close);
    addAction(QuitShortcut);

    DeviceMenu = menuBar()->addMenu(QStringLiteral("&Device"));
    DeviceMenu->setObjectName(QStringLiteral("DeviceMenu"));
    ConnectMenuItem =
        DeviceMenu->addAction(QStringLiteral("&Connect"), this, &TMainForm::ConnectButtonClick);
    ConnectMenuItem->setObjectName(QStringLiteral("ConnectMenuItem"));
    DeviceMenu->addSeparator();
    ReadMenuItem =
        DeviceMenu->addAction(QStringLiteral("&Read settings"), this, &TMainForm::ReadButtonClick);
    ReadMenuItem->setObjectName(QStringLiteral("ReadMenuItem"));
    TransferMenuItem = DeviceMenu->addAction(QStringLiteral("&Transfer settings"), this,
                                             &TMainForm::TransferButtonClick);
    TransferMenuItem->setObjectName(QStringLiteral("TransferMenuItem"));
    DeviceMenu->addSeparator();
    ReadLogMenuItem = DeviceMenu->addAction(QStringLiteral("Read &out Logger Memory"), this,
                                            &TMainForm::ReadLogButtonClick);
    ReadLogMenuItem->setObjectName(QStringLiteral("ReadLogMenuItem"));
    ClearLogMenuItem = DeviceMenu->addAction(QStringLiteral("Clear &Logger Memory"), this,
                                             &TMainForm::ClearLogButtonClick);
    ClearLogMenuItem->setObjectName(QStringLiteral("ClearLogMenuItem"));

    SettingsMenuItem = menuBar()->addAction(QStringLiteral("&Settings"));
    SettingsMenuItem->setObjectName(QStringLiteral("SettingsMenuItem"));
    connect(SettingsMenuItem, &QAction::triggered, this, &TMainForm::SettingsButtonClick);

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    TarvoViewManual1 = HelpMenu->addAction(QStringLiteral("TarvoView &Help"));
    TarvoViewManual1->setObjectName(QStringLiteral("TarvoViewManual1"));
    HelpMenu->addSeparator();
    AboutMenu = HelpMenu->addAction(QStringLiteral("&About"));
    AboutMenu->setObjectName(QStringLiteral("AboutMenu"));
    // The about box is made once, at start, so its date line shows the program file as started.
    connect(AboutMenu, &QAction::triggered, new TAboutBox(this), &TAboutBox::AboutMenuClick);
    connect(TarvoViewManual1, &QAction::triggered, this, [] { TarvoViewManual1Click(); });

    // The small tool bar at the top right, beside the menu.
    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setIconSize(QSize(18, 18));
    auto tool = [this](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* b = new QToolButton(MainToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        MainToolBar->addWidget(b);
        return b;
    };
    OpenButton = tool("OpenButton", QStyle::SP_DialogOpenButton, "Open TarvoView File (.tvl)");
    MainSaveButton = tool("MainSaveButton", QStyle::SP_DialogSaveButton,
                          "Save Logger Memory or Live Measurement Recordings");
    SettingsButton =
        tool("SettingsButton", QStyle::SP_FileDialogDetailedView, "Open Application Settings");
    connect(OpenButton, &QToolButton::clicked, this, &TMainForm::OpenMenuItemClick);
    connect(MainSaveButton, &QToolButton::clicked, this, &TMainForm::MainSaveButtonClick);
    connect(SettingsButton, &QToolButton::clicked, this, &TMainForm::SettingsButtonClick);
    menuBar()->setCornerWidget(MainToolBar, Qt::TopRightCorner);
}

void TMainForm::BuildDevicePage(QWidget* Page) {
    auto* grid = new QGridLayout(Page);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(10);

    // Serial Interface
    SerialPanel = new QGroupBox(QStringLiteral("Serial Interface"), Page);
    SerialPanel->setObjectName(QStringLiteral("SerialPanel"));
    auto* sl = new QHBoxLayout(SerialPanel);
    auto* ports = new TPortListBox(SerialPanel);
    ports->OnDropDown = [this] {
        TPortList list;
        list.DropDown(std::uint8_t(fSettingsForm->LastCom()));
        PortListBox->clear();
        PortListBox->addItems(list.Items());
        PortListBox->setCurrentIndex(list.Selected());
    };
    PortListBox = ports;
    PortListBox->setObjectName(QStringLiteral("PortListBox"));
    // The longest port name sets the least width, so that no window size cuts it.
    PortListBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(PortListBox, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        bool ok = false;
        const int n = GetPortNumber(PortListBox->itemText(i), &ok);
        if (ok) SetPortNumber(std::uint8_t(n));
    });
    ConnectButton = new QPushButton(QStringLiteral("Connect"), SerialPanel);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    connect(ConnectButton, &QPushButton::clicked, this, &TMainForm::ConnectButtonClick);
    sl->addWidget(PortListBox, 1);
    sl->addWidget(ConnectButton);

    // Device Info
    DeviceInfoPanel = new QGroupBox(QStringLiteral("Device Info"), Page);
    DeviceInfoPanel->setObjectName(QStringLiteral("DeviceInfoPanel"));
    auto* dl = new QGridLayout(DeviceInfoPanel);
    dl->setColumnStretch(1, 1);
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
    Label26 = pt.first;
    PresstypeLabel = pt.second;
    auto sn = infoRow(5, QStringLiteral("Label4"), QStringLiteral("Serial No.:"),
                      QStringLiteral("SerialLabel"));
    Label4 = sn.first;
    SerialLabel = sn.second;
    SensorSerialLabel = infoRow(6, QStringLiteral("Label6"), QStringLiteral("SensorSerial No.:"),
                                QStringLiteral("SensorSerialLabel"))
                            .second;
    SerialEdit = new QSpinBox(DeviceInfoPanel);
    SerialEdit->setObjectName(QStringLiteral("SerialEdit"));
    SerialEdit->setRange(INT_MIN, INT_MAX);
    SerialEdit->hide();
    dl->addWidget(SerialEdit, 5, 1, Qt::AlignLeft);
    Label4->installEventFilter(this);
    Label26->installEventFilter(this);
    dl->setRowStretch(7, 1);

    // Settings
    settingsPanel = new QGroupBox(QStringLiteral(" Settings "), Page);
    settingsPanel->setObjectName(QStringLiteral("settingsPanel"));
    auto* st = new QGridLayout(settingsPanel);
    st->setColumnStretch(1, 1);
    st->setColumnStretch(3, 1);
    st->setHorizontalSpacing(8);
    DampingEdit =
        MakeList(QStringLiteral("DampingEdit"), {"Off", "2x", "4x", "8x", "16x"}, settingsPanel);
    SampleEdit = MakeList(QStringLiteral("SampleEdit"),
                          {"125 ms", "200 ms", "250 ms", "1/3 s", "0.5 s", "1 s"}, settingsPanel);
    SleepEdit = MakeList(QStringLiteral("SleepEdit"),
                         {"Off", "15 s", "30 s", "1 Min", "2 Min", "5 Min", "10 Min", "15 Min",
                          "30 Min", "1 h", "2 h", "4 h", "8 h", "12 h"},
                         settingsPanel);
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
    userSymbolEdit = new QLineEdit(QStringLiteral("USERUNIT"), settingsPanel);
    userSymbolEdit->setObjectName(QStringLiteral("userSymbolEdit"));
    userSymbolEdit->setMaxLength(8);
    userFactorEdit = new QLineEdit(QStringLiteral("1"), settingsPanel);
    userFactorEdit->setObjectName(QStringLiteral("userFactorEdit"));
    userFactorEdit->setMaxLength(10);
    passwordEdit = new QLineEdit(QStringLiteral("0000"), settingsPanel);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setMaxLength(4);
    passwordEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}")), passwordEdit));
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
    DateTimeCheck->SetItemIndex(0);
    connect(DateTimeCheck, &TRadioGroup::Clicked, this, &TMainForm::DateTimeCheckClick);
    Panel2 = new QFrame(settingsPanel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 8, 0, 0);
    DateEdit = new QDateEdit(Panel2);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setMinimumDate(QDate(2020, 1, 1));
    DateEdit->setCalendarPopup(true);
    DateEdit->setEnabled(false);
    TimeEdit = new QTimeEdit(Panel2);
    TimeEdit->setObjectName(QStringLiteral("TimeEdit"));
    TimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    TimeEdit->setEnabled(false);
    p2->addWidget(DateEdit);
    p2->addWidget(TimeEdit);
    p2->addStretch();
    st->addWidget(DateTimeCheck, 5, 0, 1, 2);
    st->addWidget(Panel2, 5, 2, 1, 2);
    ReadButton = new QPushButton(QStringLiteral("Read Settings"), settingsPanel);
    ReadButton->setObjectName(QStringLiteral("ReadButton"));
    TransferButton = new QPushButton(QStringLiteral("Transfer Settings"), settingsPanel);
    TransferButton->setObjectName(QStringLiteral("TransferButton"));
    connect(ReadButton, &QPushButton::clicked, this, &TMainForm::ReadButtonClick);
    connect(TransferButton, &QPushButton::clicked, this, &TMainForm::TransferButtonClick);
    auto* buttons = new QHBoxLayout;
    // The grid's two spacings differ, so a nested layout would not inherit one.
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(ReadButton);
    buttons->addWidget(TransferButton);
    st->addLayout(buttons, 6, 0, 1, 4);
    st->setRowStretch(7, 1);

    // Datalogger
    loggerPanel = new QGroupBox(QStringLiteral("Datalogger (Device Memory)"), Page);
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
    connect(ClearLogButton, &QPushButton::clicked, this, &TMainForm::ClearLogButtonClick);
    connect(ReadLogButton, &QPushButton::clicked, this, &TMainForm::ReadLogButtonClick);
    auto* lb = new QHBoxLayout;
    lb->addWidget(ClearLogButton);
    lb->addWidget(ReadLogButton);
    ll->addLayout(lb, 2, 0, 1, 2);

    grid->addWidget(SerialPanel, 0, 0);
    grid->addWidget(DeviceInfoPanel, 1, 0);
    grid->addWidget(loggerPanel, 2, 0);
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
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TMainForm::BuildLivePage(QWidget* Page) {
    auto* pl = new QVBoxLayout(Page);
    pl->setContentsMargins(4, 4, 4, 4);
    fLive = new TLivePanel(Page);
    LivePanel = fLive;
    PressPanel = fLive->PressPanel;
    TempPanel = fLive->TempPanel;
    StatusGroup = fLive->StatusGroup;
    PressLabel = fLive->PressLabel;
    TempLabel = fLive->TempLabel;
    DurationLabel = fLive->DurationLabel;
    MeasCountLabel = fLive->MeasCountLabel;
    FrequencySelect = fLive->FrequencySelect;
    MeasureButton = fLive->MeasureButton;
    connect(MeasureButton, &QPushButton::clicked, this, &TMainForm::MeasureButtonClick);
    pl->addWidget(fLive);
    pl->addStretch(1);
}

// ---------------------------------------------------------------- state

void TMainForm::SwitchAppState() {
    const bool C = fState.Flags() & asConnected;
    const bool L = fState.Flags() & asHasLogger;
    const bool B = fState.Flags() & asBusy;
    const bool M = fState.Flags() & asMeasuring;
    const bool D = fState.Flags() & asLogData;
    const bool V = fState.Flags() & asLiveData;
    // The file count is only known, and only read, for a connected logger.
    const bool F = C && L && fTarvo && fTarvo->MemoryFileCount() > 0;

    SerialPanel->setEnabled(!B);
    fLive->ShowState(C, M, PressunitEdit->currentText(), TempunitEdit->currentIndex() == 1,
                     fLocaleFormat.decimalPoint());
    DeviceInfoPanel->setEnabled(C);
    loggerPanel->setEnabled(C && L && F && !B && !M);
    settingsPanel->setEnabled(C && !B && !M);
    LogfileInfoPanel->setVisible(C && L && F && !D);
    FileMenu->menuAction()->setEnabled(!B && !M);
    DeviceMenu->menuAction()->setEnabled(!B && !M);
    HelpMenu->menuAction()->setEnabled(!B && !M);
    OpenButton->setEnabled(!B && !M);
    OpenMenuItem->setEnabled(!B && !M);
    MainSaveButton->setEnabled((D || V) && !B && !M);
    SaveMenuItem->setEnabled((D || V) && !B && !M);
    SettingsButton->setEnabled(!B && !M);
    SettingsMenuItem->setEnabled(!B && !M);
    for (QAction* a : {ReadMenuItem, TransferMenuItem})
        a->setEnabled(C && !B && !M);
    ReadButton->setEnabled(C && !B && !M);
    TransferButton->setEnabled(C && !B && !M);
    ReadLogButton->setEnabled(C && L && F && !B && !M);
    ClearLogButton->setEnabled(C && L && F && !B && !M);
    ReadLogMenuItem->setEnabled(C && L && F && !B && !M);
    ClearLogMenuItem->setEnabled(C && L && F && !B && !M);
    PageControl1->setTabVisible(0, !M);
    PageControl1->setTabVisible(1, L && D && !M);
    PageControl1->setTabVisible(2, C || V);
    DataSet->setEnabled(!M);
    FileToolBar->setVisible(D);
    // Nothing reads or changes the logfiles while an exchange runs: a download fills them.
    for (QAction* a : {SaveButton, SaveAllButton, PropsButton, DeleteButton})
        a->setEnabled(D && !B);
    // Their File menu items follow the menu too, which a measurement closes.
    for (QAction* a : {SaveAllMenuItem, PropsMenuItem, DeleteMenuItem})
        a->setEnabled(D && !B && !M);
    fileView->setEnabled(!B);
    DataSet->ChartToolBar()->setEnabled(!M && !B);
    // Its menu is closed to these states; its shortcut-free item follows it.
    Close->setEnabled(!B && !M);
    for (QWidget* g : std::initializer_list<QWidget*>{SerialPanel, PressPanel, TempPanel,
                                                      settingsPanel, loggerPanel, DeviceInfoPanel})
        EnableChildren(g);

    if (C) {
        ConnectButton->setText(QStringLiteral("Disconnect"));
        ConnectButton->repaint();
        ConnectMenuItem->setText(QStringLiteral("&Disconnect"));
        if (!L) {
            for (QLabel* l : ValueLabels(loggerPanel))
                l->setText(QStringLiteral("Not available"));
        } else if (fTarvo) {
            // The counts follow the record, which a clearing of the memory sets to 0.
            logLabel->setText(QString::number(fTarvo->ValueCount()));
            fileLabel->setText(QString::number(fTarvo->MemoryFileCount()));
        }
    } else {
        ConnectButton->setText(QStringLiteral("Connect"));
        ConnectMenuItem->setText(QStringLiteral("&Connect"));
        for (QComboBox* c :
             settingsPanel->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
            c->setCurrentIndex(-1);
        for (QLineEdit* e :
             settingsPanel->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            e->clear();
        for (QLabel* l : ValueLabels(DeviceInfoPanel))
            l->setText(QStringLiteral("Not connected"));
        for (QLabel* l : ValueLabels(loggerPanel))
            l->setText(QStringLiteral("Not connected"));
    }
    FormResize();
    UpdateTitle();
    QCoreApplication::processEvents();
}

void TMainForm::UpdateTitle() {
    QString title = QStringLiteral("TarvoView PC Interface");
    if (!fFileShown.isEmpty()) title += QStringLiteral(" – ") + QFileInfo(fFileShown).fileName();
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowModified(fTarvo && fTarvo->Changed());
}

void TMainForm::FileShown(const QString& File) {
    fFileShown = File;
    UpdateTitle();
}

void TMainForm::UpdateControls() {
    if (!(fState.Flags() & asConnected)) return;
    TTarvo& t = *fTarvo;
    // The item index is the instrument's code; a code beyond the list selects nothing.
    auto select = [](QComboBox* List, int Code) {
        List->setCurrentIndex(Code < List->count() ? Code : -1);
    };
    select(DampingEdit, t.Damping());
    select(SampleEdit, t.Samplerate());
    select(SleepEdit, t.Sleeptimer());
    select(PressunitEdit, t.Pressunit());
    select(TempunitEdit, t.Tempunit());
    select(DecimalEdit, t.Decimalplace());
    QString symbol = t.UserUnitString().trimmed();
    TTarvo::DecodeChars(symbol);
    userSymbolEdit->setText(symbol);
    userFactorEdit->setText(FloatToStrG(t.UserUnitFactor()));
    passwordEdit->setText(QStringLiteral("%1").arg(t.Password(), 4, 10, QLatin1Char('0')));
    if (fState.Flags() & asHasLogger) {
        const QDateTime dt = DateTimeToQt(t.DateTime());
        DateEdit->setDate(dt.date());
        TimeEdit->setTime(dt.time());
    }
    DeviceLabel->setText(t.DeviceId());
    SoftrevLabel->setText(t.SoftwareRev());
    auto range = [&t](Extended Bar, Extended Unit) {
        if (t.Pressunit() != 0)
            return t.PressToStr(Unit) + u' ' + t.PressUnitStr() + QStringLiteral(" (") +
                   t.PressToStr(Bar) + QStringLiteral(" bar)");
        return t.PressToStr(Bar) + QStringLiteral(" bar");
    };
    PMinLabel->setText(range(t.PMIN(), t.PMIN_Unit()));
    PMaxLabel->setText(range(t.PMAX(), t.PMAX_Unit()));
    if (t.Presstype() <= 2) PresstypeLabel->setText(PresstypeName(t.Presstype()));
    SensorSerialLabel->setText(QString::number(t.SensorSerial()));
    SerialLabel->setText(QString::number(t.Serial()));
    SerialEdit->setValue(t.Serial());
    logLabel->setText(QString::number(t.ValueCount()));
    fileLabel->setText(QString::number(t.MemoryFileCount()));
}

void TMainForm::UpdateDeviceParams() {
    TTarvo& t = *fTarvo;
    t.SetDamping(std::uint8_t(DampingEdit->currentIndex()));
    t.SetSamplerate(std::uint8_t(SampleEdit->currentIndex()));
    t.SetSleeptimer(std::uint8_t(SleepEdit->currentIndex()));
    t.SetPressunit(std::uint8_t(PressunitEdit->currentIndex()));
    t.SetTempunit(std::uint8_t(TempunitEdit->currentIndex()));
    t.SetDecimalplace(std::uint8_t(DecimalEdit->currentIndex()));
    t.SetUserUnitString(userSymbolEdit->text());
    double factor = 0;
    if (TryStrToFloat(userFactorEdit->text(), factor)) t.SetUserUnitFactor(factor);
    t.SetPassword(passwordEdit->text().toInt());
    if (!SerialEdit->isHidden()) t.SetSerial(SerialEdit->value());
}

void TMainForm::Clear() {
    fileView->clear();
    fTarvo->Clear();
    // The chart and the table let go of the dropped logfiles, the live one included.
    emit LoadDataView(-1);
    fState.Change(0, asLogData);
}

void TMainForm::FormResize() {
    fList->PlaceDecorations();
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if ((Watched == Label4 || Watched == Label26) && Event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(Event);
        if (me->button() == Qt::LeftButton) Label4Click(me->modifiers() & Qt::ControlModifier);
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::SetPage(int Index) {
    // The page shown again is brought up to date; another page runs its logic through
    // currentChanged.
    if (Index == PageControl1->currentIndex())
        PageControl1Change(Index);
    else
        PageControl1->setCurrentIndex(Index);
}

void TMainForm::MoveDataView(QWidget* Page) {
    if (DataSet->parentWidget() != Page) {
        auto* layout = static_cast<QBoxLayout*>(Page->layout());
        DataSet->setParent(Page);
        if (Page == TabSheet3) {
            // Below the live panel, in place of the stretch (which is there only the first time).
            QLayoutItem* last = layout->itemAt(layout->count() - 1);
            if (last && last->spacerItem()) delete layout->takeAt(layout->count() - 1);
            layout->addWidget(DataSet, 1);
        } else {
            layout->addWidget(DataSet);
        }
        DataSet->show();
    }
}

void TMainForm::PageControl1Change(int Index) {
    if (Index == 0) {
        ListViewPanel->show();
        fSettingsForm->DisableZoom();
    } else if (Index == 1) {
        ListViewPanel->show();
        MoveDataView(TabSheet2);
        // A new selection loads the view through the list; otherwise it is loaded here.
        if (!fList->SelectFirstUnlessValid(fTarvo->LoadedFileCount()))
            emit LoadDataView(GetIndex());
    } else if (Index == 2) {
        ListViewPanel->hide();
        MoveDataView(TabSheet3);
        if (fTarvo->LiveData().Changed())
            emit LoadDataView(LiveFileIndex);
        else
            ResetLivePanel();
    }
}

int TMainForm::GetIndex() const {
    switch (PageControl1->currentIndex()) {
    case 0:
        return -1;
    case 1:
        return SelectedFile();
    default:
        return LiveFileIndex;
    }
}

// ---------------------------------------------------------------- IDeviceHost

void TMainForm::ShowProgress(const QString& Title, const QString& Action) {
    fWaitForm->SetTitleStr(Title);
    fWaitForm->SetActionStr(Action);
    fWaitForm->ShowNow();
}
void TMainForm::SetProgressTitle(const QString& Title) {
    fWaitForm->SetTitleStr(Title);
}
void TMainForm::SetProgressAction(const QString& Action) {
    fWaitForm->SetActionStr(Action);
}
void TMainForm::HideProgress() {
    fWaitForm->hide();
}
void TMainForm::ShowDownloadProgress(const TDownloadProgress& Progress) {
    fWaitForm->SetProgress(Progress.Percent(), TimeLeftText(Progress.SecondsLeft()));
}
bool TMainForm::CancelRequested() const {
    return fWaitForm->CancelRequested();
}
void TMainForm::MemoryCountsChanged() {
    logLabel->setText(QString::number(fTarvo->ValueCount()));
    fileLabel->setText(QString::number(fTarvo->MemoryFileCount()));
}
void TMainForm::ProcessEvents() {
    QCoreApplication::processEvents();
}
void TMainForm::StopMeasTimer() {
    // The connection ended: a running recording is cut off with its values.
    if (fRecorder) fRecorder->CutOff();
}
bool TMainForm::DoComLog() const {
    return fSettingsForm->DoComLog();
}

void TMainForm::Connected() {
    UpdateControls();
    fSettingsForm->SetLastCom(OpenPortNumber());
}

// ---------------------------------------------------------------- ports

void TMainForm::ShowPorts(const TPortList& List) {
    PortListBox->clear();
    PortListBox->addItems(List.Items());
    PortListBox->setCurrentIndex(List.Selected());
}

void TMainForm::ReadPorts() {
    TPortList list;
    list.ReadPorts(std::uint8_t(fSettingsForm->LastCom()));
    ShowPorts(list);
}

void TMainForm::UpdatePortList() {
    TPortList list;
    list.UpdatePortList(std::uint8_t(fSettingsForm->LastCom()));
    ShowPorts(list);
}

void TMainForm::DevicesChanged(bool Removal, const QStringList& PresentPorts) {
    UpdatePortList();
    if (!Removal || !fDevice->PortOpen()) return;
    const int open = OpenPortNumber();
    if (fLink->DeviceLost() || !PresentPorts.contains(QStringLiteral("COM%1").arg(open)))
        fDevice->DeviceRemoved();
}

QString TMainForm::CurrentPortName() const {
    return PortListBox->currentText();
}

// ---------------------------------------------------------------- device commands

void TMainForm::ConnectButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (fDevice->PortOpen()) {
        fDevice->Disconnect();
        return;
    }
    if (PortListBox->currentIndex() < 0) {
        fDevice->RaiseComError(seNoCom);
        return;
    }
    bool ok = false;
    const int number = GetPortNumber(CurrentPortName(), &ok);
    if (!ok) return; // an item without a port number opens nothing
    SetPortNumber(std::uint8_t(number));
    fDevice->Connect(std::uint8_t(number));
}

void TMainForm::ReadButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (!fDevice->PortOpen()) return;
    // Edits that were not transferred give way to what the instrument holds.
    if (fDevice->ReadSettings() == seNone) UpdateControls();
}

void TMainForm::DateTimeCheckClick() {
    const int i = DateTimeCheck->ItemIndex();
    DateEdit->setEnabled(i == 2);
    TimeEdit->setEnabled(i == 2);
    if (i == 1) {
        const QDateTime now = QDateTime::currentDateTime();
        DateEdit->setDate(now.date());
        TimeEdit->setTime(now.time());
    }
}

void TMainForm::Label4Click(bool CtrlHeld) {
    if (!CtrlHeld) return;
    if (++fSerialEditClicks >= 4) {
        SerialLabel->hide();
        SerialEdit->show();
        fSerialEditClicks = 0;
    }
}

void TMainForm::TransferButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (!fDevice->PortOpen()) return;
    TTransferFields fields;
    fields.Symbol = userSymbolEdit->text();
    fields.Password = passwordEdit->text();
    fields.FactorIsNumber = TryStrToFloat(userFactorEdit->text(), fields.Factor);
    fields.Rate = SampleEdit->currentIndex();
    fields.Damping = DampingEdit->currentIndex();
    // The record takes the symbol as typed, also when the checks refuse it.
    fTarvo->SetUserUnitString(fields.Symbol);
    const TTransferCheck check = CheckTransferFields(fields);
    userSymbolEdit->setText(check.Fields.Symbol);
    passwordEdit->setText(check.Fields.Password);
    for (const QString& error : check.Errors)
        ShowError(error);
    if (check.FactorReset) userFactorEdit->setText(QStringLiteral("1"));
    DampingEdit->setCurrentIndex(check.Fields.Damping);
    if (!check.Passed) return;

    UpdateDeviceParams();
    bool withTime = false;
    TDateTime moment = 0;
    if (DateTimeCheck->ItemIndex() == 1) {
        const QDateTime now = QDateTime::currentDateTime();
        DateEdit->setDate(now.date());
        TimeEdit->setTime(now.time());
    }
    if (DateTimeCheck->ItemIndex() == 1 || DateTimeCheck->ItemIndex() == 2) {
        moment = PickerDateTime(DateEdit, TimeEdit);
        withTime = true;
    }
    const QString command = fTarvo->EncodeParamStr(!SerialEdit->isHidden(), withTime, moment);
    fDevice->TransferSettings(command);
}

void TMainForm::ReadLogButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (!fDevice->PortOpen()) return;
    if (!CheckClearLogdata()) return;
    fDevice->ReadLoggerMemory();
}

void TMainForm::ClearLogButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (!fDevice->PortOpen()) return;
    if (MessageDlg(QStringLiteral("Delete all logging data in device memory?"), mtWarning,
                   mbOK | mbCancel, mbCancel) != mbOK)
        return;
    fDevice->ClearLoggerMemory();
    // An emptied memory has nothing to read out: the counts and the logger commands follow.
    fState.Change(0);
}

// ---------------------------------------------------------------- logfile list

void TMainForm::updateFileView() {
    // The last entry is selected, which loads the view; with none the view loads nothing.
    if (fList->Rebuild(*fTarvo) == 0 && GetIndex() != LiveFileIndex) emit LoadDataView(-1);
}

void TMainForm::fileViewSelectItem(int Index) {
    // The live page shows the live logfile, whatever the list does meanwhile.
    if (GetIndex() != LiveFileIndex) emit LoadDataView(Index);
}

std::uint8_t TMainForm::LastFileIndex() const {
    return fList->LastFileIndex();
}

int TMainForm::SelectedFile() const {
    return fList->SelectedFile();
}

void TMainForm::SelectFile(int Index) {
    fList->SelectFile(Index);
}

void TMainForm::CloseConnection() {
    if (fDevice->PortOpen()) fDevice->CloseSerial();
}

void TMainForm::ShowNoLogfiles() {
    fFileShown.clear();
    fList->Clear();
    emit LoadDataView(-1);
    SetPage(0);
}

void TMainForm::fileViewClick() {
    fList->RestoreSelection();
}

void TMainForm::OpenMenuItemClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    fFiles->Open();
}

void TMainForm::SaveMenuItemClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    fFiles->SaveLogdata(false);
}

void TMainForm::SaveAllClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    fFiles->SaveLogdata(true);
}

void TMainForm::MainSaveButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    fFiles->MainSave();
}

void TMainForm::DeleteButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    fFiles->Delete();
}

void TMainForm::SettingsButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    DataSet->Chart().SettingsClick(false);
}

// ---------------------------------------------------------------- live measurement

void TMainForm::MeasureButtonClick() {
    const TCommandScope scope(fCommandRunning);
    if (!scope) return;
    if (fState.Flags() & asMeasuring) {
        fRecorder->Stop(); // LiveFinished shows the outcome
        return;
    }
    if (!CheckClearLivedata()) return;
    ResetLivePanel();
    DataSet->setCurrentIndex(0);
    fSettingsForm->SetMeasFreq(SamplerateToMs(fTarvo->LiveData().Samplerate()));
    fRecorder->Start();
}

void TMainForm::ResetLivePanel() {
    if (GetIndex() != LiveFileIndex) return;
    // Typed text that names no entry keeps the previous rate.
    UpdateLiveFile(*fTarvo, fLive->SelectedRate());
    TLogfile& live = fTarvo->LiveData();
    const std::int64_t t0 = DateTimeToMSecs(DateTimeFromQt(QDateTime::currentDateTime()));
    live.CurrentZoom().SetTimeMin(MSecsToDateTime(t0));
    live.CurrentZoom().SetTimeMax(MSecsToDateTime(t0 + 1000));
    // Empty series: the curves show measured values only, from the first answer on.
    DataSet->Chart().StartLiveChart(live, t0);
    DataSet->ResetStringGrid(live);
    fLive->ResetCounters();
}

void TMainForm::AddLiveData(quint16 PressData, quint16 TempData, qint64 MSecs) {
    const TLogfile& live = fTarvo->LiveData();
    if (!isWindowModified()) UpdateTitle(); // the first value is unsaved data
    const Extended press = fTarvo->IncToFloatPress(PressData);
    const Extended temp = fTarvo->IncToFloatTemp(TempData);
    const std::int64_t start = DateTimeToMSecs(live.StartTime());
    fLive->ShowReading(fTarvo->PressToStr(press), fTarvo->TempToStr(temp), (MSecs - start) / 1000,
                       fRecorder->Answers(), fRecorder->HeldSamples());
    DataSet->Chart().AppendLivePoint(MSecs, double(press), double(temp), start);
}

void TMainForm::LiveFinished(TLiveEnd End) {
    if (End == TLiveEnd::TooFew) {
        ResetLivePanel();
    } else if (End == TLiveEnd::Stopped) {
        DataSet->LoadStringGrid(&fTarvo->LiveData());
    } else if (fTarvo->LiveData().Count() > 0 && !fClosingDown) {
        // Cut off with values: they are held as a stopped recording is, so that the live page
        // stays with the connection gone, shows them in chart and table and can save them.
        DataSet->LoadStringGrid(&fTarvo->LiveData());
        fState.Change(asLiveData);
        if (PageControl1->currentIndex() != 2) SetPage(2);
    }
}

// ---------------------------------------------------------------- life cycle

void TMainForm::FormShow(const QStringList& Arguments) {
    if (fShown) return;
    fShown = true;
    FitOnScreen();
    fSettingsForm->LoadDefaults();
    fLive->SelectRateForMs(fSettingsForm->MeasFreq(), 8); // 1 s without a stored rate
    UpdatePortList();
    fFiles->OpenArgument(Arguments);
}

void TMainForm::FitOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect client = geometry(), frame = frameGeometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom());
    // Until the window manager has framed the window its frame is unknown: allow for a
    // usual one rather than none.
    if (margins.isNull()) margins = QMargins(4, 30, 4, 4);
    setGeometry(PlaceWindow(size(), minimumSizeHint(), margins, screen->availableGeometry()));
}

bool TMainForm::FormCloseQuery() {
    if (fState.Flags() & asBusy) return false;
    // Not while another command waits in its events: it would go on with a closed port.
    const TCommandScope scope(fCommandRunning);
    if (!scope) return false;
    if (!CanDiscard()) return false;
    if (fState.Flags() & asMeasuring) {
        // The questions are answered: polling ends, the program closes (nothing to show).
        fClosingDown = true;
        fRecorder->CutOff();
        fState.Change(0, asMeasuring);
    }
    fSettingsForm->SaveDefaults();
    fDevice->CloseForExit();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    if (FormCloseQuery()) {
        Event->accept();
        fWaitForm->hide();
    } else {
        Event->ignore();
    }
}

void TMainForm::CloseClick() {
    // As the window's close button: the questions about unsaved data first, then the settings
    // and the instrument's "ESC". Ending at once would lose a download without a word.
    close();
}
