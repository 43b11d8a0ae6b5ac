// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/AsciiExpForm.h"

#include "messages/Messages.h"
#include "protocol/Logfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

// Builds one path in Folder per target, in the same order. The stem is the target's Stem, or
// "TarvoView" when that is empty, plus "." and Ext. A name already given out in this call,
// compared in lower case, gets _2, _3 and so on after the stem. For example, stems "Log", "log"
// and "" with Ext "csv" give Log.csv, log_2.csv and TarvoView.csv. Only names chosen here are
// checked; files already in the folder are left to the caller.
QStringList ExportFileNames(const std::vector<TExportTarget>& Targets, const QString& Folder,
                            const QString& Ext) {
    QStringList names;
    QSet<QString> taken;
    const QDir dir(Folder);
    for (const TExportTarget& t : Targets) {
        const QString stem = t.Stem.isEmpty() ? QStringLiteral("TarvoView") : t.Stem;
        QString name = Ext.isEmpty() ? stem : stem + u'.' + Ext;
        // File systems that ignore case would still put two of them into one file.
        for (int n = 2; taken.contains(name.toLower()); ++n)
            name =
                QStringLiteral("%1_%2").arg(stem).arg(n) + (Ext.isEmpty() ? QString() : u'.' + Ext);
        taken.insert(name.toLower());
        names << dir.filePath(name);
    }
    return names;
}

// With fewer than two targets, the dialog goes through SetFile for a single file, and an empty
// list passes null. With two or more, fFile is the first target, so the preview and its notes show
// that file only, while fSeveral keeps all of them for ExportSeveral.
void TAsciiExpForm::SetFiles(const std::vector<TExportTarget>& Targets) {
    if (Targets.size() < 2) {
        SetFile(Targets.empty() ? nullptr : Targets.front().File);
        return;
    }
    fSeveral = Targets;
    fFile = Targets.front().File;
}

