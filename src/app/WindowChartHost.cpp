// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowChartHost.h"

#include "app/AppSettings.h"
#include "app/DialogSeam.h"
#include "app/FileCommands.h"
#include "protocol/Tarvo.h"

int TWindowChartHost::CurrentIndex() const {
    return fWindow.GetIndex();
}

TLogfile* TWindowChartHost::File(int Index) const {
    return fTarvo.GetFile(Index);
}

bool TWindowChartHost::DataHeld() const {
    return fWindow.State().Has(asLogData | asLiveData);
}

QString TWindowChartHost::AskSaveFileName(const QString& Title, const QString& Filter,
                                          const QString& DefaultExt) {
    return FileDialog({fdSave, Title, fSettings.LastDir, QString(), Filter, DefaultExt});
}

void TWindowChartHost::PictureSaved(const QString& FileName) {
    fSettings.LastDir = FolderOf(FileName);
}
