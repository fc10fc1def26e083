/*
 * A dialog listing mask lines with check boxes. Each Prepare creates a new FChooser, which holds
 * the lines, their ticks, whether the list may be edited, and the result. Execute runs Prepare,
 * warns about a load error, shows the dialog modally and returns FResult. Each edit goes to the
 * chooser first, and then Refill rebuilds the list from it. Prepare must run before the list
 * handlers, which use FChooser directly; UpdateButtons also works without one.
 */
#include "gui/scan/maskform.h"

#include "core/base/localtext.h"
#include "gui/app/messagedlgcheck.h"
#include "gui/scan/editmaskform.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TMaskForm::TMaskForm(const TDataFolders& folders, QWidget* parent)
    : QDialog(parent), TntCheckListBox1(new QListWidget(this)), AddMaskButton(new QPushButton(this)),
      EditMaskButton(new QPushButton(this)), DeleteMaskButton(new QPushButton(this)),
      btnRestoreDefaults(new QPushButton(this)), OKButton(new QPushButton(this)), FFolders(folders),
      FLanguage(new TLanguageController(u"MaskForm"_s, this)) {
    setObjectName(u"MaskForm"_s);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    TntCheckListBox1->setObjectName(u"TntCheckListBox1"_s);
    AddMaskButton->setObjectName(u"AddMaskButton"_s);
    EditMaskButton->setObjectName(u"EditMaskButton"_s);
    DeleteMaskButton->setObjectName(u"DeleteMaskButton"_s);
    btnRestoreDefaults->setObjectName(u"btnRestoreDefaults"_s);
    OKButton->setObjectName(u"OKButton"_s);
    FLanguage->Add(u"MaskForm.Caption"_s, u"File Types"_s, [this](const QString& t) { setWindowTitle(t); });
    FLanguage->AddText(AddMaskButton, u"Add Mask"_s);
    FLanguage->AddText(EditMaskButton, u"Edit"_s);
    FLanguage->AddText(DeleteMaskButton, u"Delete"_s);
    FLanguage->AddText(btnRestoreDefaults, u"Restore Defaults"_s);
    FLanguage->AddText(OKButton, u"OK"_s);
    TntCheckListBox1->setMinimumSize(620, 300);
    OKButton->setDefault(true);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {AddMaskButton, EditMaskButton, DeleteMaskButton, btnRestoreDefaults})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(OKButton);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(TntCheckListBox1, 1);
    layout->addLayout(side);

    connect(TntCheckListBox1, &QListWidget::itemChanged, this, &TMaskForm::ItemTicked);
    connect(TntCheckListBox1, &QListWidget::itemSelectionChanged, this, &TMaskForm::UpdateButtons);
    connect(AddMaskButton, &QPushButton::clicked, this, &TMaskForm::AddMaskButtonClick);
    connect(EditMaskButton, &QPushButton::clicked, this, &TMaskForm::EditMaskButtonClick);
    connect(DeleteMaskButton, &QPushButton::clicked, this, &TMaskForm::DeleteMaskButtonClick);
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TMaskForm::RestoreDefaultsClick);
    connect(OKButton, &QPushButton::clicked, this, &TMaskForm::OKButtonClick);
}

void TMaskForm::Prepare(TCompareMode mode, bool exclude, const QString& currentText) {
    // Cleared so a dialog closed without OK returns no value.
    FResult.reset();
    // A fresh chooser per call drops the lines and ticks of any earlier run.
    FChooser.emplace(mode, exclude, FFolders, currentText);
    // An empty caption keeps the translated title.
    if (const QString caption = FChooser->Caption(); !caption.isEmpty())
        setWindowTitle(caption);
    // Edit and Delete also need a selected line, so UpdateButtons sets them.
    for (QPushButton* b : {AddMaskButton, btnRestoreDefaults})
        b->setEnabled(FChooser->CanEditList());
    Refill(-1);
}

std::optional<QString> TMaskForm::Execute(TCompareMode mode, bool exclude, const QString& currentText) {
    Prepare(mode, exclude, currentText);
    if (!FChooser->LoadError().isEmpty())
        ShowMessage(this, QMessageBox::Warning, FChooser->LoadError());
    exec();
    return FResult;
}

void TMaskForm::Refill(int current) {
    // Blocked so that setting each check state does not fire ItemTicked while the list is rebuilt.
    const QSignalBlocker block(TntCheckListBox1);
    TntCheckListBox1->clear();
    for (int i = 0; i < FChooser->Count(); ++i) {
        auto* item = new QListWidgetItem(FChooser->Line(i), TntCheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(FChooser->IsTicked(i) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(FChooser->Line(i)); // long mask parts do not fit the list
    }
    // -1 leaves no line current, so Edit and Delete stay disabled.
    if (current >= 0)
        TntCheckListBox1->setCurrentRow(current);
    UpdateButtons();
}

void TMaskForm::UpdateButtons() {
    const bool lineSelected = !TntCheckListBox1->selectedItems().isEmpty();
    EditMaskButton->setEnabled(FChooser && FChooser->CanEditList() && lineSelected);
    DeleteMaskButton->setEnabled(FChooser && FChooser->CanEditList() && lineSelected);
    OKButton->setEnabled(FChooser && FChooser->OkEnabled());
}

void TMaskForm::ItemTicked(QListWidgetItem* item) {
    // After the chooser takes the change, every box is reread from it, so the list shows the
    // chooser's ticks and not only the clicked box.
    FChooser->SetTicked(TntCheckListBox1->row(item), item->checkState() == Qt::Checked);
    const QSignalBlocker block(TntCheckListBox1);
    for (int i = 0; i < FChooser->Count(); ++i)
        TntCheckListBox1->item(i)->setCheckState(FChooser->IsTicked(i) ? Qt::Checked : Qt::Unchecked);
    UpdateButtons();
}

void TMaskForm::AddMaskButtonClick() {
    // AddLine returns the row of the new line, which becomes the current row.
    if (const auto line = EditMaskLine(this, QString(), TEditMaskMode::mskAdd))
        Refill(FChooser->AddLine(*line));
}

void TMaskForm::EditMaskButtonClick() {
    const int row = TntCheckListBox1->currentRow();
    // With no current row, nothing is edited.
    if (row < 0)
        return;
    if (const auto line = EditMaskLine(this, FChooser->Line(row), TEditMaskMode::mskEdit))
        Refill(FChooser->ReplaceLine(row, *line));
}

void TMaskForm::DeleteMaskButtonClick() {
    const int row = TntCheckListBox1->currentRow();
    if (row < 0)
        return;
    // The line is removed only after the user answers Yes.
    if (ShowMessage(this, QMessageBox::Question, LocalText("ConfirmRemoveMask"),
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    FChooser->RemoveLine(row);
    Refill(-1);
}

void TMaskForm::RestoreDefaultsClick() {
    FChooser->RestoreDefaults();
    Refill(-1);
}

void TMaskForm::OKButtonClick() {
    QString saveError;
    // With no value from Accept, the dialog stays open.
    FResult = FChooser->Accept(&saveError);
    if (!FResult)
        return;
    // A save error is only a warning: the result is kept and the dialog still closes.
    if (!saveError.isEmpty())
        ShowMessage(this, QMessageBox::Warning, saveError);
    accept();
}

} // namespace kestrix::gui
