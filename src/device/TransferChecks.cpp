// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/TransferChecks.h"

#include "protocol/Tarvo.h"

// Runs the Transfer Settings checks in a fixed order on a copy of the fields: each failure adds
// its message to Errors, clears Passed and corrects the copied field. Empty symbol and password
// get defaults without failing.
TTransferCheck CheckTransferFields(const TTransferFields& Fields) {
    TTransferCheck c;
    c.Fields = Fields;
    if (const int bad = TTarvo::InvalidSymbolChar(Fields.Symbol); bad >= 0) {
        c.Errors << TTarvo::InvalidCharMessage(Fields.Symbol, bad,
                                               QStringLiteral("in field \"User unit symbol\""));
        c.Passed = false;
    }
    // An empty symbol passed the character check above, so it takes the default without an error.
    if (c.Fields.Symbol.isEmpty()) c.Fields.Symbol = QStringLiteral("USERUNIT");
    if (c.Fields.Password.isEmpty()) c.Fields.Password = QStringLiteral("0000");
    if (!Fields.FactorIsNumber) {
        c.Errors << QStringLiteral("Invalid number in field \"User unit factor\"");
        c.FactorReset = true;
    } else if (Fields.Factor > 9999) {
        c.Errors << QStringLiteral("Value in field \"User unit factor\" too high (>= 10000)");
        c.FactorReset = true;
    }
    // Both factor failures end here, so the field reads 1 and counts as a number again.
    if (c.FactorReset) {
        c.Fields.Factor = 1;
        c.Fields.FactorIsNumber = true;
        c.Passed = false;
    }
    // The three fastest rates (125, 200 and 250 ms) allow no, 2x or 8x damping at most.
    static const struct {
        int MaxDamping;
        const char* Message;
    } limits[] = {{0, "Turn damping off for selected samplerate"},
                  {1, "Lower damping to max 2x for selected samplerate"},
                  {3, "Lower damping to max 8x for selected samplerate"}};
    // Only rate entries 0..2 have limits. For example, Rate 1 with Damping 3 exceeds 1, so damping
    // becomes 1 and the 2x message is added.
    if (Fields.Rate >= 0 && Fields.Rate < 3 && Fields.Damping > limits[Fields.Rate].MaxDamping) {
        c.Errors << QString::fromLatin1(limits[Fields.Rate].Message);
        c.Fields.Damping = limits[Fields.Rate].MaxDamping;
        c.Passed = false;
    }
    return c;
}
