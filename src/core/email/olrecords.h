#pragma once

#include "core/email/mailstore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix::email {

// Bit n of the option byte is option n; the order is stored in the settings file.
enum TOlScanOption : std::uint8_t {
    olSubfolders = 0,
    olCaseSensitive,
    olEmailFrom,
    olEmailTo,
    olSubject,
    olReceivedDate,
    olBodySize,
    olBody
};
using TOlScanOptions = std::uint8_t;

inline constexpr TOlScanOptions OlOption(TOlScanOption option) {
    return static_cast<TOlScanOptions>(1u << option);
}
inline constexpr bool HasOption(TOlScanOptions options, TOlScanOption option) {
    return (options & OlOption(option)) != 0;
}
// A new scanner's options: subfolders, from, to, subject, body.
inline constexpr TOlScanOptions DefaultScannerOptions = 157;

// Names of a folder and its ancestors up to its store's top folder, each followed by "\".
QString GetFolderPath(TMailFolder& folder);

struct TOlFolder {
    QString EntryID;
    QString StoreID;
    QString FolderPath;

    TOlFolder() = default;
    TOlFolder(QString entryID, QString storeID, QString folderPath)
        : EntryID(std::move(entryID)), StoreID(std::move(storeID)), FolderPath(std::move(folderPath)) {}
    explicit TOlFolder(TMailFolder& live)
        : EntryID(live.EntryID()), StoreID(live.StoreID()), FolderPath(GetFolderPath(live)) {}
};
using TOlFolderList = std::vector<std::unique_ptr<TOlFolder>>;

struct TOlMailItem {
    QString EntryID;
    QString SenderName;
    QString To_;
    QString Subject;
    double ReceivedTime = 0.0;
    QString Body;
    int DupGroup = -1;
    TOlFolder* Folder = nullptr; // into the scanner's folder list, not owned
    bool Checked = false;
    int Size = 0;
    bool Deleted = false;

    TOlMailItem() = default;
    TOlMailItem(TMailItem& live, TOlFolder* folder);
};
using TOlMailItemList = std::vector<std::unique_ptr<TOlMailItem>>;

// Ordinal UTF-16 comparison; without case sensitivity only the ASCII letters a-z are folded.
int CompareStr(QStringView a, QStringView b);
int CompareText(QStringView a, QStringView b);

int DuplicateKeyCompare(const TOlMailItem& left, const TOlMailItem& right, TOlScanOptions options);
// Group number, folder path (CompareText), then received time (under 1 ms apart counts as equal).
int GroupOrderCompare(const TOlMailItem& left, const TOlMailItem& right);
// Received times under one millisecond apart compare equal.
int CompareReceivedTime(double left, double right);

} // namespace kestrix::email

namespace kestrix::email {

// The live folder whose path (as GetFolderPath gives it; the trailing "\" may be left out) is
// path, compared as the store names it; nullptr when there is none.
TMailFolderPtr FindFolderByPath(TMailStore& store, const QString& path);

// Options from field names ("from", "to", "subject", "received-date", "body-size", "body"), with
// subfolders; nullopt when a name is unknown.
std::optional<TOlScanOptions> OptionsFromFieldNames(const QStringList& names, bool subfolders);

} // namespace kestrix::email

namespace kestrix::email {

// One node of the mail folder tree: the folder's record, its caption and its subfolders.
struct TOlFolderNode {
    TOlFolder* Folder = nullptr; // owned by the list passed to PopulateFolderTree
    QString Caption;
    std::vector<TOlFolderNode> Children;
};

// Every mail folder of the store, each level from its last folder to its first. Clears folders
// and fills it with a record per node.
std::vector<TOlFolderNode> PopulateFolderTree(TMailStore& store, TOlFolderList& folders);

} // namespace kestrix::email
