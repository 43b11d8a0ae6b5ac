// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The communication log's text form and file, as the serial library defines them.
QString ComLogEscape(const QString& Text);
// Writes the lines to a new file of the log folder and empties them; the file name.
QString ComLogSave(QStringList& Lines);
// The folder of the communication log files (not created here).
QString ComLogFolder();
