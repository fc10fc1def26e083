/*
 * Builds the confirmation window for undoing the last action from prepared journal lines: the line
 * marked Next is bold, and the others are drawn in the disabled text colour. The list takes no
 * selection and only informs. Undo accepts and Cancel rejects, so the caller reads the answer from
 * exec().
 */
#include "gui/actions/undoform.h"

#include "gui/app/languagecontroller.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

TUndoForm::TUndoForm(const std::vector<actions::TUndoListLine>& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(u"UndoForm"_s);
    // Parented to the dialog, so it lives as long as the window and keeps the caption, intro and
    // buttons translated.
    auto* language = new TLanguageController(u"UndoForm"_s, this);
    auto* intro = new QLabel(this);
    intro->setObjectName(u"IntroLabel"_s);
    intro->setWordWrap(true);
    ActionList = new QListWidget(this);
    ActionList->setObjectName(u"ActionList"_s);
    // With no selection, clicking a line changes nothing; only the bold line is undone.
    ActionList->setSelectionMode(QAbstractItemView::NoSelection);
    ActionList->setMinimumWidth(480);
    for (const actions::TUndoListLine& line : lines) {
        auto* item = new QListWidgetItem(line.Text, ActionList);
        if (line.Next) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        } else {
            // Greyed with the palette's disabled text colour, so these lines read as context and
            // not as the action to be undone.
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        }
    }
    // Each line whole, without a horizontal scroll bar.
    ActionList->setMinimumWidth(
        std::max(480, ActionList->sizeHintForColumn(0) + 2 * ActionList->frameWidth() + 8));
    auto* buttons = new QDialogButtonBox(this);
    UndoButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    UndoButton->setObjectName(u"UndoButton"_s);
    UndoButton->setDefault(true);
    CancelButton = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(u"CancelButton"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(ActionList);
    layout->addWidget(buttons);

    language->Add(u"UndoForm.Caption"_s, u"Undo Last Action"_s,
                  [this](const QString& text) { setWindowTitle(text); });
    language->AddText(intro, u"The files of the action in bold go back to their old places. A file that now "
                             "occupies an old place is never replaced. Files deleted permanently cannot be "
                             "brought back."_s);
    language->AddText(UndoButton, u"Undo"_s);
    language->AddText(CancelButton, u"Cancel"_s);
    connect(UndoButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace kestrix::gui
