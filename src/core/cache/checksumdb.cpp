/*
 * Stores per-file digests and tags in an SQLite database. Each row is found by file-system row and
 * inode, and it also holds the rest of the file's identity plus a 32-bit check value over key and
 * values. Lookups run through Find or FindMany inside a shared read transaction that StartRead
 * opens and EndRead closes. Every write path goes through Begin, which first ends that read
 * transaction and then takes an immediate write lock. Writes merge into stored rows in one upsert
 * that calls the kx_check SQL function, so the value written is computed exactly as RowEntry
 * verifies it. Every SQLite failure passes through Check and Fail and becomes a TCacheError whose
 * kind separates damage from locking from anything else.
 */
#include "core/cache/checksumdb.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>
#include <xxhash.h>

namespace kestrix {

using namespace Qt::StringLiterals;

// Owns one prepared statement and finalizes it on destruction. Copying is deleted so that no
// statement is finalized twice. Finalizing a null statement does nothing, so an unprepared
// TStatement is harmless.
struct TChecksumDb::TStatement {
    sqlite3_stmt* S = nullptr;
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    ~TStatement() { sqlite3_finalize(S); }
};

// In the write's merge: the stored row is of the same key and intact.
#define SAME                                                                                                 \
    "(size = ?3 AND mtime = ?4 AND ctime = ?5 AND checkvalue = kx_check(fs, inode, size, mtime, ctime, "     \
    "first, "                                                                                                \
    "whole, tags))"

namespace {

// Blob lengths as stored: a first-block digest is 4 bytes of CRC, 16 bytes of strong hash and 4
// bytes of tail. A whole-file digest has no tail.
constexpr int FirstBlockBytes = 24;
constexpr int WholeFileBytes = 20;

// Layout, all little-endian: bytes 0..3 CRC, 4..11 Strong.Low, 12..19 Strong.High, and for the
// first block 20..23 Tail. Little-endian storage keeps the database readable on hosts of either
// byte order.
QByteArray Encode(const TFileDigest& d, bool withTail) {
    QByteArray out(withTail ? FirstBlockBytes : WholeFileBytes, Qt::Uninitialized);
    char* p = out.data();
    qToLittleEndian(d.Crc32, p);
    qToLittleEndian(d.Strong.Low, p + 4);
    qToLittleEndian(d.Strong.High, p + 12);
    if (withTail)
        qToLittleEndian(d.Tail, p + 20);
    return out;
}

// Gives nothing for a null blob or any length other than the exact one expected. RowEntry treats a
// non-empty blob that fails here as a damaged row.
std::optional<TFileDigest> Decode(const void* blob, int bytes, bool withTail) {
    if (blob == nullptr || bytes != (withTail ? FirstBlockBytes : WholeFileBytes))
        return std::nullopt;
    const auto* p = static_cast<const char*>(blob);
    TFileDigest d;
    d.Crc32 = qFromLittleEndian<std::uint32_t>(p);
    d.Strong.Low = qFromLittleEndian<std::uint64_t>(p + 4);
    d.Strong.High = qFromLittleEndian<std::uint64_t>(p + 12);
    if (withTail)
        d.Tail = qFromLittleEndian<std::uint32_t>(p + 20);
    return d;
}

// Over the whole key and every value: a row whose bytes went bad no longer matches it.
std::int64_t CheckValue(const TCacheKey& k, QByteArrayView first, QByteArrayView whole, QByteArrayView tags) {
    // Sized for the worst case: five 8-byte key fields, then for each of the two digests a 4-byte
    // length and at most FirstBlockBytes of data, which is 96 bytes in all.
    char fixed[5 * 8 + 2 * (4 + FirstBlockBytes)];
    char* p = fixed;
    for (const std::int64_t f :
         {k.FileSystem, static_cast<std::int64_t>(k.Inode), k.Size, k.MTimeNs, k.CTimeNs}) {
        qToLittleEndian(f, p);
        p += 8;
    }
    // The length prefix separates an absent digest (length 0) from a present one. Without it,
    // bytes could shift between the first and whole fields without changing the hash.
    for (const QByteArrayView part : {first, whole}) {
        qToLittleEndian(static_cast<std::uint32_t>(part.size()), p);
        p += 4;
        const auto n = std::min<qsizetype>(part.size(), FirstBlockBytes);
        if (n > 0) // an absent digest has no data pointer at all
            std::memcpy(p, part.data(), static_cast<std::size_t>(n));
        p += n;
    }
    // The tags are hashed with the key-and-digest hash as seed, so they are tied to the same row.
    // When there are no tags, the head hash stands alone.
    const XXH64_hash_t head = XXH3_64bits(fixed, static_cast<std::size_t>(p - fixed));
    const XXH64_hash_t all =
        tags.isEmpty() ? head
                       : XXH3_64bits_withSeed(tags.data(), static_cast<std::size_t>(tags.size()), head);
    // Only the low 32 bits are kept. The SQL function returns the same value, so the stored and
    // recomputed check values compare exactly.
    return static_cast<std::int64_t>(all & 0xFFFFFFFFu);
}

// SQLite returns a null pointer for a NULL column and for a zero-length blob, so both become an
// empty view. Absent and empty therefore hash the same way.
QByteArrayView BlobView(sqlite3_stmt* s, int column) {
    const void* p = sqlite3_column_blob(s, column);
    return p == nullptr ? QByteArrayView()
                        : QByteArrayView(static_cast<const char*>(p), sqlite3_column_bytes(s, column));
}

// kx_check(fs, inode, size, mtime, ctime, first, whole, tags) in SQL, so that a write merges with
// the stored row in one statement.
void CheckValueFunction(sqlite3_context* context, int, sqlite3_value** v) {
    // The arguments are rebuilt into the same key and views that RowEntry uses. This keeps the
    // value computed in SQL during a write identical to the one recomputed on read.
    const auto blob = [&](int i) {
        const void* p = sqlite3_value_blob(v[i]);
        return p == nullptr ? QByteArrayView()
                            : QByteArrayView(static_cast<const char*>(p), sqlite3_value_bytes(v[i]));
    };
    const TCacheKey key{sqlite3_value_int64(v[0]), static_cast<std::uint64_t>(sqlite3_value_int64(v[1])),
                        sqlite3_value_int64(v[2]), sqlite3_value_int64(v[3]), sqlite3_value_int64(v[4])};
    sqlite3_result_int64(context, CheckValue(key, blob(5), blob(6), blob(7)));
}

// An empty array is bound as NULL, not as a zero-length blob. The upsert's coalesce then keeps the
// stored value when this write has nothing for that column. SQLITE_TRANSIENT makes SQLite copy the
// bytes.
void BindBlob(sqlite3_stmt* s, int index, const QByteArray& blob) {
    if (blob.isEmpty())
        sqlite3_bind_null(s, index);
    else
        sqlite3_bind_blob(s, index, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
}

} // namespace

// Whole UTC days since the epoch: for example, time 172800 gives 172800 / 86400 = 2.
std::int32_t TodayNumber() {
    return static_cast<std::int32_t>(std::time(nullptr) / 86400);
}

// Extended result codes are switched on after opening, so the mask recovers the primary code (for
// example, a busy-recovery code becomes SQLITE_BUSY). A CANTOPEN on a file that exists is reported
// as Damaged, so the caller sets the file aside rather than failing on it every time.
void TChecksumDb::Fail(int rc, const char* what) {
    const int primary = rc & 0xFF;
    const TCacheError::TKind kind =
        primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB    ? TCacheError::TKind::Damaged
        : primary == SQLITE_BUSY || primary == SQLITE_LOCKED     ? TCacheError::TKind::Locked
        : primary == SQLITE_CANTOPEN && QFileInfo::exists(FPath) ? TCacheError::TKind::Damaged
                                                                 : TCacheError::TKind::Failed;
    // Without a handle there is no connection message, so the generic text for the code is used
    // instead.
    const char* text = FDb != nullptr ? sqlite3_errmsg(FDb) : sqlite3_errstr(rc);
    throw TCacheError(kind, std::string(what) + ": " + text);
}

// DONE and ROW are normal outcomes of sqlite3_step, so they pass along with OK. Any other code
// throws.
void TChecksumDb::Check(int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        Fail(rc, what);
}

void TChecksumDb::Exec(const char* sql) {
    Check(sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr), sql);
}

std::int64_t TChecksumDb::QueryInt(const char* sql) {
    TStatement st;
    Check(sqlite3_prepare_v2(FDb, sql, -1, &st.S, nullptr), sql);
    const int rc = sqlite3_step(st.S);
    Check(rc, sql);
    return rc == SQLITE_ROW ? sqlite3_column_int64(st.S, 0) : 0;
}

// BEGIN cannot nest inside the open read transaction, so that transaction is committed first.
// IMMEDIATE takes the write lock now, which avoids a later upgrade that could fail with busy
// halfway through.
void TChecksumDb::Begin() {
    EndRead();
    Exec("BEGIN IMMEDIATE");
}

// Does nothing when no read transaction is open, so write paths can call it unconditionally.
void TChecksumDb::EndRead() {
    if (!FReading)
        return;
    FReading = false;
    Exec("COMMIT");
}

void TChecksumDb::Commit() {
    Exec("COMMIT");
}

// The folder is created, then restricted to its owner before the database file is created in it.
TChecksumDb::TChecksumDb(const QString& path) : FPath(path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw TCacheError(TCacheError::TKind::Failed,
                          "cannot make the folder " + info.absolutePath().toStdString());
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &FDb,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite may hand back a handle even when opening fails. Fail reads its message first, and
    // only then is the handle closed.
    if (rc != SQLITE_OK) {
        try {
            Fail(rc, "open");
        } catch (...) {
            sqlite3_close_v2(FDb);
            FDb = nullptr;
            throw;
        }
    }
    try {
        // Extended codes must be on before any call whose failure Fail classifies.
        sqlite3_extended_result_codes(FDb, 1);
        // DIRECTONLY keeps kx_check out of triggers and views stored in the schema. DETERMINISTIC
        // declares that it depends only on its arguments.
        Check(sqlite3_create_function_v2(FDb, "kx_check", 8,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                         CheckValueFunction, nullptr, nullptr, nullptr),
              "function");
        sqlite3_busy_timeout(FDb, BusyTimeoutMs);
        // A new database frees the pages of removed rows when asked, so that pruning shrinks it.
        if (QueryInt("PRAGMA user_version") == 0)
            Exec("PRAGMA auto_vacuum=INCREMENTAL");
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA mmap_size=268435456");
        Exec("PRAGMA cache_size=-32768");
        // The version is read again under the write lock. If two programs open a new database at
        // once, the second waits, then sees version 1 and does not create the tables again.
        Begin();
        const std::int64_t version = QueryInt("PRAGMA user_version");
        if (version == 0) {
            Exec("CREATE TABLE filesystems(id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE)");
            Exec("CREATE TABLE files(fs INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL, "
                 "mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, seen INTEGER NOT NULL, first BLOB, "
                 "whole BLOB, tags BLOB, checkvalue INTEGER NOT NULL, PRIMARY KEY(fs, inode)) WITHOUT ROWID");
            Exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID");
            Exec("PRAGMA user_version=1");
        } else if (version != SchemaVersion) {
            // A database of another schema version is reported as Damaged, so the caller sets it
            // aside instead of reading rows in an unknown layout.
            Exec("ROLLBACK");
            throw TCacheError(TCacheError::TKind::Damaged, "the database is of another format");
        }
        Commit();
        // These four are prepared once and reused for every lookup and write.
        FFind = std::make_unique<TStatement>();
        FScan = std::make_unique<TStatement>();
        FInsert = std::make_unique<TStatement>();
        FTouch = std::make_unique<TStatement>();
        Check(sqlite3_prepare_v3(FDb,
                                 "SELECT size, mtime, ctime, seen, first, whole, tags, checkvalue FROM files "
                                 "WHERE fs = ?1 AND inode = ?2",
                                 -1, SQLITE_PREPARE_PERSISTENT, &FFind->S, nullptr),
              "prepare");
        // Used by FindMany. Rows come in inode order starting at ?2, which lets one step sequence
        // serve many wanted inodes.
        Check(sqlite3_prepare_v3(
                  FDb,
                  "SELECT inode, size, mtime, ctime, seen, first, whole, tags, checkvalue FROM files "
                  "WHERE fs = ?1 AND inode >= ?2 ORDER BY inode",
                  -1, SQLITE_PREPARE_PERSISTENT, &FScan->S, nullptr),
              "prepare");
        // A stored row of the same key (and intact) gives what the new one lacks; a row of another
        // key is replaced whole.
        Check(sqlite3_prepare_v3(
                  FDb,
                  "INSERT INTO files(fs, inode, size, mtime, ctime, seen, first, whole, tags, checkvalue) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, kx_check(?1, ?2, ?3, ?4, ?5, ?7, ?8, ?9)) "
                  "ON CONFLICT(fs, inode) DO UPDATE SET size = ?3, mtime = ?4, ctime = ?5, seen = ?6, "
                  "first = iif(" SAME ", coalesce(?7, first), ?7), "
                  "whole = iif(" SAME ", coalesce(?8, whole), ?8), "
                  "tags = iif(" SAME ", coalesce(?9, tags), ?9), "
                  "checkvalue = kx_check(?1, ?2, ?3, ?4, ?5, iif(" SAME ", coalesce(?7, first), ?7), "
                  "iif(" SAME ", coalesce(?8, whole), ?8), iif(" SAME ", coalesce(?9, tags), ?9))",
                  -1, SQLITE_PREPARE_PERSISTENT, &FInsert->S, nullptr),
              "prepare");
        // `seen < ?3` skips rows already marked today, so repeated use in one day writes nothing.
        Check(sqlite3_prepare_v3(FDb, "UPDATE files SET seen = ?3 WHERE fs = ?1 AND inode = ?2 AND seen < ?3",
                                 -1, SQLITE_PREPARE_PERSISTENT, &FTouch->S, nullptr),
              "prepare");
    } catch (...) {
        // The statements are finalized before the connection is closed, so the close is not left
        // pending on unfinalized statements.
        FFind.reset();
        FScan.reset();
        FInsert.reset();
        FTouch.reset();
        sqlite3_close_v2(FDb);
        FDb = nullptr;
        throw;
    }
}

TChecksumDb::~TChecksumDb() {
    // A read transaction that is still open is ended before the statements are released and the
    // connection closed.
    if (FReading)
        sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
    FFind.reset();
    FScan.reset();
    FInsert.reset();
    FTouch.reset();
    sqlite3_close_v2(FDb);
}

// Runs in autocommit after ending any read. Each row is created at most once per identity, even
// when several programs meet the same file system.
std::int64_t TChecksumDb::FileSystemId(const QString& identity) {
    EndRead();
    const QByteArray text = identity.toUtf8();
    // The first pass looks the identity up and inserts it if missing. The second pass reads the
    // row that now exists. If it is still absent, the table is treated as damaged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TStatement st;
        Check(sqlite3_prepare_v2(FDb, "SELECT id FROM filesystems WHERE identity = ?1", -1, &st.S, nullptr),
              "prepare");
        sqlite3_bind_text(st.S, 1, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st.S);
        Check(rc, "file system");
        if (rc == SQLITE_ROW)
            return sqlite3_column_int64(st.S, 0);
        if (attempt == 1)
            break;
        TStatement insert;
        // OR IGNORE lets a concurrent insert of the same identity win without error. The select
        // that follows then finds that row.
        Check(sqlite3_prepare_v2(FDb, "INSERT OR IGNORE INTO filesystems(identity) VALUES(?1)", -1, &insert.S,
                                 nullptr),
              "prepare");
        sqlite3_bind_text(insert.S, 1, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert.S), "file system");
    }
    throw TCacheError(TCacheError::TKind::Damaged, "a file system row cannot be found");
}

