// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Logfile.h"

#include <QDialog>
#include <QList>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TTarvo;

// The edit refuses a ";" (typed, pasted or dropped) with a warning naming Field ("the name of
// entry 2"): a custom entry's parts are joined by ";", which would split it when read again.
void RefuseSemicolon(QLineEdit* Edit, const QString& Field);

// The file properties dialog: a read-only list of a logfile's header data and statistics,
// and its five custom file information entries for editing. Created once and reused.
class TFilePropForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilePropForm(QWidget* Parent = nullptr);

    // Creates the dialog as a child of Owner and opens it from PropsButton for the logfile
    // that Index names when triggered (a logger-memory slot; anything else is ignored). When
    // Selected gives several slots, Index first, it opens for each of them in turn.
    static TFilePropForm* Attach(QAction* PropsButton, QWidget* Owner,
                                 std::function<TTarvo&()> Tarvo, std::function<int()> Index,
                                 std::function<QList<int>()> Selected = nullptr);

    // Fills the list and the entries from logfile FileIndex of aTarvo.
    void ReadFileProps(const TTarvo& aTarvo);
    // Writes all five entries into logfile FileIndex, which marks it changed.
    void WriteFileProps(TTarvo& aTarvo) const;
    // Shows the dialog (through the modal seam) for slot Index (0..15); on OK writes the
    // entries back. True on OK.
    bool PropsButtonClick(TTarvo& aTarvo, int Index);
    // The dialog for each slot of Indexes in turn, its title naming the logfile and its place
    // ("File Properties – logfile 3, 2 of 3 selected"); OK keeps that logfile's entries and goes
    // on, Cancel drops them and ends the run. The number of logfiles confirmed with OK.
    int ShowSeveral(TTarvo& aTarvo, const QList<int>& Indexes);

    std::uint8_t FileIndex = 0;

    QTableWidget* FileValueList;
    QGroupBox* GroupBox1;
    std::array<QCheckBox*, FileInfoCount> EnabledCheck{};
    std::array<QLineEdit*, FileInfoCount> NameEdit{};
    std::array<QLineEdit*, FileInfoCount> ValueEdit{};
    QPushButton* OkButton;
    QPushButton* CancelButton;
};
