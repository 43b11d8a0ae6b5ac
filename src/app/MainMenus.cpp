// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainMenus.h"

#include "app/ControlState.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// The window becomes the QObject parent, so the menus object lives and dies with it. The pointers
// stored in the public fields are what the window connects to its commands and what ShowState
// later enables or recaptions.
TMainMenus::TMainMenus(QMainWindow& Window) : QObject(&Window) {
    QMenuBar* bar = Window.menuBar();
    // Every menu and item carries its name, by which tests find it.
    const auto named = [](QAction* Action, const char* Name) {
        Action->setObjectName(QString::fromLatin1(Name));
        return Action;
    };
    // Adds a captioned action to Menu and names it; the returned action is the one the menu owns.
    const auto item = [named](QMenu* Menu, const char* Caption, const char* Name) {
        return named(Menu->addAction(QString::fromLatin1(Caption)), Name);
    };
    const auto menu = [bar](const char* Caption, const char* Name) {
        QMenu* m = bar->addMenu(QString::fromLatin1(Caption));
        m->setObjectName(QString::fromLatin1(Name));
        return m;
    };
    // Mnemonics (&) are unique among their siblings.
    FileMenu = menu("&File", "FileMenu");
    OpenMenuItem = item(FileMenu, "&Open", "OpenMenuItem");
    OpenMenuItem->setShortcut(QKeySequence::Open);
    RecentMenu = new QMenu(QStringLiteral("Recent &Files"), FileMenu);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    // addMenu returns the submenu's own action in the File menu; naming it lets tests find the
    // entry separately from the submenu.
    named(FileMenu->addMenu(RecentMenu), "RecentMenuItem");
    // An empty list hides the submenu's entry until the window hands over the real list.
    ShowRecentFiles({});
    FileMenu->addSeparator();
    SaveMenuItem = item(FileMenu, "&Save", "SaveMenuItem");
    SaveMenuItem->setShortcut(QKeySequence::Save);
    SaveAllMenuItem = item(FileMenu, "Save &All", "SaveAllMenuItem");
    // A fixed key combination, unlike Open and Save, which take the platform's standard keys.
    SaveAllMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    PropsMenuItem = item(FileMenu, "P&roperties", "PropsMenuItem");
    DeleteMenuItem = item(FileMenu, "&Delete File", "DeleteMenuItem");
    FileMenu->addSeparator();
    Close = item(FileMenu, "&Close", "Close");
    // "Close" leaves without asking; the platform's quit key closes the window as its close
    // button does, so that unsaved data is asked about.
    QuitShortcut = named(new QAction(QStringLiteral("Quit"), &Window), "QuitShortcut");
    QuitShortcut->setShortcut(QKeySequence::Quit);
    // Window context: the key works while any widget of this window has focus.
    QuitShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(QuitShortcut, &QAction::triggered, &Window, &QWidget::close);
    // A shortcut only fires for an action added to a widget; this action is in no menu, so without
    // this line the quit key would do nothing.
    Window.addAction(QuitShortcut);

    DeviceMenu = menu("&Device", "DeviceMenu");
    ConnectMenuItem = item(DeviceMenu, "&Connect", "ConnectMenuItem");
    DeviceMenu->addSeparator();
    ReadMenuItem = item(DeviceMenu, "&Read settings", "ReadMenuItem");
    TransferMenuItem = item(DeviceMenu, "&Transfer settings", "TransferMenuItem");
    DeviceMenu->addSeparator();
    ReadLogMenuItem = item(DeviceMenu, "Read &out Logger Memory", "ReadLogMenuItem");
    ClearLogMenuItem = item(DeviceMenu, "Clear &Logger Memory", "ClearLogMenuItem");

    // An action placed straight on the menu bar, with no menu of its own, so clicking the title
    // triggers it at once.
    SettingsMenuItem = named(bar->addAction(QStringLiteral("&Settings")), "SettingsMenuItem");

    HelpMenu = menu("&Help", "HelpMenu");
    TarvoViewManual1 = item(HelpMenu, "TarvoView &Help", "TarvoViewManual1");
    HelpMenu->addSeparator();
    AboutMenu = item(HelpMenu, "&About", "AboutMenu");

    // The small tool bar at the top right, beside the menu.
    MainToolBar = new QToolBar(&Window);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setIconSize(QSize(18, 18));
    // Each button is auto-raised, takes a standard icon from the window's style and is added to
    // the tool bar in call order.
    auto tool = [this, &Window](const char* Name, QStyle::StandardPixmap Icon, const char* Hint) {
        auto* b = new QToolButton(MainToolBar);
        b->setObjectName(QString::fromLatin1(Name));
        b->setIcon(Window.style()->standardIcon(Icon));
        b->setToolTip(QString::fromLatin1(Hint));
        b->setAutoRaise(true);
        MainToolBar->addWidget(b);
        return b;
    };
    OpenButton = tool("OpenButton", QStyle::SP_DialogOpenButton, "Open TarvoView File (.tvl)");
    MainSaveButton = tool("MainSaveButton", QStyle::SP_DialogSaveButton,
                          "Save Logger Memory or Live Measurement Recordings");
    SettingsButton =
        tool("SettingsButton", QStyle::SP_FileDialogDetailedView, "Open Application Settings");
    // The corner widget sits at the right end of the menu bar itself, not in a tool bar area of
    // the window.
    bar->setCornerWidget(MainToolBar, Qt::TopRightCorner);
}

