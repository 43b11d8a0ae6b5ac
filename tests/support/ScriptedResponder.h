// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "messages/Messages.h"

#include <QList>
#include <QString>

// Answers the message seam from a script during a test and records every message.
// A message for which no answer is scripted fails the running test; so does an answer left
// unused when the responder goes out of scope. Installs itself for its lifetime.
class ScriptedResponder : public IMessageResponder {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;

    // Queues the answer to the next message, which must be of Kind (and contain Text when
    // Text is not empty).
    void Expect(TMsgDlgType Kind, const QString& Text, TMsgDlgBtn Answer = mbOK);
    TMsgDlgBtn Answer(const TMessage& Message) override;

    const QList<TMessage>& Messages() const { return fMessages; }
    QStringList Texts() const;
    void Clear() { fMessages.clear(); }

private:
    struct Step {
        TMsgDlgType Kind;
        QString Text;
        TMsgDlgBtn Answer;
    };
    QList<Step> fScript;
    QList<TMessage> fMessages;
    IMessageResponder* fPrevious;
};
