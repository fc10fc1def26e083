/*
 * Builds the Replace with Links dialog and reports whether the user chose clone, hard link or
 * cancel. ShowFor installs a preview callback for one showing. UpdatePreview calls it whenever the
 * link kind or the force box changes, shows its text, and enables OK only while some file can be
 * replaced. The force option counts only while hard link is chosen, and the radio and check states
 * persist between showings because the dialog is kept.
 */
#include "gui/actions/linkform.h"

#include "core/base/localtext.h"
#include "core/base/sizetext.h"
#include "gui/app/languagecontroller.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

// Widgets start without text. The language controller fills every caption, using the English texts
// given below as defaults. Clone is checked at start.
TLinkForm::TLinkForm(QWidget* parent)
    : QDialog(parent), FLanguage(new TLanguageController(u"LinkForm"_s, this)) {
    setObjectName(u"LinkForm"_s);
    setMinimumWidth(420);
    auto* mainLabel = new QLabel(this);
    mainLabel->setObjectName(u"MainLabel"_s);
    mainLabel->setWordWrap(true);
    CloneRadio = new QRadioButton(this);
    CloneRadio->setObjectName(u"CloneRadio"_s);
    CloneRadio->setChecked(true);
    HardLinkRadio = new QRadioButton(this);
    HardLinkRadio->setObjectName(u"HardLinkRadio"_s);
    ForceMetadataCheck = new QCheckBox(this);
    ForceMetadataCheck->setObjectName(u"ForceMetadataCheck"_s);
    ForceMetadataCheck->setEnabled(false); // only links change metadata
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(u"CountLabel"_s);
    CountLabel->setAlignment(Qt::AlignCenter);
    PreviewLabel = new QLabel(this);
    PreviewLabel->setObjectName(u"PreviewLabel"_s);
    PreviewLabel->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(u"CancelButton"_s);

    auto* column = new QVBoxLayout(this);
    column->addWidget(mainLabel);
    column->addWidget(CloneRadio);
    column->addWidget(HardLinkRadio);
    column->addWidget(ForceMetadataCheck);
    column->addWidget(PreviewLabel);
    column->addWidget(CountLabel);
    column->addWidget(buttons);

    FLanguage->Add(u"LinkForm.Caption"_s, u"Replace with Links"_s,
                   [this](const QString& text) { setWindowTitle(text); });
    FLanguage->AddText(mainLabel,
                       u"The selected files keep their names and give their space back by sharing the "
                       u"data of a kept copy of their group."_s);
    FLanguage->AddText(CloneRadio, u"Clone (copy-on-write: nothing changes for other programs)"_s);
    FLanguage->AddText(HardLinkRadio, u"Hard link (the name shows the kept copy)"_s);
    FLanguage->AddText(ForceMetadataCheck, u"Also link files whose owner, permissions or times differ"_s);
    FLanguage->AddText(OKButton, u"OK"_s);
    FLanguage->AddText(CancelButton, u"Cancel"_s);

    // Enabling the force box follows the hard-link radio directly. Both toggles replan the
    // preview, since each changes what the link would do.
    connect(HardLinkRadio, &QRadioButton::toggled, ForceMetadataCheck, &QCheckBox::setEnabled);
    connect(HardLinkRadio, &QRadioButton::toggled, this, &TLinkForm::UpdatePreview);
    connect(ForceMetadataCheck, &QCheckBox::toggled, this, &TLinkForm::UpdatePreview);
    // FChoice is set only here. Closing the dialog any other way leaves the 0 that ShowFor stored.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        FChoice = HardLinkRadio->isChecked() ? 2 : 1;
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

int TLinkForm::ShowFor(int count, TPreview preview) {
    // The preview is computed before exec, so the first text matches the radio and box states kept
    // from the last showing.
    FChoice = 0;
    FPreview = std::move(preview);
    UpdatePreview();
    CountLabel->setText(FormatText(LocalText("ConfirmLinkNumFiles"), {CountToText(count)}));
    exec();
    // The callback is cleared after exec, so nothing it captured is called once ShowFor has
    // returned.
    FPreview = {};
    return FChoice;
}

void TLinkForm::UpdatePreview() {
    // Without a callback the label is hidden, and the default TPreviewText (Any true) leaves OK
    // enabled.
    PreviewLabel->setVisible(bool(FPreview));
    const TPreviewText preview =
        FPreview ? FPreview(HardLinkRadio->isChecked(), ForceMetadata()) : TPreviewText{};
    PreviewLabel->setText(preview.Text);
    OKButton->setEnabled(preview.Any);
}

bool TLinkForm::ForceMetadata() const {
    // Switching back to clone leaves the box checked but makes this false, so a clone is never
    // forced.
    return HardLinkRadio->isChecked() && ForceMetadataCheck->isChecked();
}

} // namespace kestrix::gui
