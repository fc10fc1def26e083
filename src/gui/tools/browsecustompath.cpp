/*
 * Shows Qt's non-native folder dialog with one added check box and writes the box's state back on
 * every exit, but writes the path back only when an existing folder was accepted.
 */
#include "gui/tools/browsecustompath.h"

#include "core/scan/folderentries.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

namespace kestrix::gui {

bool BrowseCustomPath(QWidget* parent, const QString& title, const QString& checkCaption, QString& path,
                      bool& checked) {
    // Qt's own dialog, as the platform's cannot take a control of ours.
    QFileDialog dialog(parent, title, path);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    auto* check = new QCheckBox(checkCaption, &dialog);
    check->setObjectName(QString::fromLatin1(BrowseCustomPathCheckName));
    check->setChecked(checked);
    // The box goes in a new row spanning every column of the dialog's grid; if the dialog's layout
    // is not a grid, the box is not added.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Read before the early returns, so a cancelled dialog still reports the box's last state to
    // the caller.
    checked = check->isChecked();
    if (!ok || dialog.selectedFiles().isEmpty())
        return false;
    const std::optional<QString> folder = ExistingFolderEntry(dialog.selectedFiles().front());
    if (!folder)
        return false;
    path = *folder;
    return true;
}

} // namespace kestrix::gui
