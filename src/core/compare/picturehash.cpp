/*
 * Builds two 64-bit fingerprints of a grey picture. ShrinkGrey reduces a picture by area
 * averaging, with per-axis source spans from AxisSpans. DctHash shrinks to 32 × 32, runs a
 * separable cosine transform for the lowest 8 × 8 frequencies and thresholds them at their median.
 * GradientHash compares horizontal neighbours in a 9 × 8 reduction.
 */
#include "core/compare/picturehash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kestrix {

namespace {

constexpr int DctSize = 32;
constexpr int DctKept = 8;

// One source axis mapped onto `to` target cells: for each target cell the source cells it covers
// with their weights.
struct TSpan {
    int First = 0;
    std::vector<double> Weights;
};

// Each target cell covers a fractional source interval. From 5 to 2, step is 2.5: cell 0 starts at
// 0 with weights 1, 1, 0.5, and cell 1 starts at 2 with weights 0.5, 1, 1.
std::vector<TSpan> AxisSpans(int from, int to) {
    std::vector<TSpan> spans(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t) {
        const double begin = t * step;
        const double end = begin + step;
        TSpan& span = spans[static_cast<std::size_t>(t)];
        span.First = static_cast<int>(std::floor(begin));
        // s < from keeps a rounding error in end from reaching a source cell past the last one.
        for (int s = span.First; s < from && s < end; ++s)
            span.Weights.push_back(std::min<double>(s + 1, end) - std::max<double>(s, begin));
    }
    return spans;
}

} // namespace

TGreyImage ShrinkGrey(const TGreyImage& source, int width, int height) {
    TGreyImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    // An empty source gives a target of the requested size filled with zeros.
    if (source.Width <= 0 || source.Height <= 0)
        return out;
    const std::vector<TSpan> xs = AxisSpans(source.Width, width);
    const std::vector<TSpan> ys = AxisSpans(source.Height, height);
    for (int ty = 0; ty < height; ++ty) {
        const TSpan& ySpan = ys[static_cast<std::size_t>(ty)];
        for (int tx = 0; tx < width; ++tx) {
            const TSpan& xSpan = xs[static_cast<std::size_t>(tx)];
            double sum = 0;
            double weight = 0;
            for (std::size_t j = 0; j < ySpan.Weights.size(); ++j)
                for (std::size_t i = 0; i < xSpan.Weights.size(); ++i) {
                    // Weights multiply per axis, so a source pixel half inside a target cell
                    // horizontally and fully vertically counts 0.5. Dividing by the weight sum
                    // makes the result an average.
                    const double w = ySpan.Weights[j] * xSpan.Weights[i];
                    sum +=
                        w * source.At(xSpan.First + static_cast<int>(i), ySpan.First + static_cast<int>(j));
                    weight += w;
                }
            out.Pixels[static_cast<std::size_t>(ty) * width + tx] =
                static_cast<std::uint8_t>(std::lround(weight > 0 ? sum / weight : 0));
        }
    }
    return out;
}

std::uint64_t DctHash(const TGreyImage& picture) {
    const TGreyImage small = ShrinkGrey(picture, DctSize, DctSize);
    // cos((2x + 1) u π / 64) for the kept frequencies u only.
    static const auto cosines = [] {
        std::array<std::array<double, DctSize>, DctKept> c{};
        for (int u = 0; u < DctKept; ++u)
            for (int x = 0; x < DctSize; ++x)
                c[u][x] = std::cos((2 * x + 1) * u * std::numbers::pi / (2 * DctSize));
        return c;
    }();
    // Rows first, then columns, both only for the low frequencies.
    std::array<std::array<double, DctKept>, DctSize> rows{};
    for (int y = 0; y < DctSize; ++y)
        for (int u = 0; u < DctKept; ++u) {
            double sum = 0;
            for (int x = 0; x < DctSize; ++x)
                sum += small.At(x, y) * cosines[u][x];
            rows[y][u] = sum;
        }
    std::array<double, DctKept * DctKept> coefficients{};
    for (int v = 0; v < DctKept; ++v)
        for (int u = 0; u < DctKept; ++u) {
            double sum = 0;
            for (int y = 0; y < DctSize; ++y)
                sum += rows[y][u] * cosines[v][y];
            coefficients[static_cast<std::size_t>(v * DctKept + u)] = sum;
        }
    // The mean (coefficient 0) says only how bright the picture is: left out of the median.
    std::array<double, DctKept * DctKept - 1> rest{};
    std::copy(coefficients.begin() + 1, coefficients.end(), rest.begin());
    // rest holds 63 values, so index 31 after nth_element is the 32nd smallest, the exact middle.
    std::nth_element(rest.begin(), rest.begin() + rest.size() / 2, rest.end());
    const double median = rest[rest.size() / 2];
    std::uint64_t hash = 0;
    // Starting at 1 leaves bit 0 always clear. Only coefficients strictly above the median set a
    // bit, so at most 31 bits are set.
    for (std::size_t i = 1; i < coefficients.size(); ++i)
        if (coefficients[i] > median)
            hash |= std::uint64_t{1} << i;
    return hash;
}

std::uint64_t GradientHash(const TGreyImage& picture) {
    // Nine columns give eight neighbour pairs per row, and eight rows give 8 × 8 = 64 bits.
    const TGreyImage small = ShrinkGrey(picture, 9, 8);
    std::uint64_t hash = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (small.At(x, y) > small.At(x + 1, y))
                hash |= std::uint64_t{1} << (y * 8 + x);
    return hash;
}

} // namespace kestrix
