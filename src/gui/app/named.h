#pragma once

#include <QString>

namespace kestrix::gui {

// Gives a new widget the object name that tests and the language files address it by.
template <class W> W* Named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

} // namespace kestrix::gui
