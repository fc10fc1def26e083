#pragma once

#include <cstdint>
#include <mutex>
#include <QString>
#include <set>
#include <utility>
#include <vector>

namespace kestrix {

// Something the search could not read, so that nothing is left out in silence.
struct TScanError {
    enum class TKind : std::uint8_t {
        FolderNotRead, // could not be opened or listed
        FileNotRead,   // could not be opened or read during the comparison
        FileChanged    // no longer the object the walk saw: dropped from its group, never read
    };
    TKind Kind = TKind::FileNotRead;
    QString Path;
    QString Reason;
};

// The errors of one search, in the order they were met. The reading threads of the comparison
// add to it, so every member is guarded; a path is listed once per kind.
class TScanErrors {
public:
    void Add(TScanError::TKind kind, const QString& path, const QString& reason);
    void Clear();
    std::vector<TScanError> List() const;
    std::int64_t Count(TScanError::TKind kind) const;
    // The errors from index `from` on, for a caller that logs them as they come.
    std::vector<TScanError> Since(std::size_t from) const;

private:
    mutable std::mutex FMutex;
    std::vector<TScanError> FList;
    std::set<std::pair<std::uint8_t, QString>> FSeen;
};

// The reason text of a system error number.
QString ErrorText(int error);

inline const QString ChangedSinceSearch = QStringLiteral("changed since the search");

} // namespace kestrix
