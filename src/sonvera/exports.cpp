/*
 * Exposes a SonveraTagEngine's tag readers through C functions: one pair creates and frees the
 * engine, five tag functions each use one format's reader, and GetGenreName looks up a genre's
 * name. Every tag function goes through TagFunction. It reports each text's needed size through
 * the count pointers, so a caller can call again with larger buffers, passing a null path to reuse
 * the file already read.
 */
#include "genres.h"
#include "sonvera.h"
#include "tagvalues.h"
#include "textcodec.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

using namespace sonvera;

// The caller's output pointers, with the texts in the order of the texts array in TagFunction; the
// exported functions take genre before year, and the braces in TagFunction swap them into this
// order.
struct Outputs {
    double* Duration;
    std::int32_t* Track;
    std::int32_t* BitRate;
    // Title, album, artist, year, genre.
    std::array<char16_t*, 5> Buffers;
    std::array<std::int32_t*, 5> Counts;
};

// The pattern of the five tag functions: read (unless the path is null), check validity, size
// every text, and copy only when every buffer given is large enough. An error ends the call
// with the result reached so far; no exception leaves it, which is what keeps the exports safe.
template <typename Reader>
std::int32_t TagFunction(SonveraTagEngine* engine, Reader SonveraTagEngine::*member, const char16_t* path,
                         double* duration, std::int32_t* track, std::int32_t* bitRate, char16_t* title,
                         char16_t* album, char16_t* artist, char16_t* genre, char16_t* year,
                         std::int32_t* titleCount, std::int32_t* albumCount, std::int32_t* artistCount,
                         std::int32_t* genreCount, std::int32_t* yearCount) noexcept {
    const Outputs out{duration,
                      track,
                      bitRate,
                      {title, album, artist, year, genre},
                      {titleCount, albumCount, artistCount, yearCount, genreCount}};
    // 1 means nothing was reported, 0 that everything was copied, and -1 that the sizes were
    // reported but some buffer was too small.
    std::int32_t result = 1;
    try {
        // Buffers may be null, which asks for the size only, but the count pointers and the three
        // number outputs may not.
        if (engine == nullptr || out.Duration == nullptr || out.Track == nullptr || out.BitRate == nullptr ||
            std::find(out.Counts.begin(), out.Counts.end(), nullptr) != out.Counts.end())
            return result;
        Reader& reader = engine->*member;
        // A null path reuses what the reader holds from an earlier call, which is how a caller
        // fetches the texts after learning their sizes.
        if (path != nullptr) {
            const std::optional<std::string> name = PathFromUtf16(path);
            if (!name) {
                // No file has that name; the reader forgets the previous one all the same.
                reader.ResetData();
                return result;
            }
            if (!reader.ReadFromFile(*name))
                return result;
        }
        const std::optional<TagValues> values = ValidValues(reader);
        if (!values)
            return result;
        const std::array<const std::u16string*, 5> texts = {&values->Title, &values->Album, &values->Artist,
                                                            &values->Year, &values->Genre};
        result = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto length = static_cast<std::int32_t>(texts[i]->size());
            // A count is in UTF-16 units and must leave room for the terminator: a 3-unit title
            // fails with a count of 3 and fits with 4, and the count is set to 4 either way.
            if (out.Buffers[i] != nullptr && length >= *out.Counts[i])
                result = -1;
            *out.Counts[i] = length + 1;
        }
        // Nothing is copied, and track, bit rate and duration are not written, unless every buffer
        // given fits.
        if (result == -1)
            return result;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (out.Buffers[i] != nullptr)
                std::copy_n(texts[i]->c_str(), texts[i]->size() + 1, out.Buffers[i]);
        *out.Track = values->Track;
        *out.BitRate = values->BitRate;
        *out.Duration = values->Duration;
        return result;
    } catch (...) {
        return result;
    }
}

} // namespace

