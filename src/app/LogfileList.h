// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>
#include <cstdint>

class QAction;
class QFrame;
class QToolBar;
class QTreeWidget;
class TTarvo;

// The list of the loaded logfiles below the pages ("ListViewPanel"): one row per logfile with
// its times, ranges, sensor, values and rate, the file tool bar beside it, and the hint that
// the instrument holds logfiles to download. It keeps a row selected once one was: a click on
// its empty part selects the row last left again. The window wires the tool bar's actions.
class TLogfileList : public QWidget {
    Q_OBJECT
public:
    explicit TLogfileList(QWidget* Parent = nullptr);

    // Rebuilds the rows from the logfiles held and selects the last one; the row count.
    int Rebuild(const TTarvo& Tarvo);
    void Clear();
    // The state's part: the tool bar shows with logfiles loaded (LogData); list and commands
    // rest while an exchange runs (Busy), as a download fills the logfiles; Hint: the
    // instrument holds logfiles not downloaded yet.
    void ShowState(bool LogData, bool Busy, bool Hint);
    // The row selected (of several: the one selected first), -1 when none; selecting a row
    // emits RowSelected.
    int SelectedFile() const;
    // Every row selected, the first selected first.
    QList<int> SelectedFiles() const;
    void SelectFile(int Index);
    // Selects the first row unless a row below Loaded is selected; true when it did (the
    // selection then loads the view).
    bool SelectFirstUnlessValid(int Loaded);
    // With no row selected, the row last selected (or left) is selected again.
    void RestoreSelection();
    std::uint8_t LastFileIndex() const { return fLastFileIndex; }
    // Every column shows its heading and its longest cell; room to spare goes to the columns
    // below their least widths.
    void FitColumns();
    // The frame around list and tool bar, and the hint centred on the list.
    void PlaceDecorations();

    QTreeWidget* fileView;
    QToolBar* FileToolBar;
    QAction *SaveButton, *SaveAllButton, *PropsButton, *DeleteButton;
    QFrame* BorderShape1;
    QFrame* LogfileInfoPanel;

signals:
    // A row became selected, or a row of several selected was left; Index is the first
    // selected row (not: the last row lost its selection).
    void RowSelected(int Index);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::uint8_t fLastFileIndex = 0;
    QList<int> fOrder; // the rows selected, in the order they were
};
