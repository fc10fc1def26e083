/*
 * Restricts a line edit to the characters SizeEditChar allows. Each typed key is checked against
 * the current text and the locale's decimal point. Every route by which text could arrive
 * unchecked is blocked: paste keys, middle-click paste, drops and the context menu.
 */
#include "gui/app/sizeedit.h"

#include "core/base/sizeeditrules.h"

#include <QKeyEvent>
#include <QLocale>

namespace kestrix::gui {

TSizeEdit::TSizeEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(10);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

void TSizeEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste) ||
        (event->key() == Qt::Key_Insert && (event->modifiers() & Qt::ShiftModifier))) {
        event->accept();
        return;
    }
    const QString text = event->text();
    // Only single printable characters typed without Ctrl or Alt are filtered; every other key
    // goes to QLineEdit unchanged.
    const bool typesCharacter = text.size() == 1 && text.front().isPrint() &&
                                !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typesCharacter) {
        QLineEdit::keyPressEvent(event); // navigation, backspace, Enter, shortcuts
        return;
    }
    event->accept();
    // SizeEditChar may replace the character or refuse it. A refused key is still accepted, so it
    // inserts nothing.
    if (const auto c = SizeEditChar(text.front(), this->text(), QLocale().decimalPoint().front()))
        insert(QString(*c));
}

// The selection clipboard of X11 pastes on a middle click.
void TSizeEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TSizeEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace kestrix::gui
