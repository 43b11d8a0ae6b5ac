// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"
#include "view/ChartPicture.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QSettings;

// One of the default information entries that new logfiles can be given.
struct TUserInfoRow {
    bool Enabled = false;
    QString Name;
    QString Value;
    bool operator==(const TUserInfoRow& Other) const {
        return Enabled == Other.Enabled && Name == Other.Name && Value == Other.Value;
    }
};

// The program's preferences for the whole run, without any widget: the settings dialog
// edits them, the rest of the program reads them here. Every value is stored as a string
// (numbers in decimal, Booleans as "0" or "1"); a missing value, or a number that does not
// read as a decimal integer, gives the default.
struct TAppSettings {
    static constexpr int UserInfoRows = 5;

    TAppSettings();

    int LastCom = -1;          // port of the last successful connect, -1 for none
    QString LastDir;           // where the open and save dialogs start; the documents folder
    int MeasFreq = 500;        // interval in ms of the last started live recording
    int TempColor = 255;       // red, in the stored layout (red in the low byte)
    int PressColor = 16711680; // blue
    bool SmoothScales = true;
    // The line of statistics of the visible range below the chart.
    bool StatsLine = false;
    // The chart's limits; none unless the user sets them.
    TLimits PressLimits, TempLimits;
    // Their units: a pressure unit code of the fixed table, a temperature unit code.
    int PressLimitUnit = 0, TempLimitUnit = 0;
    int PrintResolution = 25; // 0 (finest) .. 50 (coarsest)
    bool DoComLog = false;
    // After an instrument was unplugged, connect to it again when it comes back.
    bool AutoReconnect = true;
    bool RememberDir = true;
    bool AddUserInfo = false;
    TPictureType ClipboardFormat = ptBitmap;
    std::array<TUserInfoRow, UserInfoRows> UserInfo;
    // Files opened or saved, the latest first, each once (absolute paths).
    static constexpr int MaxRecentFiles = 8;
    QStringList RecentFiles;
    // The pressure test panel's entries in its own line; empty until it is used.
    QString HoldTestEntries;
    // File goes to the front of RecentFiles; an entry of the same file moves there, and the
    // oldest beyond MaxRecentFiles drop out.
    void AddRecentFile(const QString& File);
    void RemoveRecentFile(const QString& File);

    // The program's own store.
    static std::unique_ptr<QSettings> OpenStore();
    // Reads Store; false (and nothing changed but the defaults) when it cannot be read: every
    // value then takes its default and the information entries stay as they are. An entry is
    // read only when it is enabled; one stored with a ";" reads with "," instead.
    bool Load(const QSettings& Store);
    bool Load();
    // Writes every value to Store; the information entries only with AddUserInfo, and the
    // name and value of an entry only when it is enabled, so what was stored for the others
    // stays. False when the store cannot be written (then nothing is written).
    bool Save(QSettings& Store) const;
    bool Save() const;

    // Entry Index in the logfile encoding: "1;name;value" when enabled, else "0;Name;Value".
    QString UserInfoLine(int Index) const;

    // The values that the dialog's Cancel takes back from Snapshot: all but the last port,
    // the last folder, the live rate and the information entries.
    void RestoreFrom(const TAppSettings& Snapshot);

    bool operator==(const TAppSettings& Other) const;
    bool operator!=(const TAppSettings& Other) const { return !(*this == Other); }
};

// The user's documents folder, the default of LastDir.
QString DocumentsFolder();
