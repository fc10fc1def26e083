#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace kestrix::gui {

// The delete dialog: to the trash or permanently, for a count of files. Created for one showing.
class TDeleteForm : public QDialog {
    Q_OBJECT

public:
    TDeleteForm(int count, QWidget* parent);

    // 0 cancelled, 1 trash, 2 permanently.
    int ActionChoice() const { return FActionChoice; }
    void OKButtonClick();

    QRadioButton* RecyclerRadio;
    QRadioButton* DeleteRadio;
    QLabel* CountLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    int FCount;
    int FActionChoice = 0;
};

// The delete dialog for `count` files; 0 without a dialog when the count is 0.
int ShowDeleteDialog(QWidget* parent, int count);

// The second question of the delete dialog; kind 1 trash, 2 permanently. Yes gives true.
bool ConfirmDeleteKind(QWidget* parent, const QString& caption, int count, int kind);

inline constexpr char ConfirmDeleteKindName[] = "ConfirmDeleteKind";

} // namespace kestrix::gui
