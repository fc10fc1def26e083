#include "cli/scanoptions.h"

#include "app/datafolders.h"
#include "app/searchsettings.h"
#include "app/settingsfile.h"
#include "cli/console.h"
#include "scan/maskparse.h"

#include <array>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kestrix::cli {

using namespace Qt::StringLiterals;

namespace {

struct TFlag {
    const char* Name;
    bool TSearchOptions::*Field;
    const char* Help;
};

constexpr std::array Flags{
    TFlag{"scan-subdirectories", &TSearchOptions::ScanSubdirectories, "descend into subfolders (on)"},
    TFlag{"avoid-recycle-bin", &TSearchOptions::AvoidRecycleBin, "leave out trash folders (on)"},
    TFlag{"skip-zero", &TSearchOptions::SkipZero, "leave out empty files (on)"},
    TFlag{"skip-sys-folders", &TSearchOptions::SkipSysFolders,
          "leave out /usr, /etc, /opt and the like (on)"},
    TFlag{"skip-sys-files", &TSearchOptions::SkipSysFiles, "leave out *.dll, *.sys … (on)"},
    TFlag{"skip-temp-files", &TSearchOptions::SkipTempFiles,
          "leave out /tmp, /var/tmp, $TMPDIR, ~/.cache (on)"},
    TFlag{"skip-hidden-files", &TSearchOptions::SkipHiddenFiles, "leave out files and folders named .* (on)"},
    TFlag{"skip-compressed-files", &TSearchOptions::SkipCompressedFiles, "leave out compressed files (off)"},
    TFlag{"source-target", &TSearchOptions::SourceTarget, "master select mode, see --master (off)"},
    TFlag{"compare-file-names", &TSearchOptions::CompareFileNames,
          "content modes also need equal names (off)"},
    TFlag{"compare-file-ext", &TSearchOptions::CompareFileExt, "name mode includes the extension (off)"},
    TFlag{"compare-file-size", &TSearchOptions::CompareFileSize, "name mode also needs equal sizes (off)"},
};

const QString ForbiddenMaskCharacters = u"\\/:\"<>"_s;

// "title,artist": the music tags compared; nothing when a name is unknown or none is given.
std::optional<TKSXColumnSet> ParseTags(const QString& text) {
    static constexpr std::array<std::pair<const char*, TKSXColumn>, 8> Names{{
        {"title", TKSXColumn::ecTagTitle},
        {"artist", TKSXColumn::ecTagArtist},
        {"album", TKSXColumn::ecTagAlbum},
        {"track", TKSXColumn::ecTagTrack},
        {"year", TKSXColumn::ecTagYear},
        {"genre", TKSXColumn::ecTagGenre},
        {"duration", TKSXColumn::ecTagDuration},
        {"bitrate", TKSXColumn::ecTagBitRate},
    }};
    TKSXColumnSet set = 0;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toLower();
        const auto it = std::find_if(Names.begin(), Names.end(),
                                     [&name](const auto& n) { return name == QLatin1StringView(n.first); });
        if (it == Names.end())
            return std::nullopt;
        set |= ColumnBit(it->second);
    }
    if (set == 0)
        return std::nullopt;
    return set;
}

std::optional<TCompareMode> ParseMode(const QString& text) {
    if (text == u"crc32")
        return TCompareMode::cmCRC32;
    if (text == u"bytes")
        return TCompareMode::cmByteByByte;
    if (text == u"name")
        return TCompareMode::cmFileName;
    if (text == u"music")
        return TCompareMode::cmMusicTags;
    return std::nullopt;
}

// "1.5KB", "10 MB", "300" (bytes).
std::optional<TSizeLimitInput> ParseSize(const QString& text) {
    static const QRegularExpression form(u"^\\s*([0-9]+(?:\\.[0-9]*)?)\\s*(B|KB|MB|GB)?\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    static const QStringList units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s};
    const QString unit = m.captured(2).toUpper();
    return TSizeLimitInput{true, m.captured(1), unit.isEmpty() ? 0 : static_cast<int>(units.indexOf(unit))};
}

bool MasksAreValid(const QString& text, QString& bad) {
    for (const QString& mask : ParseIncludeMasks(text))
        for (const QChar c : mask)
            if (ForbiddenMaskCharacters.contains(c)) {
                bad = mask;
                return false;
            }
    return true;
}

QString AbsoluteFolder(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<QString> CheckFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return u"Folder \"%1\" does not exist."_s.arg(path);
    if (!info.isDir())
        return u"\"%1\" is not a folder."_s.arg(path);
    if (!info.isReadable() || !info.isExecutable())
        return u"Folder \"%1\" cannot be read (permission denied)."_s.arg(path);
    return std::nullopt;
}

bool ApplyLogEvents(const QString& list, std::uint16_t& mask) {
    TLogEventSettings events;
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        const bool all = n == u"all";
        bool known = all;
        auto set = [&](const char* key, bool& field) {
            if (all || n == QLatin1StringView(key)) {
                field = true;
                known = true;
            }
        };
        set("file-found", events.FileFound);
        set("file-skipped", events.FileSkipped);
        set("folder-scanned", events.FolderScanned);
        set("folder-skipped", events.FolderSkipped);
        if (!known)
            return false;
    }
    mask = LogEventMask(events);
    return true;
}

} // namespace

