// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ModalDialog.h"

#include <QDialog>
#include <cstdio>

namespace {
IModalResponder* gResponder = nullptr;
}

// The previous responder comes back so that the caller can reinstall it later; responders are not
// owned and must outlive their install.
IModalResponder* SetModalResponder(IModalResponder* Responder) {
    IModalResponder* previous = gResponder;
    gResponder = Responder;
    return previous;
}

int ExecModal(QDialog& Dialog) {
    if (gResponder) return gResponder->Run(Dialog);
    // Without a responder nothing is shown; the title goes to stderr and the result is Rejected.
    std::fprintf(stderr, "%s: no dialog available\n", qUtf8Printable(Dialog.windowTitle()));
    return QDialog::Rejected;
}

int TQtModalResponder::Run(QDialog& Dialog) {
    return Dialog.exec();
}
