// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/TextExport.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TLogfile;

// A logfile of an export of several, and the stem of its file's name (from its data).
struct TExportTarget {
    TLogfile* File = nullptr;
    QString Stem;
};

// The name of each target's file in Folder: its stem and ".Ext"; a stem that came before gets
// "_2", "_3", ... so that no export overwrites another of the same run.
QStringList ExportFileNames(const std::vector<TExportTarget>& Targets, const QString& Folder,
                            const QString& Ext);

// The text export dialog: CSV, custom delimited text or the locale-free ISO CSV of one logfile,
// with a preview of the lines that the file gets.
class TAsciiExpForm : public QDialog {
    Q_OBJECT
public:
    // The preview stops here so that a long logfile does not hold up the dialog; the file
    // always gets every line.
    static constexpr int PreviewLines = 2000;

    explicit TAsciiExpForm(QWidget* Parent = nullptr);

    // The save dialog: title, filter ("Description|pattern" pairs) and default extension in,
    // the chosen path out (empty: cancelled). The window installs its file dialog here.
    std::function<QString(const QString& Title, const QString& Filter, const QString& DefaultExt)>
        AskFileName;

    // The folder dialog of an export of several logfiles: title in, the chosen folder out
    // (empty: cancelled).
    std::function<QString(const QString& Title)> AskFolder;

    // One logfile, into a file the save dialog names.
    void SetFile(TLogfile* aFile) {
        fFile = aFile;
        fSeveral.clear();
    }
    // Several logfiles, each into its own file in a folder chosen once; the preview shows the
    // first. Fewer than two: as SetFile.
    void SetFiles(const std::vector<TExportTarget>& Targets);
    const std::vector<TExportTarget>& Several() const { return fSeveral; }
    TLogfile* File() const { return fFile; }
    // The options of the current controls.
    TTextExportOptions Options() const;
    // Rebuilds the preview from the current options.
    void UpdateForm();
    // Asks for a file name (for several logfiles: a folder) and writes the text; the dialog
    // closes in every case.
    void ExportButtonClick();

    QGroupBox *GroupBox1, *CustomGroup, *QuotesCheck;
    QRadioButton *CsvCheck, *CustomCheck, *IsoCheck;
    QRadioButton* QuotesItems[3];
    QCheckBox *DoHeader, *DoDateTime;
    QLabel *Label11, *Label1, *Label2, *PreviewNote;
    QComboBox* DelimiterEdit;
    QLineEdit* ExtEdit;
    QPlainTextEdit* Preview;
    QPushButton *ExportButton, *CancelButton;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Each logfile of fSeveral into its own file in a folder the user chooses.
    void ExportSeveral(const QString& Ext);

    TLogfile* fFile = nullptr;
    std::vector<TExportTarget> fSeveral;
};
