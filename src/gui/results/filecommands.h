#pragma once

#include <functional>
#include <QString>

class QWidget;

namespace kestrix::gui {

// The desktop's ways of showing a file. The file manager is reached over D-Bus
// (org.freedesktop.FileManager1); where none answers, the desktop's default handler opens a
// folder and the program's own window shows properties. Nothing here waits for the desktop.

// Opens the file with the program the desktop associates with its type.
void OpenWithDefaultProgram(const QString& path);

// Opens the folder with the file selected; the folder alone when the file is gone or no file
// manager answers.
void ShowInFolder(const QString& folder, const QString& path);

// The file manager's properties window of the file, or the program's own over `parent`.
void ShowFileProperties(const QString& path, QWidget* parent);

// The trash in the file manager, or the user's trash folder.
void OpenTrash();

// The folder opened when no file manager shows the trash.
QString TrashFolderToOpen();

} // namespace kestrix::gui
