// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainForm.h"

#include "app/AboutBox.h"
#include "app/ControlState.h"
#include "app/Controls.h"
#include "app/DataView.h"
#include "app/DeviceCommands.h"
#include "app/DevicePage.h"
#include "app/DialogSeam.h"
#include "app/FileCommands.h"
#include "app/LivePanel.h"
#include "app/LiveView.h"
#include "app/LogfileList.h"
#include "app/MainMenus.h"
#include "app/SettingsForm.h"
#include "app/WaitForm.h"
#include "app/WindowChartHost.h"
#include "app/ZoomCursor.h"
#include "device/ConnectionController.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/DeviceWatcher.h"
#include "serial/PortList.h"
#include "view/DataSet.h"
#include "view/FilePropForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TMainForm::TMainForm(std::unique_ptr<IDeviceLink> Link, QWidget* Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("TarvoView PC Interface[*]"));
    setAcceptDrops(true);

    fMenus = new TMainMenus(*this);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* cl = new QVBoxLayout(central);
    cl->setContentsMargins(4, 4, 4, 0);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus); // a clicked tab takes the focus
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
    // The data view, with the measuring read-out beside its tabs, moves between pages 1 and 2.
    fDataSet = new TDataSet(TabSheet2);
    p2->addWidget(fDataSet);
    BuildLivePage(TabSheet3);
    cl->addWidget(PageControl1, 1);
    fList = new TLogfileList(central);
    connect(fList->SaveButton, &QAction::triggered, this, &TMainForm::SaveMenuItemClick);
    connect(fList->SaveAllButton, &QAction::triggered, this, &TMainForm::SaveAllClick);
    connect(fList->DeleteButton, &QAction::triggered, this, &TMainForm::DeleteButtonClick);
    // The properties dialog, created once, opens for the file list's selected logfile, on
    // whichever page: the list and its tool bar stand beside all of them.
    // With several rows selected it opens for each of them in turn.
    fPropForm = TFilePropForm::Attach(
        fList->PropsButton, this, [this]() -> TTarvo& { return Tarvo(); },
        [this] { return SelectedFile(); }, [this] { return fList->SelectedFiles(); });
    cl->addWidget(fList);
    setCentralWidget(central);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(status);
    ConnectMenus();

    // FormCreate
    fLocaleFormat = QLocale();
    RegisterCursor(crZoom, CreateZoomCursor());
    SwitchAppState();
    fTarvo = std::make_unique<TTarvo>();
    fTarvo->SetOnFileLoad([this](TLogfile& Logfile) { OnLogfileLoad(Logfile); });
    fSettingsForm = new TSettingsForm(this);
    fFiles = std::make_unique<TFileCommands>(*this, *fTarvo, fSettingsForm->Settings());
    fChartHost = std::make_unique<TWindowChartHost>(*this, *fTarvo, fSettingsForm->Settings());
    fView = new TDataView(*PageControl1, *fList, *fDataSet, *fTarvo, this);
    fView->DevicePageShown = [this] { fSettingsForm->DisableZoom(); };
    fView->EmptyLivePageShown = [this] { ResetLivePanel(); };
    fView->PageShown = [this] { UpdateTitle(); };
    fLiveView =
        std::make_unique<TLiveView>(*fLive, *fDataSet, *fView, *fTarvo, *fSettingsForm, fState);
    // Several rows of the list show side by side on the logger page (never the live one).
    fChartHost->SetSelectionSource([this] { return fView->ChartSelection(); });
    fDataSet->Chart().Attach(*fChartHost, *fSettingsForm);
    fDataSet->Chart().SetZoomCursor(CustomCursor(crZoom));
    fWaitForm = new TWaitForm(this);
    fSession = new TDeviceSession(*this, *fTarvo, std::move(Link), this);
    fSession->SetComLogSource([this] { return fSettingsForm->DoComLog(); });
    connect(fSession, &TDeviceSession::Done, this, &TMainForm::SessionDone);
    connect(fSession, &TDeviceSession::ValueReceived, this, &TMainForm::AddLiveData);
    connect(fSession, &TDeviceSession::LiveFinished, this, &TMainForm::LiveFinished);
    // A download stops before its next block.
    connect(fWaitForm, &TWaitForm::CancelClicked, fSession, &TDeviceSession::Cancel);
    SetUpReconnection();
    fDevice = std::make_unique<TDeviceCommands>(*fSession, *fConnection, *fDevicePage, *fTarvo,
                                                fState, *statusBar());
    fDevice->MayDropLogdata = [this] { return CheckClearLogdata(); };
    // Plugging and unplugging: the port list follows, and losing the open port ends the
    // connection.
    auto* watcher = new TDeviceWatcher(this);
    connect(watcher, &TDeviceWatcher::DeviceChange, fConnection,
            &TConnectionController::DeviceChange);
    resize(1024, 700);
}