// Builds the widgets and their layout. The preview stays empty until showEvent calls UpdateForm,
// so SetFiles may come after construction.
TAsciiExpForm::TAsciiExpForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AsciiExpForm"));
    // The button that opens it says "Export Data"; the class name is no title for a user.
    setWindowTitle(QStringLiteral("Export Data"));
    const auto named = [](QWidget* W, const char* Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };

    GroupBox1 = new QGroupBox(QStringLiteral("Export As"), this);
    named(GroupBox1, "GroupBox1");
    CsvCheck = new QRadioButton(QStringLiteral("CSV (Excel)"), GroupBox1);
    named(CsvCheck, "CsvCheck");
    CustomCheck = new QRadioButton(QStringLiteral("Custom Text"), GroupBox1);
    named(CustomCheck, "CustomCheck");
    IsoCheck = new QRadioButton(QStringLiteral("ISO / spreadsheet CSV (UTF-8)"), GroupBox1);
    named(IsoCheck, "IsoCheck");
    CsvCheck->setChecked(true);
    auto* g1 = new QVBoxLayout(GroupBox1);
    g1->addWidget(CsvCheck);
    g1->addWidget(CustomCheck);
    g1->addWidget(IsoCheck);

    DoHeader = new QCheckBox(QStringLiteral("Include Header"), this);
    named(DoHeader, "DoHeader");
    DoHeader->setChecked(true);
    DoDateTime = new QCheckBox(QStringLiteral("Include Date / Time"), this);
    named(DoDateTime, "DoDateTime");
    DoDateTime->setChecked(true);

    CustomGroup = new QGroupBox(QStringLiteral("Custom Text Export"), this);
    named(CustomGroup, "CustomGroup");
    Label11 = new QLabel(QStringLiteral("Custom delimiter"), CustomGroup);
    named(Label11, "Label11");
    DelimiterEdit = new QComboBox(CustomGroup);
    named(DelimiterEdit, "DelimiterEdit");
    DelimiterEdit->addItems({QStringLiteral("Tab stop"), QStringLiteral("Semicolon"),
                             QStringLiteral("Comma"), QStringLiteral("Space")});
    // The item index, not its text, goes to ExportDelimiter in Options(). The order of the four
    // items is therefore their meaning there; index 1, Semicolon, is the default.
    DelimiterEdit->setCurrentIndex(1);
    Label1 = new QLabel(QStringLiteral("Custom File Extension"), CustomGroup);
    named(Label1, "Label1");
    // The export turns this text into an extension through ExportDefaultExt.
    ExtEdit = new QLineEdit(QStringLiteral("*.txt"), CustomGroup);
    named(ExtEdit, "ExtEdit");
    QuotesCheck = new QGroupBox(QStringLiteral("Custom Text Qualifier"), CustomGroup);
    named(QuotesCheck, "QuotesCheck");
    auto* quotes = new QButtonGroup(QuotesCheck);
    auto* ql = new QVBoxLayout(QuotesCheck);
    const char* const items[3] = {"Use double quotes", "Use single quotes", "None"};
    for (int i = 0; i < 3; ++i) {
        QuotesItems[i] = new QRadioButton(QString::fromLatin1(items[i]), QuotesCheck);
        // The button id is the index that Options() hands to ExportQualifier. Button 2, "None", is
        // checked below, so a new dialog exports without qualifiers.
        quotes->addButton(QuotesItems[i], i);
        ql->addWidget(QuotesItems[i]);
    }
    QuotesItems[2]->setChecked(true);
    auto* cg = new QVBoxLayout(CustomGroup);
    cg->addWidget(Label11);
    cg->addWidget(DelimiterEdit);
    cg->addWidget(Label1);
    cg->addWidget(ExtEdit);
    cg->addWidget(QuotesCheck);

    Label2 = new QLabel(QStringLiteral("Data Preview"), this);
    named(Label2, "Label2");
    Preview = new QPlainTextEdit(this);
    named(Preview, "Preview");
    Preview->setReadOnly(true);
    Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    Preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    PreviewNote = new QLabel(this);
    named(PreviewNote, "PreviewNote");
    PreviewNote->setWordWrap(true);

    ExportButton = new QPushButton(QStringLiteral("Export"), this);
    named(ExportButton, "ExportButton");
    ExportButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    named(CancelButton, "CancelButton");

    auto* left = new QVBoxLayout;
    left->addWidget(GroupBox1);
    left->addWidget(DoHeader);
    left->addWidget(DoDateTime);
    left->addWidget(CustomGroup);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(Label2);
    right->addWidget(Preview, 1);
    right->addWidget(PreviewNote);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ExportButton);
    buttons->addWidget(CancelButton);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(right, 1);
    resize(635, 382);

    // One of the three turns on as another turns off: rebuild once, for the one turned on.
    for (QRadioButton* format : {CsvCheck, CustomCheck, IsoCheck})
        connect(format, &QRadioButton::toggled, this, [this](bool On) {
            if (On) UpdateForm();
        });
    connect(DoHeader, &QCheckBox::toggled, this, [this] { UpdateForm(); });
    connect(DoDateTime, &QCheckBox::toggled, this, [this] { UpdateForm(); });
    connect(DelimiterEdit, &QComboBox::currentIndexChanged, this, [this] { UpdateForm(); });
    // idToggled fires both for the button turned off and for the one turned on, so only the second
    // rebuilds the preview.
    connect(quotes, &QButtonGroup::idToggled, this, [this](int, bool On) {
        if (On) UpdateForm();
    });
    connect(ExportButton, &QPushButton::clicked, this, &TAsciiExpForm::ExportButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // CSV starts checked, so the custom settings start disabled; from then on UpdateForm keeps
    // this matching CustomCheck.
    CustomGroup->setEnabled(false);
}

// CSV and ISO take fixed options and only the two check boxes. Custom text combines the delimiter
// index and the checked qualifier button, and q stays 2 ("None") when no qualifier button is
// checked.
TTextExportOptions TAsciiExpForm::Options() const {
    if (CsvCheck->isChecked())
        return CsvExportOptions(DoHeader->isChecked(), DoDateTime->isChecked());
    if (IsoCheck->isChecked())
        return IsoExportOptions(DoHeader->isChecked(), DoDateTime->isChecked());
    int q = 2;
    for (int i = 0; i < 3; ++i)
        if (QuotesItems[i]->isChecked()) q = i;
    return {ExportDelimiter(DelimiterEdit->currentIndex()), ExportQualifier(q),
            DoHeader->isChecked(), DoDateTime->isChecked()};
}

