// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Controls.h"

#include "protocol/DateTime.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The enabled state comes from WA_ForceDisabled, which only an explicit setEnabled(false) on the
// group itself sets. A group greyed only because an ancestor is disabled therefore still passes
// true to its children, and they stay grey through inheritance.
void EnableChildren(QWidget* Group) {
    // The group's own setting, not the one it inherits from its parents.
    const bool enabled = !Group->testAttribute(Qt::WA_ForceDisabled);
    // Only direct children are set, so controls nested deeper follow their own parent. Widgets
    // that are windows are skipped, which leaves a dialog parented to the group with its own
    // state.
    for (QWidget* child : Group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) child->setEnabled(enabled);
}

// Example: Available 1920x1040 at 0,0, Frame 8,31,8,8, Size 800x600 and Minimum 400x300 give frame
// totals of 16 and 39, a client size of 800x600, and a frame corner at (552,200). The result is
// QRect(560,231,800,600).
QRect PlaceWindow(QSize Size, QSize Minimum, QMargins Frame, const QRect& Available) {
    const int frameWidth = Frame.left() + Frame.right();
    const int frameHeight = Frame.top() + Frame.bottom();
    // min first and max last, so Minimum wins over the space left. With Minimum width 700 on a 640
    // wide area, the width is still 700.
    const int width =
        std::max(Minimum.width(), std::min(Size.width(), Available.width() - frameWidth));
    const int height =
        std::max(Minimum.height(), std::min(Size.height(), Available.height() - frameHeight));
    // A window wider than the area gives a negative half, here (640-700-16)/2 = -38. It is clamped
    // to 0, so the frame's left edge sits on the area's left edge.
    const int left = Available.left() + std::max(0, (Available.width() - width - frameWidth) / 2);
    const int top = Available.top() + std::max(0, (Available.height() - height - frameHeight) / 2);
    return QRect(left + Frame.left(), top + Frame.top(), width, height);
}

// Precision 15 with 'g' drops the noise of a double, so 0.1 shows as "0.1", not the 17-digit form.
// The long double is narrowed to double first.
QString FloatToStrG(long double Value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(Value), 'g', 15);
}

// The fields go to TryEncodeDateTime as they stand, milliseconds included, with no QDateTime in
// between. value starts at 0 and its result flag is not checked.
TDateTime PickerDateTime(const QDateEdit* Date, const QTimeEdit* Time) {
    const QDate d = Date->date();
    const QTime t = Time->time();
    TDateTime value = 0;
    TryEncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()},
                      value);
    return value;
}

bool TryStrToFloat(const QString& Text, double& Value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // The text is trimmed first, so surrounding spaces are accepted. In a locale with a decimal
    // comma, "1,5" reads 1.5.
    const double v = locale.toDouble(Text.trimmed(), &ok);
    // Qt also reads "nan" and "inf"; neither is a value the user can mean.
    if (!ok || !std::isfinite(v)) return false;
    // Value is written only on success, so a caller's earlier value survives bad text.
    Value = v;
    return true;
}

// Each button's id in the QButtonGroup is its index in Items. ItemIndex, SetItemIndex and Clicked
// all use that index, and fButtons serves Button(Index), which gives null for an index out of
// range.
TRadioGroup::TRadioGroup(const QString& Title, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Title, Parent), fGroup(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], this);
        fGroup->addButton(b, i);
        layout->addWidget(b);
        fButtons << b;
    }
    // idClicked follows user clicks, not setChecked, so SetItemIndex does not emit Clicked.
    connect(fGroup, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

int TRadioGroup::ItemIndex() const {
    // checkedId is -1 while no button is checked.
    return fGroup->checkedId();
}

// An index without a button clears the choice. An exclusive group refuses to uncheck its checked
// button, so exclusivity is lifted just for that step.
void TRadioGroup::SetItemIndex(int Index) {
    if (QAbstractButton* b = fGroup->button(Index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = fGroup->checkedButton()) {
        fGroup->setExclusive(false);
        c->setChecked(false);
        fGroup->setExclusive(true);
    }
}

int WinColor(int R, int G, int B) {
    // Red in the low byte: WinColor(0,128,0) is 128<<8 = 32768, and WinColor(255,0,0) is 255.
    return R | (G << 8) | (B << 16);
}

namespace {
struct NamedColor {
    const char* Name;
    int R, G, B;
};
constexpr NamedColor StandardColors[] = {
    {"Red", 255, 0, 0},      {"Blue", 0, 0, 255},     {"Green", 0, 128, 0},
    {"Yellow", 255, 255, 0}, {"Purple", 128, 0, 128}, {"Fuchsia", 255, 0, 255},
    {"Lime", 0, 255, 0},     {"Navy", 0, 0, 128},     {"Olive", 128, 128, 0},
    {"Maroon", 128, 0, 0},   {"Teal", 0, 128, 128},   {"Aqua", 0, 255, 255},
};
} // namespace

TColorList::TColorList(QWidget* Parent) : QComboBox(Parent) {
    Fill();
}

void TColorList::Fill() {
    // Clearing first lets Fill run again without doubling the entries. Each entry's data is its
    // WinColor value, which SelectColor and SelectedColor compare.
    clear();
    for (const NamedColor& c : StandardColors) {
        QPixmap swatch(16, 12);
        swatch.fill(QColor(c.R, c.G, c.B));
        QPainter p(&swatch);
        p.setPen(Qt::black);
        p.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
        p.end();
        addItem(QIcon(swatch), QString::fromLatin1(c.Name), WinColor(c.R, c.G, c.B));
    }
    // The list starts with nothing selected, so SelectedColor gives -1 until a colour is chosen.
    setCurrentIndex(-1);
}

void TColorList::SelectColor(int Color) {
    // findData gives -1 for a value not in the list, and index -1 clears the selection.
    setCurrentIndex(findData(Color));
}

int TColorList::SelectedColor() const {
    return currentIndex() < 0 ? -1 : currentData().toInt();
}

QLabel* MakeLabel(const QString& Name, const QString& Text, QWidget* Parent) {
    auto* l = new QLabel(Text, Parent);
    l->setObjectName(Name);
    return l;
}
