// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "app/DialogSeam.h"
#include "app/MainForm.h"
#include "app/MessageBoxResponder.h"
#include "app/ScreenGrab.h"
#include "app/SettingsForm.h"
#include "view/ModalDialog.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

// Starts the program. Help and version requests are printed and answered before any window exists.
// Otherwise Qt starts with its own translations, and the arguments are parsed a second time once
// Qt has taken its options out. The main form gets the message, file-dialog and modal responders,
// and its first-show work runs from the event loop.
int main(int argc, char* argv[]) {
    // --help and --version are answered before the application object exists, so that they
    // need no display.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const TAppOptions early = ParseAppCommandLine(raw);
    if (early.Help || early.Version) {
        const QByteArray text =
            (early.Help ? AppHelpText() : AppVersionText() + u'\n').toLocal8Bit();
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        // Exits with 0 only when the text reached stdout; a failed flush or a write error gives 2,
        // the same code as a bad argument.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QUENOR"));
    QApplication::setApplicationName(QStringLiteral("TarvoView"));
    // Qt's own texts (file and print dialogs, standard buttons) in the user's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
    const TAppOptions options = ParseAppCommandLine(QApplication::arguments().mid(1));
    if (!options.Error.isEmpty()) {
        std::fprintf(stderr, "tarvoview: %s\nSee tarvoview --help.\n", qPrintable(options.Error));
        return 2;
    }
    const int port = options.Port;
    const QString grab = options.Grab;
    const QStringList args = options.Files;

    TMainForm form;
    TMessageBoxResponder messages(&form);
    TQtFileDialogResponder dialogs(&form);
    // The responders are locals of main, so they are unset after exec returns and nothing points
    // at them once they are destroyed.
    SetMessageResponder(&messages);
    SetFileDialogResponder(&dialogs);
    TQtModalResponder modalDialogs;
    SetModalResponder(&modalDialogs);
    form.show();
    // A zero-delay timer runs once the event loop has started, after show, so FormShow works on a
    // window already shown.
    QTimer::singleShot(0, &form, [&] {
        form.FormShow(args);
        // A port given on the command line is stored as the last COM port, then the port list is
        // rebuilt.
        if (port > 0) {
            form.SettingsForm().SetLastCom(port);
            form.UpdatePortList();
        }
        // In grab mode the screens are captured and the program quits; exit(0) makes app.exec
        // return 0.
        if (!grab.isEmpty()) {
            GrabScreens(form, grab);
            QApplication::exit(0);
        }
    });
    const int rc = app.exec();
    SetMessageResponder(nullptr);
    SetFileDialogResponder(nullptr);
    SetModalResponder(nullptr);
    return rc;
}
