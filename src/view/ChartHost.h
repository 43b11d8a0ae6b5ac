// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class TLogfile;
class TTarvo;

// What the chart page needs of the window around it.
class IChartHost {
public:
    virtual ~IChartHost() = default;
    // The current logfile's slot, -1 for none.
    virtual int CurrentIndex() const = 0;
    // The logfile of a slot (16: the live recording), or null.
    virtual TLogfile* File(int Index) const = 0;
    // The slots selected to be shown side by side, the first selected first; fewer than two:
    // the chart shows the current logfile alone.
    virtual QList<int> SelectedIndexes() const { return {}; }
    // Logger data or a live recording is held.
    virtual bool DataHeld() const = 0;
    // The instrument record whose header goes on a printed page.
    virtual const TTarvo* Device() const = 0;
    // The save dialog of the picture and text exports: title, filter ("Description|pattern"
    // pairs) and default extension in, the chosen path out (empty: cancelled).
    virtual QString AskSaveFileName(const QString& Title, const QString& Filter,
                                    const QString& DefaultExt) = 0;
    // The folder dialog of an export of several logfiles (empty: cancelled).
    virtual QString AskFolder(const QString& Title) {
        (void)Title;
        return QString();
    }
    // The stem of a file name made from the data of the logfile in slot Index.
    virtual QString FileStem(int Index) const { return QStringLiteral("Logfile%1").arg(Index + 1); }
    // A picture was written to FileName.
    virtual void PictureSaved(const QString& FileName) = 0;
};
