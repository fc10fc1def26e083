/*
 * Builds the rename dialog: an edit holding the affix, prefilled with _Duplicate_, two radio
 * buttons choosing prefix or suffix, and a sample name that follows both. ShowFor resets the
 * choice, shows the file count and runs the dialog modally. OK checks the affix with CheckAffix
 * and, only when it passes, stores it and sets the choice to 2 for prefix or 1 for suffix.
 */
#include "gui/actions/renameform.h"

#include "core/actions/actionrules.h"
#include "core/base/localtext.h"
#include "gui/app/languagecontroller.h"
#include "gui/app/messagedlgcheck.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TRenameForm::TRenameForm(QWidget* parent)
    : QDialog(parent), FLanguage(new TLanguageController(u"RenameForm"_s, this)) {
    setObjectName(u"RenameForm"_s);
    setMinimumWidth(380);
    MainLabel = new QLabel(this);
    MainLabel->setObjectName(u"MainLabel"_s);
    PrefixEdit = new QLineEdit(u"_Duplicate_"_s, this);
    PrefixEdit->setObjectName(u"PrefixEdit"_s);
    PrefixRadio = new QRadioButton(this);
    PrefixRadio->setObjectName(u"PrefixRadio"_s);
    PrefixRadio->setChecked(true);
    PostfixRadio = new QRadioButton(this);
    PostfixRadio->setObjectName(u"PostfixRadio"_s);
    auto* sampleCaption = new QLabel(this);
    sampleCaption->setObjectName(u"SampleCaption"_s);
    RenameSampleLabel = new QLabel(this);
    RenameSampleLabel->setObjectName(u"RenameSampleLabel"_s);
    // Plain text, so a typed affix containing "<" is shown as typed and never read as markup.
    RenameSampleLabel->setTextFormat(Qt::PlainText);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(u"CountLabel"_s);
    CountLabel->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(u"CancelButton"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(MainLabel, 0, 0, 1, 2);
    grid->addWidget(PrefixEdit, 1, 0, 1, 2);
    grid->addWidget(PrefixRadio, 2, 0, 1, 2);
    grid->addWidget(PostfixRadio, 3, 0, 1, 2);
    grid->addWidget(sampleCaption, 4, 0);
    grid->addWidget(RenameSampleLabel, 4, 1);
    // Column 1 takes the spare width, so a long sample has room beside its caption.
    grid->setColumnStretch(1, 1);
    grid->addWidget(CountLabel, 5, 0, 1, 2);
    grid->addWidget(buttons, 6, 0, 1, 2);

    FLanguage->Add(u"RenameForm.Caption"_s, u"Rename duplicate files"_s,
                   [this](const QString& text) { setWindowTitle(text); });
    FLanguage->AddText(PrefixRadio, u"Add a Prefix to Filename"_s);
    FLanguage->AddText(PostfixRadio, u"Add a Postfix to Filename"_s);
    FLanguage->AddText(sampleCaption, u"Sample:"_s);
    FLanguage->AddText(OKButton, u"OK"_s);
    FLanguage->AddText(CancelButton, u"Cancel"_s);
    // The heading is built with LocalText and not registered with the controller, so it must be
    // rebuilt after each language change.
    connect(FLanguage, &TLanguageController::LanguageChanged, this, &TRenameForm::UpdateSample);

    connect(PrefixEdit, &QLineEdit::textChanged, this, &TRenameForm::UpdateSample);
    // The two radio buttons share this dialog as parent and exclude each other, so PrefixRadio
    // toggles on every switch and one connection covers both.
    connect(PrefixRadio, &QRadioButton::toggled, this, &TRenameForm::UpdateSample);
    connect(OKButton, &QPushButton::clicked, this, &TRenameForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateSample();
}

void TRenameForm::UpdateSample() {
    const bool prefix = PrefixRadio->isChecked();
    MainLabel->setText(LocalText(prefix ? "RenameWithPrefix" : "RenameWithPostfix"));
    // With _Duplicate_ in the edit, prefix gives _Duplicate_Filename.ext and suffix gives
    // Filename_Duplicate_.ext.
    RenameSampleLabel->setText(prefix ? QString(PrefixEdit->text() + u"Filename.ext"_s)
                                      : QString(u"Filename"_s + PrefixEdit->text() + u".ext"_s));
}

int TRenameForm::ShowFor(int count) {
    FActionChoice = 0;
    CountLabel->setText(FormatText(LocalText("ConfirmRenameNumFiles"), {QString::number(count)}));
    // Refreshes heading and sample from the edit and radio state kept since the last use.
    UpdateSample();
    PrefixEdit->setFocus();
    exec();
    return FActionChoice;
}

void TRenameForm::OKButtonClick() {
    const bool prefix = PrefixRadio->isChecked();
    switch (actions::CheckAffix(PrefixEdit->text())) {
    // On either problem a message is shown and the dialog stays open, keeping the affix for
    // correction.
    case actions::TAffixProblem::Empty:
        ShowMessage(this, QMessageBox::Critical, LocalText(prefix ? "EnterPrefix" : "EnterPostfix"));
        return;
    case actions::TAffixProblem::InvalidCharacters:
        ShowMessage(this, QMessageBox::Critical,
                    LocalText("InvalidFileNameCharacters") + u"\n  \\ / : * ? \" < > | "_s);
        return;
    case actions::TAffixProblem::None:
        break;
    }
    // The affix is stored only when it passes the check, so a cancelled showing keeps the last
    // accepted one.
    FRenameAffix = PrefixEdit->text();
    FActionChoice = prefix ? 2 : 1;
    accept();
}

} // namespace kestrix::gui
