#pragma once

#include "sonvera.h"

#include <array>
#include <QString>

namespace sonvera::test {

enum class Family { MPEG, WMA, OggVorbis, FLAC, RealMedia };

using TagFunctionType = std::int32_t (*)(SonveraTagEngine*, const char16_t*, double*, std::int32_t*,
                                         std::int32_t*, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*,
                                         std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                         std::int32_t*);
TagFunctionType TagFunctionOf(Family family);

// What a tag function gave back.
struct Tags {
    std::int32_t Result = 1;
    QString Title, Album, Artist, Genre, Year;
    std::int32_t Track = 0;
    std::int32_t BitRate = 0;
    double Duration = 0;
};

// Text counts in the order of the tag functions' arguments.
struct Counts {
    std::int32_t Title = 0, Album = 0, Artist = 0, Genre = 0, Year = 0;
    bool operator==(const Counts&) const = default;
};

// One engine for a test, driven the way the program drives it.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SonveraTagEngine* Handle() const { return FHandle; }

    // The program's two calls: the path with null buffers and zero counts, then a null path
    // with buffers sized by the counts of the first call.
    Tags Read(Family family, const QString& path);
    // One call with null buffers; the counts are written into counts.
    std::int32_t Sizes(Family family, const QString& path, Counts& counts, Tags* numbers = nullptr);

private:
    SonveraTagEngine* FHandle;
};

// The path as the null-terminated UTF-16 text the interface takes.
std::u16string Utf16Path(const QString& path);

} // namespace sonvera::test