TMainForm::~TMainForm() {
    fTarvo->SetOnFileLoad({});
}

void TMainForm::ConnectMenus() {
    const TMainMenus& m = *fMenus;
    const auto on = [this](QAction* Action, void (TMainForm::*Handler)()) {
        connect(Action, &QAction::triggered, this, Handler);
    };
    on(m.OpenMenuItem, &TMainForm::OpenMenuItemClick);
    on(m.SaveMenuItem, &TMainForm::SaveMenuItemClick);
    on(m.SaveAllMenuItem, &TMainForm::SaveAllClick);
    on(m.DeleteMenuItem, &TMainForm::DeleteButtonClick);
    on(m.Close, &TMainForm::CloseClick);
    on(m.ConnectMenuItem, &TMainForm::ConnectButtonClick);
    on(m.ReadMenuItem, &TMainForm::ReadButtonClick);
    on(m.TransferMenuItem, &TMainForm::TransferButtonClick);
    on(m.ReadLogMenuItem, &TMainForm::ReadLogButtonClick);
    on(m.ClearLogMenuItem, &TMainForm::ClearLogButtonClick);
    on(m.SettingsMenuItem, &TMainForm::SettingsButtonClick);
    connect(m.OpenButton, &QToolButton::clicked, this, &TMainForm::OpenMenuItemClick);
    connect(m.MainSaveButton, &QToolButton::clicked, this, &TMainForm::MainSaveButtonClick);
    connect(m.SettingsButton, &QToolButton::clicked, this, &TMainForm::SettingsButtonClick);
    connect(fMenus, &TMainMenus::RecentFileChosen, this, &TMainForm::RecentFileClick);
    connect(m.PropsMenuItem, &QAction::triggered, fList->PropsButton, &QAction::trigger);
    // The about box is made once, at start, so its date line shows the program file as started.
    connect(m.AboutMenu, &QAction::triggered, new TAboutBox(this), &TAboutBox::AboutMenuClick);
    connect(m.TarvoViewManual1, &QAction::triggered, this, [] { TarvoViewManual1Click(); });
}

void TMainForm::BuildDevicePage(QWidget* Page) {
    auto* pl = new QVBoxLayout(Page);
    pl->setContentsMargins(0, 0, 0, 0);
    fDevicePage = new TDevicePage(Page);
    pl->addWidget(fDevicePage);
    const TDevicePage& d = *fDevicePage;
    fDevicePage->LastCom = [this] { return fSettingsForm->LastCom(); };
    connect(d.ConnectButton, &QPushButton::clicked, this, &TMainForm::ConnectButtonClick);
    connect(d.ReadButton, &QPushButton::clicked, this, &TMainForm::ReadButtonClick);
    connect(d.TransferButton, &QPushButton::clicked, this, &TMainForm::TransferButtonClick);
    connect(d.ClearLogButton, &QPushButton::clicked, this, &TMainForm::ClearLogButtonClick);
    connect(d.ReadLogButton, &QPushButton::clicked, this, &TMainForm::ReadLogButtonClick);
}

