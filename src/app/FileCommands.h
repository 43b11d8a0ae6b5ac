// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QMimeData;
class TLogfile;
struct TAppSettings;
class TTarvo;

// The folder of File with a trailing separator, as the last-folder setting keeps it.
QString FolderOf(const QString& File);

// The file name a save proposes for Logfile of Tarvo: device, sensor serial number and start
// time ("TARVO_LOG3_4711_2026-03-14_0930.tvl"), with characters that file systems refuse
// replaced. Never an empty stem: without a logfile or an instrument name "TarvoView" stands in.
QString ProposedFileName(const TTarvo& Tarvo, const TLogfile* Logfile);

// True when the list (not the live recording) holds unsaved data: a logfile of it, or the
// list itself, as after a deletion.
bool LogfilesChanged(const TTarvo& Tarvo);

// The number of logfiles an existing .tvl file holds, from its header; 0 when it is none.
int LogfilesInFile(const QString& File);

// The local .tvl files among the URLs of a drag, in their order; anything else is left out.
QStringList DroppedLogFiles(const QMimeData& Data);

// What the file commands need of the window that lists and shows the logfiles.
class IFileHost {
public:
    virtual ~IFileHost() = default;
    // The application state; each change applies it to the controls.
    virtual TAppState& State() = 0;
    // The current logfile: -1 none, 0..15 a list entry, 16 the live logfile.
    virtual int GetIndex() const = 0;
    // The list entry selected, -1 when none.
    virtual int SelectedFile() const = 0;
    // Every list entry selected, the first selected first; empty when none.
    virtual QList<int> SelectedFiles() const {
        const int i = SelectedFile();
        return i < 0 ? QList<int>() : QList<int>{i};
    }
    virtual void SelectFile(int Index) = 0;
    // Rebuilds the list from the logfiles held; the selected entry is shown.
    virtual void updateFileView() = 0;
    // Shows the instrument record in the device controls.
    virtual void UpdateControls() = 0;
    // Drops every logfile, the live one included: list, chart and table show nothing.
    virtual void Clear() = 0;
    // Ends an open connection as the user's disconnect does; nothing without one.
    virtual void CloseConnection() = 0;
    // Shows the "Device Settings" page with an empty list, chart and table: no logfile held.
    virtual void ShowNoLogfiles() = 0;
    // File was opened or saved: the window may name it.
    virtual void FileShown(const QString& File) { (void)File; }
    // A file the user opened replaced what was shown: its first logfile is shown.
    virtual void ShowFirstLogfile() {}
    // The logfiles of File were added behind those of the file shown.
    virtual void FileAdded(const QString& File) { (void)File; }
    // The settings' list of recent files changed.
    virtual void RecentFilesChanged() {}
};

// The file commands of the main window: open, the saves, delete, the questions about
// unsaved data and the file named on the command line. Every modal dialog goes through
// the dialog and message seams.
class TFileCommands {
public:
    TFileCommands(IFileHost& Host, TTarvo& Tarvo, TAppSettings& Settings);

    // "Open": asks about unsaved logger data, then replaces everything held by the file.
    void Open();
    // Files dropped on the window: asked about as "Open" asks; the first replaces everything
    // held, the logfiles of the others are added to the list.
    void OpenDropped(const QStringList& Files);
    // An entry of "Recent Files": a file that no longer exists leaves the list with a
    // message; any other opens as the file chosen in "Open".
    void OpenRecent(const QString& File);
    // The program's arguments, without a question: the first file opens, the logfiles of
    // each further one are added to the list while it has room.
    void OpenArgument(const QStringList& Arguments);
    // The logger-memory logfiles: all, or those selected (in the order they were selected) in
    // one file. True when a file was chosen and written; a failed write is reported and gives
    // false.
    bool SaveLogdata(bool All);
    // The live logfile; true when it was written.
    bool SaveLiveData();
    // The main tool bar's "Save": what the current page holds.
    void MainSave();
    // True when the caller may drop the data (saved, or the user said No).
    bool CheckClearLogdata();
    bool CheckClearLivedata();
    bool CanDiscard() { return CheckClearLogdata() && CheckClearLivedata(); }
    // "Delete File": the selected logfile; the last one only after a warning.
    void Delete();
    // A downloaded logfile gets the user's information lines when the settings say so.
    void OnLogfileLoad(TLogfile& Logfile);

    // The window's title: the file last opened or saved ("TarvoView PC Interface – demo.tvl",
    // with " + 2 more" when the logfiles of further files were added), and the mark that Qt
    // shows for unsaved data.
    QString WindowTitle() const;
    // The data shown is unsaved: on the live page (LivePage) its recording, else the logfiles
    // (the live recording when there are none).
    bool ShownUnsaved(bool LivePage) const;
    // The logfiles shown no longer come from a file: downloaded, or all dropped.
    void ForgetFilesShown() { fFilesShown.clear(); }

    // The shared save dialog's last file name and filter.
    const QString& SaveName() const { return fSaveName; }

private:
    // The save dialog, proposing the file of Logfile's data: the name chosen last time when
    // it is the same data, otherwise a name made from the data in the last folder. Writes: the
    // number of logfiles the save writes, the first being Logfile; a file that holds more is
    // replaced only when the user agrees (empty otherwise).
    QString SaveFileName(const QString& Title, const TLogfile* Logfile, int Writes);
    // False when File holds more logfiles than the save's Writes and the user keeps it.
    // Drops: File holds more (the user agreed when true is returned).
    static bool MayReplace(const QString& File, int Writes, bool& Drops);
    // After a save of the logfiles Written (LiveFileIndex: the live one) that replaced a file
    // of more logfiles: the other logfiles of the list count as unsaved.
    void MarkUnwritten(const std::vector<int>& Written);
    // Reports a failed save as "Error writing file " + name with the reason below.
    static void ReportSaveError(const QString& File, const QString& Reason);
    // Shows a file just read: controls, flags, state, logfile list.
    void ShowOpenedFile();
    // The steps of "Open" after its questions: the connection ends, everything held goes,
    // File is read. True when it was.
    bool OpenReplacing(const QString& File);
    // The first file of the command line; true when it was read.
    bool OpenArgumentFile(const QString& File);
    // Puts the logfiles of File behind those held; a file that cannot be read, or whose
    // logfiles do not all fit, adds nothing and is reported. True when added.
    bool AddFile(const QString& File);
    // File was opened or saved: the title names it alone.
    void Shown(const QString& File);
    // File goes to the front of the recent list.
    void Remember(const QString& File);

    IFileHost& fHost;
    TTarvo& fTarvo;
    TAppSettings& fSettings;
    QString fSaveName;
    QStringList fFilesShown;     // the file last opened or saved and those added, for the title
    QString fSaveProposal;       // the proposal that fSaveName answered
    bool fDropsLogfiles = false; // the file the save dialog chose holds more than it writes
};
