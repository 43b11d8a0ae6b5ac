// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "device/DeviceSession.h"

#include <QString>
#include <functional>

class QStatusBar;
class TAppState;
class TConnectionController;
class TDevicePage;
class TTarvo;

// The Device commands of the main window: connect and disconnect, read and transfer the
// settings, read out and clear the logger memory. Each becomes a request of the device
// session, which runs it on its own thread; what the window shows when it has ended (the
// instrument's fields, its clock against the PC's, the counts) follows from here. A command
// asked for while the session is busy, or without a connection, does nothing.
class TDeviceCommands {
public:
    TDeviceCommands(TDeviceSession& Session, TConnectionController& Connection, TDevicePage& Page,
                    TTarvo& Tarvo, TAppState& State, QStatusBar& StatusBar);

    // Before a download replaces the logfiles: true when they may go (saved, or the user said
    // so).
    std::function<bool()> MayDropLogdata;

    // Disconnects an open connection, else connects on the port chosen in the list.
    void Connect();
    void ReadSettings();
    // Transfers the edited settings; they reach the held record only once the instrument has
    // accepted them.
    void TransferSettings();
    void ReadLogger();
    // Asks first: the instrument's memory cannot be read afterwards.
    void ClearLogger();

    // A request of the session has ended.
    void Done(TSessionRequest Request, TSerialError Error);
    // A connection began: the page shows the instrument and its clock, and no choice of a
    // clock to set is left from before.
    void Connected();
    // The connection ended: its clock advice goes.
    void Ended() { ClearClockAdvice(); }
    // The device page shows the held record, while connected.
    void ShowInstrument();

private:
    // The instrument's clock against the PC's: the line on the device page and, when it is
    // worth setting, the advice in the status line.
    void ShowInstrumentClock();
    void ClearClockAdvice();
    bool Ready() const;

    TDeviceSession& fSession;
    TConnectionController& fConnection;
    TDevicePage& fPage;
    TTarvo& fTarvo;
    TAppState& fState;
    QStatusBar& fStatusBar;
    QString fClockAdvice;    // the status line's advice to set the instrument's clock
    bool fSetsClock = false; // the running transfer sets the instrument's clock
};
