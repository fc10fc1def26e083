/*
 * Builds inputs for the sort tests. Rec with MakeFile gives a record with only the fields the
 * comparators read. FixturePaths is a shared path table whose folders differ only by case or
 * accent. AllMusicTags turns on every tag column. RandomFiles draws records from small pools so
 * that keys tie and tie-breaks get exercised. PathInd values from both builders index into
 * FixturePaths.
 */
#pragma once

#include "core/compare/comparators.h"
#include "core/scan/filerecords.h"

#include <cstdint>
#include <random>

namespace kestrix::test {

// The fields of a file record the comparators read; the rest stay zero.
struct Rec {
    std::int32_t Time = 0;
    std::int64_t Size = 0;
    std::uint32_t Crc = 0;
    const char* Name = "";
    std::int32_t Path = 0;
    bool Pre = false;
    std::int32_t BitRate = 0;
    // The default is TFileInfoType::NoMTime rather than zero, so a record built without a time
    // keeps the "no modification time" marker.
    std::int64_t MTimeNs = TFileInfoType::NoMTime;
};

inline TFileInfoType MakeFile(const Rec& r) {
    TFileInfoType f;
    f.Time = r.Time;
    f.MTimeNs = r.MTimeNs;
    f.Size = r.Size;
    f.Crc32 = r.Crc;
    f.Name = QString::fromUtf8(r.Name);
    f.PathInd = r.Path;
    f.PreChecked = r.Pre;
    // A zero bit rate leaves AudioInfo unedited, so a record can have no audio info at all.
    if (r.BitRate != 0)
        f.AudioInfo.edit().BitRate = r.BitRate;
    return f;
}

// The table is built once on first use and returned by reference, so a TCompareContext can keep
// its address. It holds six folders, matching the 0–5 PathInd range in RandomFiles.
inline const TPathTable& FixturePaths() {
    static const TPathTable paths = [] {
        TPathTable p;
        for (const char* folder : {"/b/", "/A/", "/a/", "/é/", "/e/", "/Z/"})
            p.push_back(QString::fromUtf8(folder));
        return p;
    }();
    return paths;
}

inline constexpr TKSXColumnSet AllMusicTags =
    ColumnBit(TKSXColumn::ecTagTitle) | ColumnBit(TKSXColumn::ecTagArtist) |
    ColumnBit(TKSXColumn::ecTagAlbum) | ColumnBit(TKSXColumn::ecTagTrack) | ColumnBit(TKSXColumn::ecTagYear) |
    ColumnBit(TKSXColumn::ecTagGenre) | ColumnBit(TKSXColumn::ecTagDuration) |
    ColumnBit(TKSXColumn::ecTagBitRate);

// Records drawn from small pools so that every key ties often and every tie-break is reached:
// case variants, accents, an empty name, sizes above 2^63, checksums above 2^31. DuplicateNum
// holds the record's original position, to tell records apart after a sort.
inline TFileList RandomFiles(std::size_t count, std::uint32_t seed) {
    static const char* const names[] = {"a", "A", "b", "é", "E", "ß", "ss", "Öl", "ol", "", "Zeta", "zeta"};
    static const char* const tags[] = {"", "x", "X", "y", "Ü"};
    // The pool includes the negative values -1 and INT64_MIN alongside ordinary sizes.
    static const std::int64_t sizes[] = {0, 1, 300, -1, INT64_MIN, 1 << 20};
    // Values on both sides of 2^31 check that checksums are compared over their full unsigned
    // range.
    static const std::uint32_t crcs[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    static const std::int32_t times[] = {0, 1, -5, 0x7FFF0000};
    static const double durations[] = {0.0, 180.0, 180.5};
    std::mt19937 rng(seed);
    // Each draw is uniform over the whole pool, from index 0 to size − 1.
    auto pick = [&rng](const auto& pool) {
        return pool[std::uniform_int_distribution<std::size_t>(0, std::size(pool) - 1)(rng)];
    };
    auto text = [&](const auto& pool) {
        return QString::fromUtf8(pick(pool));
    };
    TFileList files(count);
    for (std::size_t i = 0; i < count; ++i) {
        TFileInfoType& f = files[i];
        f.Time = pick(times);
        f.Size = pick(sizes);
        f.Crc32 = pick(crcs);
        f.Name = text(names);
        f.PathInd = std::uniform_int_distribution<std::int32_t>(0, 5)(rng);
        f.PreChecked = rng() % 2 == 0;
        f.DuplicateNum = static_cast<std::int32_t>(i);
        // About one record in four gets no audio info, so records with and without tags are mixed
        // in one list.
        if (rng() % 4 != 0) {
            TAudioInfo& a = f.AudioInfo.edit();
            a.Title = text(tags);
            a.Artist = text(tags);
            a.Album = text(tags);
            a.Year = text(tags);
            a.Genre = text(tags);
            a.Track = static_cast<std::int32_t>(rng() % 3);
            // Bit rates are 0, 64 or 128 and tracks 0–2, so these keys tie often.
            a.BitRate = static_cast<std::int32_t>(rng() % 3) * 64;
            a.Duration = pick(durations);
        }
    }
    return files;
}

} // namespace kestrix::test
