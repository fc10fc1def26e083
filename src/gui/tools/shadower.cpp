/*
 * Detects whether a compositor blends translucent windows, then gives a borderless window a drop
 * shadow in one of two ways. With a compositor, the frame gets a soft graphics-effect shadow drawn
 * into a translucent margin. Without one, the window background is painted dark and a mask cuts
 * the window down to the frame plus an L-shaped strip. In the masked case, the event filter on the
 * window rebuilds the mask after every resize or show. SetEnabled switches either the effect or
 * the mask strips, whichever exists.
 */
#include "gui/tools/shadower.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLayout>
#include <QRegion>
#include <QVBoxLayout>
#include <QWidget>
#include <xcb/xcb.h>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// Wayland counts as composited and any platform other than X11 counts as not; on X11 the answer
// rests only on whether some client owns the compositing-manager selection of screen 0.
bool WindowsAreComposited() {
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(u"wayland"_s))
        return true;
    if (platform != u"xcb"_s)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const QByteArray name = "_NET_WM_CM_S0";
    // The atom is interned with only_if_exists set, so nothing is created; when no client has ever
    // interned the name the reply holds XCB_ATOM_NONE and the function returns false.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr)
        return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

TShadower::TShadower(QWidget* window, QWidget* frame)
    : QObject(window), FWindow(window), FFrame(frame), FComposited(WindowsAreComposited()) {
    window->setWindowFlag(Qt::FramelessWindowHint);
    if (window->layout() == nullptr)
        new QVBoxLayout(window);
    window->layout()->addWidget(frame);
    if (FComposited) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        // The margin is Offset on the top and left and twice Offset on the right and bottom,
        // leaving room for a blur of radius 2·Offset shifted by Offset; with Offset 8 that is 8,
        // 8, 16 and 16 pixels.
        window->layout()->setContentsMargins(Offset, Offset, 2 * Offset, 2 * Offset);
        FEffect = new QGraphicsDropShadowEffect(frame);
        FEffect->setColor(QColor(0, 0, 0, 150)); // black at 150 of 255
        FEffect->setOffset(Offset, Offset);
        FEffect->setBlurRadius(2 * Offset);
        frame->setGraphicsEffect(FEffect);
    } else {
        // Only a right and bottom margin of Offset: the dark palette fills it and UpdateShape
        // masks away everything of it outside the L-shaped strip.
        window->layout()->setContentsMargins(0, 0, Offset, Offset);
        QPalette dark = window->palette();
        dark.setColor(QPalette::Window, QColor(64, 64, 64));
        window->setPalette(dark);
        window->setAutoFillBackground(true);
        // The filter is installed only on this branch, so the mask is kept up to date only when
        // there is no compositor.
        window->installEventFilter(this);
    }
}

void TShadower::SetEnabled(bool on) {
    FEnabled = on;
    // With the effect, switching it is enough; without one the mask is rebuilt, dropping or
    // restoring the two strips.
    if (FEffect != nullptr)
        FEffect->setEnabled(on);
    else
        UpdateShape();
}

bool TShadower::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FWindow && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        UpdateShape();
    return QObject::eventFilter(watched, event);
}

void TShadower::UpdateShape() {
    // The frame, and with the shadow on the two strips below and to the right of it.
    const QRect frame = FFrame->geometry();
    QRegion shape(frame);
    if (FEnabled) {
        // Each strip starts Offset in from the frame's top or left so the shadow looks shifted.
        // Example: frame at 0,0 sized 600×370 gives a right strip at x 600, y 8, 8×370 and a
        // bottom strip at x 8, y 370, 592×8; the right strip also covers the corner.
        shape += QRect(frame.right() + 1, frame.top() + Offset, Offset, frame.height());
        shape += QRect(frame.left() + Offset, frame.bottom() + 1, frame.width() - Offset, Offset);
    }
    FWindow->setMask(shape);
}

} // namespace kestrix::gui
