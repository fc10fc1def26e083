#pragma once

#include <functional>
#include <QString>

class QWidget;

namespace kestrix::actions {
struct TTrashEnv;
}

namespace kestrix::gui {

// The desktop's ways of showing a file. The file manager is reached over D-Bus
// (org.freedesktop.FileManager1); where none answers, the desktop's default handler opens a
// folder and the program's own window shows properties. Nothing here waits for the desktop.

// Opens the file with the program the desktop associates with its type. What the desktop's
// launcher says when it cannot is shown over `parent`, here and in the commands below.
void OpenWithDefaultProgram(const QString& path, QWidget* parent);

// Opens the folder with the file selected; the folder alone when the file is gone or no file
// manager answers.
void ShowInFolder(const QString& folder, const QString& path, QWidget* parent);

// The file manager's properties window of the file, or the program's own over `parent`.
void ShowFileProperties(const QString& path, QWidget* parent);

// The trash as the desktop names it (trash:/// in the file manager), or else the files/ folder of
// `trash`, the home trash the file actions use, made when there is no trash yet.
void OpenTrash(const actions::TTrashEnv& trash, QWidget* parent);

} // namespace kestrix::gui
