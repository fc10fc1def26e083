#include "gui/app/messagedlgcheck.h"

#include <QApplication>
#include <QCheckBox>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

QString Lines(QString text) {
    return text.replace(u"\r\n"_s, u"\n"_s);
}

QString Caption(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

} // namespace

QMessageBox::StandardButton MessageDlgCheck(QWidget* parent, const QString& msg, const QString& checkCaption,
                                            bool& checked, QMessageBox::Icon dlgType,
                                            QMessageBox::StandardButtons buttons) {
    QMessageBox box(dlgType, Caption({}), Lines(msg), buttons, parent);
    box.setObjectName(QString::fromLatin1(MessageDlgCheckName));
    auto* check = new QCheckBox(checkCaption, &box);
    check->setChecked(checked);
    box.setCheckBox(check);
    const int result = box.exec();
    checked = check->isChecked();
    return static_cast<QMessageBox::StandardButton>(result);
}

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon type, const QString& text,
                                        QMessageBox::StandardButtons buttons, const QString& caption) {
    QMessageBox box(type, Caption(caption), Lines(text), buttons, parent);
    box.setObjectName(QString::fromLatin1(MessageBoxName));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace kestrix::gui
