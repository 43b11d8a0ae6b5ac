// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/ModalDialog.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTest>
#include <functional>

// Answers the modal-dialog seam from a script and records every dialog by its object name.
// The dialog is shown (without waiting) while its step plays the user's part; a dialog still
// open after that is closed as with the window's close button. A dialog without a scripted
// step fails the test (and is cancelled); so does a step left unused. Installs itself for its
// lifetime.
class ScriptedModal : public IModalResponder {
public:
    using TScript = std::function<void(QDialog&)>;

    ScriptedModal() : fPrevious(SetModalResponder(this)) {}
    ~ScriptedModal() override {
        SetModalResponder(fPrevious);
        if (!fSteps.isEmpty())
            QTest::qFail(
                qPrintable(QStringLiteral("Expected dialog never shown: ") + fSteps.first().Name),
                __FILE__, __LINE__);
    }
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;

    // The next dialog must be named Name; Script works its controls.
    void Expect(const QString& Name, TScript Script) { fSteps.append({Name, std::move(Script)}); }

    int Run(QDialog& Dialog) override {
        Shown << Dialog.objectName();
        if (fSteps.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("Unexpected dialog: ") + Dialog.objectName()),
                         __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        const Step s = fSteps.takeFirst();
        if (s.Name != Dialog.objectName()) {
            QTest::qFail(qPrintable(QStringLiteral("Dialog differs from the script: ") +
                                    Dialog.objectName() + QStringLiteral(" for ") + s.Name),
                         __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        Dialog.setResult(QDialog::Rejected);
        Dialog.show();
        s.Script(Dialog);
        if (Dialog.isVisible()) Dialog.reject();
        return Dialog.result();
    }

    QStringList Shown;

private:
    struct Step {
        QString Name;
        TScript Script;
    };
    QList<Step> fSteps;
    IModalResponder* fPrevious;
};
