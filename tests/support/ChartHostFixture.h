// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/ChartHost.h"
#include "view/ChartSettings.h"

#include <QStringList>
#include <functional>

// A window around a chart page for tests: a current index, the logfile of a slot, a device,
// and a save dialog that records what it was asked and gives a set answer.
struct TTestChartHost : IChartHost {
    int Index = -1;
    std::function<TLogfile*(int)> Files;
    bool Held = true;
    const TTarvo* Instrument = nullptr;
    QStringList Asked;    // title, filter and extension of the last save dialog
    QString Answer;       // its answer (empty: cancelled)
    QStringList Saved;    // pictures reported as saved
    QList<int> Selected;  // several slots side by side, the first selected first
    QString FolderAnswer; // the folder dialog's answer (empty: cancelled)
    QStringList FoldersAsked;
    std::function<QString(int)> Stems; // file name stems of the slots' data

    int CurrentIndex() const override { return Index; }
    TLogfile* File(int I) const override { return Files ? Files(I) : nullptr; }
    bool DataHeld() const override { return Held; }
    const TTarvo* Device() const override { return Instrument; }
    QString AskSaveFileName(const QString& Title, const QString& Filter,
                            const QString& Ext) override {
        Asked = QStringList{Title, Filter, Ext};
        return Answer;
    }
    void PictureSaved(const QString& FileName) override { Saved << FileName; }
    QString AskFolder(const QString& Title) override {
        FoldersAsked << Title;
        return FolderAnswer;
    }
    QString FileStem(int I) const override { return Stems ? Stems(I) : IChartHost::FileStem(I); }
    QList<int> SelectedIndexes() const override { return Selected; }
};

// Fixed chart settings without a dialog (showing it gives Cancel).
struct TTestChartSettings : IChartSettings {
    int Press = 16711680, Temp = 255;
    bool Smooth = true;
    int PrintRes = 25;
    TPictureType Clipboard = ptBitmap;
    bool Stats = false;
    TZoom ZoomValue{nullptr};
    std::function<void()> OnApply;

    int PressColor() const override { return Press; }
    int TempColor() const override { return Temp; }
    bool SmoothScales() const override { return Smooth; }
    int PrintResolution() const override { return PrintRes; }
    TPictureType ClipboardFormat() const override { return Clipboard; }
    bool StatsLine() const override { return Stats; }
    void SetZoom(const TZoom& Zoom) override { ZoomValue.AssignBounds(Zoom); }
    void DisableZoom() override {}
    bool CheckForm() override { return true; }
    void RestoreSettings() override {}
    const TZoom& Zoom() const override { return ZoomValue; }
    void SetOnApply(std::function<void()> Handler) override { OnApply = std::move(Handler); }
    bool ShowModal(bool) override { return false; }
};
