// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Logfile.h"

#include <QColor>
#include <QDialog>
#include <functional>

// A colour as the settings store it: red in the low byte, blue in the high byte.
inline QColor ColorFromSetting(int Value) {
    return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF);
}

// What the chart asks of the settings dialog: curve colours, scale smoothing and the manual
// zoom with its Apply, OK and Cancel.
class IChartSettings {
public:
    virtual ~IChartSettings() = default;
    virtual QColor PressColor() const = 0;
    virtual QColor TempColor() const = 0;
    virtual bool SmoothScales() const = 0;
    // The manual zoom fields show Zoom (and it becomes the snapshot for Cancel).
    virtual void SetZoom(const TZoom& Zoom) = 0;
    virtual void DisableZoom() = 0;
    // Checks the manual zoom fields; false after the dialog has said what is wrong.
    virtual bool CheckForm() = 0;
    // Every setting and the working zoom back to their values at opening.
    virtual void RestoreSettings() = 0;
    // The working zoom: the last applied or assigned ranges.
    virtual const TZoom& Zoom() const = 0;
    // Called by "Apply" after the dialog took over valid fields.
    virtual void SetOnApply(std::function<void()> Handler) = 0;
    // Shows the dialog on its "Chart Settings" page or its "General Settings" page; true when
    // it was closed with OK.
    virtual bool ShowModal(bool ChartPage) = 0;
};

// IChartSettings over the settings dialog of the application (any class with its members).
template <class TForm> class TChartSettingsOf : public IChartSettings {
public:
    explicit TChartSettingsOf(TForm& Form) : fForm(Form) {}
    QColor PressColor() const override { return ColorFromSetting(fForm.PressColor()); }
    QColor TempColor() const override { return ColorFromSetting(fForm.TempColor()); }
    bool SmoothScales() const override { return fForm.SmoothScales(); }
    void SetZoom(const TZoom& Zoom) override { fForm.SetZoom(Zoom); }
    void DisableZoom() override { fForm.DisableZoom(); }
    bool CheckForm() override { return fForm.CheckForm(); }
    void RestoreSettings() override { fForm.RestoreSettings(); }
    const TZoom& Zoom() const override { return fForm.Zoom(); }
    void SetOnApply(std::function<void()> Handler) override { fForm.OnApply = std::move(Handler); }
    bool ShowModal(bool ChartPage) override {
        return fForm.ShowModalOn(ChartPage ? TForm::pgChart : TForm::pgGeneral) ==
               QDialog::Accepted;
    }

protected:
    TForm& fForm;
};
