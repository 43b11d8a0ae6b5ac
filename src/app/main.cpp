// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DialogSeam.h"
#include "app/MainForm.h"
#include "app/MessageBoxResponder.h"
#include "app/ScreenGrab.h"
#include "app/SettingsForm.h"
#include "view/ChartPrinter.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QUENOR"));
    QApplication::setApplicationName(QStringLiteral("TarvoView"));

    // "--port COMn" preselects a port for this run (the simulator's, for instance); every
    // other argument is the program's own command line.
    QStringList args = QApplication::arguments().mid(1);
    int port = 0;
    const int at = args.indexOf(QStringLiteral("--port"));
    if (at >= 0 && at + 1 < args.size()) {
        port = args[at + 1].mid(args[at + 1].startsWith(QLatin1String("COM")) ? 3 : 0).toInt();
        args.remove(at, 2);
    }

    // "--grab FOLDER" writes pictures of every page and dialog and ends (a debug aid).
    QString grab;
    const int g = args.indexOf(QStringLiteral("--grab"));
    if (g >= 0 && g + 1 < args.size()) {
        grab = args[g + 1];
        args.remove(g, 2);
    }

    TMainForm form;
    TMessageBoxResponder messages(&form);
    TQtFileDialogResponder dialogs(&form);
    SetMessageResponder(&messages);
    SetFileDialogResponder(&dialogs);
    TQtPrintDialogResponder printDialog(&form);
    SetPrintDialogResponder(&printDialog);
    form.show();
    QTimer::singleShot(0, &form, [&] {
        form.FormShow(args);
        if (port > 0) {
            form.SettingsForm().SetLastCom(port);
            form.UpdatePortList();
        }
        if (!grab.isEmpty()) {
            GrabScreens(form, grab);
            QApplication::exit(0);
        }
    });
    const int rc = app.exec();
    SetMessageResponder(nullptr);
    SetFileDialogResponder(nullptr);
    SetPrintDialogResponder(nullptr);
    return rc;
}
