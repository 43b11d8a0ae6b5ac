// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/Connection.h"
#include "sim/SimEngine.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A simulated instrument in this process, registered in a port folder of the test's own,
// so that tests running side by side never meet.
class SimFixture {
public:
    SimFixture() { qputenv("TARVO_PORT_DIR", fDir.path().toLocal8Bit()); }
    ~SimFixture() { Reset(); }

    QString Folder() const { return fDir.path(); }

    // Starts an instrument; false (with a test failure) when it cannot.
    bool Start(TSimConfig Config = {}) {
        Reset();
        Config.PortDir = fDir.path();
        fSim = std::make_unique<TSimEngine>(Config);
        QString Error;
        if (!fSim->Start(&Error)) {
            QTest::qFail(qPrintable(QStringLiteral("simulator: ") + Error), __FILE__, __LINE__);
            return false;
        }
        return true;
    }
    // Starts an instrument and opens the link to it.
    bool Connect(TSimConfig Config = {}) {
        if (!Start(std::move(Config))) return false;
        if (!fLink.Open(std::uint8_t(fSim->ComNumber()))) {
            QTest::qFail("opening the port failed", __FILE__, __LINE__);
            return false;
        }
        return true;
    }
    void Reset() {
        fLink.Close();
        fSim.reset();
        fLink.LastExchange().Clear();
    }
    TSimEngine& Sim() { return *fSim; }
    // The connection that Connect opens.
    TSerialConnection& Link() { return fLink; }

private:
    QTemporaryDir fDir;
    TSerialConnection fLink;
    std::unique_ptr<TSimEngine> fSim;
};
