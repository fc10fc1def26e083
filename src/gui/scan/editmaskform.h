#pragma once

#include "core/scan/filerecords.h"

#include <optional>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrix::gui {

// Adds or edits one mask line: a mask and a description.
class TEditMaskForm : public QDialog {
    Q_OBJECT

public:
    TEditMaskForm(const QString& line, TEditMaskMode mode, QWidget* parent);

    // The composed line after OK.
    QString Line() const;

    QLineEdit* MaskEdit;
    QLineEdit* DescriptionEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    void OKButtonClick();

    TEditMaskMode FEditMaskMode;
    QLabel* FMaskLabel;
    QLabel* FDescriptionLabel;
};

// Shows the dialog for a line; the new line when the user confirms.
std::optional<QString> EditMaskLine(QWidget* parent, const QString& line, TEditMaskMode mode);

} // namespace kestrix::gui
