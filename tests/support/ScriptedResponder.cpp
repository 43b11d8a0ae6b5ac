// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ScriptedResponder.h"

#include <QTest>

// Installs itself as the message responder while it lives and puts back the one it replaced when
// destroyed. Expect queues steps in order, and Answer takes them one per message. Answer records
// every message, then checks its kind, its text and whether the answer is among the message's
// buttons. A mismatch fails the test, yet the scripted answer is still returned. Steps left queued
// at destruction fail the test.
ScriptedResponder::ScriptedResponder() : fPrevious(SetMessageResponder(this)) {}

ScriptedResponder::~ScriptedResponder() {
    SetMessageResponder(fPrevious);
    // A step still queued means a message the script waited for never came.
    if (!fScript.isEmpty())
        QTest::qFail(
            qPrintable(QStringLiteral("Expected message never shown: ") + fScript.first().Text),
            __FILE__, __LINE__);
}

void ScriptedResponder::Expect(TMsgDlgType Kind, const QString& Text, TMsgDlgBtn Answer) {
    fScript.append({Kind, Text, Answer});
}

TMsgDlgBtn ScriptedResponder::Answer(const TMessage& Message) {
    fMessages.append(Message);
    if (fScript.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("Unexpected message: ") + Message.Text), __FILE__,
                     __LINE__);
        // With no step to use, the most cautious of the offered buttons is returned so the code
        // under test can go on.
        return CautiousButton(Message.Buttons);
    }
    const Step step = fScript.takeFirst();
    // An empty expected text matches any message of the right kind; otherwise it need only be
    // contained, not equal.
    if (step.Kind != Message.Kind || (!step.Text.isEmpty() && !Message.Text.contains(step.Text))) {
        QTest::qFail(qPrintable(QStringLiteral("Message differs from the script: ") + Message.Text +
                                QStringLiteral(" (expected ") + step.Text + u')'),
                     __FILE__, __LINE__);
    }
    // Buttons is a bit set, so this tests whether the scripted answer's bit is among the offered
    // ones.
    if (!(Message.Buttons & step.Answer))
        QTest::qFail("Scripted answer is not one of the message's buttons", __FILE__, __LINE__);
    return step.Answer;
}

QStringList ScriptedResponder::Texts() const {
    QStringList list;
    for (const TMessage& m : fMessages)
        list << m.Text;
    return list;
}
