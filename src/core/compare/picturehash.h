#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace kestrix {

// An 8-bit grey picture, rows top to bottom.
struct TGreyImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;

    std::uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

// The picture scaled to width × height by averaging the source area under each target pixel
// (every source pixel weighs by the part of it that falls under the target pixel), so that the
// result does not depend on the scale the picture was decoded at.
TGreyImage ShrinkGrey(const TGreyImage& source, int width, int height);

// The low frequencies of a 32 × 32 cosine transform: bit i is set when coefficient i of the top
// left 8 × 8 block lies above their median. Survives scaling, recompression and colour shifts.
std::uint64_t DctHash(const TGreyImage& picture);

// A 9 × 8 reduction: bit i is set when a pixel is brighter than its right neighbour.
std::uint64_t GradientHash(const TGreyImage& picture);

inline int HammingDistance(std::uint64_t a, std::uint64_t b) {
    return std::popcount(a ^ b);
}

} // namespace kestrix
