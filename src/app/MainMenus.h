// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
struct TControls;

// The main window's menu bar and the small tool bar beside it, with their names, captions,
// shortcuts and the recent-files list. The window connects the commands; the state says which
// of them are open.
class TMainMenus : public QObject {
    Q_OBJECT
public:
    explicit TMainMenus(QMainWindow& Window);

    // The state's part of the menus and the tool bar: enabled items and the Connect caption.
    void ShowState(const TControls& Controls);
    // File > Recent Files lists Files, numbered; hidden while there are none.
    void ShowRecentFiles(const QStringList& Files);

    QMenu *FileMenu, *DeviceMenu, *HelpMenu;
    // File > Recent Files: hidden while the list is empty.
    QMenu* RecentMenu;
    // The file tool bar's commands are in the File menu as well, so the keyboard reaches them.
    QAction *SaveAllMenuItem, *PropsMenuItem, *DeleteMenuItem;
    QAction *OpenMenuItem, *SaveMenuItem, *Close, *ConnectMenuItem, *ReadMenuItem,
        *TransferMenuItem, *ReadLogMenuItem, *ClearLogMenuItem, *SettingsMenuItem,
        *TarvoViewManual1, *AboutMenu;
    // The platform's quit key: closes the window, with the questions about unsaved data.
    QAction* QuitShortcut;
    QToolBar* MainToolBar;
    QToolButton *OpenButton, *MainSaveButton, *SettingsButton;

signals:
    // An entry of File > Recent Files was chosen.
    void RecentFileChosen(const QString& File);
};
