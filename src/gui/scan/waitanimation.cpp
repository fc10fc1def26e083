/*
 * Draws a ring of twelve dots that seems to turn: while SetAnimate is on, a timer advances the
 * step every 80 ms and repaints, and each paint shades every dot by how far it trails the current
 * step.
 */
#include "gui/scan/waitanimation.h"

#include <QPainter>

namespace kestrix::gui {

namespace {
constexpr int Dots = 12;
}

TWaitAnimation::TWaitAnimation(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImgWait"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    FTimer.setInterval(80);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FStep = (FStep + 1) % Dots;
        update();
    });
}

void TWaitAnimation::SetAnimate(bool on) {
    if (on)
        FTimer.start();
    else
        FTimer.stop();
}

void TWaitAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < Dots; ++i) {
        // The dot of the current step is darkest; the others fade behind it.
        const int age = (FStep - i + Dots) % Dots;
        p.setBrush(QColor(0, 112, 192, 255 - age * 200 / Dots));
        p.save();
        p.rotate(360.0 * i / Dots);
        p.drawEllipse(QPointF(0, -26), 5, 5);
        p.restore();
    }
}

} // namespace kestrix::gui
