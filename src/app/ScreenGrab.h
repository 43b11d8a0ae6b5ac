// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class TMainForm;

// Debug aid: writes pictures of the main window's pages and of the dialogs into Folder.
void GrabScreens(TMainForm& Form, const QString& Folder);
