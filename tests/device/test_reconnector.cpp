// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic reconnection on its own, with a clock and a port the test controls: the settling
// second, a quiet retry, the instrument's serial number, the time limit.
#include "device/Reconnector.h"

#include <QSignalSpy>
#include <QTest>

class TestReconnector : public QObject {
    Q_OBJECT

    struct TFake {
        std::int64_t Now = 0;
        bool Present = false;
        bool Ready = true;
        std::int32_t Serial = 4711;
        int Tries = 0;
        void Attach(TReconnector& R) {
            R.Clock = [this] { return Now; };
            R.FindPort = [this](const TReconnector::TTarget& T) {
                return Present && T.Port == 7 ? 7 : 0;
            };
            R.BeginTry = [this, &R](int Port) {
                ++Tries;
                R.TryEnded(Port, Ready ? std::optional<std::int32_t>(Serial) : std::nullopt);
            };
        }
    };

private slots:
    void comesBack() {
        TReconnector r;
        TFake f;
        f.Attach(r);
        QSignalSpy status(&r, &TReconnector::Status);
        r.Arm({7, QStringLiteral("TARVO LOG3"), 4711, QString()});
        QCOMPARE(status.last().first().toString(),
                 QStringLiteral("Reconnecting to TARVO LOG3 4711…"));
        r.Poll(); // not there
        f.Present = true;
        f.Now = 100;
        r.Poll(); // there, settling
        QCOMPARE(f.Tries, 0);
        f.Ready = false; // the instrument does not answer yet: tried again later
        f.Now = 1200;
        r.Poll();
        QCOMPARE(f.Tries, 1);
        QVERIFY(r.Armed());
        f.Now = 1700;
        r.Poll(); // less than a second after the failed try
        QCOMPARE(f.Tries, 1);
        f.Ready = true;
        f.Now = 2300;
        r.Poll();
        QCOMPARE(f.Tries, 2);
        QVERIFY(!r.Armed());
        QCOMPARE(status.last().first().toString(), QStringLiteral("Reconnected"));
    }

    // Another instrument is refused (by the attempt) and not tried again while it stays; the
    // wait goes on, and the right one coming later is connected.
    void anotherInstrumentIsRefusedAndTheWaitGoesOn() {
        TReconnector r;
        TFake f;
        f.Attach(r);
        f.Present = true;
        f.Serial = 1234;
        QSignalSpy status(&r, &TReconnector::Status);
        r.Arm({7, QStringLiteral("TARVO LOG3"), 4711, QString()});
        r.Poll();
        f.Now = 1000;
        r.Poll();
        QCOMPARE(f.Tries, 1);
        QVERIFY(r.Armed());
        const QString refused = status.last().first().toString();
        QVERIFY2(refused.contains(QLatin1String("serial number 1234")), qPrintable(refused));
        f.Now = 5000;
        r.Poll(); // still the refused one: not asked at every look
        QCOMPARE(f.Tries, 1);
        f.Now = 1000 + TReconnector::RetryRefusedMs + 1000;
        r.Poll(); // it may have been swapped behind its adapter: asked again, settled first
        QCOMPARE(f.Tries, 1);
        f.Now += 1000;
        r.Poll();
        QCOMPARE(f.Tries, 2);
        QVERIFY(r.Armed());
        f.Present = false; // it goes ...
        f.Now += 1000;
        r.Poll();
        f.Present = true; // ... and the right one comes
        f.Serial = 4711;
        f.Now += 1000;
        r.Poll();
        QCOMPARE(f.Tries, 2); // settling
        f.Now += 1000;
        r.Poll();
        QCOMPARE(f.Tries, 3);
        QVERIFY(!r.Armed());
        QCOMPARE(status.last().first().toString(), QStringLiteral("Reconnected"));
    }

    void givesUpAndWaitsForItsTurn() {
        TReconnector r;
        TFake f;
        f.Attach(r);
        bool mayTry = false;
        r.MayTry = [&] { return mayTry; };
        f.Present = true;
        r.Arm({7, QStringLiteral("TARVO LOG3"), 4711, QString()});
        r.Poll();
        f.Now = 5000;
        r.Poll(); // a dialog is open: no try
        QCOMPARE(f.Tries, 0);
        QSignalSpy status(&r, &TReconnector::Status);
        f.Now = TReconnector::GiveUpMs + 1;
        mayTry = true;
        r.Poll();
        QCOMPARE(f.Tries, 0);
        QVERIFY(!r.Armed());
        QVERIFY(status.last().first().toString().contains(QLatin1String("within 5 minutes")));
        // The user connecting elsewhere disarms too.
        r.Arm({7, QStringLiteral("TARVO LOG3"), 4711, QString()});
        r.Disarm();
        f.Now += 5000;
        r.Poll();
        QCOMPARE(f.Tries, 0);
    }

    // The adapter is found by its own serial number wherever its port number went; without
    // one, the port is the identity.
    void findsTheAdapter_data() {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<int>("found");
        QTest::newRow("adapter back on another port") << "A50285BI" << 34;
        QTest::newRow("no adapter serial: the port") << "" << 33;
        QTest::newRow("another adapter on the old port") << "FT0001" << 0;
    }
    void findsTheAdapter() {
        QFETCH(QString, adapter);
        auto device = [](int Com, const char* Serial) {
            TSerialDevice d;
            d.PortName = QStringLiteral("COM%1").arg(Com);
            d.AdapterSerial = QLatin1String(Serial);
            return d;
        };
        const QList<TSerialDevice> present{device(1, ""), device(33, "B1"), device(34, "A50285BI")};
        TReconnector::TTarget target{33, QStringLiteral("TARVO LOG3"), 4711, adapter};
        QTEST(FindTargetPort(target, present), "found");
        QCOMPARE(FindTargetPort(target, {}), 0);
    }
};

QTEST_GUILESS_MAIN(TestReconnector)
#include "test_reconnector.moc"
