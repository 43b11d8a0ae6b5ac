// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The settings fields of "Transfer Settings" as the user left them. The factor is read in the
// user's locale by the window; FactorIsNumber says whether it was a finite number.
struct TTransferFields {
    QString Symbol;   // user unit symbol
    QString Password; // keypad password
    bool FactorIsNumber = true;
    double Factor = 1;
    int Rate = -1;    // sample-rate list entry, -1 none
    int Damping = -1; // damping list entry, -1 none
};

// What the checks found: the messages in the order they are shown, and the fields as they
// are to read afterwards (an empty symbol becomes "USERUNIT", an empty password "0000", a
// refused factor "1", a damping too high for the rate its limit). The settings are sent only
// when Passed.
struct TTransferCheck {
    bool Passed = true;
    QStringList Errors;
    TTransferFields Fields;
    bool FactorReset = false; // the factor field reads "1" afterwards
};

// Every check of "Transfer Settings" in its order: the symbol's characters, the empty fields,
// the user unit factor, and the damping that the fast sample rates allow.
TTransferCheck CheckTransferFields(const TTransferFields& Fields);
