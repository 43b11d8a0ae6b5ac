// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Logfile.h"
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>

class TTarvo;

// One line of the file properties list: the key before the "=" and the value after it.
using TFileProperty = QPair<QString, QString>;

// The header data and statistics of logfile FileIndex of Tarvo, in the order the
// properties dialog and "tarvo-cli props" show them; empty when the slot does not exist.
// The statistics come from one TTarvo::GetStats call; a statistic without samples reads
// "- - -" instead of a number.
QList<TFileProperty> FilePropertyLines(const TTarvo& Tarvo, int FileIndex);

// One custom file information entry as the dialog shows it.
struct TFileInfoEntry {
    bool Enabled = false;
    QString Name;
    QString Value;
};
using TFileInfoEntries = std::array<TFileInfoEntry, FileInfoCount>;

// The five entries of logfile FileIndex, decoded; default entries when the slot does not exist.
TFileInfoEntries FileInfoEntries(const TTarvo& Tarvo, int FileIndex);
// Encodes and stores all five entries into logfile FileIndex, which marks it changed.
// False (and nothing written) when the slot does not exist.
bool WriteFileInfoEntries(TTarvo& Tarvo, int FileIndex, const TFileInfoEntries& Entries);
