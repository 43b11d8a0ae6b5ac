// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutBox.h"

#include "app/DialogSeam.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QVBoxLayout>

#ifndef TARVO_VERSION
#error "TARVO_VERSION comes from the build's project version"
#endif
#ifndef TARVO_HELP_FROM_BIN
// The default path from the program's folder to the installed help. HelpFolders appends it to that
// folder and cleans it, so a program in /usr/bin gives /usr/share/tarvoview/Help.
#define TARVO_HELP_FROM_BIN "../share/tarvoview/Help"
#endif

// Names are matched exactly and case-sensitively. Any other name, including a differently cased
// one, falls through to the empty string, which the about box shows as a blank label.
QString ReadVersionValue(const QString& Name) {
    if (Name == QLatin1String("ProductName")) return QStringLiteral("TARVO PC Interface V2");
    if (Name == QLatin1String("FileDescription"))
        return QStringLiteral("Software for Quenor TARVO instruments");
    if (Name == QLatin1String("LegalCopyright"))
        return QStringLiteral("Copyright \u00A9 2026 the TarvoView developers. Free software under "
                              "the GNU General Public License, version 3 or later "
                              "(GPL-3.0-or-later), without any warranty.");
    return QString();
}

QString FourPartVersion(const QString& Version) {
    const QStringList parts = Version.split(u'.');
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint n = i < parts.size() ? parts[i].toUInt(&ok) : 0;
        out << QString::number(ok && n <= 0xFFFF ? n : 0);
    }
    return out.join(u'.');
}

QString ReadFileVersion() {
    return QStringLiteral("Version ") + FourPartVersion(QStringLiteral(TARVO_VERSION));
}

// The date comes from the file's last modification time in the file system, not from anything
// inside the file.
QString UpdateStatusText(const QString& File) {
    QString text = QStringLiteral("Update Status: ");
    const QFileInfo info(File);
    if (!info.exists()) return text;
    // Whole seconds: the time is left out only when the file is dated exactly midnight.
    QDateTime when = info.lastModified();
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    return text + DateTimeToStr(DateTimeFromQt(when));
}

// The pixmap is filled with transparent first, so whatever the SVG leaves undrawn stays
// see-through. Rendering without a target rectangle scales the drawing to the whole Size by Size
// pixmap.
QPixmap ProgramPixmap(int Size) {
    // The icon lives in the application library; a static library registers it on first use.
    Q_INIT_RESOURCE(tarvoview);
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/tarvoview.svg"));
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

// The first two folders are listed whether or not they exist, and HelpIndexFile checks them.
// locateAll adds only existing data folders. removeDuplicates keeps the first occurrence, so a
// folder found twice keeps its earlier place in the search order.
QStringList HelpFolders(const QString& ProgramFolder) {
    QStringList folders{
        QDir(ProgramFolder).filePath(QStringLiteral("Help")),
        QDir::cleanPath(ProgramFolder + u'/' + QStringLiteral(TARVO_HELP_FROM_BIN))};
    folders << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("tarvoview/Help"),
                                         QStandardPaths::LocateDirectory);
    folders.removeDuplicates();
    return folders;
}

// isFile skips a folder that happens to be named index.htm. The absolute path is returned so that
// it does not depend on the current directory.
QString HelpIndexFile(const QString& ProgramFolder) {
    for (const QString& folder : HelpFolders(ProgramFolder)) {
        const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.htm")));
        if (index.isFile()) return index.absoluteFilePath();
    }
    return QString();
}

bool TarvoViewManual1Click() {
    const QString index = HelpIndexFile(QCoreApplication::applicationDirPath());
    // An empty path means no help was found, and no message is shown here.
    if (index.isEmpty()) return false;
    // Without a browser (or a launcher for one) nothing would show: say where the page is.
    if (!OpenWithShell(index))
        MessageDlg(QStringLiteral("The help could not be opened, as no browser was found. Its "
                                  "start page is ") +
                       QDir::toNativeSeparators(index),
                   mtInformation, mbOKOnly);
    return true;
}

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    // Modeless, so the main window stays usable while the box is open.
    setModal(false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Plain);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(48, 48);
    ProgramIcon->setPixmap(ProgramPixmap(48));
    // The title bar icon uses a larger rendering than the 48-pixel one inside the panel.
    setWindowIcon(QIcon(ProgramPixmap(64)));

    // Every text label is created on the panel and made selectable by mouse, so its text can be
    // copied.
    auto label = [panel](const char* Name, const QString& Text) {
        auto* l = new QLabel(Text, panel);
        l->setObjectName(QLatin1String(Name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    ProductName = label("ProductName", ReadVersionValue(QStringLiteral("ProductName")));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    Description = label("Description", ReadVersionValue(QStringLiteral("FileDescription")));
    Version = label("Version", ReadFileVersion());
    Copyright = label("Copyright", ReadVersionValue(QStringLiteral("LegalCopyright")));
    Copyright->setWordWrap(true);
    Copyright->setMinimumWidth(300);
    // The update status is the modification time of the running executable itself.
    DateLabel = label("DateLabel", UpdateStatusText(QCoreApplication::applicationFilePath()));

    auto* texts = new QVBoxLayout;
    for (QLabel* l : {ProductName, Description, Version, Copyright, DateLabel})
        texts->addWidget(l);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignTop);
    panelLayout->addSpacing(8);
    panelLayout->addLayout(texts, 1);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // OK closes the dialog. Without delete-on-close, closing only hides it, so AboutMenuClick can
    // show the same object again.
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::AboutMenuClick() {
    // The box is placed only when it is hidden, so a box the user moved while open stays where it
    // is. Example: an owner frame of 800x600 at (100,100) has its centre at (499,399); a 400x200
    // box has its rect centre at (199,99), so the box moves to (300,300).
    if (!isVisible() && parentWidget()) {
        // Centred on the main window each time it opens.
        adjustSize();
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    show();
    // Raising and activating brings a box that is already shown in front of the main window.
    raise();
    activateWindow();
}
