#pragma once

#include "core/compare/contentfixture.h"

#include <memory>
#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace kestrix::test {

// Searches of one temporary tree with a checksum cache of their own.
class CacheSearches {
public:
    TempTree Tree;
    TempTree CacheFolder;
    QString DbPath = CacheFolder.path(QStringLiteral("checksums.db"));
    QString FileSystemType;                   // test seam: every file system counts as of this type
    std::int64_t RacyWindow = -1;             // test seam: -1 the cache's own
    const TPictureDecoder* Decoder = nullptr; // for picture mode

    TSearchOptions Options(TCompareMode mode = TCompareMode::cmCRC32, int threads = 1) const;
    std::unique_ptr<ContentRun> Search(const TSearchOptions& options) const;
    std::unique_ptr<ContentRun> Search(TCompareMode mode = TCompareMode::cmCRC32, int threads = 1) const {
        return Search(Options(mode, threads));
    }
};

QByteArray RandomBytes(qsizetype n, std::uint32_t seed);
// Waits beyond the cache's racy window, so that what a search reads of the files is kept.
void LetTimesSettle();
struct stat StatOf(const QString& path);
void SetMTime(const QString& path, const timespec& mtime);
// Writes content over the file in place (same inode).
void Overwrite(const QString& path, const QByteArray& content);

} // namespace kestrix::test
