// Throughput of the two CRC-32 routes and of the strong hash over one buffer in the cache and one
// far larger than it. Usage: kestrix_crc_bench [MiB]
#include "core/compare/crc32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xxh_x86dispatch.h>

namespace {

// Calls f again and again until at least 500 ms have passed, so it runs at least once. Returns
// decimal gigabytes per second, e.g. 64 MiB done 20 times in 0.5 s gives 67108864 × 20 / 0.5 / 1e9
// ≈ 2.68.
template <class F> double GigabytesPerSecond(std::size_t bytes, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    do {
        f();
        done += bytes;
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(done) / took.count() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    // The MiB count is shifted to bytes; the default 64 gives 67108864.
    const std::size_t large = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64) << 20;
    std::vector<unsigned char> data(large);
    // Derives each byte from its index by a multiply and shift, so the data is not uniform.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    // volatile, and read by the return value, so no result can be dropped as unused.
    volatile std::uint32_t sink = 0;
    // 65521 fits the uint16_t length UpdateCrc32 takes. It is also the chunk size the table route
    // walks the large buffer in, with min trimming the last chunk.
    for (const std::size_t bytes : {std::size_t{65521}, large}) {
        const double table = GigabytesPerSecond(bytes, [&] {
            std::uint32_t crc = kestrix::Crc32Preset;
            for (std::size_t at = 0; at < bytes; at += 65521)
                kestrix::UpdateCrc32(data.data() + at,
                                     static_cast<std::uint16_t>(std::min<std::size_t>(65521, bytes - at)),
                                     crc);
            sink = crc;
        });
        const double fast = GigabytesPerSecond(bytes, [&] {
            std::uint32_t crc = kestrix::Crc32Preset;
            kestrix::UpdateCrc32Fast(data.data(), bytes, crc);
            sink = crc;
        });
        const double strong = GigabytesPerSecond(
            bytes, [&] { sink = static_cast<std::uint32_t>(XXH3_128bits(data.data(), bytes).low64); });
        std::printf("%10zu bytes: CRC-32 table %6.2f GB/s, carry-less %6.2f GB/s, XXH3-128 %6.2f GB/s\n",
                    bytes, table, fast, strong);
    }
    return sink == 1 ? 1 : 0;
}
