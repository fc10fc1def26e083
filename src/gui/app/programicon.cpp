/*
 * Prefers the theme's icon and falls back to the built-in resource copy.
 */
#include "gui/app/programicon.h"

namespace kestrix::gui {

QIcon ProgramIcon() {
    return QIcon::fromTheme(QStringLiteral("kestrix"), QIcon(QStringLiteral(":/kestrix/kestrix.svg")));
}

} // namespace kestrix::gui