void TChecksumDb::StartRead() {
    // After FindsPerTransaction lookups the read transaction is committed and a new one begun. For
    // example, the 4097th find starts a fresh one, so the write-ahead log can be checkpointed
    // meanwhile.
    if (FReading && ++FFinds > FindsPerTransaction)
        EndRead();
    if (!FReading) {
        Exec("BEGIN");
        FReading = true;
        FFinds = 0;
    }
}

std::optional<TCacheEntry> TChecksumDb::Find(std::int64_t fileSystem, std::uint64_t inode) {
    StartRead();
    return FindRow(fileSystem, inode);
}

// The check value is verified over the raw bytes before any decoding. A row whose bytes changed is
// rejected as damaged rather than returned.
TCacheEntry TChecksumDb::RowEntry(sqlite3_stmt* s, int first, std::int64_t fileSystem, std::uint64_t inode) {
    TCacheEntry e;
    e.Key = {fileSystem, inode, sqlite3_column_int64(s, first), sqlite3_column_int64(s, first + 1),
             sqlite3_column_int64(s, first + 2)};
    e.SeenDay = static_cast<std::int32_t>(sqlite3_column_int64(s, first + 3));
    // The blobs are the statement's until it steps on.
    const QByteArrayView firstBlock = BlobView(s, first + 4);
    const QByteArrayView whole = BlobView(s, first + 5);
    const QByteArrayView tags = BlobView(s, first + 6);
    if (sqlite3_column_int64(s, first + 7) != CheckValue(e.Key, firstBlock, whole, tags))
        throw TCacheError(TCacheError::TKind::Damaged, "an entry does not match its check value");
    e.FirstBlock = Decode(firstBlock.data(), static_cast<int>(firstBlock.size()), true);
    e.WholeFile = Decode(whole.data(), static_cast<int>(whole.size()), false);
    // A digest column that matches its check value but has the wrong length is still rejected.
    if ((!firstBlock.isEmpty() && !e.FirstBlock) || (!whole.isEmpty() && !e.WholeFile))
        throw TCacheError(TCacheError::TKind::Damaged, "an entry holds a digest of the wrong length");
    if (!tags.isEmpty())
        e.Tags = tags.toByteArray();
    return e;
}

