#pragma once

#include <QObject>

class QGraphicsDropShadowEffect;
class QWidget;

namespace kestrix::gui {

// A drop shadow for a borderless window, offset 8 pixels to the right and down. The window keeps
// a margin around its visible frame for it. Under a compositor the window is translucent and the
// shadow soft; without one the margin holds a dark L-shaped strip and the window is shaped so that
// nothing else of the margin shows. Owned by the window, so it ends with it.
class TShadower : public QObject {
    Q_OBJECT

public:
    static constexpr int Offset = 8;

    // `frame` is the visible part of `window`, laid out inside the margin.
    TShadower(QWidget* window, QWidget* frame);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    bool Composited() const { return FComposited; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateShape();

    QWidget* FWindow;
    QWidget* FFrame;
    bool FEnabled = true;
    bool FComposited;
    QGraphicsDropShadowEffect* FEffect = nullptr;
};

// Whether translucent windows are blended by a compositor (Wayland, or X11 with a compositing
// manager running).
bool WindowsAreComposited();

} // namespace kestrix::gui
