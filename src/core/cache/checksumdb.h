#pragma once

#include "core/compare/filechecksum.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrix {

// A failure of the cache database; never leaves the cache's own classes.
class TCacheError : public std::runtime_error {
public:
    enum class TKind { Damaged, Locked, Failed };
    TCacheError(TKind kind, const std::string& what) : std::runtime_error(what), Kind(kind) {}
    TKind Kind;
};

// What identifies a file's content for the cache: all of it must match.
struct TCacheKey {
    std::int64_t FileSystem = 0; // row of the file-system table
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t MTimeNs = 0;
    std::int64_t CTimeNs = 0;
    bool operator==(const TCacheKey&) const = default;
};

struct TCacheEntry {
    TCacheKey Key;
    std::optional<TFileDigest> FirstBlock;
    std::optional<TFileDigest> WholeFile;
    QByteArray Tags;          // music tags or a picture (its first byte tells); empty: not known
    std::int32_t SeenDay = 0; // days since the epoch when a search last used or wrote it
};

struct TCacheStats {
    std::int64_t Entries = 0;
    std::int64_t WithFirstBlock = 0;
    std::int64_t WithWholeFile = 0;
    std::int64_t WithTags = 0;
    std::int64_t FileSystems = 0;
    std::int64_t Bytes = 0; // the database with its write-ahead log
    std::int32_t OldestDay = 0;
};

// The checksum cache's SQLite database: one row per file (file system, inode), which holds the
// rest of the key beside what was read, and a check value over both so that a damaged row is
// found rather than believed. Write-ahead logging lets several programs use it at once; a writer
// waits for another up to the busy timeout. Every failure throws TCacheError.
class TChecksumDb {
public:
    static constexpr int SchemaVersion = 1;
    static constexpr int BusyTimeoutMs = 3000;
    static constexpr std::size_t RowsPerTransaction = 20000; // other writers get in between
    // Lookups share a read transaction (a lock taken once, not per lookup); it ends after this
    // many so that the log can be folded into the database meanwhile.
    static constexpr int FindsPerTransaction = 4096;

    // Opens the database, creating it and its folder when missing.
    explicit TChecksumDb(const QString& path);
    ~TChecksumDb();
    TChecksumDb(const TChecksumDb&) = delete;
    TChecksumDb& operator=(const TChecksumDb&) = delete;

    // The row number of a file system by its identity, made when new.
    std::int64_t FileSystemId(const QString& identity);
    std::optional<TCacheEntry> Find(std::int64_t fileSystem, std::uint64_t inode);
    // The stored entries of many files of one file system at once, in one pass over the rows in
    // inode order: found(i, entry) for each inodes[i] stored. inodes must be sorted by
    // InodeOrder.
    void FindMany(std::int64_t fileSystem, const std::vector<std::uint64_t>& inodes,
                  const std::function<void(std::size_t, TCacheEntry&&)>& found);
    // The order of the rows: inodes as the database's signed integers.
    static bool InodeOrder(std::uint64_t a, std::uint64_t b) {
        return static_cast<std::int64_t>(a) < static_cast<std::int64_t>(b);
    }
    // Writes the entries (sorted here), each merged with the stored one of the same key: what one
    // lacks the other gives.
    void Write(std::vector<TCacheEntry>& entries, std::int32_t today);
    // Marks entries as used today.
    void Touch(const std::vector<TCacheKey>& keys, std::int32_t today);
    // Removes entries unused for more than maxAgeDays (0: none for age), then the least recently
    // used until the database takes at most maxBytes; returns the entries removed.
    std::int64_t Prune(std::int32_t today, int maxAgeDays, std::int64_t maxBytes);
    // Whether Prune is due: not yet today, or the database is larger than maxBytes.
    bool PruneDue(std::int32_t today, std::int64_t maxBytes);
    TCacheStats Stats();
    void Clear();

private:
    struct TStatement;
    void Exec(const char* sql);
    std::int64_t QueryInt(const char* sql);
    std::int64_t DatabaseBytes();
    void Check(int rc, const char* what);
    [[noreturn]] void Fail(int rc, const char* what);
    void Begin();
    void Commit();
    void EndRead();
    std::optional<TCacheEntry> FindRow(std::int64_t fileSystem, std::uint64_t inode);
    void StartRead();
    // The entry of the statement's row, its columns from `first` on: size, mtime, ctime, seen,
    // first, whole, tags, check value.
    static TCacheEntry RowEntry(sqlite3_stmt* s, int first, std::int64_t fileSystem, std::uint64_t inode);
    void WriteOne(const TCacheEntry& entry, std::int32_t today);

    QString FPath;
    sqlite3* FDb = nullptr;
    bool FReading = false;
    int FFinds = 0;
    std::unique_ptr<TStatement> FFind;
    std::unique_ptr<TStatement> FScan;
    std::unique_ptr<TStatement> FInsert;
    std::unique_ptr<TStatement> FTouch;
};

// Days since the epoch, UTC.
std::int32_t TodayNumber();

} // namespace kestrix
