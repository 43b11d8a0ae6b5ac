// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WaitForm.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

TActivityIndicator::TActivityIndicator(QWidget* Parent)
    : QWidget(Parent), fTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("Indicator"));
    fTimer->setInterval(80);
    connect(fTimer, &QTimer::timeout, this, [this] {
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
    const double r = std::min(width(), height()) / 2.0 - 2;
    const QColor base = palette().color(QPalette::Highlight);
    // Twelve sectors; the one at fFrame is darkest and the trail fades behind it.
    for (int i = 0; i < 12; ++i) {
        const int age = (fFrame - i + 12) % 12;
        QColor col = base;
        col.setAlphaF(std::max(0.15, 1.0 - age / 8.0));
        p.setBrush(col);
        p.setPen(Qt::NoPen);
        p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), (90 - i * 30) * 16 - 12 * 16,
                  24 * 16);
    }
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(c, r * 0.45, r * 0.45);
}

TWaitForm::TWaitForm(QWidget* MainWindow)
    : QWidget(MainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fMainWindow(MainWindow) {
    setObjectName(QStringLiteral("WaitForm"));
    setFixedSize(280, 160);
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
    layout->addWidget(fTitleLabel);
    layout->addStretch();
    layout->addWidget(fIndicator, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(fActionLabel);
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
    if (fMainWindow) {
        const QRect r = fMainWindow->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
}
