// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The command line of the tarvoview program.
struct TAppOptions {
    bool Help = false;
    bool Version = false;
    int Port = 0;      // "--port COMn": the port preselected for this run, 0 for none
    QString Grab;      // "--grab DIR": pictures of every page and dialog, then exit
    QStringList Files; // files opened at start, one after the other into the logfile list
    QString Error;     // wrong usage, as one line for stderr; empty when the line is good
};

// Parses Arguments (without the program name). Parsing needs no application object, so that
// --help and --version work without a display.
TAppOptions ParseAppCommandLine(const QStringList& Arguments);
// The text of "tarvoview --help".
QString AppHelpText();
// "tarvoview X.Y.Z".
QString AppVersionText();
