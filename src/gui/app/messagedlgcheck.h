#pragma once

#include <QMessageBox>
#include <QString>

namespace kestrix::gui {

// The standard message box with a check box under its text. `checked` gives the box's first state
// and receives its last, whichever button (or Escape) closed the dialog. Returns that button.
QMessageBox::StandardButton MessageDlgCheck(QWidget* parent, const QString& msg, const QString& checkCaption,
                                            bool& checked, QMessageBox::Icon dlgType,
                                            QMessageBox::StandardButtons buttons);

// A plain modal box captioned with the application title; "\r\n" in texts become line breaks. The
// text is plain text: markup in it is shown as written.
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon type, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const QString& caption = {});

// The standard buttons of a box in the current language (Yes, No, OK, Cancel, Abort, …), which
// Qt otherwise labels from its own translations or in English.
void LocaliseStandardButtons(QMessageBox& box);

// The object names the boxes carry, so that tests and accessibility tools can find them.
inline constexpr char MessageDlgCheckName[] = "MessageDlgCheck";
inline constexpr char MessageBoxName[] = "KestrixMessageBox";

} // namespace kestrix::gui