void TMainForm::BuildLivePage(QWidget* Page) {
    auto* pl = new QVBoxLayout(Page);
    pl->setContentsMargins(4, 4, 4, 4);
    fLive = new TLivePanel(Page);
    connect(fLive->MeasureButton, &QPushButton::clicked, this, &TMainForm::MeasureButtonClick);
    pl->addWidget(fLive);
    pl->addStretch(1);
}

// ---------------------------------------------------------------- state

void TMainForm::SwitchAppState() {
    // The file count is only known, and only read, for a connected logger.
    const bool logger = fState.Has(asConnected) && fState.Has(asHasLogger);
    const TControls c =
        DeriveControls({fState.Flags(), logger && fTarvo ? fTarvo->MemoryFileCount() : 0});

    // The pieces' own controls: panels, buttons, captions, the list and its tool bar.
    fDevicePage->ShowState(c, fTarvo.get());
    // The read-outs are in the record's units, which edits not yet transferred leave alone.
    fLive->ShowState(c.LiveControls, c.Measuring,
                     fTarvo ? fTarvo->PressUnitStr().trimmed() : QString(),
                     fTarvo && fTarvo->Tempunit() == 1, fLocaleFormat.decimalPoint());
    fList->ShowState(c.ListToolBar, !c.ListView, c.DownloadHint);
    fMenus->ShowState(c);
    PageControl1->setTabVisible(0, c.DevicePage);
    PageControl1->setTabVisible(1, c.LoggerPage);
    PageControl1->setTabVisible(2, c.LivePage);
    fDataSet->setEnabled(c.DataView);
    fDataSet->ChartToolBar()->setEnabled(c.ChartTools);
    FormResize();
    UpdateTitle();
}

void TMainForm::UpdateTitle() {
    if (!fView) return; // still being built
    setWindowTitle(fFiles->WindowTitle());
    setWindowModified(fFiles->ShownUnsaved(fView->Page() == TDataView::LivePage));
}

void TMainForm::RecentFilesChanged() {
    fMenus->ShowRecentFiles(fSettingsForm->Settings().RecentFiles);
}

void TMainForm::UpdateControls() {
    fDevice->ShowInstrument();
}

void TMainForm::Clear() {
    fFiles->ForgetFilesShown();
    fTarvo->Clear();
    fView->Clear();
    // The live recording went with the rest.
    fState.Change(0, asLogData | asLiveData);
}

void TMainForm::FormResize() {
    fList->PlaceDecorations();
}

void TMainForm::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TMainForm::SetPage(int Index) {
    fView->SetPage(Index);
}

