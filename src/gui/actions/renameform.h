#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestrix::gui {

class TLanguageController;

// The rename dialog: a prefix or a suffix ("postfix") added to each name, with a sample. Created
// once and kept, so the edit and the radio buttons keep their state between uses.
class TRenameForm : public QDialog {
    Q_OBJECT

public:
    explicit TRenameForm(QWidget* parent);

    // Shows the dialog for `count` files: 0 cancelled, 1 suffix, 2 prefix.
    int ShowFor(int count);
    int ActionChoice() const { return FActionChoice; }
    QString RenameAffix() const { return FRenameAffix; }

    void OKButtonClick();
    // Heading and sample after a change of the edit or the radio buttons.
    void UpdateSample();

    QLineEdit* PrefixEdit;
    QRadioButton* PrefixRadio;
    QRadioButton* PostfixRadio;
    QLabel* MainLabel;
    QLabel* RenameSampleLabel;
    QLabel* CountLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    int FActionChoice = 0;
    QString FRenameAffix;
    TLanguageController* FLanguage;
};

} // namespace kestrix::gui
