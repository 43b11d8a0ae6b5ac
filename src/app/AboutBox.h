// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

// The program's version block: the texts a Windows build would keep in its version resource
// live here, and the version numbers come from the build's project version.
// "ProductName", "FileDescription" or "LegalCopyright"; any other name gives "".
QString ReadVersionValue(const QString& Name);
// "Version " and four numbers separated by ".".
QString ReadFileVersion();
// "1.2" gives "1.2.0.0": the missing parts of a version count as 0, extra parts are dropped.
QString FourPartVersion(const QString& Version);
// "Update Status: " and the modification date and time of File (the time left out at
// midnight); just the prefix when the file cannot be found.
QString UpdateStatusText(const QString& File);

// The program icon, drawn from its SVG at Size pixels.
QPixmap ProgramPixmap(int Size);

// Where the help pages are looked for, in order: "Help" beside the program, then the
// installed data folder relative to the program, then the desktop's data folders.
QStringList HelpFolders(const QString& ProgramFolder);
// The start page "index.htm" of the first folder that holds one; "" when none does.
QString HelpIndexFile(const QString& ProgramFolder);
// Opens the help's start page in the desktop's browser through the dialog seam. A missing
// page is not reported; when no browser opens it, a message gives the page's path. The
// result only says whether a page was handed over.
bool TarvoViewManual1Click();

// The modeless about box. Its texts are set once, when it is created.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    // Shows the box, or brings the one already shown to the front.
    void AboutMenuClick();
    void OKButtonClick() { close(); }

    QLabel *ProgramIcon, *ProductName, *Description, *Version, *Copyright, *DateLabel;
    QPushButton* OKButton;
};
