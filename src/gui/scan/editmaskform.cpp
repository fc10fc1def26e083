/*
 * A modal dialog for one mask line. The constructor splits the incoming line into mask and
 * description and takes its texts from the mode. It keeps OK enabled only while MaskEditOkEnabled
 * accepts the mask text. OK runs MaskEditError and closes only when there is no error, and Line
 * joins the two fields again. EditMaskLine runs the dialog and returns no value when it is
 * cancelled.
 */
#include "gui/scan/editmaskform.h"

#include "core/scan/editmask.h"
#include "gui/app/messagedlgcheck.h"

#include <QFormLayout>
#include <QHBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TEditMaskForm::TEditMaskForm(const QString& line, TEditMaskMode mode, QWidget* parent)
    : QDialog(parent), MaskEdit(new QLineEdit(this)), DescriptionEdit(new QLineEdit(this)),
      OKButton(new QPushButton(this)), CancelButton(new QPushButton(this)), FEditMaskMode(mode),
      FMaskLabel(new QLabel(this)), FDescriptionLabel(new QLabel(this)) {
    setObjectName(u"EditMaskForm"_s);
    MaskEdit->setObjectName(u"MaskEdit"_s);
    DescriptionEdit->setObjectName(u"DescriptionEdit"_s);
    OKButton->setObjectName(u"OKButton"_s);
    CancelButton->setObjectName(u"CancelButton"_s);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    const TMaskLineFields fields = MaskLineFields(line);
    MaskEdit->setText(fields.Mask);
    DescriptionEdit->setText(fields.Description);
    const TEditMaskTexts texts = EditMaskTexts(FEditMaskMode);
    setWindowTitle(texts.Caption);
    OKButton->setText(texts.OkButton);
    CancelButton->setText(texts.CancelButton);
    FMaskLabel->setText(texts.MaskLabel);
    FDescriptionLabel->setText(texts.DescriptionLabel);
    MaskEdit->setMinimumWidth(320);

    auto* form = new QFormLayout;
    form->addRow(FMaskLabel, MaskEdit);
    form->addRow(FDescriptionLabel, DescriptionEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // A fixed-size constraint lets the layout set the dialog's size and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OKButton->setDefault(true);
    // Set once here because the text was filled in before the textChanged connection existed.
    OKButton->setEnabled(MaskEditOkEnabled(MaskEdit->text()));
    connect(MaskEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { OKButton->setEnabled(MaskEditOkEnabled(text)); });
    connect(OKButton, &QPushButton::clicked, this, &TEditMaskForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditMaskForm::OKButtonClick() {
    // On an error the message is shown and the dialog stays open for correction.
    if (const auto error = MaskEditError(MaskEdit->text())) {
        ShowMessage(this, QMessageBox::Critical, *error);
        return;
    }
    accept();
}

QString TEditMaskForm::Line() const {
    // The description comes first in ComposeMaskLine's arguments.
    return ComposeMaskLine(DescriptionEdit->text(), MaskEdit->text());
}

std::optional<QString> EditMaskLine(QWidget* parent, const QString& line, TEditMaskMode mode) {
    TEditMaskForm form(line, mode, parent);
    // Cancel or closing the window gives no value, so the caller keeps its line.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.Line();
}

} // namespace kestrix::gui
