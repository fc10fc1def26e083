#pragma once

#include "sonvera.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace sonvera::fuzz {

using TagFunction = std::int32_t (*)(SonveraTagEngine*, const char16_t*, double*, std::int32_t*,
                                     std::int32_t*, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*,
                                     std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                     std::int32_t*);

// The file each input is written to: memory-backed when it can be (writing inputs to a disk
// file costs more than reading them), one per process, removed when the process exits.
inline const char* InputPath() {
    static char path[512];
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr)
        folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(path, sizeof path, "%s/sonvera-fuzz-%d", folder, int(::getpid()));
    std::atexit([] { std::remove(path); });
    return path;
}

// The readers take file names, so every input becomes the content of one file of this
// process; the engine lives as long as the process, as in the program.
inline void ReadAsFile(TagFunction function, const std::uint8_t* data, std::size_t size) {
    static SonveraTagEngine* const engine = InitializeTagEngine();
    static const char* const path = InputPath();
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    if (std::fclose(file) != 0)
        std::abort();

    const std::string narrow(path);
    const std::u16string name(narrow.begin(), narrow.end());
    double duration = 0;
    std::int32_t track = 0, bitRate = 0;
    std::int32_t counts[5] = {};
    if (function(engine, name.c_str(), &duration, &track, &bitRate, nullptr, nullptr, nullptr, nullptr,
                 nullptr, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]) != 0)
        return;
    // The program's second call copies the texts into buffers of the sizes returned.
    std::vector<char16_t> buffers[5];
    for (int i = 0; i < 5; ++i)
        buffers[i].resize(std::size_t(counts[i]));
    if (function(engine, nullptr, &duration, &track, &bitRate, buffers[0].data(), buffers[1].data(),
                 buffers[2].data(), buffers[3].data(), buffers[4].data(), &counts[0], &counts[1], &counts[2],
                 &counts[3], &counts[4]) != 0)
        std::abort();
}

} // namespace sonvera::fuzz
