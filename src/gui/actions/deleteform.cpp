/*
 * Asks how duplicate files are to be removed, either moved to the trash or deleted permanently,
 * and has the choice confirmed. ShowDeleteDialog runs a TDeleteForm, whose OK button calls
 * ConfirmDeleteKind. Only a Yes there stores the choice and closes the form. The choice is a
 * number: 1 for the trash, 2 for permanent deletion and 0 for none.
 */
#include "gui/actions/deleteform.h"

#include "core/base/localtext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

QString Lines(QString text) {
    // Turns the localized text's "\r\n" line breaks into "\n" for the radio button's label.
    return text.replace(u"\r\n"_s, u"\n"_s);
}

// An icon beside a radio button that selects it when clicked.
QToolButton* RadioIcon(QRadioButton* radio, const QIcon& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    // The icon takes no focus, so keyboard users move between the radio buttons alone.
    button->setFocusPolicy(Qt::NoFocus);
    // The radio is the connection's context object, so the connection goes away when the radio is
    // destroyed.
    QObject::connect(button, &QToolButton::clicked, radio, [radio] { radio->setChecked(true); });
    return button;
}

QIcon TrashIcon() {
    return QIcon::fromTheme(u"user-trash"_s, QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
}

} // namespace

TDeleteForm::TDeleteForm(int count, QWidget* parent) : QDialog(parent), FCount(count) {
    setObjectName(u"DeleteForm"_s);
    setWindowTitle(LocalText("RemoveDuplicateFiles"));
    RecyclerRadio = new QRadioButton(Lines(LocalText("MoveFilesToRecycleBin")), this);
    RecyclerRadio->setObjectName(u"RecyclerRadio"_s);
    DeleteRadio = new QRadioButton(LocalText("DeleteFilesPermanently"), this);
    DeleteRadio->setObjectName(u"DeleteRadio"_s);
    // Moving to the trash is preselected, so pressing OK without a change recycles.
    RecyclerRadio->setChecked(true);
    CountLabel = new QLabel(FormatText(LocalText("WantDeleteNumFiles"), {QString::number(count)}), this);
    CountLabel->setObjectName(u"CountLabel"_s);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(LocalText("OK"), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(LocalText("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(u"CancelButton"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(RadioIcon(RecyclerRadio, TrashIcon(), this), 0, 0);
    grid->addWidget(RecyclerRadio, 0, 1);
    grid->addWidget(RadioIcon(DeleteRadio, style()->standardIcon(QStyle::SP_MessageBoxWarning), this), 1, 0);
    grid->addWidget(DeleteRadio, 1, 1);
    grid->addWidget(CountLabel, 2, 0, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 2);
    connect(OKButton, &QPushButton::clicked, this, &TDeleteForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TDeleteForm::OKButtonClick() {
    const int kind = DeleteRadio->isChecked() ? 2 : 1;
    // On No, the form stays open and FActionChoice is left unset, so the user can pick again or
    // cancel.
    if (!ConfirmDeleteKind(this, windowTitle(), FCount, kind))
        return;
    FActionChoice = kind;
    accept();
}

int ShowDeleteDialog(QWidget* parent, int count) {
    // No dialog is shown for zero or a negative count; a cancelled form also gives 0.
    if (count <= 0)
        return 0;
    TDeleteForm form(count, parent);
    return form.exec() == QDialog::Accepted ? form.ActionChoice() : 0;
}

bool ConfirmDeleteKind(QWidget* parent, const QString& caption, int count, int kind) {
    QMessageBox box(QMessageBox::Warning, caption,
                    FormatText(LocalText(kind == 1 ? "ConfirmRecycleNumFiles" : "ConfirmDeleteNumFiles"),
                               {QString::number(count)}),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QString::fromLatin1(ConfirmDeleteKindName));
    // No is the default button, so pressing Enter does not delete.
    box.setDefaultButton(QMessageBox::No);
    // Only recycling replaces the warning icon, with the trash icon.
    if (kind == 1)
        box.setIconPixmap(TrashIcon().pixmap(32, 32));
    return box.exec() == QMessageBox::Yes;
}

} // namespace kestrix::gui