QString TakeSettingsPath(QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--settings" && i + 1 < arguments.size()) {
            const QString path = arguments[i + 1];
            arguments.remove(i, 2);
            return path;
        }
        if (arguments[i].startsWith(u"--settings="_s)) {
            const QString path = arguments[i].mid(11);
            arguments.remove(i);
            return path;
        }
    }
    return DefaultSettingsFilePath();
}

QString ScanHelpText() {
    QString text =
        u"Usage: kestrix-cli scan [options] FOLDER...\n"
        "Searches the folders for duplicate files and prints the groups and the statistics.\n\n"
        "Options not given here come from the settings file.\n\n"
        "Options:\n"
        "  --settings FILE                settings file (default: the user's Kestrix.ini)\n"
        "  --mode crc32|bytes|name|music  compare mode (default bytes)\n"
        "  --tags LIST                    music mode: the tags that must be equal, from title, artist,\n"
        "                                 album, track, year, genre, duration, bitrate (default: the\n"
        "                                 settings' choice, title,artist)\n"
        "  --include MASKS                include masks separated by ; , or | (default *.*)\n"
        "  --exclude MASKS                exclude masks, matched against the full path\n"
        "  --min-size N[B|KB|MB|GB]       leave out smaller files (N may have decimals)\n"
        "  --max-size N[B|KB|MB|GB]       leave out larger files\n"
        "  --exclude-dir DIR              leave out a folder (repeatable)\n"
        "  --master DIR                   master folder (repeatable; with --source-target)\n"
        "  --search-range DIR             search-range folder (repeatable; with --source-target)\n"
        "  --list-file FILE               search the files listed in FILE (one path a line) instead\n"
        "  --log-dir DIR                  write the day's scan log into DIR\n"
        "  --log-events LIST              also log file-found,file-skipped,folder-scanned,\n"
        "                                 folder-skipped, or all\n"
        "  --format text|csv|json         how the groups are printed (default text)\n"
        "  --threads N                    threads that read files in the content modes\n"
        "                                 (default: one per core; 1 reads in list order)\n"_s;
    for (const TFlag& f : Flags)
        text += u"  --%1 / --no-%1\n      %2\n"_s.arg(QLatin1StringView(f.Name), QString::fromUtf8(f.Help));
    text += u"\nExit status: 0 done, 1 bad input (the message says why), 2 usage error, "
            "130 interrupted.\n"_s;
    return text;
}

