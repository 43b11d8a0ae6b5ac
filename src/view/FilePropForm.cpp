// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/FilePropForm.h"

#include "logdata/FileProperties.h"
#include "messages/Messages.h"
#include "protocol/Tarvo.h"
#include "view/ModalDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace {
// An entry is stored as its parts joined by ";", so a name or value cannot hold one: it
// would split the entry when it is read again.
class TNoSemicolon : public QValidator {
public:
    using QValidator::QValidator;
    // Any text holding a ";" is Invalid, which makes the line edit refuse the change, keep its
    // previous text and emit inputRejected.
    State validate(QString& Input, int&) const override {
        return Input.contains(u';') ? Invalid : Acceptable;
    }
};
} // namespace

// The validator is a child of Edit, so it is deleted with it. The connection's context is Edit, so
// the warning is dropped when the edit goes. Field is copied into the lambda.
void RefuseSemicolon(QLineEdit* Edit, const QString& Field) {
    Edit->setValidator(new TNoSemicolon(Edit));
    QObject::connect(Edit, &QLineEdit::inputRejected, Edit, [Field] {
        MessageDlg(QStringLiteral("A \";\" cannot be stored in ") + Field + u'.', mtWarning,
                   mbOKOnly);
    });
}

TFilePropForm::TFilePropForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("FilePropForm"));
    setWindowTitle(QStringLiteral("File Properties"));

    // The property list starts at 313×315. ReadFileProps widens it when keys or values need more
    // room, and the height stays fixed.
    FileValueList = new QTableWidget(0, 2, this);
    FileValueList->setObjectName(QStringLiteral("FileValueList"));
    FileValueList->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    FileValueList->verticalHeader()->hide();
    FileValueList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileValueList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileValueList->setSelectionMode(QAbstractItemView::SingleSelection);
    // 134 and 173 are the design widths. ReadFileProps never lets the columns become narrower than
    // these.
    FileValueList->setColumnWidth(0, 134);
    FileValueList->setColumnWidth(1, 173);
    FileValueList->horizontalHeader()->setStretchLastSection(true);
    FileValueList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A row height of one line of text plus a small gap. ReadFileProps uses it to tell whether all
    // rows fit.
    FileValueList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    FileValueList->setWordWrap(false);
    FileValueList->setFixedSize(313, 315);

    GroupBox1 = new QGroupBox(QStringLiteral("Custom File Information"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* rows = new QGridLayout(GroupBox1);
    rows->setVerticalSpacing(10);
    // One row per entry: check box, name and value in grid columns 0 to 2. Each edit refuses ";"
    // with a warning that names its entry counted from 1.
    for (int i = 0; i < FileInfoCount; ++i) {
        // The names match the settings dialog's default entries: rows are found by name.
        EnabledCheck[std::size_t(i)] = new QCheckBox(GroupBox1);
        EnabledCheck[std::size_t(i)]->setObjectName(QStringLiteral("Enabled%1").arg(i));
        NameEdit[std::size_t(i)] = new QLineEdit(GroupBox1);
        NameEdit[std::size_t(i)]->setObjectName(QStringLiteral("Name%1").arg(i));
        NameEdit[std::size_t(i)]->setFixedWidth(121);
        ValueEdit[std::size_t(i)] = new QLineEdit(GroupBox1);
        ValueEdit[std::size_t(i)]->setObjectName(QStringLiteral("Value%1").arg(i));
        ValueEdit[std::size_t(i)]->setMinimumWidth(257);
        RefuseSemicolon(NameEdit[std::size_t(i)],
                        QStringLiteral("the name of entry %1").arg(i + 1));
        RefuseSemicolon(ValueEdit[std::size_t(i)],
                        QStringLiteral("the value of entry %1").arg(i + 1));
        rows->addWidget(EnabledCheck[std::size_t(i)], i, 0);
        rows->addWidget(NameEdit[std::size_t(i)], i, 1);
        rows->addWidget(ValueEdit[std::size_t(i)], i, 2);
    }
    // The value column takes the spare width. An empty stretching row below the last entry keeps
    // the entries at the top of the group.
    rows->setColumnStretch(2, 1);
    rows->setRowStretch(FileInfoCount, 1);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // The default button, so Enter in an edit accepts the dialog.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(FileValueList, 0, Qt::AlignTop);
    top->addLayout(right, 1);
    resize(802, 399);
}

// The callbacks are called only when PropsButton triggers, so they see the current logfile and
// selection. The connection's context is the form, so it ends when the form is deleted. An empty
// Selected counts as no selection.
TFilePropForm* TFilePropForm::Attach(QAction* PropsButton, QWidget* Owner,
                                     std::function<TTarvo&()> Tarvo, std::function<int()> Index,
                                     std::function<QList<int>()> Selected) {
    auto* form = new TFilePropForm(Owner);
    connect(
        PropsButton, &QAction::triggered, form,
        [form, Tarvo = std::move(Tarvo), Index = std::move(Index), Selected = std::move(Selected)] {
            const int index = Index();
            const QList<int> several = Selected ? Selected() : QList<int>();
            // Several slots are shown only when two or more are selected and the current one
            // leads. With {3, 5, 7} selected, current 3 runs through all three, while current 5
            // opens slot 5 alone.
            if (several.size() >= 2 && several.first() == index) {
                form->ShowSeveral(Tarvo(), several);
                return;
            }
            // Resets any title left by a run over several slots before the single dialog opens.
            form->setWindowTitle(QStringLiteral("File Properties"));
            form->PropsButtonClick(Tarvo(), index);
        });
    return form;
}

// The title is set before the slot is checked, but an invalid or empty slot is skipped without
// opening the dialog. Cancel ends the run and leaves earlier OK'd slots already written. With {1,
// 4, 6}, OK on 1 and Cancel on 4 return 1, and slot 6 is never shown.
int TFilePropForm::ShowSeveral(TTarvo& aTarvo, const QList<int>& Indexes) {
    int confirmed = 0;
    for (qsizetype k = 0; k < Indexes.size(); ++k) {
        setWindowTitle(QStringLiteral("File Properties – logfile %1, %2 of %3 selected")
                           .arg(Indexes[k] + 1)
                           .arg(k + 1)
                           .arg(Indexes.size()));
        // The same test that PropsButtonClick makes. It is checked here so that a bad slot is
        // skipped: PropsButtonClick's false would otherwise end the run as if Cancel had been
        // pressed.
        if (Indexes[k] < 0 || Indexes[k] >= LiveFileIndex || !aTarvo.GetFile(Indexes[k])) continue;
        if (!PropsButtonClick(aTarvo, Indexes[k])) break;
        ++confirmed;
    }
    setWindowTitle(QStringLiteral("File Properties"));
    return confirmed;
}

// FileIndex must already name the logfile. PropsButtonClick sets it before calling this.
void TFilePropForm::ReadFileProps(const TTarvo& aTarvo) {
    const QList<TFileProperty> lines = FilePropertyLines(aTarvo, FileIndex);
    // clearContents deletes the old items; the row count is then set to the new number of lines.
    FileValueList->clearContents();
    FileValueList->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        FileValueList->setItem(r, 0, new QTableWidgetItem(lines[r].first));
        FileValueList->setItem(r, 1, new QTableWidgetItem(lines[r].second));
    }
    // The columns start at their designed widths and grow with the font so that no key or
    // value is cut; the list grows with them and the entry rows give way.
    FileValueList->resizeColumnsToContents();
    // After fitting to contents, each column is widened back to its design width if the contents
    // are narrower.
    const int keys = std::max(FileValueList->columnWidth(0), 134);
    const int values = std::max(FileValueList->columnWidth(1), 173);
    FileValueList->setColumnWidth(0, keys);
    FileValueList->setColumnWidth(1, values);
    // The vertical scroll bar's width is added only when the rows overflow the list's fixed
    // height; otherwise the bar would cover the value column.
    int width = keys + values + 2 * FileValueList->frameWidth();
    const int rowsHeight =
        FileValueList->rowCount() * FileValueList->verticalHeader()->defaultSectionSize() +
        FileValueList->horizontalHeader()->sizeHint().height() + 2 * FileValueList->frameWidth();
    if (rowsHeight > FileValueList->height())
        width += FileValueList->verticalScrollBar()->sizeHint().width();
    FileValueList->setFixedWidth(std::max(width, 313));
    // No row is current or selected, so the read-only list shows no highlight when the dialog
    // opens.
    FileValueList->setCurrentItem(nullptr);
    FileValueList->clearSelection();
    const TFileInfoEntries entries = FileInfoEntries(aTarvo, FileIndex);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EnabledCheck[i]->setChecked(entries[i].Enabled);
        NameEdit[i]->setText(entries[i].Name);
        ValueEdit[i]->setText(entries[i].Value);
    }
}

// All entries are built from the widgets and written, unchanged ones included.
void TFilePropForm::WriteFileProps(TTarvo& aTarvo) const {
    TFileInfoEntries entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {EnabledCheck[i]->isChecked(), NameEdit[i]->text(), ValueEdit[i]->text()};
    WriteFileInfoEntries(aTarvo, FileIndex, entries);
}

// FileIndex is set only after the slot passes the test. A refused slot leaves the dialog closed
// and the previous FileIndex in place.
bool TFilePropForm::PropsButtonClick(TTarvo& aTarvo, int Index) {
    // Only the logger-memory slots are offered; the list keeps one of them selected.
    if (Index < 0 || Index >= LiveFileIndex || !aTarvo.GetFile(Index)) return false;
    FileIndex = std::uint8_t(Index);
    // The fields are filled from the logfile before the dialog opens. They are written back only
    // after OK, so Cancel leaves the logfile untouched.
    ReadFileProps(aTarvo);
    FileValueList->scrollToTop();
    NameEdit[0]->setFocus();
    if (ExecModal(*this) != QDialog::Accepted) return false;
    WriteFileProps(aTarvo);
    return true;
}
