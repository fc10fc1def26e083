#pragma once

#include <QLineEdit>

namespace kestrix::gui {

// The number edit of a size limit: digits and one decimal separator ("," and "." become the
// locale's), backspace and Enter; nothing can be pasted, dropped or chosen from a context menu.
class TSizeEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TSizeEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kestrix::gui