// The statement is reset before binding and again on every exit path, including a throw. This
// releases its hold on the read and on the blob memory.
std::optional<TCacheEntry> TChecksumDb::FindRow(std::int64_t fileSystem, std::uint64_t inode) {
    sqlite3_stmt* s = FFind->S;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, fileSystem);
    sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(inode));
    const int rc = sqlite3_step(s);
    Check(rc, "find");
    if (rc != SQLITE_ROW) {
        sqlite3_reset(s);
        return std::nullopt;
    }
    try {
        TCacheEntry e = RowEntry(s, 0, fileSystem, inode);
        sqlite3_reset(s);
        return e;
    } catch (...) {
        sqlite3_reset(s);
        throw;
    }
}

// A merge of the sorted inodes with the rows in the same order. Rows between wanted inodes are
// stepped over while they are few; past a longer stretch the scan seeks to the next wanted inode.
void TChecksumDb::FindMany(std::int64_t fileSystem, const std::vector<std::uint64_t>& inodes,
                           const std::function<void(std::size_t, TCacheEntry&&)>& found) {
    // How many unwanted rows the scan may step over before it seeks again.
    constexpr int MaxStepsOver = 32;
    StartRead();
    sqlite3_stmt* s = FScan->S;
    const auto order = [](std::uint64_t inode) {
        return static_cast<std::int64_t>(inode);
    };
    std::size_t k = 0;
    try {
        bool rowsLeft = true;
        while (k < inodes.size() && rowsLeft) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, fileSystem);
            sqlite3_bind_int64(s, 2, order(inodes[k]));
            // Worked case: for inodes 5, 7 and 900 over stored rows 5, 6, 7, 8 and upward, the
            // seek starts at 5. Row 5 gives found(0); row 6 is stepped over; row 7 gives found(1).
            // Rows from 8 on are stepped over until more than 32 pass, and then the outer loop
            // seeks straight to 900.
            for (int stepsOver = 0; k < inodes.size();) {
                const int rc = sqlite3_step(s);
                Check(rc, "find");
                // When no rows remain, none of the remaining wanted inodes is stored, so the outer
                // loop stops as well.
                if (rc != SQLITE_ROW) {
                    rowsLeft = false;
                    break;
                }
                const std::int64_t row = sqlite3_column_int64(s, 0);
                while (k < inodes.size() && order(inodes[k]) < row)
                    ++k; // not stored
                if (k < inodes.size() && order(inodes[k]) == row) {
                    // The row is decoded once, and each index asking for this inode receives its
                    // own copy.
                    const TCacheEntry e = RowEntry(s, 1, fileSystem, inodes[k]);
                    for (; k < inodes.size() && order(inodes[k]) == row; ++k) // hard links ask twice
                        found(k, TCacheEntry(e));
                    stepsOver = 0;
                } else if (++stepsOver > MaxStepsOver) {
                    break;
                }
            }
        }
    } catch (...) {
        sqlite3_reset(s);
        throw;
    }
    sqlite3_reset(s);
}

