// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;

// The one seam for the program's own modal dialogs (the chart's settings, picture, text
// export and print dialogs), beside the message seam and the file-dialog seam. The program
// installs a responder that runs the dialog; a test installs one that fills in the dialog's
// controls, records it and gives the result, so nothing waits on a real modal dialog.
class IModalResponder {
public:
    virtual ~IModalResponder() = default;
    // Shows Dialog modally; its result (QDialog::Accepted or QDialog::Rejected).
    virtual int Run(QDialog& Dialog) = 0;
};

// Installs a responder (not owned); returns the previous one.
IModalResponder* SetModalResponder(IModalResponder* Responder);
// Runs Dialog through the installed responder; without one the dialog is not shown and
// counts as cancelled.
int ExecModal(QDialog& Dialog);

// The real thing: QDialog::exec().
class TQtModalResponder : public IModalResponder {
public:
    int Run(QDialog& Dialog) override;
};
