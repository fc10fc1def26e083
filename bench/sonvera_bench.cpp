// Reading the tags of many files through Sonvera's C interface, timed against the same read
// with TagLib in one run. Usage: sonvera_bench FOLDER [ROUNDS]
// FOLDER holds the audio files (sonvera_bench.sh makes 10,000 of them). Each round reads every
// file with both libraries, alternating which goes first; the best round of each counts.
#include "sonvera.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using TagFunction = std::int32_t (*)(SonveraTagEngine*, const char16_t*, double*, std::int32_t*,
                                     std::int32_t*, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*,
                                     std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                                     std::int32_t*);

// The match on the extension is exact and case-sensitive, so ".MP3" gives nullptr and main leaves
// that file out.
TagFunction FunctionFor(const fs::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".mp3" || extension == ".mp2")
        return MPEGTags;
    if (extension == ".ogg")
        return OggVorbisTags;
    if (extension == ".flac")
        return FLACTags;
    if (extension == ".wma")
        return WMATags;
    return nullptr;
}

// The program's two calls per file: sizes, then texts. Returns the files read as valid.
std::size_t ReadWithSonvera(SonveraTagEngine* engine, const std::vector<fs::path>& files,
                            std::size_t& checksum) {
    std::size_t valid = 0;
    // Kept across files so their allocations are reused.
    std::vector<char16_t> texts[5];
    for (const fs::path& file : files) {
        const std::u16string path = file.u16string();
        double duration = 0;
        std::int32_t track = 0, bitRate = 0, counts[5] = {};
        const TagFunction function = FunctionFor(file);
        // The first call passes the path and null text buffers to get the counts. A nonzero return
        // from either call skips the file without counting it as valid.
        if (function(engine, path.c_str(), &duration, &track, &bitRate, nullptr, nullptr, nullptr, nullptr,
                     nullptr, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]) != 0)
            continue;
        for (int i = 0; i < 5; ++i)
            texts[i].resize(std::size_t(counts[i]));
        if (function(engine, nullptr, &duration, &track, &bitRate, texts[0].data(), texts[1].data(),
                     texts[2].data(), texts[3].data(), texts[4].data(), &counts[0], &counts[1], &counts[2],
                     &counts[3], &counts[4]) != 0)
            continue;
        ++valid;
        // Mixes numbers from the read into the checksum, e.g. counts[0] = 12, track 3, bitRate 320
        // and duration 215.7 add 12 + 3 + 320 + 215 = 550.
        checksum += std::size_t(counts[0] + track + bitRate) + std::size_t(duration);
    }
    return valid;
}

// The same texts and numbers through TagLib.
std::size_t ReadWithTagLib(const std::vector<fs::path>& files, std::size_t& checksum) {
    std::size_t valid = 0;
    for (const fs::path& file : files) {
        const TagLib::FileRef ref(file.c_str());
        // Files without a tag or audio properties are skipped and not counted as valid.
        if (ref.isNull() || ref.tag() == nullptr || ref.audioProperties() == nullptr)
            continue;
        const TagLib::Tag* tag = ref.tag();
        const std::wstring title = tag->title().toWString();
        const std::wstring artist = tag->artist().toWString();
        const std::wstring album = tag->album().toWString();
        const std::wstring genre = tag->genre().toWString();
        ++valid;
        // These are different fields from the Sonvera sum, so the checksum only keeps the reads in
        // use; it does not compare the two libraries.
        checksum += title.size() + artist.size() + album.size() + genre.size() + tag->year() + tag->track() +
                    std::size_t(ref.audioProperties()->bitrate()) +
                    std::size_t(ref.audioProperties()->lengthInSeconds());
    }
    return valid;
}

template <typename Read> double Seconds(Read read) {
    const auto start = Clock::now();
    read();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<fs::path> files;
    // Only regular files with an extension FunctionFor knows are kept. The iterator throws if
    // FOLDER can't be opened.
    for (const auto& entry : fs::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file() && FunctionFor(entry.path()) != nullptr)
            files.push_back(entry.path());
    // Sorted so both libraries read the same files in the same order.
    std::sort(files.begin(), files.end());
    SonveraTagEngine* engine = InitializeTagEngine();
    if (engine == nullptr || files.empty()) {
        std::fprintf(stderr, "no engine or no audio files\n");
        return 1;
    }

    // Starts high so the first round's times replace it.
    double bestSonvera = 1e9, bestTagLib = 1e9;
    // checksum accumulates over all rounds and both libraries.
    std::size_t sonveraValid = 0, tagLibValid = 0, checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto sonvera = [&] {
            sonveraValid = ReadWithSonvera(engine, files, checksum);
        };
        const auto tagLib = [&] {
            tagLibValid = ReadWithTagLib(files, checksum);
        };
        // Even rounds read with Sonvera first and odd rounds with TagLib first, so neither is
        // always the one reading a freshly warmed cache. With one round, Sonvera goes first.
        if (round % 2 == 0) {
            bestSonvera = std::min(bestSonvera, Seconds(sonvera));
            bestTagLib = std::min(bestTagLib, Seconds(tagLib));
        } else {
            bestTagLib = std::min(bestTagLib, Seconds(tagLib));
            bestSonvera = std::min(bestSonvera, Seconds(sonvera));
        }
    }
    UninitializeTagEngine(engine);
    std::printf("files %zu (valid: Sonvera %zu, TagLib %zu), best of %d rounds\n", files.size(), sonveraValid,
                tagLibValid, rounds);
    std::printf("Sonvera %.3f s (%.1f us/file), TagLib %.3f s (%.1f us/file)\n", bestSonvera,
                bestSonvera * 1e6 / double(files.size()), bestTagLib,
                bestTagLib * 1e6 / double(files.size()));
    // Below 0.50 meets the stated goal, e.g. 0.8 s against 2.0 s gives 0.40.
    std::printf("ratio Sonvera/TagLib %.2f (goal: at most 0.50)  [checksum %zu]\n", bestSonvera / bestTagLib,
                checksum);
    return 0;
}
