#include "gui/tools/shadower.h"

#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrix::gui {

TShadower::TShadower(QWidget* window, QWidget* frame)
    : QObject(window), FEffect(new QGraphicsDropShadowEffect(frame)) {
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    if (window->layout() == nullptr)
        new QVBoxLayout(window);
    window->layout()->setContentsMargins(Margin / 2, Margin / 2, Margin + Margin / 2, Margin + Margin / 2);
    window->layout()->addWidget(frame);
    frame->setAutoFillBackground(true);
    // Black at 150 of 255, as deep as the strips of the original look.
    FEffect->setColor(QColor(0, 0, 0, 150));
    FEffect->setOffset(8, 8);
    FEffect->setBlurRadius(Margin);
    frame->setGraphicsEffect(FEffect);
}

void TShadower::SetEnabled(bool on) {
    FEnabled = on;
    FEffect->setEnabled(on);
}

} // namespace kestrix::gui
