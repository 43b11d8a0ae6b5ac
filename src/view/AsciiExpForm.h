// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/TextExport.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TLogfile;

// The title of a dialog that acts on one logfile, list row Index, while Selected rows are
// selected: with several it names the row it acts on ("Export Data – logfile 2 only, the
// first of 3 selected"), otherwise it is Title.
QString OneOfSelectedTitle(const QString& Title, int Index, qsizetype Selected);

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

    void SetFile(TLogfile* aFile) { fFile = aFile; }
    TLogfile* File() const { return fFile; }
    // The options of the current controls.
    TTextExportOptions Options() const;
    // Rebuilds the preview from the current options.
    void UpdateForm();
    // Asks for a file name and writes the text; the dialog closes in every case.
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
    TLogfile* fFile = nullptr;
};
