// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// The one seam for file dialogs and the folder browser, beside the message seam of the
// model. The program installs the Qt dialogs; tests install a scripted responder.
enum TFileDialogKind { fdOpen, fdSave, fdFolder };

struct TFileDialogRequest {
    TFileDialogKind Kind = fdOpen;
    QString Title;
    QString Directory;
    QString FileName;   // proposed name (save)
    QString Filter;     // "Description (*.ext)|*.EXT" pairs, as the program writes them
    QString DefaultExt; // without the dot
};

class IFileDialogResponder {
public:
    virtual ~IFileDialogResponder() = default;
    // The chosen path; empty when the user cancelled.
    virtual QString Answer(const TFileDialogRequest& Request) = 0;
    // Hands a file to the desktop's default program; false when none could be started.
    virtual bool OpenDocument(const QString& Path) = 0;
};

// Runs the dialog through the installed responder; without one nothing is chosen.
QString FileDialog(const TFileDialogRequest& Request);
// Installs a responder (not owned); returns the previous one.
IFileDialogResponder* SetFileDialogResponder(IFileDialogResponder* Responder);
// Opens a file with the desktop's default program, through the installed responder; false
// when no program was started (or no responder is installed).
bool OpenWithShell(const QString& Path);

// Converts a "Description|pattern" filter list into Qt's form; patterns match either case.
QString QtFilterString(const QString& Filter);
// The one extension of a Qt filter entry ("PNG pictures (*.png *.PNG)" gives "png"); empty
// for an entry of several types or patterns that are not "*.ext".
QString FilterSuffix(const QString& QtFilter);

// The real dialogs, parented to Parent.
class TQtFileDialogResponder : public IFileDialogResponder {
public:
    explicit TQtFileDialogResponder(QWidget* Parent) : fParent(Parent) {}
    QString Answer(const TFileDialogRequest& Request) override;
    bool OpenDocument(const QString& Path) override;

private:
    QWidget* fParent;
};