std::optional<TScanCommand> ParseScanCommand(const QStringList& givenArguments, int& exitCode,
                                             bool tagEngineAvailable) {
    QStringList arguments = givenArguments;
    TKestrixSettings settings = LoadSettingsFile(TakeSettingsPath(arguments));
    if (!tagEngineAvailable && settings.CompareMode == TCompareMode::cmMusicTags)
        settings.CompareMode = TCompareMode::cmCRC32; // as the window does without the tag library
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued{u"mode"_s,     u"include"_s,    u"exclude"_s,      u"min-size"_s,
                             u"max-size"_s, u"master"_s,     u"search-range"_s, u"list-file"_s,
                             u"log-dir"_s,  u"log-events"_s, u"exclude-dir"_s,  u"format"_s,
                             u"threads"_s,  u"tags"_s};
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), u"value"_s));
    for (const TFlag& f : Flags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(f.Name)));
        parser.addOption(QCommandLineOption(u"no-"_s + QString::fromLatin1(f.Name)));
    }
    auto usage = [&](const QString& message) -> std::optional<TScanCommand> {
        PrintError(message + u"\nSee kestrix-cli scan --help."_s);
        exitCode = ExitUsage;
        return std::nullopt;
    };
    auto bad = [&](const QString& message) -> std::optional<TScanCommand> {
        PrintError(message);
        exitCode = ExitBadInput;
        return std::nullopt;
    };
    if (!parser.parse(QStringList{u"kestrix-cli"_s} + arguments))
        return usage(parser.errorText());

    TScanCommand cmd;
    cmd.Options = SearchOptionsFromSettings(settings);
    if (settings.LoggingEnabled) {
        cmd.LogDir = settings.LogDirectory;
        cmd.LogEventMask = settings.LogEventMask;
    }
    TSearchOptions& o = cmd.Options;
    for (const TFlag& f : Flags) {
        if (parser.isSet(QString::fromLatin1(f.Name)))
            o.*f.Field = true;
        if (parser.isSet(u"no-"_s + QString::fromLatin1(f.Name)))
            o.*f.Field = false;
    }
    if (parser.isSet(u"mode"_s)) {
        const auto mode = ParseMode(parser.value(u"mode"_s));
        if (!mode)
            return usage(
                u"Unknown mode \"%1\"; use crc32, bytes, name or music."_s.arg(parser.value(u"mode"_s)));
        if (*mode == TCompareMode::cmMusicTags && !tagEngineAvailable)
            return bad(u"Music mode is not available: the tag library libsonvera.so.1 was not found."_s);
        if (*mode != o.CompareMode)
            o.FileTypes = StoredIncludeMasks(settings, *mode);
        o.CompareMode = *mode;
    }
    if (parser.isSet(u"tags"_s)) {
        const auto tags = ParseTags(parser.value(u"tags"_s));
        if (!tags)
            return usage(
                u"--tags: \"%1\" is not a list of title, artist, album, track, year, genre, duration, "
                "bitrate."_s.arg(parser.value(u"tags"_s)));
        o.CompareColumns = *tags;
    }
    if (parser.isSet(u"format"_s)) {
        const auto format = ParseOutputFormat(parser.value(u"format"_s));
        if (!format)
            return usage(u"Unknown format \"%1\"; use text, csv or json."_s.arg(parser.value(u"format"_s)));
        cmd.Format = *format;
    }
    if (parser.isSet(u"threads"_s)) {
        bool ok = false;
        const int threads = parser.value(u"threads"_s).toInt(&ok);
        if (!ok || threads < 1 || threads > 64)
            return usage(
                u"--threads: \"%1\" is not a number from 1 to 64."_s.arg(parser.value(u"threads"_s)));
        o.CompareThreads = threads;
    }
    if (parser.isSet(u"include"_s))
        o.FileTypes = parser.value(u"include"_s);
    if (parser.isSet(u"exclude"_s))
        o.ExcludeTypes = parser.value(u"exclude"_s);
    QString badMask;
    if (!MasksAreValid(o.FileTypes, badMask) || !MasksAreValid(o.ExcludeTypes, badMask))
        return bad(
            u"Please remove following symbols from the mask: \\ / : \" < > |  (in \"%1\")"_s.arg(badMask));
    for (const auto& [name, limit] :
         {std::pair{u"min-size"_s, &o.MinSize}, std::pair{u"max-size"_s, &o.MaxSize}}) {
        if (!parser.isSet(name))
            continue;
        const auto size = ParseSize(parser.value(name));
        if (!size)
            return bad(
                u"--%1: \"%2\" is not a size; write a number with an optional unit B, KB, MB or GB."_s.arg(
                    name, parser.value(name)));
        *limit = *size;
    }
    if (parser.isSet(u"log-events"_s) && !ApplyLogEvents(parser.value(u"log-events"_s), cmd.LogEventMask))
        return usage(u"--log-events: unknown event in \"%1\"."_s.arg(parser.value(u"log-events"_s)));
    if (parser.isSet(u"log-dir"_s))
        cmd.LogDir = parser.value(u"log-dir"_s);
    o.ListFile = parser.value(u"list-file"_s);
    if (!o.ListFile.isEmpty() && !QFileInfo(o.ListFile).isFile())
        return bad(u"List file \"%1\" does not exist."_s.arg(o.ListFile));

    QStringList roots = parser.positionalArguments();
    QStringList excluded = parser.values(u"exclude-dir"_s);
    if (o.SourceTarget) {
        roots += parser.values(u"master"_s);
        excluded += parser.values(u"search-range"_s);
        if (roots.isEmpty())
            roots = settings.SourceDirectories;
        if (excluded.isEmpty())
            excluded = settings.TargetDirectories;
        if (roots.isEmpty() || excluded.isEmpty())
            return usage(u"--source-target needs at least one --master and one --search-range folder."_s);
    } else if (parser.isSet(u"master"_s) || parser.isSet(u"search-range"_s)) {
        return usage(u"--master and --search-range need --source-target."_s);
    }
    if (!o.SourceTarget && roots.isEmpty()) {
        roots = settings.Directories;
        if (!parser.isSet(u"exclude-dir"_s))
            excluded = settings.ExcludeDirectories;
    }
    if (roots.isEmpty() && o.ListFile.isEmpty())
        return usage(u"Name one or more folders to search."_s);
    for (const QString& folder : o.SourceTarget ? roots + excluded : roots)
        if (const auto problem = CheckFolder(folder))
            return bad(*problem);
    o.Directories.clear();
    o.ExcludeDirectories.clear();
    for (const QString& r : roots)
        o.Directories << AbsoluteFolder(r);
    for (const QString& e : excluded)
        o.ExcludeDirectories << AbsoluteFolder(e);
    return cmd;
}

} // namespace kestrix::cli
