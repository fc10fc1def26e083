#pragma once

#include <QObject>

class QGraphicsDropShadowEffect;
class QWidget;

namespace kestrix::gui {

// A soft drop shadow for a borderless window. The window is made translucent and keeps a margin
// around its visible frame; the shadow is painted into that margin, offset 8 pixels to the right
// and down. Where no compositor blends translucent windows the margin shows as a dark frame.
// Owned by the window, so it ends with it.
class TShadower : public QObject {
    Q_OBJECT

public:
    static constexpr int Margin = 16;

    // `frame` is the visible part of `window`, laid out inside the margin.
    TShadower(QWidget* window, QWidget* frame);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);

private:
    bool FEnabled = true;
    QGraphicsDropShadowEffect* FEffect;
};

} // namespace kestrix::gui
