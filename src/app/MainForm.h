// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/FileCommands.h"
#include "device/DeviceOps.h"
#include "device/DeviceSession.h"

#include <QLocale>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDataSet;
class TDeviceCommands;
class TDataView;
class TLiveLimitWatch;
class TLiveView;
class TFilePropForm;
class TDevicePage;
class TLivePanel;
class TReconnector;
class TConnectionController;
class TLogfileList;
class TMainMenus;
class TLiveRecorder;
enum class TLiveEnd;
class TSettingsForm;
class TTarvo;
class TLogfile;
class TPortList;
class TWaitForm;
class TWindowChartHost;

// The program's main window. It creates the pieces (device page, logfile list, live panel,
// data view, instrument operations, file commands, live recorder), connects their buttons to
// its commands and owns the instrument record. The state byte AppState drives every
// command's enabled state and caption through SwitchAppState; each piece shows its part.
class TMainForm : public QMainWindow, public IDeviceHost, public IFileHost {
    Q_OBJECT
public:
    // Link may be given by tests; without one the window makes its serial connection.
    explicit TMainForm(std::unique_ptr<IDeviceLink> Link = nullptr, QWidget* Parent = nullptr);
    ~TMainForm() override;

    TTarvo& Tarvo() { return *fTarvo; }
    TSettingsForm& SettingsForm() { return *fSettingsForm; }
    TWaitForm& WaitForm() { return *fWaitForm; }
    TDeviceOps& Device() { return fSession->Ops(); }
    IDeviceLink& Link() { return fSession->Link(); }
    // The instrument's connection: the window's device commands are its requests.
    TDeviceSession& Session() { return *fSession; }
    TFileCommands& Files() { return *fFiles; }
    const QStringList& ComLog() const { return fSession->Ops().ComLog().Lines(); }
    // The pieces the window is made of.
    TDevicePage& DevicePage() { return *fDevicePage; }
    TLogfileList& LogfileList() { return *fList; }
    TLivePanel& LivePanel() { return *fLive; }
    TDataSet& DataSet() { return *fDataSet; }
    // The pages and the logfile they show.
    TDataView& View() { return *fView; }

    // ---- IDeviceHost, IFileHost ----
    TAppState& State() override { return fState; }
    std::uint8_t AppState() const { return fState.Flags(); }
    std::uint8_t StateFlags() const override { return fState.Flags(); }
    void ChangeState(std::uint8_t Set, std::uint8_t Clear = 0) override {
        fState.Change(Set, Clear);
    }
    // Derives every control's enabled state, visibility and caption from the flags; runs on
    // every change of State().
    void SwitchAppState();
    void ShowProgress(const QString& Title, const QString& Action) override;
    void SetProgressTitle(const QString& Title) override;
    void SetProgressAction(const QString& Action) override;
    void HideProgress() override;
    void ShowDownloadProgress(const TDownloadProgress& Progress) override;
    bool CancelRequested() const override;
    void DeviceEvent(TDeviceEvent Event) override;

    // ---- IFileHost ----
    int GetIndex() const override;
    int SelectedFile() const override;
    QList<int> SelectedFiles() const override;
    void SelectFile(int Index) override;
    void updateFileView() override;
    void UpdateControls() override;
    void Clear() override;
    void CloseConnection() override;
    void ShowNoLogfiles() override;
    void FileShown(const QString&) override { UpdateTitle(); }
    void FileAdded(const QString&) override { UpdateTitle(); }
    void ShowFirstLogfile() override;
    void RecentFilesChanged() override;
    // The title names the file shown ("TarvoView PC Interface – demo.tvl", with " + 2 more"
    // when the logfiles of further files were added) and marks unsaved data with "*".
    void UpdateTitle();

    // The first showing: settings, rate list, port list, grid, command-line file.
    void FormShow(const QStringList& Arguments);
    bool FormCloseQuery();

    // Port list (the serial library provides the ports).
    void UpdatePortList();
    // A port disappeared or appeared; the present ports as COM names.
    void DevicesChanged(bool Removal, const QStringList& PresentPorts);

    // ---- handlers ----
    void ConnectButtonClick();
    void ReadButtonClick();
    void TransferButtonClick();
    void ReadLogButtonClick();
    void ClearLogButtonClick();
    void OpenMenuItemClick();
    // .tvl files dropped on the window (the drop hands them over once it has ended).
    void FilesDropped(const QStringList& Files);
    // An entry of File > Recent Files.
    void RecentFileClick(const QString& File);
    void SaveMenuItemClick();
    void SaveAllClick();
    void MainSaveButtonClick();
    void DeleteButtonClick();
    void SettingsButtonClick();
    void CloseClick();
    void OnLogfileLoad(TLogfile& Logfile) { fFiles->OnLogfileLoad(Logfile); }
    // Starts or stops a live recording.
    void MeasureButtonClick();
    // Prepares the chart, the table and the counters of the live page for a new recording.
    void ResetLivePanel();
    // The live recorder as the window sees it (it runs on the session's thread).
    TDeviceSession::TLive& Recorder() { return fSession->Live(); }
    // The limits of the running (or last) recording.
    const TLiveLimitWatch& LimitWatch() const;
    TReconnector& Reconnector();

    bool SaveLogdata(bool All) { return fFiles->SaveLogdata(All); }
    bool SaveLiveData() { return fFiles->SaveLiveData(); }
    bool CheckClearLogdata() { return fFiles->CheckClearLogdata(); }
    bool CheckClearLivedata() { return fFiles->CheckClearLivedata(); }
    bool CanDiscard() { return fFiles->CanDiscard(); }

    // Selects the page as the user would (tab click).
    void SetPage(int Index);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void ShowPorts(const TPortList& List);
    // What happens when devices come and go: the connection controller, wired to the status
    // line and the port list.
    void SetUpReconnection();
    void ConnectMenus();
    void BuildDevicePage(QWidget* Page);
    void BuildLivePage(QWidget* Page);
    void FormResize();
    // The window's frame fits on its screen's working area.
    void FitOnScreen();
    // One answer of the running recording: read-outs, counters, chart.
    void AddLiveData(quint16 PressData, quint16 TempData, qint64 MSecs);
    void LiveFinished(TLiveEnd End);
    // A request of the session has ended: the command that asked for it goes on.
    void SessionDone(TSessionRequest Request, TSerialError Error);

    std::unique_ptr<TTarvo> fTarvo;
    TDeviceSession* fSession = nullptr;
    TSettingsForm* fSettingsForm = nullptr;
    TWaitForm* fWaitForm = nullptr;
    TAppState fState{[this] { SwitchAppState(); }};
    TLogfileList* fList = nullptr;
    TDevicePage* fDevicePage = nullptr;
    TLivePanel* fLive = nullptr;
    TConnectionController* fConnection = nullptr;
    QLocale fLocaleFormat;
    bool fShown = false;
    bool fClosingDown = false; // the window closes: a cut-off recording needs no page
    // The window may close once the session has ended its connection.
    bool fCloseWhenEnded = false;
    bool fConnectionEnded = false;
    // Closing waits for the recording's stop, then asks its questions.
    bool fCloseAfterStop = false;
    std::unique_ptr<TFileCommands> fFiles;
    std::unique_ptr<TDeviceCommands> fDevice;
    std::unique_ptr<TWindowChartHost> fChartHost;
    TDataView* fView = nullptr;
    std::unique_ptr<TLiveView> fLiveView;

    // The window's own controls; the pieces hold theirs. Tests find them by their names.
    TMainMenus* fMenus = nullptr;
    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    TDataSet* fDataSet = nullptr;
    TFilePropForm* fPropForm = nullptr;
};
