// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WaitForm.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Builds the borderless progress window and its spinning indicator. TActivityIndicator advances a
// frame counter on an 80 ms timer that runs only between its show and hide events, and paints
// twelve pie sectors that fade with their distance behind the current frame. TWaitForm stacks a
// title, the indicator and an action label in a raised panel, and keeps the progress bar, time
// label and Cancel button hidden until SetProgress first reports progress, which enlarges and
// recentres the window. ShowNow resets that download state on each showing; Cancel or Escape sets
// the flag read through CancelRequested and emits CancelClicked.
TActivityIndicator::TActivityIndicator(QWidget* Parent)
    : QWidget(Parent), fTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("Indicator"));
    fTimer->setInterval(80);
    connect(fTimer, &QTimer::timeout, this, [this] {
        // Wraps from 11 back to 0, so one full turn takes 12 × 80 = 960 ms.
        fFrame = (fFrame + 1) % 12;
        update();
    });
}

bool TActivityIndicator::Animating() const {
    return fTimer->isActive();
}

void TActivityIndicator::showEvent(QShowEvent*) {
    fTimer->start();
}
void TActivityIndicator::hideEvent(QHideEvent*) {
    fTimer->stop();
}

void TActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = rect().center();
    // Keeps a 2-pixel margin inside the smaller side; at the 48×48 size hint the radius is 22.
    const double r = std::min(width(), height()) / 2.0 - 2;
    const QColor base = palette().color(QPalette::Highlight);
    // Twelve sectors; the one at fFrame is darkest and the trail fades behind it.
    for (int i = 0; i < 12; ++i) {
        // Counts how many frames sector i trails fFrame; adding 12 keeps the operand non-negative,
        // e.g. fFrame 1 and i 3 give (1 − 3 + 12) % 12 = 10.
        const int age = (fFrame - i + 12) % 12;
        QColor col = base;
        // Opacity drops by 1/8 per frame of age with a floor of 0.15: age 0 gives 1.0, age 4 gives
        // 0.5, age 7 or more gives 0.15.
        col.setAlphaF(std::max(0.15, 1.0 - age / 8.0));
        p.setBrush(col);
        p.setPen(Qt::NoPen);
        // Angles are in sixteenths of a degree; sector i is centred on 90 − 30i degrees, so sector
        // 0 is at the top and later ones run clockwise, each spanning 24 degrees and leaving
        // 6-degree gaps.
        p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), (90 - i * 30) * 16 - 12 * 16,
                  24 * 16);
    }
    // A disc in the window colour over the inner 45% of the radius turns the pies into a ring.
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(c, r * 0.45, r * 0.45);
}

namespace {
constexpr int kFormWidth = 280;
constexpr int kFormHeight = 160;
// Room for the bar, the time text and the button of a download.
constexpr int kDownloadHeight = 240;
} // namespace

TWaitForm::TWaitForm(QWidget* MainWindow)
    : QWidget(MainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fMainWindow(MainWindow) {
    setObjectName(QStringLiteral("WaitForm"));
    setFixedSize(kFormWidth, kFormHeight);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 30, 4, 35 - 16);
    fTitleLabel = new QLabel(panel);
    fTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    fTitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = fTitleLabel->font();
    bold.setBold(true);
    fTitleLabel->setFont(bold);
    fIndicator = new TActivityIndicator(panel);
    fActionLabel = new QLabel(panel);
    fActionLabel->setObjectName(QStringLiteral("ActionLabel"));
    fActionLabel->setAlignment(Qt::AlignCenter);
    fProgressBar = new QProgressBar(panel);
    fProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    fProgressBar->setRange(0, 100);
    fTimeLabel = new QLabel(panel);
    fTimeLabel->setObjectName(QStringLiteral("TimeLabel"));
    fTimeLabel->setAlignment(Qt::AlignCenter);
    fCancelButton = new QPushButton(QStringLiteral("Cancel"), panel);
    fCancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(fCancelButton, &QPushButton::clicked, this, [this] {
        // The download stops before its next block; one press is enough.
        fCancelRequested = true;
        fCancelButton->setEnabled(false);
        emit CancelClicked();
    });
    layout->addWidget(fTitleLabel);
    layout->addStretch();
    layout->addWidget(fIndicator, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(fActionLabel);
    layout->addWidget(fProgressBar);
    layout->addWidget(fTimeLabel);
    layout->addWidget(fCancelButton, 0, Qt::AlignCenter);
    // Starts in plain mode, so the bar, time and button are hidden and the height is 160.
    SetDownloadMode(false);
}

void TWaitForm::SetDownloadMode(bool On) {
    fProgressBar->setVisible(On);
    fTimeLabel->setVisible(On);
    fCancelButton->setVisible(On);
    // The width stays 280 while the height switches between 160 and 240.
    setFixedSize(kFormWidth, On ? kDownloadHeight : kFormHeight);
}

void TWaitForm::SetProgress(int Percent, const QString& TimeLeft) {
    // The hidden bar marks plain mode, so only the first call after ShowNow switches modes; the
    // recentring is needed because the height grows by 80 from the old top-left corner.
    if (fProgressBar->isHidden()) {
        SetDownloadMode(true);
        if (fMainWindow && isVisible()) {
            const QRect r = fMainWindow->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    }
    if (Percent < 0) {
        fProgressBar->setRange(0, 0); // busy: the total is unknown
    } else {
        // The full range is set again because an earlier −1 left a 0-to-0 busy range; values above
        // 100 are clamped.
        fProgressBar->setRange(0, 100);
        fProgressBar->setValue(std::min(Percent, 100));
    }
    fTimeLabel->setText(TimeLeft);
    // repaint paints at once rather than queuing an update.
    if (isVisible()) repaint();
}

void TWaitForm::keyPressEvent(QKeyEvent* Event) {
    // Escape is the keyboard's Cancel while a download can be cancelled.
    if (Event->key() == Qt::Key_Escape && fCancelButton->isVisible() &&
        fCancelButton->isEnabled()) {
        fCancelButton->click();
        return;
    }
    QWidget::keyPressEvent(Event);
}

QString TWaitForm::TitleStr() const {
    return fTitleLabel->text();
}
void TWaitForm::SetTitleStr(const QString& Value) {
    fTitleLabel->setText(Value);
    if (isVisible()) fTitleLabel->repaint();
}
QString TWaitForm::ActionStr() const {
    return fActionLabel->text();
}
void TWaitForm::SetActionStr(const QString& Value) {
    fActionLabel->setText(Value);
    if (isVisible()) fActionLabel->repaint();
}

void TWaitForm::ShowNow() {
    fCancelRequested = false;
    fCancelButton->setEnabled(true);
    fTimeLabel->clear();
    SetDownloadMode(false);
    // Without a main window the form stays where it was.
    if (fMainWindow) {
        const QRect r = fMainWindow->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
}
