// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messages/Messages.h"

class QWidget;

// Shows the messages of the message seam as modal message boxes with the platform's titles
// and button texts of this build.
class TMessageBoxResponder : public IMessageResponder {
public:
    explicit TMessageBoxResponder(QWidget* Parent) : fParent(Parent) {}
    TMsgDlgBtn Answer(const TMessage& Message) override;

private:
    QWidget* fParent;
};
