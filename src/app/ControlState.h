// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// What the window's controls show, derived from the document flags alone, so that every state
// can be checked as a table without a window. The window applies it; nothing here runs events.
struct TControlInput {
    std::uint8_t Flags = 0;  // TAppStateFlag bits
    int LoggerFileCount = 0; // logfiles in the connected logger's memory, 0 when unknown
};

struct TControls {
    // Commands of the whole window.
    bool FileMenu = false, DeviceMenu = false, HelpMenu = false;
    bool Open = false, Settings = false, Close = false;
    bool Save = false;         // the logfiles or the live recording
    bool ListCommands = false; // Save All, Properties, Delete
    bool ReadSettings = false, TransferSettings = false;
    bool ReadLogger = false, ClearLogger = false;
    bool ChartTools = false, DataView = false;
    bool Disconnect = false; // the connect command's caption says "Disconnect"
    // Pages: the instrument, the logfiles, the live recording.
    bool DevicePage = false, LoggerPage = false, LivePage = false;
    // The instrument page.
    bool SerialPanel = false, DeviceInfo = false, SettingsPanel = false, LoggerPanel = false;
    bool LoggerCounts = false; // the connected instrument has a logger whose counts are shown
    // The live page.
    bool LiveControls = false, Measuring = false;
    // The list of logfiles.
    bool ListToolBar = false, ListView = false, DownloadHint = false;
};

TControls DeriveControls(const TControlInput& In);
