#pragma once

#include "core/base/datafolders.h"
#include "core/settings/maskchooser.h"
#include "gui/app/languagecontroller.h"

#include <optional>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace kestrix::gui {

// Chooses mask sets by ticking lines of the include, exclude or music list. One instance lives
// as long as the main window and is shown modally each time.
class TMaskForm : public QDialog {
    Q_OBJECT

public:
    TMaskForm(const TDataFolders& folders, QWidget* parent);

    // Opens the dialog on the list of the mode, ticked from `currentText`; the chosen mask text
    // after OK, nothing when it was closed otherwise.
    std::optional<QString> Execute(TCompareMode mode, bool exclude, const QString& currentText);

    // Shows the dialog without waiting; Execute's work for a caller that answers it later.
    void Prepare(TCompareMode mode, bool exclude, const QString& currentText);
    std::optional<QString> Result() const { return FResult; }

    QListWidget* TntCheckListBox1;
    QPushButton* AddMaskButton;
    QPushButton* EditMaskButton;
    QPushButton* DeleteMaskButton;
    QPushButton* btnRestoreDefaults;
    QPushButton* OKButton;

private:
    void Refill(int current);
    void UpdateButtons();
    void ItemTicked(QListWidgetItem* item);
    void AddMaskButtonClick();
    void EditMaskButtonClick();
    void DeleteMaskButtonClick();
    void RestoreDefaultsClick();
    void OKButtonClick();

    TDataFolders FFolders;
    std::optional<TMaskChooser> FChooser;
    std::optional<QString> FResult;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
