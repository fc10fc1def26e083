#pragma once

#include "core/scan/filerecords.h"

#include <cstdint>
#include <QString>

namespace kestrix {

// Texts the main window builds from its state and the localised constants.

// Elapsed time as hh:mm:ss, each part its last two digits.
QString ElapsedTimeText(std::int64_t milliseconds);

// " " + a "Status: Scan" pattern filled with the root and the number of files found.
QString ScanStatusText(const QString& pattern, const QString& root, std::int64_t filesFound);
// " " + a "Status: Comparing" pattern, the file in double quotes.
QString CompareStatusText(const QString& pattern, const QString& file);
// " " + a status constant.
QString StatusPanelText(const char* constant);

QString VersionPanelText(const QString& fileVersion);
QString MusicModePanelText(TCompareMode mode);

// The captions of the two folder tabs, with their blanks.
struct TFolderTabCaptions {
    QString First;
    QString Second;
};
TFolderTabCaptions FolderTabCaptions(bool masterSelectMode);

} // namespace kestrix
