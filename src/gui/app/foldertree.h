#pragma once

#include <QString>

class QFileSystemModel;
class QTreeView;

namespace kestrix::gui {

// Opens a folder tree at `target` (the home folder, say) once the model has listed the folders
// above it: each listing and each sort of a folder above can push the target out of view again,
// so it is brought back until they are all listed and sorted, or until the user moves to another
// folder. Later listings are the user's business.
void OpenTreeAt(QTreeView* tree, QFileSystemModel* model, const QString& target);

} // namespace kestrix::gui