extern "C" {

SonveraTagEngine* InitializeTagEngine(void) {
    try {
        // Ownership passes to the caller, who frees the engine with UninitializeTagEngine; a
        // failed allocation returns null.
        return std::make_unique<SonveraTagEngine>().release();
    } catch (...) {
        return nullptr;
    }
}

void UninitializeTagEngine(SonveraTagEngine* engine) {
    try {
        // The engine is deleted when owned goes out of scope; a null engine deletes nothing.
        std::unique_ptr<SonveraTagEngine> owned(engine);
    } catch (...) {
    }
}

std::int32_t MPEGTags(SonveraTagEngine* engine, const char16_t* path, double* duration, std::int32_t* track,
                      std::int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                      char16_t* genre, char16_t* year, std::int32_t* titleCount, std::int32_t* albumCount,
                      std::int32_t* artistCount, std::int32_t* genreCount, std::int32_t* yearCount) {
    return TagFunction(engine, &SonveraTagEngine::MPEG, path, duration, track, bitRate, title, album, artist,
                       genre, year, titleCount, albumCount, artistCount, genreCount, yearCount);
}

std::int32_t WMATags(SonveraTagEngine* engine, const char16_t* path, double* duration, std::int32_t* track,
                     std::int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                     char16_t* genre, char16_t* year, std::int32_t* titleCount, std::int32_t* albumCount,
                     std::int32_t* artistCount, std::int32_t* genreCount, std::int32_t* yearCount) {
    return TagFunction(engine, &SonveraTagEngine::WMA, path, duration, track, bitRate, title, album, artist,
                       genre, year, titleCount, albumCount, artistCount, genreCount, yearCount);
}

std::int32_t OggVorbisTags(SonveraTagEngine* engine, const char16_t* path, double* duration,
                           std::int32_t* track, std::int32_t* bitRate, char16_t* title, char16_t* album,
                           char16_t* artist, char16_t* genre, char16_t* year, std::int32_t* titleCount,
                           std::int32_t* albumCount, std::int32_t* artistCount, std::int32_t* genreCount,
                           std::int32_t* yearCount) {
    return TagFunction(engine, &SonveraTagEngine::OggVorbis, path, duration, track, bitRate, title, album,
                       artist, genre, year, titleCount, albumCount, artistCount, genreCount, yearCount);
}

std::int32_t FLACTags(SonveraTagEngine* engine, const char16_t* path, double* duration, std::int32_t* track,
                      std::int32_t* bitRate, char16_t* title, char16_t* album, char16_t* artist,
                      char16_t* genre, char16_t* year, std::int32_t* titleCount, std::int32_t* albumCount,
                      std::int32_t* artistCount, std::int32_t* genreCount, std::int32_t* yearCount) {
    return TagFunction(engine, &SonveraTagEngine::FLAC, path, duration, track, bitRate, title, album, artist,
                       genre, year, titleCount, albumCount, artistCount, genreCount, yearCount);
}

std::int32_t RealMediaTags(SonveraTagEngine* engine, const char16_t* path, double* duration,
                           std::int32_t* track, std::int32_t* bitRate, char16_t* title, char16_t* album,
                           char16_t* artist, char16_t* genre, char16_t* year, std::int32_t* titleCount,
                           std::int32_t* albumCount, std::int32_t* artistCount, std::int32_t* genreCount,
                           std::int32_t* yearCount) {
    return TagFunction(engine, &SonveraTagEngine::RealMedia, path, duration, track, bitRate, title, album,
                       artist, genre, year, titleCount, albumCount, artistCount, genreCount, yearCount);
}

bool GetGenreName(std::int32_t number, char16_t* buffer, std::int32_t* byteCount) {
    try {
        if (byteCount == nullptr)
            return false;
        const std::string_view name = GenreName(number);
        // An unknown number gives an empty name, reported as a byte count of 0.
        if (name.empty()) {
            *byteCount = 0;
            return false;
        }
        // Unlike the tag functions, this size is in bytes and includes the terminator: a
        // four-letter name needs (4 + 1) × 2 = 10.
        const auto need = static_cast<std::int32_t>((name.size() + 1) * sizeof(char16_t));
        if (buffer == nullptr || *byteCount < need) {
            *byteCount = need;
            return false;
        }
        // Each char of the name becomes one UTF-16 unit; on success byteCount is left as the
        // caller gave it.
        std::copy(name.begin(), name.end(), buffer);
        buffer[name.size()] = 0;
        return true;
    } catch (...) {
        return false;
    }
}

} // extern "C"
