// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/PicExportForm.h"

#include "messages/Messages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// The number in a size field; 0 for an empty field or one out of range.
int SideOf(const QLineEdit* Edit) {
    // toInt fails on an empty field, so ok stays false and the result is 0. A five-digit "99999"
    // passes the validator but exceeds MaxPictureSide, so it also gives 0; a result of 0 therefore
    // means "no usable size".
    bool ok = false;
    const int v = Edit->text().toInt(&ok);
    return ok && v >= 1 && v <= MaxPictureSide ? v : 0;
}
} // namespace

TPicExportForm::TPicExportForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("PicExportForm"));
    setWindowTitle(QStringLiteral("Export Chart as Picture"));
    // Returns the widget it names so that creating, naming and storing each control fits in one
    // expression; the object names let the controls be found by name.
    const auto named = [](auto* W, const char* Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    BmpCheck = named(new QRadioButton(QStringLiteral("Bitmap (.bmp)"), this), "BmpCheck");
    WmfCheck =
        named(new QRadioButton(QStringLiteral("Windows Metafile (.wmf, .emf)"), this), "WmfCheck");
    EnhancedCheck = named(new QCheckBox(QStringLiteral("Enhanced"), this), "EnhancedCheck");
    // Starts disabled because Bitmap is the initial choice; WmfCheckClick enables it and
    // BmpCheckClick disables it again.
    EnhancedCheck->setEnabled(false);
    EnhancedCheck->hide();
    // Bitmap is checked without a click signal, so BmpCheckClick does not run; the size fields are
    // simply enabled from creation, which matches this choice.
    BmpCheck->setChecked(true);

    // Digits only; the range is checked on OK so that the message can say what is wrong.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), this);
    WidthLabel = named(new QLabel(QStringLiteral("Width (px)"), this), "WidthLabel");
    // The fields start at 1000 x 600; SetBmpWidth and SetBmpHeight can replace these before the
    // dialog is shown.
    WidthEdit = named(new QLineEdit(QStringLiteral("1000"), this), "WidthEdit");
    HeightLabel = named(new QLabel(QStringLiteral("Height (px)"), this), "HeightLabel");
    HeightEdit = named(new QLineEdit(QStringLiteral("600"), this), "HeightEdit");
    // One validator object is shared by both fields; it allows up to five digits, and the width
    // leaves room for seven digit widths plus 12 px.
    for (QLineEdit* e : {WidthEdit, HeightEdit}) {
        e->setValidator(digits);
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    }
    WidthLabel->setBuddy(WidthEdit);
    HeightLabel->setBuddy(HeightEdit);

    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
    // As the default button, OK is pressed by Enter, so Enter also goes through the checks in
    // accept.
    Button1->setDefault(true);

    // Column 0 holds the type choices, column 1 the labels and column 2 the fields; column 0 takes
    // all spare width.
    auto* grid = new QGridLayout;
    grid->addWidget(BmpCheck, 0, 0);
    grid->addWidget(WidthLabel, 0, 1);
    grid->addWidget(WidthEdit, 0, 2);
    grid->addWidget(WmfCheck, 1, 0);
    grid->addWidget(HeightLabel, 1, 1);
    grid->addWidget(HeightEdit, 1, 2);
    grid->addWidget(EnhancedCheck, 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setHorizontalSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addStretch(1);
    l->addLayout(buttons);
    resize(380, 184);

    // clicked fires only on user action, never on setChecked, so the enabling below follows what
    // the user picks.
    connect(BmpCheck, &QRadioButton::clicked, this, &TPicExportForm::BmpCheckClick);
    connect(WmfCheck, &QRadioButton::clicked, this, &TPicExportForm::WmfCheckClick);
    // OK goes through the accept override, which validates first; Cancel rejects without any
    // check.
    connect(Button1, &QPushButton::clicked, this, &TPicExportForm::accept);
    connect(Button2, &QPushButton::clicked, this, &TPicExportForm::reject);
}

void TPicExportForm::BmpCheckClick() {
    for (QWidget* w : {static_cast<QWidget*>(WidthLabel), static_cast<QWidget*>(WidthEdit),
                       static_cast<QWidget*>(HeightLabel), static_cast<QWidget*>(HeightEdit)})
        w->setEnabled(true);
    EnhancedCheck->setEnabled(false);
}

// A metafile uses the chart's own size, so the size fields are disabled while it is chosen.
void TPicExportForm::WmfCheckClick() {
    for (QWidget* w : {static_cast<QWidget*>(WidthLabel), static_cast<QWidget*>(WidthEdit),
                       static_cast<QWidget*>(HeightLabel), static_cast<QWidget*>(HeightEdit)})
        w->setEnabled(false);
    EnhancedCheck->setEnabled(true);
}

TPictureType TPicExportForm::PictureType() const {
    // Any state other than Bitmap checked counts as a metafile.
    return BmpCheck->isChecked() ? ptBitmap : ptMetafile;
}

QString TPicExportForm::DialogTitle() const {
    return BmpCheck->isChecked() ? QStringLiteral("Export Chart as Bitmap")
                                 : QStringLiteral("Export Chart as Metafile");
}

// Pairs are "description|pattern", joined by '|', and the first pair lists every pattern of the
// chosen kind.
QString TPicExportForm::Filter() const {
    // All types of the class in front, then one entry each; PNG, SVG and PDF beside the
    // classic formats.
    if (BmpCheck->isChecked())
        return QStringLiteral("All pictures (*.bmp;*.png)|*.bmp;*.png|"
                              "Bitmaps (*.bmp)|*.bmp|PNG pictures (*.png)|*.png");
    return QStringLiteral("All (*.emf;*.wmf;*.svg;*.pdf)|*.emf;*.wmf;*.svg;*.pdf|"
                          "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|"
                          "SVG drawings (*.svg)|*.svg|PDF documents (*.pdf)|*.pdf");
}

// "emf" needs both Metafile and Enhanced checked; Metafile alone gives "wmf".
QString TPicExportForm::Extension() const {
    if (WmfCheck->isChecked())
        return EnhancedCheck->isChecked() ? QStringLiteral("emf") : QStringLiteral("wmf");
    return QStringLiteral("bmp");
}

int TPicExportForm::BmpWidth() const {
    // 0 when the field is empty or out of range, so callers must not take 0 as a size.
    return SideOf(WidthEdit);
}

int TPicExportForm::BmpHeight() const {
    return SideOf(HeightEdit);
}

void TPicExportForm::SetBmpWidth(int Value) {
    // Any int is written, even an out-of-range one; accept rejects it later.
    WidthEdit->setText(QString::number(Value));
}

void TPicExportForm::SetBmpHeight(int Value) {
    HeightEdit->setText(QString::number(Value));
}

void TPicExportForm::accept() {
    // Only a bitmap validates the sizes; with Metafile chosen the dialog closes whatever the
    // fields hold.
    if (BmpCheck->isChecked()) {
        // Width is checked before height, so when both are bad only the width is reported. For
        // example, an empty width gives the message 'Width (px): "" is not a whole number from 1
        // to' and then the limit.
        for (QLineEdit* e : {WidthEdit, HeightEdit}) {
            if (SideOf(e) != 0) continue;
            const QString field = e == WidthEdit ? WidthLabel->text() : HeightLabel->text();
            ShowError(QStringLiteral("%1: \"%2\" is not a whole number from 1 to %3.")
                          .arg(field, e->text())
                          .arg(MaxPictureSide));
            // Focusing the field and selecting its text lets the user type over the bad value at
            // once.
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    // Reached only when the sizes are valid or the type is a metafile; this closes the dialog with
    // Accepted.
    QDialog::accept();
}
