#pragma once

#include "core/search/summary.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <vector>

namespace kestrix::gui {

// The borderless window that ends every search: headline, body, a picture of how much of the
// result is duplicates, and one button. The button, the close mark, Enter, Escape and Space close it.
class TSummaryForm : public QDialog {
    Q_OBJECT

public:
    TSummaryForm(const TSearchSummary& summary, QWidget* parent);

    QString Headline() const { return FHeadline->text(); }
    QString Body() const { return FBody->text(); }
    int PictureIndex() const { return FPictureIndex; }
    QPushButton* Button() const { return FButton; }

    // A check box under the body that offers to search again with an option changed; while one
    // is ticked the button reads "Search Again". The caller reads the boxes when the form is accepted.
    QCheckBox* AddOption(const QString& caption);
    bool AnyOptionTicked() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OptionToggled();

    int FPictureIndex;
    QString FButtonText;
    std::vector<QCheckBox*> FOptions;
    QLabel* FHeadline;
    QLabel* FBody;
    QLabel* FPicture;
    QPushButton* FButton;
    QToolButton* FCloseMark;
};

// The picture of a level 0 .. SummaryPictureCount - 1: a ring filled to the level, from amber
// to red; a check mark at 0; a pause sign for SummaryInterruptedPicture; an "i" for
// SummaryPassedOverPicture.
QPixmap SummaryPicture(int index, int size);

} // namespace kestrix::gui
