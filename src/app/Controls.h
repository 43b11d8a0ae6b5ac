// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QDateEdit;
class QLabel;
class QTimeEdit;
class QRadioButton;
class QButtonGroup;

// Sets every direct child control of Group to Group's own enabled state.
void EnableChildren(QWidget* Group);

// A label of Parent with the object name Name, by which tests find it.
QLabel* MakeLabel(const QString& Name, const QString& Text, QWidget* Parent);

// The client geometry of a window of client size Size on the Available area of its screen,
// its frame adding Frame: no larger than Size, shrunk (not below Minimum) until the frame
// fits, and centred. A window that cannot fit keeps its frame's top left corner on the area,
// so that its title bar and menu stay in reach.
QRect PlaceWindow(QSize Size, QSize Minimum, QMargins Frame, const QRect& Available);

// General number format: at most 15 significant digits, no trailing zeros, the default
// locale's decimal separator and no group separators.
QString FloatToStrG(long double Value);
// Reads a number in the default locale's format; group separators are not accepted.
bool TryStrToFloat(const QString& Text, double& Value);

// Days and time of day of a date picker and a time picker, without a detour through the
// local time zone.
TDateTime PickerDateTime(const QDateEdit* Date, const QTimeEdit* Time);

// A group box of exclusive choices addressed by index, -1 for none.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& Title, const QStringList& Items, QWidget* Parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int Index);
    QRadioButton* Button(int Index) const { return fButtons.value(Index); }

signals:
    // The user picked an item.
    void Clicked(int Index);

private:
    QButtonGroup* fGroup;
    QList<QRadioButton*> fButtons;
};

// A drop-down list of the twelve standard colours, each with a swatch beside its name.
// Colours are in the Windows layout (red in the low byte) as the settings store them.
class TColorList : public QComboBox {
    Q_OBJECT
public:
    explicit TColorList(QWidget* Parent = nullptr);
    void Fill();
    // Selects the entry of Color; none when it is not one of the twelve.
    void SelectColor(int Color);
    int SelectedColor() const; // -1 without a selection
};

int WinColor(int R, int G, int B);
