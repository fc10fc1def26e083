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

// The readers take file names, so every input becomes the content of one file of this
// process; the engine lives as long as the process, as in the program.
inline void ReadAsFile(TagFunction function, const std::uint8_t* data, std::size_t size) {
    static SonveraTagEngine* const engine = InitializeTagEngine();
    // Memory-backed when it can be: writing each input to a disk file costs more than reading it.
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        const std::string base = folder != nullptr                 ? folder
                                 : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                                   : "/tmp";
        return base + "/sonvera-fuzz-" + std::to_string(::getpid());
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    if (std::fclose(file) != 0)
        std::abort();

    const std::u16string name(path.begin(), path.end());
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