// Rebuilds the preview and its notes for the current options. The Export button is enabled first,
// so without a file the form is empty but Export stays usable. With a file, a conflict is the only
// thing that disables it.
void TAsciiExpForm::UpdateForm() {
    // The group's children follow its enabled state.
    CustomGroup->setEnabled(CustomCheck->isChecked());
    Preview->clear();
    PreviewNote->clear();
    ExportButton->setEnabled(true);
    if (!fFile) return;
    const TTextExportOptions o = Options();
    // Reads at most PreviewLines lines, so a large logfile costs no more to preview than a small
    // one.
    const QStringList lines = GetDataAsText(*fFile, o, PreviewLines);
    // The code page of CSV and custom text has no byte for some characters: show them as the
    // file gets them. UTF-8 holds every one.
    const QString text = lines.join(u'\n');
    Preview->setPlainText(o.Iso ? text : AsWindows1252(text));
    const std::int64_t total = ExportLineCount(*fFile, o);
    QStringList notes;
    // The numbers are written with the digit grouping of the user's locale. For example, 20 shown
    // of 5000 lines may read "the first 20 of 5,000 lines".
    if (total > lines.size())
        notes << QStringLiteral("Preview: the first %1 of %2 lines; the file gets all of them.")
                     .arg(QLocale().toString(lines.size()), QLocale().toString(qlonglong(total)));
    notes << ExportFormNote(*fFile, o);
    // Fields that hold their own delimiter cannot be read back: no export until that changes.
    const QString conflict = ExportConflict(*fFile, o);
    notes << conflict;
    ExportButton->setEnabled(conflict.isEmpty());
    // Drops the empty notes, such as a blank form note or no conflict, so the label holds no empty
    // lines.
    notes.removeAll(QString());
    PreviewNote->setText(notes.join(u'\n'));
}

// ISO falls into the CSV branch and so gets the same title, filter and "csv" extension.
void TAsciiExpForm::ExportButtonClick() {
    QString title, filter, ext;
    if (CustomCheck->isChecked()) {
        title = QStringLiteral("Export as Textfile");
        filter = QStringLiteral("All Files *.*");
        ext = ExportDefaultExt(ExtEdit->text());
    } else {
        title = QStringLiteral("Export as CSV file");
        filter = QStringLiteral("CSV files (*.csv)|*.CSV");
        ext = QStringLiteral("csv");
    }
    // Returns without closing the dialog, so the user can change the options the note complains
    // about.
    if (fFile && !ExportConflict(*fFile, Options()).isEmpty()) return; // the note says why
    // Several files go to a folder the user picks, with names made by ExportFileNames. The dialog
    // closes afterwards even when ExportSeveral stopped early.
    if (fSeveral.size() >= 2) {
        ExportSeveral(ext);
        accept();
        return;
    }
    // Without an AskFileName callback, or when the user cancels, the name is empty: nothing is
    // written, yet the dialog still closes. A failed write shows its error and also closes the
    // dialog.
    const QString name = AskFileName ? AskFileName(title, filter, ext) : QString();
    QString error;
    if (!name.isEmpty() && fFile && !ExportDataAsText(*fFile, Options(), name, &error))
        ShowError(error);
    accept();
}

// Target 0 is fFile, whose conflict ExportButtonClick has checked already, so this check starts at
// index 1. Every return here leaves the caller to close the dialog.
void TAsciiExpForm::ExportSeveral(const QString& Ext) {
    const TTextExportOptions options = Options();
    // The preview names a conflict of the first only; no file is written while any has one.
    for (std::size_t k = 1; k < fSeveral.size(); ++k) {
        const QString conflict = ExportConflict(*fSeveral[k].File, options);
        if (!conflict.isEmpty()) {
            ShowError(QStringLiteral("%1: %2").arg(fSeveral[k].Stem, conflict));
            return;
        }
    }
    const QString folder =
        AskFolder
            ? AskFolder(QStringLiteral("Export %1 logfiles into a folder").arg(fSeveral.size()))
            : QString();
    if (folder.isEmpty()) return;
    // names[k] belongs to fSeveral[k], because ExportFileNames keeps the order of the targets.
    const QStringList names = ExportFileNames(fSeveral, folder, Ext);
    // The folder dialog asked about no file: ones that are there already are replaced only
    // when the user agrees.
    QStringList existing;
    for (const QString& name : names)
        if (QFileInfo::exists(name)) existing << QFileInfo(name).fileName();
    if (!existing.isEmpty() &&
        MessageDlg(QStringLiteral("%1 of the %2 files exist in %3 already:\n%4\nReplace them?")
                       .arg(existing.size())
                       .arg(names.size())
                       .arg(QDir::toNativeSeparators(folder), existing.join(u'\n')),
                   mtWarning, mbYesNo, mbNo) != mbYes)
        return;
    // Stops at the first failure. For example, when the third of five fails (k = 2), the message
    // adds "2 of 5 files were written before it."
    for (qsizetype k = 0; k < names.size(); ++k) {
        QString error;
        if (!ExportDataAsText(*fSeveral[std::size_t(k)].File, options, names[k], &error)) {
            // Each file is whole or not there; those before it stay written.
            ShowError(error + (k > 0 ? QStringLiteral("\n%1 of %2 files were written before it.")
                                           .arg(k)
                                           .arg(names.size())
                                     : QString()));
            return;
        }
    }
}

// Rebuilds the preview each time the dialog is shown, so files set since the last showing are
// reflected.
void TAsciiExpForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    UpdateForm();
}
