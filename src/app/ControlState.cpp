// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ControlState.h"

#include "app/AppState.h"

TControls DeriveControls(const TControlInput& In) {
    const bool C = In.Flags & asConnected;
    const bool L = In.Flags & asHasLogger;
    const bool B = In.Flags & asBusy;
    const bool M = In.Flags & asMeasuring;
    const bool D = In.Flags & asLogData;
    const bool V = In.Flags & asLiveData;
    // The file count is only known, and only read, for a connected logger.
    const bool F = C && L && In.LoggerFileCount > 0;
    // A running command or a measurement closes everything that could change what it works on.
    const bool idle = !B && !M;

    TControls c;
    c.FileMenu = c.DeviceMenu = c.HelpMenu = idle;
    c.Open = c.Settings = c.Close = idle;
    c.Save = (D || V) && idle;
    c.ListCommands = D && idle;
    c.ReadSettings = c.TransferSettings = C && idle;
    c.ReadLogger = c.ClearLogger = C && L && F && idle;
    c.ChartTools = idle;
    c.DataView = !M;
    c.Disconnect = C;

    c.DevicePage = !M;
    c.LoggerPage = L && D && !M;
    c.LivePage = C || V;

    c.SerialPanel = !B;
    c.DeviceInfo = C;
    c.SettingsPanel = C && idle;
    c.LoggerPanel = C && L && F && idle;
    c.LoggerCounts = C && L;

    c.LiveControls = C;
    c.Measuring = M;

    c.ListToolBar = D;
    c.ListView = !B;
    // "Read the logger" is offered where a connected logger holds logfiles and none are shown.
    c.DownloadHint = C && L && F && !D;
    return c;
}