// The statement is reset before Check can throw, so it never stays mid-step after a failure.
void TChecksumDb::WriteOne(const TCacheEntry& e, std::int32_t today) {
    const QByteArray first = e.FirstBlock ? Encode(*e.FirstBlock, true) : QByteArray();
    const QByteArray whole = e.WholeFile ? Encode(*e.WholeFile, false) : QByteArray();
    sqlite3_stmt* s = FInsert->S;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, e.Key.FileSystem);
    sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(e.Key.Inode));
    sqlite3_bind_int64(s, 3, e.Key.Size);
    sqlite3_bind_int64(s, 4, e.Key.MTimeNs);
    sqlite3_bind_int64(s, 5, e.Key.CTimeNs);
    sqlite3_bind_int64(s, 6, today);
    BindBlob(s, 7, first);
    BindBlob(s, 8, whole);
    BindBlob(s, 9, e.Tags);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    Check(rc, "write");
}

void TChecksumDb::Write(std::vector<TCacheEntry>& entries, std::int32_t today) {
    const auto byId = [](const TCacheEntry& a, const TCacheEntry& b) {
        return std::tie(a.Key.FileSystem, a.Key.Inode) < std::tie(b.Key.FileSystem, b.Key.Inode);
    };
    // In key order the rows go to the end of their pages, which are then left full.
    std::stable_sort(entries.begin(), entries.end(), byId);
    // The same file learnt twice (its first block, later its whole content, or a hard link).
    std::vector<TCacheEntry> merged;
    merged.reserve(entries.size());
    for (TCacheEntry& e : entries) {
        // Same full key: each field present in the later entry overrides the earlier one. Fields
        // the later entry lacks are kept from the earlier one.
        if (!merged.empty() && merged.back().Key == e.Key) {
            TCacheEntry& m = merged.back();
            if (e.FirstBlock)
                m.FirstBlock = e.FirstBlock;
            if (e.WholeFile)
                m.WholeFile = e.WholeFile;
            if (!e.Tags.isEmpty())
                m.Tags = e.Tags;
        } else if (!merged.empty() && !byId(merged.back(), e)) {
            merged.back() = std::move(e); // the same inode with another key: the later one holds
        } else {
            merged.push_back(std::move(e));
        }
    }
    // Each chunk of RowsPerTransaction rows is its own transaction. For example, 45000 merged rows
    // commit as 20000, 20000 and 5000. If a chunk fails, only it is rolled back, and the earlier
    // chunks stay written.
    for (std::size_t from = 0; from < merged.size(); from += RowsPerTransaction) {
        Begin();
        try {
            for (std::size_t i = from; i < std::min(merged.size(), from + RowsPerTransaction); ++i)
                WriteOne(merged[i], today);
        } catch (...) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        Commit();
    }
}

