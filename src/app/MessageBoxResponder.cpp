// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MessageBoxResponder.h"

#include <QMap>
#include <QMessageBox>
#include <QPushButton>

// Adds the buttons in a fixed order (Yes, No, OK, Cancel, Abort), whatever order the flags are in,
// and returns the flag of the button that was pressed.
TMsgDlgBtn TMessageBoxResponder::Answer(const TMessage& Message) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (Message.Kind) {
    case mtError:
        icon = QMessageBox::Critical;
        break;
    case mtWarning:
        icon = QMessageBox::Warning;
        break;
    case mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        break;
    }
    QMessageBox box(icon, MessageTitle(Message.Kind), Message.Text, QMessageBox::NoButton, fParent);
    QMap<QAbstractButton*, TMsgDlgBtn> buttons;
    const struct {
        TMsgDlgBtn Btn;
        QMessageBox::ButtonRole Role;
    } order[] = {{mbYes, QMessageBox::YesRole},
                 {mbNo, QMessageBox::NoRole},
                 {mbOK, QMessageBox::AcceptRole},
                 {mbCancel, QMessageBox::RejectRole},
                 {mbAbort, QMessageBox::RejectRole}};
    QAbstractButton* escape = nullptr;
    QPushButton* enter = nullptr;
    for (const auto& o : order) {
        if (!(Message.Buttons & o.Btn)) continue;
        QPushButton* b = box.addButton(MessageButtonText(o.Btn), o.Role);
        buttons.insert(b, o.Btn);
        // Escape and the window's close button press the button CautiousButton picks from the set.
        if (o.Btn == CautiousButton(Message.Buttons)) escape = b;
        // Enter presses the given default, else the first button.
        if (o.Btn == Message.Default || (!enter && Message.Default == mbNone)) enter = b;
    }
    if (enter) box.setDefaultButton(enter);
    if (escape) box.setEscapeButton(escape);
    box.exec();
    // When the box is closed without pressing a button, clickedButton is not in the map, so the
    // cautious button is the answer.
    return buttons.value(box.clickedButton(), CautiousButton(Message.Buttons));
}
