// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The one seam for modal messages. The operations, views and window ask here (the model
// returns its errors and shows none); the GUI installs a QMessageBox responder, the
// command-line tool a console one, tests a scripted one.

enum TMsgDlgType { mtError, mtWarning, mtConfirmation, mtInformation };

enum TMsgDlgBtn : unsigned {
    mbNone = 0,
    mbOK = 1u << 0,
    mbYes = 1u << 1,
    mbNo = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
};
using TMsgDlgButtons = unsigned;

constexpr TMsgDlgButtons mbOKOnly = mbOK;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;

struct TMessage {
    TMsgDlgType Kind;
    QString Text;
    TMsgDlgButtons Buttons;
    // The button that Enter presses; mbNone leaves the choice to the responder. A question
    // whose "go ahead" destroys data sets the cautious button here.
    TMsgDlgBtn Default = mbNone;
};

class IMessageResponder {
public:
    virtual ~IMessageResponder() = default;
    // Shows the message and returns the button pressed (one of Message.Buttons).
    virtual TMsgDlgBtn Answer(const TMessage& Message) = 0;
};

// Shows a modal message through the installed responder and returns the button pressed.
// Without a responder the message goes to stderr and the most cautious button is taken.
// Default, when given, must be one of Buttons.
TMsgDlgBtn MessageDlg(const QString& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons,
                      TMsgDlgBtn Default = mbNone);
inline void ShowError(const QString& Text) {
    MessageDlg(Text, mtError, mbOKOnly);
}

// Installs a responder (not owned); returns the previous one. nullptr restores the default.
IMessageResponder* SetMessageResponder(IMessageResponder* Responder);
// Installs a responder (not owned) for the calling thread only, ahead of the process-wide
// one; returns the previous one of this thread. A worker thread that runs an instrument's
// exchanges hands its messages to the window's thread this way.
IMessageResponder* SetThreadMessageResponder(IMessageResponder* Responder);

// The standard titles and button captions in the user's language (the default QLocale):
// "Fehler", "&Ja", ... under German, "Error", "&Yes", ... otherwise.
QString MessageTitle(TMsgDlgType Kind);
QString MessageButtonText(TMsgDlgBtn Button);
// The most cautious choice among Buttons: Cancel, then No, Abort, OK, Yes.
TMsgDlgBtn CautiousButton(TMsgDlgButtons Buttons);
