#pragma once

#include <functional>
#include <QString>
#include <QUrl>

class QObject;

namespace kestrix {

// Hands a URL to the desktop's launcher: xdg-open, or gio open where xdg-open is not installed.
// `done` runs once, on the caller's thread, with an empty text when the launcher took the URL and
// otherwise with what the launcher said (its error output, else its exit status), or why no
// launcher could run. Some launchers run the program they start until it ends: one still running
// after `patienceMs` has taken the URL, and what it does later is no longer reported. Nothing
// runs after `context` is gone (none: the caller keeps nothing that could go).
void OpenWithDesktop(const QUrl& url, QObject* context, std::function<void(const QString& error)> done,
                     int patienceMs = 5000);

} // namespace kestrix
