// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowChartHost.h"

#include "app/AppSettings.h"
#include "app/DialogSeam.h"
#include "app/FileCommands.h"
#include "protocol/Tarvo.h"

// Answers the chart page's questions from the main window, the one TTarvo record and the settings.
// Logfile access goes to the record, and the file dialogs start in the settings' last folder and
// update it.
int TWindowChartHost::CurrentIndex() const {
    return fWindow.GetIndex();
}

TLogfile* TWindowChartHost::File(int Index) const {
    return fTarvo.GetFile(Index);
}

bool TWindowChartHost::DataHeld() const {
    return fWindow.State().Has(asLogData | asLiveData);
}

QString TWindowChartHost::AskFolder(const QString& Title) {
    const QString folder = FileDialog({fdFolder, Title, fSettings.LastDir, {}, {}, {}});
    // Only a chosen folder becomes the last folder; a cancelled dialog returns an empty string and
    // leaves it as it was.
    if (!folder.isEmpty()) fSettings.LastDir = FolderOf(folder + u'/');
    return folder;
}

QString TWindowChartHost::FileStem(int Index) const {
    QString name = ProposedFileName(fTarvo, File(Index));
    // Four characters are cut whatever the name ends with, so "a.tvl" gives "a".
    name.chop(int(qstrlen(".tvl")));
    return name;
}

QString TWindowChartHost::AskSaveFileName(const QString& Title, const QString& Filter,
                                          const QString& DefaultExt) {
    // A name from the current logfile's data, as the .tvl saves propose, in the export's type.
    QString name = ProposedFileName(fTarvo, File(CurrentIndex()));
    name.chop(int(qstrlen(".tvl")));
    // With DefaultExt "png", "a.tvl" becomes "a.png"; an empty DefaultExt leaves the bare stem.
    if (!DefaultExt.isEmpty()) name += u'.' + DefaultExt;
    return FileDialog({fdSave, Title, fSettings.LastDir, name, Filter, DefaultExt});
}

void TWindowChartHost::PictureSaved(const QString& FileName) {
    fSettings.LastDir = FolderOf(FileName);
}
