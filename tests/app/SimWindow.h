// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/DevicePage.h"
#include "app/LivePanel.h"
#include "app/LogfileList.h"
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "serial/Connection.h"
#include "sim/SimEngine.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A main window connected to a simulated instrument on a pseudo-terminal; ports, settings
// and logs live in a private folder. Test classes derive from it beside QObject and call
// Isolate in initTestCase and Release in cleanup.
class TSimWindowFixture {
protected:
    void Isolate() {
        QVERIFY(fTemp.isValid());
        IsolateWindowEnvironment(fTemp);
    }
    // Starts the simulator with Config, opens a window (with Arguments, its command line) on
    // its port and connects.
    void ConnectTo(TSimConfig Config = {}, const QStringList& Arguments = {}) {
        Config.PortDir = fTemp.filePath(QStringLiteral("ports"));
        fSim = std::make_unique<TSimEngine>(Config);
        QVERIFY(fSim->Start());
        fForm = std::make_unique<TMainForm>();
        fForm->FormShow(Arguments);
        fForm->SettingsForm().SetLastCom(fSim->ComNumber());
        fForm->UpdatePortList();
        QVERIFY(fForm->DevicePage().PortListBox->currentText().endsWith(fSim->ComName() + u')'));
        fForm->DevicePage().ConnectButton->click();
        Settle();
        QVERIFY(fForm->AppState() & asConnected);
        QCOMPARE(fForm->DevicePage().ConnectButton->text(), QStringLiteral("Disconnect"));
    }
    // The window (and its connection) first, then the instrument.
    void Release() {
        fForm.reset();
        fSim.reset();
    }

    // Waits until the window's connection has run every request it was given.
    void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!fForm->Session().Busy(), 20000); }

    // The window's connection.
    IDeviceLink& Link() { return fForm->Link(); }

    QTemporaryDir fTemp;
    std::unique_ptr<TSimEngine> fSim;
    std::unique_ptr<TMainForm> fForm;
};
