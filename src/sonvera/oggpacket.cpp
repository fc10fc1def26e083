/*
 * Reads one Ogg packet as a byte stream. LoadPage reads a page header and its lacing table, and
 * Available turns lacing values into byte counts, pulling in the next page of the same stream when
 * a packet spans pages. Read, Skip, Field and Le32 consume bytes from the file position this state
 * keeps. Each call moves the shared position and segment state, so calls must follow the packet's
 * own layout.
 */
#include "oggpacket.h"

#include <algorithm>

namespace sonvera {
namespace {

constexpr std::size_t PageHeaderLength = 27;

} // namespace

bool OggPacketReader::Open(FileReader& file, std::uint64_t pageOffset) {
    FFile = &file;
    // With no page loaded yet, the first page read fixes the stream serial, whatever it is.
    FPages = 0;
    return LoadPage(pageOffset);
}

bool OggPacketReader::LoadPage(std::uint64_t offset) {
    // A page of another stream is passed over; a stream's own pages follow in order.
    for (;;) {
        std::array<std::uint8_t, PageHeaderLength> header{};
        if (!FFile->ReadExact(offset, header) || !StartsWith(header, "OggS"))
            return false;
        // Byte 26 holds the segment count, and bytes 14 to 17 hold the stream serial.
        const std::size_t segments = header[26];
        std::array<std::uint8_t, 255> lacing{};
        if (!FFile->ReadExact(offset + PageHeaderLength, std::span(lacing).first(segments)))
            return false;
        const std::uint64_t data = offset + PageHeaderLength + segments;
        const bool sameStream =
            FPages == 0 || std::equal(FSerial.begin(), FSerial.end(), header.begin() + 14);
        if (sameStream) {
            std::copy_n(header.begin() + 14, 4, FSerial.begin());
            FLacing = lacing;
            FSegments = segments;
            FNextSegment = 0;
            FSegmentLeft = 0;
            FSegmentEnds = false;
            FPosition = data;
            ++FPages;
            return true;
        }
        // The data length of a foreign page is the sum of its lacing values.
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < segments; ++i)
            length += lacing[i];
        offset = data + length;
    }
}

std::uint64_t OggPacketReader::Available() {
    while (FSegmentLeft == 0) {
        if (FFile == nullptr || FSegmentEnds)
            return 0;
        if (FNextSegment == FSegments) {
            // The page is used up and its last segment was full: the packet goes on with the
            // next page (a page without segments continues nothing).
            if (FSegments == 0 || !LoadPage(FPosition)) {
                FSegmentEnds = true;
                return 0;
            }
            continue;
        }
        // A value below 255 closes the packet. Lacing 255, 255, 10 yields 255, 255 and 10 bytes,
        // 520 in all; a 0 ends the packet with nothing left.
        const std::uint8_t lacing = FLacing[FNextSegment++];
        FSegmentLeft = lacing;
        FSegmentEnds = lacing < 255;
        if (FSegmentLeft == 0)
            return 0;
    }
    return FSegmentLeft;
}

std::size_t OggPacketReader::Read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t available = Available();
        if (available == 0)
            break;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(available, out.size() - done));
        // A failed read marks the packet ended, so later calls return at once.
        if (!FFile->ReadExact(FPosition, out.subspan(done, count))) {
            FSegmentLeft = 0;
            FSegmentEnds = true;
            break;
        }
        FPosition += count;
        FSegmentLeft -= count;
        done += count;
    }
    return done;
}

bool OggPacketReader::Skip(std::uint64_t count) {
    while (count > 0) {
        const std::uint64_t available = Available();
        if (available == 0)
            return false;
        const std::uint64_t step = std::min(available, count);
        // A segment may declare more than the file holds.
        if (step > FFile->Size() - std::min(FPosition, FFile->Size())) {
            FSegmentLeft = 0;
            FSegmentEnds = true;
            return false;
        }
        FPosition += step;
        FSegmentLeft -= step;
        count -= step;
    }
    return true;
}

bool OggPacketReader::Field(std::uint64_t length, std::size_t keep, std::vector<std::uint8_t>& out) {
    // Example: a length of 1,000 with keep 250 reads 250 bytes and skips 750. A packet that ends
    // early makes it return false.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, keep)));
    if (Read(out) != out.size())
        return false;
    return Skip(length - out.size());
}

bool OggPacketReader::Le32(std::uint32_t& value) {
    std::array<std::uint8_t, 4> bytes{};
    if (Read(bytes) != bytes.size())
        return false;
    value = sonvera::Le32(bytes.data());
    return true;
}

} // namespace sonvera
