// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Logfile.h"
#include "view/ChartPicture.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimeEdit;
class TColorList;
class TRadioGroup;

// The program's preferences for the whole run, and the dialog that edits them. Each control
// writes its setting at once; Cancel restores the snapshot taken when the dialog opened.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* Parent = nullptr);
    ~TSettingsForm() override;

    static constexpr int UserInfoRows = 5;
    enum TPage { pgGeneral = 0, pgUserInfo = 1, pgChart = 2 };

    int LastCom() const { return fLastCom; }
    void SetLastCom(int Value) { fLastCom = Value; }
    QString LastDir() const { return fLastDir; }
    void SetLastDir(const QString& Value) { fLastDir = Value; }
    int MeasFreq() const { return fMeasFreq; }
    void SetMeasFreq(int Value) { fMeasFreq = Value; }
    int TempColor() const { return fTColor; }
    void SetTempColor(int Value) { fTColor = Value; }
    int PressColor() const { return fPColor; }
    void SetPressColor(int Value) { fPColor = Value; }
    bool SmoothScales() const { return fSmooth; }
    void SetSmoothScales(bool Value) { fSmooth = Value; }
    int PrintResolution() const { return fPrintRes; }
    void SetPrintResolution(int Value) { fPrintRes = Value; }
    bool DoComLog() const { return fDoLog; }
    void SetDoComLog(bool Value) { fDoLog = Value; }
    // After an instrument was unplugged, connect to it again when it comes back.
    bool AutoReconnect() const { return fReconnect; }
    void SetAutoReconnect(bool Value) { fReconnect = Value; }
    bool RememberDir() const { return fRememberDir; }
    bool AddUserInfo() const { return fAddUserInfo; }
    TPictureType ClipboardFormat() const { return fClipboardFormat; }
    const TZoom& Zoom() const { return fZoom; }
    void SetZoom(const TZoom& Value);
    std::function<void()> OnApply;

    // The settings store (per-user registry on Windows, QSettings elsewhere).
    void LoadDefaults();
    void SaveDefaults();
    // The user information line Index in the logfile encoding ("1;name;value" or "0;Name;Value").
    QString GetUserInfo(int Index) const;
    void DisableZoom();
    bool CheckForm();
    void RestoreSettings();
    // Shows the dialog on Page; the result of the dialog.
    int ShowModalOn(TPage Page);
    // Prepares the controls as each showing does (for ShowModalOn and tests).
    void PrepareShow();

    // "Apply" of the manual zoom.
    void ApplyClick();

private:
    void AddInfoCheckClick();
    void UpdateRowStates();
    void RememberDirCheckClick();
    void ChangeDirButtonClick();
    void ShowComLogBtnClick();
    bool CheckPair(QLineEdit* MinEdit, QLineEdit* MaxEdit, double& Min, double& Max);
    void ReadTimeRange(double& Start, double& End) const;
    void ShowZoomValue(QLineEdit* Edit, double Value);
    void ShowZoomTime(QTimeEdit* Time, QDateEdit* Date, double Value);

    // settings
    int fLastCom = -1;
    QString fLastDir;
    int fMeasFreq = 500;
    int fTColor = 255;
    int fPColor = 16711680;
    bool fSmooth = true;
    int fPrintRes = 25;
    bool fDoLog = false;
    bool fReconnect = true;
    bool oldReconnect = true;
    bool fRememberDir = true;
    bool fAddUserInfo = false;
    TPictureType fClipboardFormat = ptBitmap;
    TZoom fZoom;
    // snapshot for RestoreSettings
    int oldTColor = 255;
    int oldPColor = 16711680;
    bool oldSmooth = true;
    int oldPrintRes = 25;
    bool oldDoLog = false;
    bool oldRememberDir = true;
    bool oldAddUserInfo = false;
    TPictureType oldClipboardFormat = ptBitmap;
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
    QSlider* PrintDetailBar;
    QGroupBox* ZoomBox;
    QLineEdit *PressMin, *PressMax, *TempMin, *TempMax;
    QTimeEdit *TimeMin, *TimeMax;
    QDateEdit *DateMin, *DateMax;
    QPushButton* Button1;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

// The user's documents folder, the default of LastDir.
QString DocumentsFolder();
