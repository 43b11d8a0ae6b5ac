// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "view/ChartPicture.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Export Chart as Picture": bitmap of a chosen size or metafile of the chart's own size.
class TPicExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TPicExportForm(QWidget* Parent = nullptr);

    TPictureType PictureType() const;
    // The save dialog's title, filter ("Description|pattern" pairs) and default extension
    // for the chosen picture type.
    QString DialogTitle() const;
    QString Filter() const;
    QString Extension() const;
    // The size fields: the number they hold (0 when they hold none), or a number to show.
    int BmpWidth() const;
    int BmpHeight() const;
    void SetBmpWidth(int Value);
    void SetBmpHeight(int Value);

    // OK: for a bitmap both sizes must be whole numbers from 1 to 16 384; otherwise the
    // message names the field and the dialog stays open on it.
    void accept() override;

    QRadioButton *BmpCheck, *WmfCheck;
    QCheckBox* EnhancedCheck;
    QLabel *WidthLabel, *HeightLabel;
    QLineEdit *WidthEdit, *HeightEdit;
    QPushButton *Button1, *Button2;

private:
    void BmpCheckClick();
    void WmfCheckClick();
};