// Maps each flag of the controls record onto the widgets. One flag can drive several controls:
// Open drives the button, the menu item and the Recent Files entry. Disabling a top-level
// menuAction greys the title, so none of its items can be reached.
void TMainMenus::ShowState(const TControls& C) {
    FileMenu->menuAction()->setEnabled(C.FileMenu);
    DeviceMenu->menuAction()->setEnabled(C.DeviceMenu);
    HelpMenu->menuAction()->setEnabled(C.HelpMenu);
    OpenButton->setEnabled(C.Open);
    OpenMenuItem->setEnabled(C.Open);
    RecentMenu->menuAction()->setEnabled(C.Open);
    MainSaveButton->setEnabled(C.Save);
    SaveMenuItem->setEnabled(C.Save);
    SettingsButton->setEnabled(C.Settings);
    SettingsMenuItem->setEnabled(C.Settings);
    ReadMenuItem->setEnabled(C.ReadSettings);
    TransferMenuItem->setEnabled(C.TransferSettings);
    ReadLogMenuItem->setEnabled(C.ReadLogger);
    ClearLogMenuItem->setEnabled(C.ClearLogger);
    // The list's commands in the File menu follow the menu too, which a measurement closes.
    for (QAction* a : {SaveAllMenuItem, PropsMenuItem, DeleteMenuItem})
        a->setEnabled(C.ListCommands);
    // Its menu is closed to these states; its shortcut-free item follows it.
    Close->setEnabled(C.Close);
    // A single action serves both commands; only its caption changes, and the connected handler
    // decides which one runs.
    ConnectMenuItem->setText(C.Disconnect ? QStringLiteral("&Disconnect")
                                          : QStringLiteral("&Connect"));
}

void TMainMenus::ShowRecentFiles(const QStringList& Files) {
    // The submenu is rebuilt from scratch on each call, so entries are never duplicated or left
    // behind.
    RecentMenu->clear();
    for (int i = 0; i < Files.size(); ++i) {
        // A copy of the path, captured by value below, so the signal still carries the path after
        // the Files argument is gone.
        const QString file = Files[i];
        // "&" in a path would be taken for a mnemonic.
        QString text = file;
        // For example "R&D/a.tvl" becomes "R&&D/a.tvl", which the menu shows with a single
        // ampersand.
        text.replace(u'&', QStringLiteral("&&"));
        // The caption is "&1 path" for the first entry, so its number is the keyboard mnemonic.
        // Passing this as context ends the connection together with the menus object.
        QAction* a = RecentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text), this,
                                           [this, file] { emit RecentFileChosen(file); });
        // Names count from 0 while captions count from 1: "RecentFile0" is the entry shown as "1".
        a->setObjectName(QStringLiteral("RecentFile%1").arg(i));
    }
    // Hidden rather than disabled, so an empty list leaves no dead entry in the File menu.
    RecentMenu->menuAction()->setVisible(!Files.isEmpty());
}