// Touch is chunked and rolled back on failure the same way as Write.
void TChecksumDb::Touch(const std::vector<TCacheKey>& keys, std::int32_t today) {
    for (std::size_t from = 0; from < keys.size(); from += RowsPerTransaction) {
        Begin();
        try {
            for (std::size_t i = from; i < std::min(keys.size(), from + RowsPerTransaction); ++i) {
                sqlite3_stmt* s = FTouch->S;
                sqlite3_reset(s);
                sqlite3_bind_int64(s, 1, keys[i].FileSystem);
                sqlite3_bind_int64(s, 2, static_cast<std::int64_t>(keys[i].Inode));
                sqlite3_bind_int64(s, 3, today);
                const int rc = sqlite3_step(s);
                sqlite3_reset(s);
                Check(rc, "touch");
            }
        } catch (...) {
            sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        Commit();
    }
}

// Counts only pages in use: free pages are subtracted before multiplying by the page size.
std::int64_t TChecksumDb::DatabaseBytes() {
    EndRead();
    return (QueryInt("PRAGMA page_count") - QueryInt("PRAGMA freelist_count")) * QueryInt("PRAGMA page_size");
}

bool TChecksumDb::PruneDue(std::int32_t today, std::int64_t maxBytes) {
    // A missing 'pruned' row counts as day 0, so a new database is due at once.
    return QueryInt("SELECT coalesce(max(value), 0) FROM meta WHERE key = 'pruned'") < today ||
           DatabaseBytes() > maxBytes;
}

std::int64_t TChecksumDb::Prune(std::int32_t today, int maxAgeDays, std::int64_t maxBytes) {
    std::int64_t removed = 0;
    Begin();
    try {
        if (maxAgeDays > 0) {
            TStatement st;
            Check(sqlite3_prepare_v2(FDb, "DELETE FROM files WHERE seen < ?1", -1, &st.S, nullptr),
                  "prepare");
            // For example, with today 20000 and maxAgeDays 90, rows last seen before day 19910 are
            // removed.
            sqlite3_bind_int64(st.S, 1, static_cast<std::int64_t>(today) - maxAgeDays);
            Check(sqlite3_step(st.S), "prune");
            removed += sqlite3_changes(FDb);
        }
        const std::int64_t bytes = DatabaseBytes();
        if (bytes > maxBytes) {
            // The least recently used go first, down to nine tenths of the bound.
            const std::int64_t rows = QueryInt("SELECT count(*) FROM files");
            // Rows are assumed to be of similar size. For example, 100000 rows in 320 MB with a
            // 256 MB bound keep 100000 × 0.9 × 256 / 320 = 72000, so the 28000 least recently seen
            // rows go.
            const auto keep = static_cast<std::int64_t>(
                static_cast<double>(rows) * 0.9 * static_cast<double>(maxBytes) / static_cast<double>(bytes));
            TStatement st;
            Check(sqlite3_prepare_v2(FDb,
                                     "DELETE FROM files WHERE (fs, inode) IN (SELECT fs, inode FROM files "
                                     "ORDER BY seen LIMIT ?1)",
                                     -1, &st.S, nullptr),
                  "prepare");
            sqlite3_bind_int64(st.S, 1, rows - keep);
            Check(sqlite3_step(st.S), "prune");
            removed += sqlite3_changes(FDb);
        }
        TStatement st;
        // Recording today's date makes PruneDue false for the rest of the day, unless the database
        // grows past the bound.
        Check(sqlite3_prepare_v2(FDb, "INSERT OR REPLACE INTO meta(key, value) VALUES('pruned', ?1)", -1,
                                 &st.S, nullptr),
              "prepare");
        sqlite3_bind_int64(st.S, 1, today);
        Check(sqlite3_step(st.S), "prune");
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Commit();
    // The vacuum runs after the commit, so pages freed by the deletes are returned to the file
    // system rather than just added to the free list.
    Exec("PRAGMA incremental_vacuum");
    Exec("PRAGMA wal_checkpoint(TRUNCATE)"); // busy readers only delay it
    return removed;
}

TCacheStats TChecksumDb::Stats() {
    EndRead();
    TCacheStats s;
    s.Entries = QueryInt("SELECT count(*) FROM files");
    s.WithFirstBlock = QueryInt("SELECT count(*) FROM files WHERE first IS NOT NULL");
    s.WithWholeFile = QueryInt("SELECT count(*) FROM files WHERE whole IS NOT NULL");
    s.WithTags = QueryInt("SELECT count(*) FROM files WHERE tags IS NOT NULL");
    s.FileSystems = QueryInt("SELECT count(DISTINCT fs) FROM files");
    s.OldestDay = static_cast<std::int32_t>(QueryInt("SELECT coalesce(min(seen), 0) FROM files"));
    // Unlike DatabaseBytes, this is the size on disk, free pages and write-ahead log included.
    s.Bytes = QFileInfo(FPath).size() + QFileInfo(FPath + u"-wal"_s).size();
    return s;
}

// Both tables are emptied in one transaction. The meta table is kept, so the last prune date
// survives a clear.
void TChecksumDb::Clear() {
    Begin();
    try {
        Exec("DELETE FROM files");
        Exec("DELETE FROM filesystems");
    } catch (...) {
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Commit();
    Exec("PRAGMA incremental_vacuum");
    Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

} // namespace kestrix
