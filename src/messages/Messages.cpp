// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/Messages.h"

#include <QLocale>
#include <cstdio>

namespace {
// The process-wide responder, not owned here; MessageDlg consults it only when the calling thread
// has none of its own.
IMessageResponder* gResponder = nullptr;
// Each thread starts without a responder; one set here is seen only by that thread and is asked
// before gResponder.
thread_local IMessageResponder* tThreadResponder = nullptr;
} // namespace

namespace {
// The standard texts follow the user's language: German as the instrument's Windows software
// showed them, the platform's English otherwise.
bool GermanTexts() {
    // A default-constructed QLocale reads the current default locale on every call, so a later
    // change of the default changes the next texts; every German-speaking country matches, since
    // only the language is compared.
    return QLocale().language() == QLocale::German;
}
} // namespace

QString MessageTitle(TMsgDlgType Kind) {
    const bool de = GermanTexts();
    switch (Kind) {
    case mtError:
        return de ? QStringLiteral("Fehler") : QStringLiteral("Error");
    case mtWarning:
        return de ? QStringLiteral("Warnung") : QStringLiteral("Warning");
    case mtConfirmation:
        return de ? QStringLiteral("Bestätigen") : QStringLiteral("Confirm");
    case mtInformation:
        return de ? QStringLiteral("Informationen") : QStringLiteral("Information");
    }
    // A Kind outside the four enumerators falls through the switch and gets an empty title.
    return QString();
}

QString MessageButtonText(TMsgDlgBtn Button) {
    const bool de = GermanTexts();
    switch (Button) {
    case mbOK:
        return QStringLiteral("OK");
    case mbYes:
        return de ? QStringLiteral("&Ja") : QStringLiteral("&Yes");
    case mbNo:
        return de ? QStringLiteral("&Nein") : QStringLiteral("&No");
    case mbCancel:
        return de ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel");
    case mbAbort:
        return de ? QStringLiteral("&Abbrechen") : QStringLiteral("&Abort");
    // mbNone, like any combined or unknown value, gets an empty caption.
    case mbNone:
        break;
    }
    return QString();
}

TMsgDlgBtn CautiousButton(TMsgDlgButtons Buttons) {
    // The first button present in this order wins: mbYesNoCancel (Yes|No|Cancel) gives mbCancel,
    // mbYesNo gives mbNo, and an empty set gives mbNone.
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbAbort, mbOK, mbYes})
        if (Buttons & b) return b;
    return mbNone;
}

IMessageResponder* SetMessageResponder(IMessageResponder* Responder) {
    IMessageResponder* old = gResponder;
    gResponder = Responder;
    // Returning the previous responder lets a caller restore it afterwards, so installations can
    // nest.
    return old;
}

IMessageResponder* SetThreadMessageResponder(IMessageResponder* Responder) {
    IMessageResponder* old = tThreadResponder;
    tThreadResponder = Responder;
    return old;
}

TMsgDlgBtn MessageDlg(const QString& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons,
                      TMsgDlgBtn Default) {
    // A Default that is not among Buttons is dropped to mbNone: Default mbCancel with mbYesNo
    // reaches the responder as no default.
    const TMessage msg{Kind, Text, Buttons, (Buttons & Default) ? Default : mbNone};
    if (tThreadResponder) return tThreadResponder->Answer(msg);
    if (gResponder) return gResponder->Answer(msg);
    // With no responder anywhere, the title and text go to stderr and nobody is asked.
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(MessageTitle(Kind)), qUtf8Printable(Text));
    return CautiousButton(Buttons);
}
