#pragma once

// Each comparator written once, over a source that reads the records and compares their texts.
// The direct source compares two records as they are; the sort source (sortkeys.h) reads
// precomputed collation keys. A source S provides:
//   S::Item                      how a record is addressed
//   s.Rec(item)                  the record
//   s.Name(a, b), s.Folder(a, b) text comparisons of Name and of the folder, -1/0/1
//   s.Tag(tag, a, b)             text comparison of one music tag
//   s.Columns()                  the music-tag columns to compare

#include "core/compare/comparators.h"
#include "core/scan/filetime.h"

#include <cstdint>
#include <utility>

namespace kestrix::comparelogic {

enum class TTagText : std::uint8_t { Title, Artist, Album, Year, Genre };
inline constexpr int TagTextCount = 5;

inline const QString& TagTextOf(const TAudioInfo& info, TTagText tag) {
    switch (tag) {
    case TTagText::Title:
        return info.Title;
    case TTagText::Artist:
        return info.Artist;
    case TTagText::Album:
        return info.Album;
    case TTagText::Year:
        return info.Year;
    case TTagText::Genre:
        break;
    }
    return info.Genre;
}

template <class T> constexpr int Sign(T a, T b) {
    return (a > b) - (a < b);
}
constexpr int Directed(int r, bool descending) {
    return descending ? -r : r;
}
constexpr std::uint64_t SizeKey(std::int64_t size) {
    return static_cast<std::uint64_t>(size);
}
// Path index as the last key that never calls two files equal.
constexpr int PathNeverEqual(std::int32_t a, std::int32_t b) {
    return a > b ? 1 : -1;
}

template <class S, class I> int ByTime(const S& s, I a, I b, bool desc) {
    return Directed(Sign(FileTimeNs(s.Rec(a)), FileTimeNs(s.Rec(b))), desc);
}

template <class S, class I> int ByFolder(const S& s, I a, I b, bool desc) {
    return Directed(s.Folder(a, b), desc);
}

template <class S, class I> int ByNameAndFolder(const S& s, I a, I b, bool desc) {
    int r = s.Name(a, b);
    if (r == 0)
        r = PathNeverEqual(s.Rec(a).PathInd, s.Rec(b).PathInd);
    return Directed(r, desc);
}

template <class S, class I> int BySize(const S& s, I a, I b, bool desc) {
    return Directed(Sign(SizeKey(s.Rec(a).Size), SizeKey(s.Rec(b).Size)), desc);
}

template <class S, class I> int BySizeAndName(const S& s, I a, I b, bool desc) {
    const TFileInfoType& x = s.Rec(a);
    const TFileInfoType& y = s.Rec(b);
    if (const int r = Sign(SizeKey(x.Size), SizeKey(y.Size)))
        return Directed(r, desc);
    if (const int r = s.Name(a, b))
        return r;
    return PathNeverEqual(x.PathInd, y.PathInd);
}

template <class S, class I> int ByCandidate(const S& s, I a, I b, bool desc) {
    const TFileInfoType& x = s.Rec(a);
    const TFileInfoType& y = s.Rec(b);
    if (const int r = Sign(int(x.PreChecked), int(y.PreChecked)))
        return Directed(r, desc);
    if (const int r = Sign(y.PathInd, x.PathInd))
        return Directed(r, desc);
    return s.Name(a, b);
}

template <class S, class I> int ByChecksum(const S& s, I a, I b, bool desc) {
    const TFileInfoType& x = s.Rec(a);
    const TFileInfoType& y = s.Rec(b);
    if (const int r = Sign(x.Crc32, y.Crc32))
        return Directed(r, desc);
    if (const int r = Sign(y.PathInd, x.PathInd))
        return Directed(r, desc);
    return s.Name(a, b);
}

template <class S, class I> int ByMusicTags(const S& s, I a, I b, bool desc) {
    const TKSXColumnSet columns = s.Columns();
    const TAudioInfo& x = s.Rec(a).AudioInfo.get();
    const TAudioInfo& y = s.Rec(b).AudioInfo.get();
    const auto chosen = [columns](TKSXColumn c) {
        return HasColumn(columns, c);
    };
    int r = 0;
    if (chosen(TKSXColumn::ecTagTitle))
        r = s.Tag(TTagText::Title, a, b);
    if (r == 0 && chosen(TKSXColumn::ecTagArtist))
        r = s.Tag(TTagText::Artist, a, b);
    if (r == 0 && chosen(TKSXColumn::ecTagAlbum))
        r = s.Tag(TTagText::Album, a, b);
    if (r == 0 && chosen(TKSXColumn::ecTagTrack))
        r = Sign(x.Track, y.Track);
    if (r == 0 && chosen(TKSXColumn::ecTagYear))
        r = s.Tag(TTagText::Year, a, b);
    if (r == 0 && chosen(TKSXColumn::ecTagGenre))
        r = s.Tag(TTagText::Genre, a, b);
    if (r == 0 && chosen(TKSXColumn::ecTagDuration))
        r = Sign(x.Duration, y.Duration);
    if (r == 0 && chosen(TKSXColumn::ecTagBitRate))
        r = Sign(x.BitRate, y.BitRate);
    if (r == 0)
        r = Sign(s.Rec(a).PathInd, s.Rec(b).PathInd);
    return Directed(r, desc);
}

template <class S, class I> int ByBitRate(const S& s, I a, I b, bool desc) {
    const TFileInfoType& x = s.Rec(a);
    const TFileInfoType& y = s.Rec(b);
    if (const int r = Sign(x.AudioInfo->BitRate, y.AudioInfo->BitRate))
        return Directed(r, desc);
    return Sign(x.PathInd, y.PathInd);
}

// Calls f with a callable cmp(a, b) for the chosen comparator over source s, so that loops over
// many comparisons are compiled once per comparator instead of dispatching per call.
template <class S, class F> decltype(auto) WithComparator(TComparator c, const S& s, bool desc, F&& f) {
    using I = typename S::Item;
    switch (c) {
    case TComparator::OrderByTime:
        return f([&s, desc](I a, I b) { return ByTime(s, a, b, desc); });
    case TComparator::OrderByFolder:
        return f([&s, desc](I a, I b) { return ByFolder(s, a, b, desc); });
    case TComparator::OrderByNameAndFolder:
        return f([&s, desc](I a, I b) { return ByNameAndFolder(s, a, b, desc); });
    case TComparator::OrderBySize:
        return f([&s, desc](I a, I b) { return BySize(s, a, b, desc); });
    case TComparator::OrderBySizeAndName:
        return f([&s, desc](I a, I b) { return BySizeAndName(s, a, b, desc); });
    case TComparator::OrderByCandidate:
        return f([&s, desc](I a, I b) { return ByCandidate(s, a, b, desc); });
    case TComparator::OrderByChecksum:
        return f([&s, desc](I a, I b) { return ByChecksum(s, a, b, desc); });
    case TComparator::OrderByMusicTags:
        return f([&s, desc](I a, I b) { return ByMusicTags(s, a, b, desc); });
    case TComparator::OrderByBitRate:
        break;
    }
    return f([&s, desc](I a, I b) { return ByBitRate(s, a, b, desc); });
}

} // namespace kestrix::comparelogic
