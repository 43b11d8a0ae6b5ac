// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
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
// the main window, with a title, an activity indicator and an action text. A logger download
// also shows a progress bar, the time left and a "Cancel" button.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* MainWindow);
    QString TitleStr() const;
    void SetTitleStr(const QString& Value);
    QString ActionStr() const;
    void SetActionStr(const QString& Value);
    // Shows the window centred over the main window and paints it at once; a previous
    // download's bar, time and cancel request are gone.
    void ShowNow();
    // Download progress: Percent 0 to 100, or -1 when the total is unknown (a busy bar).
    // The first call shows the bar, the time text and the "Cancel" button.
    void SetProgress(int Percent, const QString& TimeLeft);
    // "Cancel" was pressed since the window was shown.
    bool CancelRequested() const { return fCancelRequested; }
    TActivityIndicator* Indicator() const { return fIndicator; }
    QProgressBar* ProgressBar() const { return fProgressBar; }
    QLabel* TimeLabel() const { return fTimeLabel; }
    QPushButton* CancelButton() const { return fCancelButton; }

signals:
    void CancelClicked();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void SetDownloadMode(bool On);

    QWidget* fMainWindow;
    QLabel* fTitleLabel;
    QLabel* fActionLabel;
    TActivityIndicator* fIndicator;
    QProgressBar* fProgressBar;
    QLabel* fTimeLabel;
    QPushButton* fCancelButton;
    bool fCancelRequested = false;
};
