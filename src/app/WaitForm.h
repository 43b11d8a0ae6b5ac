// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The spinning indicator of the progress window; it turns only while it is shown.
class TActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TActivityIndicator(QWidget* Parent = nullptr);
    bool Animating() const;
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer* fTimer;
    int fFrame = 0;
};

// The non-modal progress window of the device operations: borderless, on top, centred over
// the main window, with a title, an activity indicator and an action text.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* MainWindow);
    QString TitleStr() const;
    void SetTitleStr(const QString& Value);
    QString ActionStr() const;
    void SetActionStr(const QString& Value);
    // Shows the window centred over the main window and paints it at once.
    void ShowNow();
    TActivityIndicator* Indicator() const { return fIndicator; }

private:
    QWidget* fMainWindow;
    QLabel* fTitleLabel;
    QLabel* fActionLabel;
    TActivityIndicator* fIndicator;
};
