// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DeviceCommands.h"

#include "app/AppState.h"
#include "app/DevicePage.h"
#include "device/ConnectionController.h"
#include "device/InstrumentClock.h"
#include "messages/Messages.h"
#include "protocol/Tarvo.h"
#include "serial/PortList.h"

#include <QComboBox>
#include <QStatusBar>
#include <cmath>
#include <limits>

TDeviceCommands::TDeviceCommands(TDeviceSession& Session, TConnectionController& Connection,
                                 TDevicePage& Page, TTarvo& Tarvo, TAppState& State,
                                 QStatusBar& StatusBar)
    : fSession(Session), fConnection(Connection), fPage(Page), fTarvo(Tarvo), fState(State),
      fStatusBar(StatusBar) {}

bool TDeviceCommands::Ready() const {
    return !fState.Has(asBusy) && fState.Has(asConnected);
}

void TDeviceCommands::Connect() {
    if (fState.Has(asBusy)) return;
    // The user takes over: no automatic reconnection to the port left.
    fConnection.UserTakesOver();
    if (fState.Has(asConnected)) {
        fSession.Disconnect();
        return;
    }
    if (fPage.PortListBox->currentIndex() < 0) {
        fSession.Fail(seNoCom);
        return;
    }
    bool ok = false;
    const int number = GetPortNumber(fPage.PortListBox->currentText(), &ok);
    if (!ok) return; // an item without a port number opens nothing
    fSession.Connect(std::uint8_t(number));
}

void TDeviceCommands::ReadSettings() {
    if (Ready()) fSession.ReadSettings();
}

void TDeviceCommands::TransferSettings() {
    if (!Ready()) return;
    QString command;
    // Stays NaN when the command leaves the clock alone.
    TDateTime clockSet = std::numeric_limits<double>::quiet_NaN();
    // The edited settings go into a record of their own; the held record takes them only
    // when the instrument has accepted them.
    TTarvo settings;
    settings.AssignDevice(fTarvo);
    if (!fPage.TransferCommand(settings, command, &clockSet)) return;
    fSetsClock = !std::isnan(clockSet);
    fSession.TransferSettings(command, settings, clockSet);
}

void TDeviceCommands::ReadLogger() {
    if (!Ready()) return;
    if (MayDropLogdata && !MayDropLogdata()) return;
    fConnection.ClearStatus();
    fSession.Download();
}

void TDeviceCommands::ClearLogger() {
    if (!Ready()) return;
    if (MessageDlg(QStringLiteral("Delete all logging data in device memory?"), mtWarning,
                   mbOK | mbCancel, mbCancel) != mbOK)
        return;
    fSession.ClearMemory();
}

void TDeviceCommands::Done(TSessionRequest Request, TSerialError Error) {
    switch (Request) {
    case TSessionRequest::ReadSettings:
        // Edits that were not transferred give way to what the instrument holds.
        if (Error == seNone) {
            ShowInstrument();
            ShowInstrumentClock();
        }
        break;
    case TSessionRequest::TransferSettings: {
        // A clock is set once: the next transfer leaves it alone unless asked again.
        fPage.ResetDateTimeChoice();
        const bool setClock = fSetsClock;
        fSetsClock = false;
        // The clock was just set: the line and the advice follow it.
        if (Error == seNone && setClock) ShowInstrumentClock();
        break;
    }
    case TSessionRequest::ClearMemory:
        // An emptied memory has nothing to read out: the counts and the logger commands follow.
        fState.Change(0);
        break;
    default:
        break;
    }
}

void TDeviceCommands::Connected() {
    // A new connection starts without an earlier choice to set the clock.
    fPage.ResetDateTimeChoice();
    ShowInstrument();
    ShowInstrumentClock();
}

void TDeviceCommands::ShowInstrument() {
    if (fState.Has(asConnected)) fPage.ShowInstrument(fTarvo, fState.Has(asHasLogger));
}

void TDeviceCommands::ShowInstrumentClock() {
    const TClockReport report =
        InstrumentClockReport(fTarvo.HasLogger(), fTarvo.DateTime(), fSession.ClockReadAt());
    fPage.ShowClock(report.Line);
    ClearClockAdvice();
    if (report.Advice.isEmpty()) return;
    fClockAdvice = report.Advice;
    fStatusBar.showMessage(fClockAdvice);
}

void TDeviceCommands::ClearClockAdvice() {
    // Another message (the reconnection's) is left alone.
    if (!fClockAdvice.isEmpty() && fStatusBar.currentMessage() == fClockAdvice)
        fStatusBar.clearMessage();
    fClockAdvice.clear();
}
