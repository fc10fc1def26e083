#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

enum class TFileType { ftOffice, ftVideo, ftMusic, ftPhoto };
enum class TSearchLocation { soMyDocuments, soMyVideos, soMyMusic, soMyPictures, soFolderList };
enum class TWizardStep { wsFileTypes, wsFileLocations, wsReady };

// The mask set of a file type in the include mask list: "MS Office Files", "Video Files",
// "Music Files", "Photo Images".
QString WizardCategoryName(TFileType type);

// The location buttons a file type offers, in order.
std::vector<TSearchLocation> WizardLocations(TFileType type);

// The user's folder of a location (the XDG user folder) and the shared ones that may exist.
struct TLocationFolders {
    QString User;
    QStringList Shared; // the first that exists is taken
};
TLocationFolders LocationFolders(TSearchLocation location);

// The folders a location gives: the user's, then the first shared one, each only when it exists,
// with a trailing "/".
QStringList ExistingLocationFolders(const TLocationFolders& folders);

// The masks of the file type from the include mask lines: the part after "|" of the first line
// whose description equals the category name, ignoring case; "*.*" when none does.
QString WizardMasks(TFileType type, const QStringList& includeMaskLines);

// The line the "Searching for:" value edits: the first line beginning with the category name,
// ignoring case; nothing when there is none.
std::optional<qsizetype> WizardMaskLineIndex(TFileType type, const QStringList& includeMaskLines);

} // namespace kestrix
