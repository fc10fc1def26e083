#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrix::gui {

class TLanguageController;

// The move dialog: the target folder, Browse, "Preserve Folder Structure". Created once and kept,
// so its edit and check box keep their contents from one use to the next.
class TMoveForm : public QDialog {
    Q_OBJECT

public:
    explicit TMoveForm(QWidget* parent);

    // Shows the dialog for `count` files; 1 when confirmed (MoveTargetFolder is then the edit's
    // text), 0 when cancelled.
    int ShowFor(int count);
    int ActionChoice() const { return FActionChoice; }
    QString MoveTargetFolder() const { return FMoveTargetFolder; }
    bool PreserveFolderStructure() const;
    // The part of the edit each showing selects.
    int SelectionStart() const { return FSelectionStart; }

    void OKButtonClick();
    void SelectDirectoryButtonClick();

    QLineEdit* DirectoryEdit;
    QPushButton* SelectDirectoryButton;
    QCheckBox* chkUseFolderNames;
    QLabel* CountLabel;
    QLabel* WarningLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    int FCount = 0;
    int FActionChoice = 0;
    QString FMoveTargetFolder;
    int FSelectionStart = 0;
    TLanguageController* FLanguage;
};

inline constexpr char ConfirmMoveName[] = "ConfirmMoveNumFilesTo";

} // namespace kestrix::gui
