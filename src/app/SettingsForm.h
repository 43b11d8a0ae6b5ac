// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppSettings.h"
#include "protocol/Logfile.h"
#include "view/ChartSettings.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimeEdit;
class TColorList;
class TRadioGroup;

// The dialog that edits the program's preferences (a TAppSettings it holds for the whole
// run) and the chart's manual zoom. Each control writes its setting at once, so the chart
// shows a colour while the dialog is still open; Cancel restores the snapshot taken when the
// dialog was shown.
class TSettingsForm : public QDialog, public IChartSettings {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* Parent = nullptr);
    ~TSettingsForm() override;

    static constexpr int UserInfoRows = TAppSettings::UserInfoRows;
    enum TPage { pgGeneral = 0, pgUserInfo = 1, pgChart = 2 };

    // The settings themselves; changing them here shows at the dialog's next showing.
    TAppSettings& Settings() { return fSettings; }
    const TAppSettings& Settings() const { return fSettings; }

    int LastCom() const { return fSettings.LastCom; }
    void SetLastCom(int Value) { fSettings.LastCom = Value; }
    QString LastDir() const { return fSettings.LastDir; }
    void SetLastDir(const QString& Value) { fSettings.LastDir = Value; }
    int MeasFreq() const { return fSettings.MeasFreq; }
    void SetMeasFreq(int Value) { fSettings.MeasFreq = Value; }
    void SetTempColor(int Value) { fSettings.TempColor = Value; }
    void SetPressColor(int Value) { fSettings.PressColor = Value; }
    void SetSmoothScales(bool Value) { fSettings.SmoothScales = Value; }
    void SetPrintResolution(int Value) { fSettings.PrintResolution = Value; }
    bool DoComLog() const { return fSettings.DoComLog; }
    void SetDoComLog(bool Value) { fSettings.DoComLog = Value; }
    bool AutoReconnect() const { return fSettings.AutoReconnect; }
    void SetAutoReconnect(bool Value) { fSettings.AutoReconnect = Value; }
    bool RememberDir() const { return fSettings.RememberDir; }
    bool AddUserInfo() const { return fSettings.AddUserInfo; }
    std::function<void()> OnApply;

    // ---- IChartSettings ----
    int TempColor() const override { return fSettings.TempColor; }
    int PressColor() const override { return fSettings.PressColor; }
    bool SmoothScales() const override { return fSettings.SmoothScales; }
    bool StatsLine() const override { return fSettings.StatsLine; }
    QString HoldTestEntries() const override { return fSettings.HoldTestEntries; }
    void SetHoldTestEntries(const QString& Value) override { fSettings.HoldTestEntries = Value; }
    TLimits PressLimits() const override { return fSettings.PressLimits; }
    TLimits TempLimits() const override { return fSettings.TempLimits; }
    int PressLimitUnit() const override { return fSettings.PressLimitUnit; }
    int TempLimitUnit() const override { return fSettings.TempLimitUnit; }
    int PrintResolution() const override { return fSettings.PrintResolution; }
    TPictureType ClipboardFormat() const override { return fSettings.ClipboardFormat; }
    const TZoom& Zoom() const override { return fZoom; }
    void SetZoom(const TZoom& Value) override;
    void DisableZoom() override;
    bool CheckForm() override;
    void RestoreSettings() override;
    void SetOnApply(std::function<void()> Handler) override { OnApply = std::move(Handler); }
    bool ShowModal(bool ChartPage) override;

    // The settings store (per-user registry on Windows, QSettings elsewhere).
    void LoadDefaults();
    void SaveDefaults();
    // The user information line Index in the logfile encoding ("1;name;value" or "0;Name;Value").
    QString GetUserInfo(int Index) const { return fSettings.UserInfoLine(Index); }
    // Shows the dialog on Page through the modal seam; the result of the dialog.
    int ShowModalOn(TPage Page);
    // Prepares the controls as each showing does (for ShowModalOn and tests).
    void PrepareShow();

    // "Apply" of the manual zoom.
    void ApplyClick();

    // OK takes the limit fields over, and stays open after saying what is wrong with them.
    void done(int Result) override;

private:
    // The limit fields into the settings; false (nothing taken) when a field does not hold a
    // number or a high limit lies below its low one, which the dialog says when Tell is set.
    bool TakeLimits(bool Tell);
    void ShowLimits();
    void AddInfoCheckClick();
    void UpdateRowStates();
    void RememberDirCheckClick();
    void ChangeDirButtonClick();
    void ShowComLogBtnClick();
    bool CheckPair(QLineEdit* MinEdit, QLineEdit* MaxEdit, double& Min, double& Max);
    void ReadTimeRange(double& Start, double& End) const;
    void ShowZoomValue(QLineEdit* Edit, double Value);
    void ShowZoomTime(QTimeEdit* Time, QDateEdit* Date, double Value);

    // The information entries as the object holds them, in their controls.
    void ShowUserRows();

    TAppSettings fSettings;
    TAppSettings fOld; // the snapshot for RestoreSettings
    TZoom fZoom;
    TZoom oldZoom;

    QTabWidget* fPages;
    TRadioGroup* ClipboardSelect;
    QLineEdit* StdFolderEdit;
    QPushButton* ChangeDirButton;
    QCheckBox* RememberDirCheck;
    QCheckBox* ComLogCheck;
    QCheckBox* ReconnectCheck;
    QPushButton* ShowComLogBtn;
    QCheckBox* AddInfoCheck;
    QGroupBox* UserInfoPanel;
    std::array<QCheckBox*, UserInfoRows> fEnabled{};
    std::array<QLineEdit*, UserInfoRows> fName{};
    std::array<QLineEdit*, UserInfoRows> fValue{};
    TColorList* ColorsPress;
    TColorList* ColorsTemp;
    QCheckBox* SmoothCheck;
    QCheckBox* StatsLineCheck;
    QSlider* PrintDetailBar;
    QGroupBox* ZoomBox;
    QLineEdit *PressMin, *PressMax, *TempMin, *TempMax;
    QGroupBox* LimitsBox;
    QLineEdit *PressLowLimit, *PressHighLimit, *TempLowLimit, *TempHighLimit;
    QComboBox *PressUnitSelect, *TempUnitSelect;
    QTimeEdit *TimeMin, *TimeMax;
    QDateEdit *DateMin, *DateMax;
    QPushButton* Button1;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};
