/*
 * Builds the move dialog: an edit that starts on a default target folder under the user's
 * Documents folder and the current date, a Browse button and a folder-structure check box. ShowFor
 * resets the choice, shows the file count, selects part of the edit and runs the dialog modally.
 * OK asks for confirmation, and only on Yes stores the target and sets the choice to 1. All
 * captions go through the language controller, so they follow later language changes.
 */
#include "gui/actions/moveform.h"

#include "core/actions/actionrules.h"
#include "core/base/localtext.h"
#include "gui/app/languagecontroller.h"

#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TMoveForm::TMoveForm(QWidget* parent)
    : QDialog(parent), FLanguage(new TLanguageController(u"MoveForm"_s, this)) {
    setObjectName(u"MoveForm"_s);
    auto* dirLabel = new QLabel(this);
    dirLabel->setObjectName(u"DirLabel"_s);
    DirectoryEdit = new QLineEdit(this);
    DirectoryEdit->setObjectName(u"DirectoryEdit"_s);
    DirectoryEdit->setMinimumWidth(380);
    SelectDirectoryButton = new QPushButton(this);
    SelectDirectoryButton->setObjectName(u"SelectDirectoryButton"_s);
    chkUseFolderNames = new QCheckBox(this);
    chkUseFolderNames->setObjectName(u"chkUseFolderNames"_s);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(u"CountLabel"_s);
    CountLabel->setAlignment(Qt::AlignCenter);
    WarningLabel = new QLabel(this);
    WarningLabel->setObjectName(u"WarningLabel"_s);
    WarningLabel->setStyleSheet(u"color: red"_s);
    WarningLabel->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(u"OKButton"_s);
    OKButton->setDefault(true);
    CancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(u"CancelButton"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(dirLabel, 0, 0, 1, 2);
    grid->addWidget(DirectoryEdit, 1, 0);
    grid->addWidget(SelectDirectoryButton, 1, 1);
    grid->addWidget(chkUseFolderNames, 2, 0, 1, 2);
    grid->addWidget(CountLabel, 3, 0, 1, 2);
    grid->addWidget(WarningLabel, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);

    FLanguage->Add(u"MoveForm.Caption"_s, u"Move duplicate files to specified directory"_s,
                   [this](const QString& text) { setWindowTitle(text); });
    FLanguage->AddText(dirLabel, u"Select Directory:"_s);
    FLanguage->AddText(SelectDirectoryButton, u"Browse"_s);
    FLanguage->AddText(chkUseFolderNames, u"Preserve Folder Structure"_s);
    // Moves can be undone now, so the warning of old says how.
    FLanguage->AddText(WarningLabel, u"You can undo this move with Undo Last Action."_s);
    FLanguage->AddText(OKButton, u"OK"_s);
    FLanguage->AddText(CancelButton, u"Cancel"_s);

    if (FMoveTargetFolder.isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        DirectoryEdit->setText(actions::DefaultMoveTarget(documents, QDate::currentDate()));
        // The first showing selects the last 11 characters of this default text: for a text of 40
        // characters the start is 29, and ShowFor selects 29 to 40.
        FSelectionStart = static_cast<int>(DirectoryEdit->text().size()) - 11;
    }
    connect(OKButton, &QPushButton::clicked, this, &TMoveForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectDirectoryButton, &QPushButton::clicked, this, &TMoveForm::SelectDirectoryButtonClick);
}

bool TMoveForm::PreserveFolderStructure() const {
    return chkUseFolderNames->isChecked();
}

int TMoveForm::ShowFor(int count) {
    FCount = count;
    // Reset so that Cancel, Escape or closing the window returns 0; only OKButtonClick sets
    // another value.
    FActionChoice = 0;
    CountLabel->setText(FormatText(LocalText("ConfirmMoveNumFiles"), {QString::number(count)}));
    // Clamped because the edit may have been shortened since: a start of 29 in a text that is now
    // 10 long becomes 10, an empty selection at the end.
    const int start = std::clamp(FSelectionStart, 0, static_cast<int>(DirectoryEdit->text().size()));
    DirectoryEdit->setFocus();
    DirectoryEdit->setSelection(start, static_cast<int>(DirectoryEdit->text().size()) - start);
    exec();
    // From now on the whole text is the selection.
    FSelectionStart = 0;
    return FActionChoice;
}

void TMoveForm::OKButtonClick() {
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        FormatText(LocalText("ConfirmMoveNumFilesTo"), {QString::number(FCount), DirectoryEdit->text()})
            .replace(u"\r\n"_s, u"\n"_s),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QString::fromLatin1(ConfirmMoveName));
    // On No the dialog stays open with its text, so the user can change the folder and confirm
    // again.
    if (box.exec() != QMessageBox::Yes)
        return;
    FMoveTargetFolder = DirectoryEdit->text();
    FActionChoice = 1;
    accept();
}

void TMoveForm::SelectDirectoryButtonClick() {
    // The edit's folder, or the nearest folder above it that exists (the dated folder is made
    // only when the move starts).
    QString start = DirectoryEdit->text().isEmpty() ? QDir::currentPath() : DirectoryEdit->text();
    // Walks up until a folder exists: with only /a present, /a/b/c gives /a/b, then /a. The loop
    // stops when a path is its own parent, as at the root, so it cannot run forever.
    while (!QDir(start).exists()) {
        const QString parent = QFileInfo(start).absolutePath();
        if (parent == start)
            break;
        start = parent;
    }
    const QString chosen = QFileDialog::getExistingDirectory(this, LocalText("SelectDirToMoveFiles"), start);
    // An empty result means the file dialog was cancelled, and the edit keeps its text.
    if (!chosen.isEmpty() && chosen != DirectoryEdit->text())
        DirectoryEdit->setText(chosen);
}

} // namespace kestrix::gui
