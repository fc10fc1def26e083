#pragma once

#include "core/platform/uniquefd.h"

#include <QString>

namespace kestrix {

// The downloaded installer: a new file in a folder of its own that only this user can enter,
// created under the system's temporary folder. The file and its folder are removed with the
// object unless Keep() was called.
class TInstallerFile {
public:
    TInstallerFile() = default;
    ~TInstallerFile();
    TInstallerFile(const TInstallerFile&) = delete;
    TInstallerFile& operator=(const TInstallerFile&) = delete;

    // Creates the folder and the empty file; returns an empty text or why it failed.
    QString Create(const QString& fileName);
    // Called from the download thread; false when the write failed (ErrorMessage says why).
    bool Append(const char* data, qint64 length);
    // Flushes and closes; false when that failed.
    bool Close();
    // Deletes the file and its folder now.
    void Remove();
    void Keep() { FKeep = true; }

    const QString& Path() const { return FPath; }
    const QString& ErrorMessage() const { return FError; }

private:
    QString FFolder;
    QString FPath;
    TUniqueFd FFd;
    QString FError;
    bool FKeep = false;
};

} // namespace kestrix