int TMainForm::GetIndex() const {
    return fView->CurrentIndex();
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
void TMainForm::DeviceEvent(TDeviceEvent Event) {
    switch (Event) {
    case TDeviceEvent::Connected:
        fConnection->DeviceEvent(Event);
        fDevice->Connected();
        fSettingsForm->SetLastCom(fSession->OpenPort());
        break;
    case TDeviceEvent::LogfilesLoaded:
        fFiles->ForgetFilesShown(); // the logfiles now come from the instrument
        fView->Rebuild();
        UpdateTitle();
        break;
    case TDeviceEvent::MemoryCountsChanged:
        fDevicePage->ShowCounts(*fTarvo);
        break;
    case TDeviceEvent::Ending:
        // The session has cut a running recording off; its end comes with its values.
        break;
    case TDeviceEvent::DataDropped:
        // The file commands drop the loaded data themselves before the file is read; the
        // connection ends after that, and the file read meanwhile stays.
        break;
    case TDeviceEvent::Ended:
        fDevice->Ended();
        // After an unplug: the port list follows, and the instrument is waited for.
        fConnection->DeviceEvent(Event);
        break;
    }
}

// ---------------------------------------------------------------- ports

void TMainForm::ShowPorts(const TPortList& List) {
    fDevicePage->ShowPorts(List.Items(), List.Selected());
}

void TMainForm::UpdatePortList() {
    TPortList list;
    list.UpdatePortList(fSettingsForm->LastCom());
    ShowPorts(list);
}

void TMainForm::DevicesChanged(bool Removal, const QStringList& PresentPorts) {
    fConnection->DevicesChanged(Removal, PresentPorts);
}

const TLiveLimitWatch& TMainForm::LimitWatch() const {
    return fLiveView->LimitWatch();
}

TReconnector& TMainForm::Reconnector() {
    return fConnection->Reconnector();
}

// ---------------------------------------------------------------- device commands

void TMainForm::ConnectButtonClick() {
    fDevice->Connect();
}

void TMainForm::SetUpReconnection() {
    fConnection = new TConnectionController(*fSession, *fTarvo, this);
    fConnection->AutoReconnect = [this] { return fSettingsForm->AutoReconnect(); };
    fConnection->MayTry = [this] {
        return !fState.Has(asBusy) && !QApplication::activeModalWidget();
    };
    connect(fConnection, &TConnectionController::PortsChanged, this, &TMainForm::UpdatePortList);
    connect(fConnection, &TConnectionController::Status, this,
            [this](const QString& Text) { statusBar()->showMessage(Text); });
    // The reconnection's line is history; another line stays.
    connect(fConnection, &TConnectionController::StatusCleared, this, [this](const QString& Text) {
        if (statusBar()->currentMessage() == Text) statusBar()->clearMessage();
    });
}

void TMainForm::ReadButtonClick() {
    fDevice->ReadSettings();
}

void TMainForm::SessionDone(TSessionRequest Request, TSerialError Error) {
    fDevice->Done(Request, Error);
    switch (Request) {
    case TSessionRequest::StopLive:
        // Closing waited for the recording's end: now its questions.
        if (fCloseAfterStop) {
            fCloseAfterStop = false;
            close();
        }
        break;
    case TSessionRequest::CloseForExit:
        fConnectionEnded = true;
        if (fCloseWhenEnded) close();
        break;
    default:
        break;
    }
}

void TMainForm::TransferButtonClick() {
    fDevice->TransferSettings();
}

void TMainForm::ReadLogButtonClick() {
    fDevice->ReadLogger();
}

void TMainForm::ClearLogButtonClick() {
    fDevice->ClearLogger();
}

// ---------------------------------------------------------------- logfile list

void TMainForm::updateFileView() {
    fView->Rebuild();
}

int TMainForm::SelectedFile() const {
    return fList->SelectedFile();
}

QList<int> TMainForm::SelectedFiles() const {
    return fList->SelectedFiles();
}

void TMainForm::SelectFile(int Index) {
    fList->SelectFile(Index);
}

void TMainForm::CloseConnection() {
    if (!fState.Has(asConnected)) return;
    // The file is read at once; the connection ends after it. The file commands drop the
    // loaded data themselves.
    fSession->CloseForFile();
    // Only opening a file closes it this way; the page that showed the instrument may go.
    statusBar()->showMessage(
        QStringLiteral("The connection to the instrument was closed to open a file."));
}

void TMainForm::ShowFirstLogfile() {
    fView->ShowFirst();
}

void TMainForm::ShowNoLogfiles() {
    fFiles->ForgetFilesShown();
    fView->ShowNone();
}

void TMainForm::OpenMenuItemClick() {
    fFiles->Open();
}

void TMainForm::FilesDropped(const QStringList& Files) {
    // Dropped while an exchange or a recording began: as "Open", which is disabled then.
    if (!fMenus->OpenMenuItem->isEnabled()) return;
    fFiles->OpenDropped(Files);
}

void TMainForm::RecentFileClick(const QString& File) {
    fFiles->OpenRecent(File);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* Event) {
    // Only what "Open" could open, and only when it could.
    if (fMenus->OpenMenuItem->isEnabled() && Event->mimeData() &&
        !DroppedLogFiles(*Event->mimeData()).isEmpty()) {
        // Always a copy: a drop taken as a move would let the source delete the file.
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    }
}

void TMainForm::dropEvent(QDropEvent* Event) {
    const QStringList files =
        Event->mimeData() ? DroppedLogFiles(*Event->mimeData()) : QStringList();
    if (files.isEmpty() || !fMenus->OpenMenuItem->isEnabled()) return;
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // The questions and messages wait until the drop has ended: the program the files came
    // from is not held in its drag meanwhile.
    QTimer::singleShot(0, this, [this, files] { FilesDropped(files); });
}

void TMainForm::SaveMenuItemClick() {
    fFiles->SaveLogdata(false);
}

void TMainForm::SaveAllClick() {
    fFiles->SaveLogdata(true);
}

void TMainForm::MainSaveButtonClick() {
    fFiles->MainSave();
}

void TMainForm::DeleteButtonClick() {
    fFiles->Delete();
    UpdateTitle(); // a deletion is unsaved
}

void TMainForm::SettingsButtonClick() {
    fDataSet->Chart().SettingsClick(false);
}

// ---------------------------------------------------------------- live measurement

void TMainForm::MeasureButtonClick() {
    if (fState.Has(asBusy)) return;
    if (fState.Flags() & asMeasuring) {
        Recorder().Stop(); // LiveFinished shows the outcome
        return;
    }
    if (!CheckClearLivedata()) return;
    fConnection->ClearStatus();
    ResetLivePanel();
    fDataSet->setCurrentIndex(0);
    fSettingsForm->SetMeasFreq(SamplerateToMs(fTarvo->LiveData().Samplerate()));
    fSession->StartLive();
}

void TMainForm::ResetLivePanel() {
    fLiveView->Prepare();
}

void TMainForm::AddLiveData(quint16 PressData, quint16 TempData, qint64 MSecs) {
    if (!isWindowModified()) UpdateTitle(); // the first value is unsaved data
    fLiveView->Reading(PressData, TempData, MSecs, Recorder().Answers(), Recorder().HeldSamples());
}

void TMainForm::LiveFinished(TLiveEnd End) {
    fLiveView->Finished(End, fClosingDown);
}

// ---------------------------------------------------------------- life cycle

void TMainForm::FormShow(const QStringList& Arguments) {
    if (fShown) return;
    fShown = true;
    FitOnScreen();
    fSettingsForm->LoadDefaults();
    RecentFilesChanged();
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
    if (fState.Has(asBusy)) return false;
    // Not while a command's question is open: the command would go on with a closed port.
    if (QApplication::activeModalWidget()) return false;
    // A running recording ends as its Stop button ends it, before the questions: what they
    // save is all of it.
    if (fState.Flags() & asMeasuring) {
        // The questions follow when the recording has ended.
        fCloseAfterStop = true;
        Recorder().Stop();
        return false;
    }
    if (!CanDiscard()) return false;
    fClosingDown = true; // a recording cut off now needs no page
    fSettingsForm->SaveDefaults();
    fConnectionEnded = false;
    fSession->CloseForExit();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // The second request, once the connection has ended: the questions were answered.
    if (fCloseWhenEnded && fConnectionEnded) {
        Event->accept();
        fWaitForm->hide();
        return;
    }
    if (fCloseWhenEnded || !FormCloseQuery()) {
        Event->ignore();
        return;
    }
    // The window goes when the session has ended the connection ("ESC", the log).
    fCloseWhenEnded = true;
    Event->ignore();
}

void TMainForm::CloseClick() {
    // As the window's close button: the questions about unsaved data first, then the settings
    // and the instrument's "ESC". Ending at once would lose a download without a word.
    close();
}
