// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileCommands.h"

#include "app/AppSettings.h"
#include "app/DialogSeam.h"
#include "device/DeviceOps.h"
#include "logdata/Container.h"
#include "logdata/StreamIO.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

QString FolderOf(const QString& File) {
    QString dir = QDir::toNativeSeparators(QFileInfo(File).absolutePath());
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

TFileCommands::TFileCommands(IFileHost& Host, TTarvo& Tarvo, TAppSettings& Settings)
    : fHost(Host), fTarvo(Tarvo), fSettings(Settings) {}

QString ProposedFileName(const TTarvo& Tarvo, const TLogfile* Logfile) {
    QStringList parts;
    QString device = Tarvo.DeviceId().trimmed();
    // Separators, wildcards and controls have no place in a file name; blanks read better
    // as underscores in a shell.
    for (QChar& c : device)
        if (c.isSpace() || c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    parts << (device.isEmpty() ? QStringLiteral("TarvoView") : device);
    if (Logfile) {
        if (Logfile->SensorSerialNo() != 0) parts << QString::number(Logfile->SensorSerialNo());
        if (Logfile->StartTime() != 0 && IsValidDateTime(Logfile->StartTime()))
            parts << DateTimeToQt(Logfile->StartTime()).toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    }
    return parts.join(u'_') + QStringLiteral(".tvl");
}

bool LogfilesChanged(const TTarvo& Tarvo) {
    if (Tarvo.RecordChanged()) return true; // a logfile deleted, say
    for (int i = 0; i < std::min<int>(Tarvo.LoadedFileCount(), MaxLogfiles); ++i)
        if (Tarvo.GetFile(i)->Changed()) return true;
    return false;
}

QStringList DroppedLogFiles(const QMimeData& Data) {
    QStringList files;
    for (const QUrl& url : Data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = url.toLocalFile();
        if (QFileInfo(file).suffix().compare(QLatin1String("tvl"), Qt::CaseInsensitive) == 0)
            files << file;
    }
    return files;
}

void TFileCommands::ReportSaveError(const QString& File, const QString& Reason) {
    ShowError(QStringLiteral("Error writing file ") + File +
              (Reason.isEmpty() ? QString() : u'\n' + Reason));
}

int LogfilesInFile(const QString& File) {
    // A FIFO or a device holds no logfiles to lose, and opening one could wait for a writer.
    if (!QFileInfo(File).isFile()) return 0;
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    QString magic, text;
    if (!ReadStreamString(file, magic)) return 0;
    if (magic == QLatin1String("TVL_1.00.00.00")) return 1;
    if (magic != QLatin1String("TVL_2.00.00.00")) return 0;
    TStreamReader r(file);
    std::int32_t serial = 0;
    std::uint8_t count = 0;
    return r.I32(serial) && r.String(text) && r.String(text) && r.U8(count) ? count : 0;
}

bool TFileCommands::MayReplace(const QString& File, int Writes, bool& Drops) {
    // The dialog's own question names no contents: a file of more logfiles than this save
    // writes would lose some without a word.
    const int held = LogfilesInFile(File);
    Drops = held > Writes;
    if (!Drops) return true;
    return MessageDlg(QStringLiteral("%1 holds %2 logfiles; this save writes %3. Replace it?")
                          .arg(QFileInfo(File).fileName())
                          .arg(held)
                          .arg(Writes),
                      mtWarning, mbYesNo, mbNo) == mbYes;
}

QString TFileCommands::SaveFileName(const QString& Title, const TLogfile* Logfile, int Writes) {
    TFileDialogRequest r;
    r.Kind = fdSave;
    r.Title = Title;
    r.Directory = fSettings.LastDir;
    r.DefaultExt = QStringLiteral("tvl");
    r.Filter = QStringLiteral("TVL files (*.tvl)|*.TVL");
    // The same data saved again goes where it went; other data gets a name of its own. One
    // logfile of a list is other data than the list, though its name would read the same.
    const QString proposal = ProposedFileName(fTarvo, Logfile) + QStringLiteral("\n%1").arg(Writes);
    r.FileName = proposal == fSaveProposal && !fSaveName.isEmpty()
                     ? fSaveName
                     : ProposedFileName(fTarvo, Logfile);
    const QString file = FileDialog(r);
    if (!file.isEmpty() && MayReplace(file, Writes, fDropsLogfiles)) {
        fSaveName = file;
        fSaveProposal = proposal;
        return file;
    }
    return QString();
}

bool TFileCommands::SaveLogdata(bool All) {
    // Without a selected logfile the only data that can be held is the live recording.
    std::vector<int> indexes;
    if (All) {
        for (int i = 0; i < std::min<int>(fTarvo.LoadedFileCount(), MaxLogfiles); ++i)
            indexes.push_back(i);
    } else {
        for (const int i : fHost.SelectedFiles())
            indexes.push_back(i);
        if (indexes.empty()) indexes.push_back(LiveFileIndex);
    }
    const int first = indexes.empty() ? 0 : indexes.front();
    const QString file = SaveFileName(QStringLiteral("Save Device Data as TarvoView File"),
                                      fTarvo.GetFile(first), int(indexes.size()));
    if (file.isEmpty()) return false;
    QString error;
    const TFileResult result = SaveToFile(fTarvo, indexes, file, &error);
    if (result == frOpenError) ReportSaveError(file, error);
    if (result == frIoError) ShowError(error);
    if (result != frOk) return false;
    if (!All) MarkUnwritten(indexes);
    fSettings.LastDir = FolderOf(file);
    Shown(file);
    Remember(file);
    return true;
}

void TFileCommands::MarkUnwritten(const std::vector<int>& Written) {
    // The file replaced held logfiles this save left out; those of the list may have been
    // among them and are now in no file.
    if (!fDropsLogfiles) return;
    for (int i = 0; i < std::min<int>(fTarvo.LoadedFileCount(), MaxLogfiles); ++i)
        if (std::find(Written.begin(), Written.end(), i) == Written.end())
            fTarvo.GetFile(i)->SetChanged(true);
}

bool TFileCommands::SaveLiveData() {
    const QString file =
        SaveFileName(QStringLiteral("Save Live Data as TarvoView File"), &fTarvo.LiveData(), 1);
    if (file.isEmpty()) return false;
    QString error;
    const TFileResult result = SaveToFile(fTarvo, LiveFileIndex, false, file, &error);
    if (result == frOpenError) ReportSaveError(file, error);
    if (result == frIoError) ShowError(error);
    if (result != frOk) return false;
    MarkUnwritten({LiveFileIndex});
    fSettings.LastDir = FolderOf(file);
    Shown(file);
    Remember(file);
    return true;
}

bool TFileCommands::CheckClearLogdata() {
    // Not in the middle of an exchange: saving would read logfiles that are being filled.
    if (fHost.State().Flags() & asBusy) return false;
    // An unsaved live recording alone is the other question's.
    if (!(fHost.State().Flags() & asLogData) || !LogfilesChanged(fTarvo)) return true;
    switch (MessageDlg(QStringLiteral("Save loaded Device Logger Memory Data?"), mtConfirmation,
                       mbYesNoCancel)) {
    case mbYes:
        return SaveLogdata(true);
    case mbNo:
        return true;
    default:
        return false;
    }
}

bool TFileCommands::CheckClearLivedata() {
    if (fHost.State().Flags() & asBusy) return false;
    if (!fTarvo.LiveData().Changed()) return true;
    switch (MessageDlg(QStringLiteral("Save loaded Live Data?"), mtConfirmation, mbYesNoCancel)) {
    case mbYes:
        return SaveLiveData();
    case mbNo:
        return true;
    default:
        return false;
    }
}

void TFileCommands::MainSave() {
    const int index = fHost.GetIndex();
    if (index < 0) {
        if (fHost.State().Flags() & asLogData) CheckClearLogdata();
        if (fHost.State().Flags() & asLiveData) CheckClearLivedata();
    } else if (index < LiveFileIndex) {
        SaveLogdata(true);
    } else {
        SaveLiveData();
    }
}

void TFileCommands::Open() {
    // Opening drops the live recording too: it is asked about as closing asks.
    if (!CanDiscard()) return;
    TFileDialogRequest r;
    r.Kind = fdOpen;
    r.Title = QStringLiteral("Open TarvoView file");
    r.Directory = fSettings.LastDir;
    r.Filter = QStringLiteral("TVL files (*.tvl)|*.TVL");
    const QString file = FileDialog(r);
    if (file.isEmpty()) return;
    if (OpenReplacing(file)) fHost.ShowFirstLogfile();
}

void TFileCommands::OpenDropped(const QStringList& Files) {
    if (Files.isEmpty() || !CanDiscard()) return;
    bool opened = false, added = false;
    for (const QString& file : Files) {
        if (!opened)
            opened = OpenReplacing(file);
        else
            added = AddFile(file) || added;
    }
    if (added) ShowOpenedFile();
    if (opened) fHost.ShowFirstLogfile();
}

void TFileCommands::OpenRecent(const QString& File) {
    if (!QFileInfo(File).isFile()) {
        fSettings.RemoveRecentFile(File);
        fHost.RecentFilesChanged();
        MessageDlg(QStringLiteral("The file %1 no longer exists. It has been removed from the "
                                  "Recent Files list.")
                       .arg(File),
                   mtWarning, mbOKOnly);
        return;
    }
    if (!CanDiscard()) return;
    if (OpenReplacing(File)) fHost.ShowFirstLogfile();
}

bool TFileCommands::OpenReplacing(const QString& File) {
    fHost.CloseConnection();
    fHost.Clear();
    QString error;
    const TFileResult result = ReadFromFile(fTarvo, File, &error);
    if (result == frOpenError) {
        ShowError(error);
        return false;
    }
    fSettings.LastDir = FolderOf(File);
    // A refused file leaves nothing loaded.
    if (result == frIoError) ShowError(error);
    if (result != frOk) return false;
    Shown(File);
    ShowOpenedFile();
    Remember(File);
    return true;
}

void TFileCommands::OpenArgument(const QStringList& Arguments) {
    if (Arguments.isEmpty() || Arguments.first() == QLatin1String("/FR82665")) return;
    bool opened = false, added = false;
    for (const QString& file : Arguments) {
        // An empty argument names no file (a script passing an unset variable).
        if (file.isEmpty()) continue;
        if (!QFileInfo(file).isFile()) {
            // Told on stderr as well, for whoever started the program from a shell or a script.
            qWarning().noquote() << QStringLiteral("TarvoView: no such file: ") + file;
            ShowError(QStringLiteral("Error opening file ") + file);
            continue;
        }
        if (!opened)
            opened = OpenArgumentFile(file);
        else
            added = AddFile(file) || added;
    }
    if (added) ShowOpenedFile();
}

bool TFileCommands::OpenArgumentFile(const QString& File) {
    QString error;
    const TFileResult result = ReadFromFile(fTarvo, File, &error);
    if (result == frOpenError) {
        ShowError(QStringLiteral("Error opening file ") + File);
        fHost.Clear();
        return false;
    }
    if (result == frIoError) ShowError(error);
    if (result != frOk) return false;
    Shown(File);
    ShowOpenedFile();
    Remember(File);
    return true;
}

bool TFileCommands::AddFile(const QString& File) {
    // Read on its own first: a damaged file or one without room leaves the list as it is.
    TTarvo staged;
    QString error;
    const TFileResult result = ReadFromFile(staged, File, &error);
    if (result == frOpenError) {
        ShowError(QStringLiteral("Error opening file ") + File + u'\n' + error);
        return false;
    }
    if (result == frIoError) ShowError(error);
    if (result != frOk) return false;
    // The list's file keeps one instrument record (saved, printed, naming the files): the
    // logfiles of another instrument would be stored under the wrong serial number.
    if (staged.Serial() != fTarvo.Serial() || staged.DeviceId() != fTarvo.DeviceId()) {
        ShowError(QStringLiteral("%1 was not opened: it comes from another instrument (%2 %3) "
                                 "than the logfiles in the list (%4 %5).")
                      .arg(File, staged.DeviceId())
                      .arg(staged.Serial())
                      .arg(fTarvo.DeviceId())
                      .arg(fTarvo.Serial()));
        return false;
    }
    const int held = fTarvo.LoadedFileCount(), count = staged.LoadedFileCount();
    if (held + count > MaxLogfiles) {
        ShowError(QStringLiteral("%1 was not opened: its %2 logfiles do not fit into the list, "
                                 "which holds %3 logfiles at most.")
                      .arg(File)
                      .arg(count)
                      .arg(MaxLogfiles));
        return false;
    }
    for (int i = 0; i < count; ++i) {
        TLogfile& from = *staged.GetFile(i);
        TLogfile& slot = *fTarvo.GetFile(held + i);
        slot.AssignMove(from);
        slot.SetChanged(from.Changed());
    }
    fTarvo.SetLoadedFileCount(std::uint8_t(held + count));
    fFilesShown << File;
    fHost.FileAdded(File);
    Remember(File);
    return true;
}

void TFileCommands::Remember(const QString& File) {
    fSettings.AddRecentFile(File);
    fHost.RecentFilesChanged();
}

void TFileCommands::ShowOpenedFile() {
    fHost.UpdateControls();
    fHost.State().Change(asLogData | asHasLogger);
    fHost.updateFileView();
}

void TFileCommands::Delete() {
    if (fTarvo.LoadedFileCount() > 1) {
        const int selected = fHost.SelectedFile();
        if (selected < 0) return;
        fTarvo.DeleteFile(std::uint8_t(selected));
        fHost.updateFileView();
        fHost.SelectFile(0);
        return;
    }
    if (MessageDlg(QStringLiteral(
                       "If all Logfiles are deleted the full Dataset will be discarded. Continue?"),
                   mtWarning, mbYes | mbAbort, mbAbort) != mbYes)
        return;
    for (int i = 0; i < MaxLogfiles; ++i)
        fTarvo.GetFile(i)->Clear();
    fTarvo.SetLoadedFileCount(0);
    // The chart and the table let go of the emptied logfile before anything repaints.
    fHost.ShowNoLogfiles();
    fHost.State().Change(0, asLogData);
}

void TFileCommands::OnLogfileLoad(TLogfile& Logfile) {
    if (!fSettings.AddUserInfo) return;
    for (int i = 0; i < FileInfoCount; ++i)
        Logfile.SetFileInfo(i, fSettings.UserInfoLine(i));
}

QString TFileCommands::WindowTitle() const {
    QString title = QStringLiteral("TarvoView PC Interface");
    if (!fFilesShown.isEmpty())
        title += QStringLiteral(" – ") + QFileInfo(fFilesShown.first()).fileName();
    if (fFilesShown.size() > 1) title += QStringLiteral(" + %1 more").arg(fFilesShown.size() - 1);
    return title + QStringLiteral("[*]");
}

bool TFileCommands::ShownUnsaved(bool LivePage) const {
    // The live page's recording, else the logfiles (the live recording when there are none).
    return LivePage || !(fHost.State().Flags() & asLogData) ? fTarvo.LiveData().Changed()
                                                            : LogfilesChanged(fTarvo);
}

void TFileCommands::Shown(const QString& File) {
    fFilesShown = QStringList{File};
    fHost.FileShown(File);
}
