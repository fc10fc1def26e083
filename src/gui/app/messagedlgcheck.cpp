/*
 * Builds Qt message boxes with the application's caption, plain-text bodies and standard buttons
 * relabelled from the program's own localised texts. ShowMessage and MessageDlgCheck both
 * normalise Windows line ends, set an object name, relabel the buttons and run the box modally.
 * MessageDlgCheck also adds a check box and copies its final state back to the caller.
 */
#include "gui/app/messagedlgcheck.h"

#include "core/base/localtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

// Each "\r\n" pair becomes one "\n", so texts with Windows line ends show a single break per line.
QString Lines(QString text) {
    return text.replace(u"\r\n"_s, u"\n"_s);
}

// An empty caption means the application's display name.
QString Caption(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

} // namespace

void LocaliseStandardButtons(QMessageBox& box) {
    // Yes and No keep a mnemonic, as the standard boxes have one.
    static constexpr std::pair<QMessageBox::StandardButton, const char*> Texts[] = {
        {QMessageBox::Yes, "Yes"},         {QMessageBox::No, "No"},       {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancel"},   {QMessageBox::Abort, "Abort"}, {QMessageBox::YesToAll, "YesToAll"},
        {QMessageBox::NoToAll, "NoToAll"}, {QMessageBox::Retry, "Retry"}, {QMessageBox::Ignore, "Ignore"},
        {QMessageBox::Close, "Close"}};
    // Only buttons the box actually has are relabelled, since box.button returns null for the
    // rest. The text key is the button's name, so a Yes button gets "&" plus the localised "Yes".
    for (const auto& [button, constant] : Texts) {
        if (QAbstractButton* b = box.button(button)) {
            const bool mnemonic = button == QMessageBox::Yes || button == QMessageBox::No;
            b->setText(mnemonic ? u'&' + LocalText(constant) : LocalText(constant));
        }
    }
}

QMessageBox::StandardButton MessageDlgCheck(QWidget* parent, const QString& msg, const QString& checkCaption,
                                            bool& checked, QMessageBox::Icon dlgType,
                                            QMessageBox::StandardButtons buttons) {
    QMessageBox box(dlgType, Caption({}), Lines(msg), buttons, parent);
    box.setObjectName(QString::fromLatin1(MessageDlgCheckName));
    box.setTextFormat(Qt::PlainText);
    // The box is the check box's QObject parent, so the check box is deleted with the box. It is
    // read after exec, while the box still exists.
    auto* check = new QCheckBox(checkCaption, &box);
    check->setChecked(checked);
    box.setCheckBox(check);
    LocaliseStandardButtons(box);
    const int result = box.exec();
    checked = check->isChecked();
    return static_cast<QMessageBox::StandardButton>(result);
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon type, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& caption) {
    QMessageBox box(type, Caption(caption), Lines(text), buttons, parent);
    box.setObjectName(QString::fromLatin1(MessageBoxName));
    // Texts hold names and answers from outside: markup in them is shown, never followed.
    box.setTextFormat(Qt::PlainText);
    LocaliseStandardButtons(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace kestrix::gui
