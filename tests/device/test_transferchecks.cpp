// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of "Transfer Settings" on their own: messages in their order, corrected fields.
#include "device/TransferChecks.h"

#include <QTest>

// Each row gives the fields as typed, then the expected messages, the damping after the check and
// whether the factor was reset; checks() compares the check's result with them.
class TestTransferChecks : public QObject {
    Q_OBJECT
private slots:
    void checks_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("damping");
        QTest::addColumn<bool>("factorIsNumber");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("dampingAfter");
        QTest::addColumn<bool>("factorReset");
        // This message and the next are shared by more than one row, so each is built once.
        const QString tooHigh =
            QStringLiteral("Value in field \"User unit factor\" too high (>= 10000)");
        const QString invalid = QStringLiteral("Invalid number in field \"User unit factor\"");
        QTest::newRow("all good") << 5 << 4 << true << 1.0 << "BAR" << QStringList{} << 4 << false;
        // The row names pair damping index 1 with 2x, 2 with 4x, 3 with 8x and 4 with 16x. Rate
        // index 0 allows no damping, so 1 becomes 0; in the next rows rate 1 brings 2 down to 1,
        // and rate 2 brings 4 down to 3.
        QTest::newRow("125 ms with 2x")
            << 0 << 1 << true << 1.0 << "BAR"
            << QStringList{"Turn damping off for selected samplerate"} << 0 << false;
        QTest::newRow("125 ms without damping")
            << 0 << 0 << true << 1.0 << "BAR" << QStringList{} << 0 << false;
        QTest::newRow("200 ms with 4x")
            << 1 << 2 << true << 1.0 << "BAR"
            << QStringList{"Lower damping to max 2x for selected samplerate"} << 1 << false;
        QTest::newRow("250 ms with 16x")
            << 2 << 4 << true << 1.0 << "BAR"
            << QStringList{"Lower damping to max 8x for selected samplerate"} << 3 << false;
        QTest::newRow("250 ms with 8x")
            << 2 << 3 << true << 1.0 << "BAR" << QStringList{} << 3 << false;
        // A rate of -1 means none was chosen: no damping check is made and damping stays at 4.
        QTest::newRow("no rate chosen")
            << -1 << 4 << true << 1.0 << "BAR" << QStringList{} << 4 << false;
        QTest::newRow("factor 9999")
            << 5 << 0 << true << 9999.0 << "BAR" << QStringList{} << 0 << false;
        // 9999 passes, but 9999.5 already fails with the ">= 10000" message; a refused factor is
        // reset.
        QTest::newRow("factor 9999.5")
            << 5 << 0 << true << 9999.5 << "BAR" << QStringList{tooHigh} << 0 << true;
        QTest::newRow("factor not a number")
            << 5 << 0 << false << 0.0 << "BAR" << QStringList{invalid} << 0 << true;
        QTest::newRow("symbol with a character the display lacks")
            << 5 << 0 << true << 1.0 << "B\tR"
            << QStringList{"Invalid character \"\t\" in field \"User unit symbol\""} << 0 << false;
        // With all three faults the messages come symbol first, then factor, then damping, and
        // each correction is still made.
        QTest::newRow("all three, in their order")
            << 0 << 4 << false << 0.0 << "B\tR"
            << QStringList{"Invalid character \"\t\" in field \"User unit symbol\"", invalid,
                           "Turn damping off for selected samplerate"}
            << 0 << true;
    }
    void checks() {
        QFETCH(int, rate);
        QFETCH(int, damping);
        QFETCH(bool, factorIsNumber);
        QFETCH(double, factor);
        QFETCH(QString, symbol);
        TTransferFields f;
        f.Symbol = symbol;
        f.Password = QStringLiteral("1234");
        f.FactorIsNumber = factorIsNumber;
        f.Factor = factor;
        f.Rate = rate;
        f.Damping = damping;
        const TTransferCheck c = CheckTransferFields(f);
        QTEST(c.Errors, "errors");
        // Passed must hold exactly when there are no messages.
        QCOMPARE(c.Passed, c.Errors.isEmpty());
        QTEST(c.Fields.Damping, "dampingAfter");
        QTEST(c.FactorReset, "factorReset");
        // A reset factor must come back as 1.0.
        if (c.FactorReset) QCOMPARE(c.Fields.Factor, 1.0);
        // The symbol and password come back unchanged, even when the symbol is refused.
        QCOMPARE(c.Fields.Symbol, symbol);
        QCOMPARE(c.Fields.Password, QStringLiteral("1234"));
    }

    // Empty fields take the instrument's neutral values and pass.
    void emptyFields() {
        // Symbol and password stay empty, so the check must fill them in itself.
        TTransferFields f;
        f.Rate = 5;
        f.Damping = 0;
        const TTransferCheck c = CheckTransferFields(f);
        QVERIFY(c.Passed);
        QCOMPARE(c.Fields.Symbol, QStringLiteral("USERUNIT"));
        QCOMPARE(c.Fields.Password, QStringLiteral("0000"));
    }
};

QTEST_GUILESS_MAIN(TestTransferChecks)
#include "test_transferchecks.moc"
