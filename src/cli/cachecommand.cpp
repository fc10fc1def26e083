/*
 * Runs the cache subcommand. The arguments are read against CacheSyntax, exactly one of --stats,
 * --prune and --clear is required, the settings are loaded for the prune bounds, and a TChecksumDb
 * at the default path does the work. Any TCacheError is printed; with --clear, a damaged database
 * file and its -wal and -shm companions are deleted instead.
 */
#include "cli/cachecommand.h"

#include "cli/clisettings.h"
#include "cli/console.h"
#include "cli/options.h"
#include "core/base/sizetext.h"
#include "core/cache/checksumcache.h"
#include "core/cache/checksumdb.h"

#include <QDate>
#include <QFile>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

const QString CacheUsage =
    u"Usage: kestrix-cli cache --stats | --prune | --clear [--settings FILE]\n"
    "The checksum cache ($XDG_CACHE_HOME/kestrix/checksums.db) keeps what searches read of\n"
    "files, for searches of the same files unchanged.\n\n"_s;

// The same description serves both the help text and the argument parsing, so both list the same
// options.
TCommandSyntax CacheSyntax() {
    return {
        u"cache"_s,
        CacheUsage,
        {{u"stats"_s, {}, u"print what the cache holds"_s},
         {u"prune"_s,
          {},
          u"remove entries unused for longer than the setting\nChecksumCache/DaysToKeep and the least recently used\nbeyond ChecksumCache/MaxSizeMB"_s},
         {u"clear"_s, {}, u"remove every entry"_s},
         SettingsOption()},
        false,
        {},
        {}};
}

} // namespace

QString CacheHelpText() {
    return HelpText(CacheSyntax());
}

int RunCacheCommand(QStringList args, TOutput& out) {
    int exitCode = ExitOk;
    const auto given = ReadArguments(CacheSyntax(), args, out, exitCode);
    if (!given)
        return exitCode;
    QStringList chosen;
    // Counts the chosen operations; none, or two as in "--stats --clear", is a usage error.
    for (const QString& name : {u"stats"_s, u"prune"_s, u"clear"_s})
        if (given->IsSet(name))
            chosen << u"--"_s + name;
    if (chosen.size() != 1) {
        PrintUsageError(u"cache"_s, u"cache needs one of --stats, --prune, --clear."_s);
        return ExitUsage;
    }
    // The settings are loaded for every operation, so a broken settings file named on purpose
    // stops even --stats.
    const auto settings = LoadCliSettings(SettingsChoiceOf(*given), exitCode);
    if (!settings)
        return exitCode;
    const QString path = DefaultChecksumCachePath();
    const QString what = chosen.first();
    // A cache that does not exist yet is reported without opening the database.
    if (what == u"--stats" && !QFile::exists(path)) {
        out.Line(u"Checksum cache: %1 (none yet)"_s.arg(path));
        return ExitOk;
    }
    try {
        TChecksumDb db(path);
        if (what == u"--clear") {
            db.Clear();
            out.Line(u"The checksum cache is empty."_s);
        } else if (what == u"--prune") {
            // The size bound in bytes is MB << 20, with at least 1 MB: 256 gives 268435456, and 0
            // or less gives 1048576.
            const std::int64_t removed =
                db.Prune(TodayNumber(), settings->ChecksumCacheDays,
                         std::int64_t{std::max(1, settings->ChecksumCacheMaxSizeMB)} << 20);
            out.Line(u"Entries removed: %1"_s.arg(removed));
        } else {
            const TCacheStats s = db.Stats();
            out.Line(u"Checksum cache: %1"_s.arg(path));
            out.Line(u"Entries: %1 (first blocks: %2, whole files: %3, music tags: %4)"_s.arg(s.Entries)
                         .arg(s.WithFirstBlock)
                         .arg(s.WithWholeFile)
                         .arg(s.WithTags));
            out.Line(u"File systems: %1"_s.arg(s.FileSystems));
            out.Line(
                u"Size: %1 bytes (%2 per entry)"_s.arg(s.Bytes).arg(s.Entries > 0 ? s.Bytes / s.Entries : 0));
            if (s.Entries > 0)
                out.Line(u"Least recently used: %1"_s.arg(
                    QDate(1970, 1, 1).addDays(s.OldestDay).toString(Qt::ISODate)));
        }
    } catch (const TCacheError& e) {
        PrintError(
            u"The checksum cache \"%1\" cannot be used: %2"_s.arg(path, QString::fromStdString(e.what())));
        if (what == u"--clear" && e.Kind == TCacheError::TKind::Damaged) {
            bool removed = QFile::remove(path);
            for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
                removed = (!QFile::exists(path + suffix) || QFile::remove(path + suffix)) && removed;
            if (removed) {
                out.Line(u"The damaged checksum cache was removed."_s);
                return ExitOk;
            }
        }
        return ExitBadInput;
    }
    return ExitOk;
}

} // namespace kestrix::cli
