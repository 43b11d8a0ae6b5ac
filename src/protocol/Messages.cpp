// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Messages.h"

#include <cstdio>

namespace {
// Null means no responder is installed. MessageDlg then prints the message to stderr and answers
// with CautiousButton instead of asking.
IMessageResponder* gResponder = nullptr;
}

QString MessageTitle(TMsgDlgType Kind) {
    switch (Kind) {
    case mtError:
        return QStringLiteral("Fehler");
    case mtWarning:
        return QStringLiteral("Warnung");
    case mtConfirmation:
        return QStringLiteral("Bestätigen");
    case mtInformation:
        return QStringLiteral("Informationen");
    }
    // Reached only for a kind outside the four cases, which gets an empty title.
    return QString();
}

QString MessageButtonText(TMsgDlgBtn Button) {
    switch (Button) {
    case mbOK:
        return QStringLiteral("OK");
    case mbYes:
        return QStringLiteral("&Ja");
    case mbNo:
        return QStringLiteral("&Nein");
    case mbCancel:
        return QStringLiteral("Abbrechen");
    case mbAbort:
        // mbCancel and mbAbort show the same word. Only the abort button carries the '&'
        // accelerator marker.
        return QStringLiteral("&Abbrechen");
    case mbNone:
        break;
    }
    return QString();
}

TMsgDlgBtn CautiousButton(TMsgDlgButtons Buttons) {
    // Tried from the least to the most committing answer. For example, Yes|No gives mbNo, OK alone
    // gives mbOK, and an empty set gives mbNone.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbAbort, mbOK, mbYes})
        if (Buttons & b) return b;
    return mbNone;
}

// Returns the responder it replaces, so a caller can put it back later. Passing nullptr brings
// back the stderr fallback.
IMessageResponder* SetMessageResponder(IMessageResponder* Responder) {
    IMessageResponder* old = gResponder;
    gResponder = Responder;
    return old;
}

TMsgDlgBtn MessageDlg(const QString& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons,
                      TMsgDlgBtn Default) {
    // Default is kept only when it is one of Buttons. For example, Default mbYes with Buttons mbOK
    // gives mbNone.
    const TMessage msg{Kind, Text, Buttons, (Buttons & Default) ? Default : mbNone};
    if (gResponder) return gResponder->Answer(msg);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(MessageTitle(Kind)), qUtf8Printable(Text));
    // Without a responder nobody chooses, so Default is ignored and the most cautious offered
    // button is returned.
    return CautiousButton(Buttons);
}
