#pragma once

#include <QByteArray>
#include <QString>

namespace kestrix {

// The rename step of WriteFileAtomically; tests pass one that fails to show that the old file
// survives an interrupted write.
using RenameFunction = int (*)(const char* from, const char* to);

// Writes the whole content to a temporary file in the same folder (readable by the owner only),
// flushes it to disk and renames it over `path`, so a crash leaves either the old or the new file.
// A symbolic link at `path` is kept: the file it leads to is replaced. Returns false and fills
// `error` on any failure; the temporary file is removed then.
bool WriteFileAtomically(const QString& path, const QByteArray& content, QString* error = nullptr,
                         RenameFunction renameStep = nullptr);

} // namespace kestrix
