// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/ChartHost.h"

#include <functional>

class IFileHost;
struct TAppSettings;
class TTarvo;

// The chart page's view of the main window: the current logfile and whether data is held
// come from the window, the logfiles and the instrument record from the one TTarvo, the save
// dialog starts in the settings' last folder, and a saved picture's folder becomes it.
class TWindowChartHost : public IChartHost {
public:
    TWindowChartHost(IFileHost& Window, TTarvo& Tarvo, TAppSettings& Settings)
        : fWindow(Window), fTarvo(Tarvo), fSettings(Settings) {}

    int CurrentIndex() const override;
    TLogfile* File(int Index) const override;
    bool DataHeld() const override;
    const TTarvo* Device() const override { return &fTarvo; }
    QString AskFolder(const QString& Title) override;
    QString FileStem(int Index) const override;
    QString AskSaveFileName(const QString& Title, const QString& Filter,
                            const QString& DefaultExt) override;
    void PictureSaved(const QString& FileName) override;
    // The logfile list's selection of several rows, when the window shows logger data.
    QList<int> SelectedIndexes() const override { return fSelection ? fSelection() : QList<int>(); }
    void SetSelectionSource(std::function<QList<int>()> Source) { fSelection = std::move(Source); }

private:
    IFileHost& fWindow;
    TTarvo& fTarvo;
    TAppSettings& fSettings;
    std::function<QList<int>()> fSelection;
};
