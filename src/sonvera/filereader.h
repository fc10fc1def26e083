#pragma once

#include "bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sonvera {

// A regular file opened read-only (never a link, FIFO, device or socket). Reads never go past
// the end of the file: they return fewer bytes instead. Small reads are served from a window
// so that walking a tag field by field costs few system calls.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Open(const std::string& path);
    std::uint64_t Size() const { return FSize; }

    // Up to out.size() bytes from offset; the count read.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out);
    bool ReadExact(std::uint64_t offset, std::span<std::uint8_t> out) {
        return ReadAt(offset, out) == out.size();
    }
    // Up to count bytes from offset into a fresh buffer.
    std::vector<std::uint8_t> ReadBlock(std::uint64_t offset, std::size_t count);

private:
    std::size_t ReadDirect(std::uint64_t offset, std::span<std::uint8_t> out) const;

    int FFd = -1;
    std::uint64_t FSize = 0;
    std::vector<std::uint8_t> FWindow;
    std::uint64_t FWindowStart = 0;
};

} // namespace sonvera
