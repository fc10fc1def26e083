/*
 * Describes the result list's columns. Each ordinal of TKSXColumn indexes KSXColumns for its name
 * and default width. A column set is a 32-bit mask with one bit per ordinal, and the per-mode
 * column sets are such masks, written as hex literals whose ordinals the trailing comments name,
 * so they must change with the enum.
 */
#pragma once

#include <array>
#include <cstdint>

namespace kestrix {

enum class TKSXColumn : int {
    ecFileName = 0,
    ecFilePath,
    ecDupGroup,
    ecFileSize,
    ecLastModified,
    ecCRC,
    ecTagTitle,
    ecTagArtist,
    ecTagAlbum,
    ecTagTrack,
    ecTagYear,
    ecTagGenre,
    ecTagDuration,
    ecTagBitRate,
    ecEmailFrom,
    ecEmailTo,
    ecEmailSubject,
    ecEmailRcvDate,
    // The picture mode's own: a small picture, the distance from the group's reference, W × H.
    ecPicture,
    ecPicDistance,
    ecPicDimensions,
};
// Must equal the number of enumerators (ordinals 0 to 20) and of KSXColumns entries; the 32-bit
// set can hold at most 32 columns.
inline constexpr int KSXColumnCount = 21;

// A set of columns: bit n stands for the column of ordinal n.
using TKSXColumnSet = std::uint32_t;
// E.g. ecTagTitle, ordinal 6, gives bit 0x40.
constexpr TKSXColumnSet ColumnBit(TKSXColumn c) {
    return TKSXColumnSet{1} << static_cast<int>(c);
}
constexpr bool HasColumn(TKSXColumnSet set, TKSXColumn c) {
    return (set & ColumnBit(c)) != 0;
}

// The table below gives only a name and a width, so every column starts with all three visibility
// flags off.
struct TKSXColumnInfo {
    const char* DKLConst;
    int Width;
    bool Visible = false;
    bool MTMVisible = false;
    bool EmailVisible = false;
};

inline constexpr std::array<TKSXColumnInfo, KSXColumnCount> KSXColumns{{
    {"ColFileName", 200},     {"ColPath", 250},         {"ColDupGroup", 80},   {"ColSize", 100},
    {"ColModified", 100},     {"ColCRC", 50},           {"ColTitle", 250},     {"ColArtist", 250},
    {"ColAlbum", 250},        {"ColTrack", 50},         {"ColYear", 50},       {"ColGenre", 50},
    {"ColDuration", 80},      {"ColBitRate", 50},       {"ColEmailFrom", 150}, {"ColEmailTo", 150},
    {"ColEmailSubject", 150}, {"ColEmailRcvDate", 100}, {"ColPicture", 72},    {"ColDistance", 70},
    {"ColDimensions", 110},
}};

// Each literal is the OR of ColumnBit over the listed ordinals: 0x3C000 is bits 14 to 17, the four
// email columns, and 0x1C0000 is bits 18 to 20.
inline constexpr TKSXColumnSet FileModeColumns = 0x3F;                         // ordinals 0..5
inline constexpr TKSXColumnSet MusicModeColumns = 0x3FFF;                      // ordinals 0..13
inline constexpr TKSXColumnSet OutlookModeColumns = 0x2 | 0x4 | 0x8 | 0x3C000; // 1, 2, 3, 14..17
inline constexpr TKSXColumnSet PictureModeColumns = 0x1F | 0x1C0000;           // 0..4, 18..20
inline constexpr TKSXColumnSet DefaultMusicCompareColumns =
    ColumnBit(TKSXColumn::ecTagTitle) | ColumnBit(TKSXColumn::ecTagArtist);

} // namespace kestrix
