/*
 * Drives the tag engine's per-family functions the way the program does. TagFunctionOf maps a
 * family to one function of the engine's interface, and Engine holds one handle from
 * InitializeTagEngine for its whole life. Read makes two calls through the same function: the
 * first, through Sizes, passes the path with null buffers so that only the text counts come back.
 * The second passes a null path with buffers of those counts, then turns each buffer into a
 * QString and marks any buffer whose last unit is not a terminator.
 */
#include "tagcalls.h"

#include <stdexcept>
#include <vector>

namespace sonvera::test {

TagFunctionType TagFunctionOf(Family family) {
    switch (family) {
    case Family::MPEG:
        return MPEGTags;
    case Family::WMA:
        return WMATags;
    case Family::OggVorbis:
        return OggVorbisTags;
    case Family::FLAC:
        return FLACTags;
    case Family::RealMedia:
        return RealMediaTags;
    }
    // Reached only for a value outside the enum; callers call the result without a check, so they
    // must pass a listed family.
    return nullptr;
}

Engine::Engine() : FHandle(InitializeTagEngine()) {
    if (FHandle == nullptr)
        throw std::runtime_error("InitializeTagEngine failed");
}

Engine::~Engine() {
    UninitializeTagEngine(FHandle);
}

std::u16string Utf16Path(const QString& path) {
    return path.toStdU16String();
}

std::int32_t Engine::Sizes(Family family, const QString& path, Counts& counts, Tags* numbers) {
    Tags scratch;
    // When the caller wants no numbers, they land in a local Tags that is thrown away.
    Tags& out = numbers != nullptr ? *numbers : scratch;
    const std::u16string name = Utf16Path(path);
    return TagFunctionOf(family)(FHandle, name.c_str(), &out.Duration, &out.Track, &out.BitRate, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, &counts.Title, &counts.Album,
                                 &counts.Artist, &counts.Genre, &counts.Year);
}

Tags Engine::Read(Family family, const QString& path) {
    Tags tags;
    Counts counts;
    tags.Result = Sizes(family, path, counts, &tags);
    // A nonzero result from the sizing call is returned as it is, with every text left empty.
    if (tags.Result != 0)
        return tags;
    // Filled with a non-null unit so that a missing terminator shows.
    const auto buffer = [](std::int32_t count) {
        // A count of zero gives an empty vector, and its text then reads as missing a terminator.
        return std::vector<char16_t>(std::size_t(count), u'\xFFFF');
    };
    auto title = buffer(counts.Title), album = buffer(counts.Album), artist = buffer(counts.Artist),
         genre = buffer(counts.Genre), year = buffer(counts.Year);
    // The path is null here, so this call leans on the same handle having just had the Sizes call;
    // the two calls must stay in this order.
    tags.Result =
        TagFunctionOf(family)(FHandle, nullptr, &tags.Duration, &tags.Track, &tags.BitRate, title.data(),
                              album.data(), artist.data(), genre.data(), year.data(), &counts.Title,
                              &counts.Album, &counts.Artist, &counts.Genre, &counts.Year);
    const auto text = [](const std::vector<char16_t>& units) {
        if (units.empty() || units.back() != 0)
            return QStringLiteral("<no terminating null>");
        // Only the last unit, the terminator, is dropped; any earlier null unit stays in the text.
        return QString::fromUtf16(units.data(), qsizetype(units.size()) - 1);
    };
    tags.Title = text(title);
    tags.Album = text(album);
    tags.Artist = text(artist);
    tags.Genre = text(genre);
    tags.Year = text(year);
    return tags;
}

} // namespace sonvera::test
