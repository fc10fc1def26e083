/*
 * Checks the picture fingerprint tools on synthetic grey images. ShrinkGrey is tested on small
 * hand-worked cases. DctHash and GradientHash are tested for staying close under scaling, staying
 * equal under brightening and differing under mirroring. A TBkTree search is tested against a
 * brute-force Hamming comparison over clustered random hashes. The tests share no state.
 */
#include "core/compare/bktree.h"
#include "core/compare/picturehash.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace kestrix {
namespace {

TGreyImage Image(int width, int height, std::vector<std::uint8_t> pixels) {
    return {width, height, std::move(pixels)};
}

// A picture with structure at several scales: a slope, a bright disc and stripes.
TGreyImage Scene(int width, int height, bool mirrored = false) {
    // Pixels are row-major. The width × height product is taken in size_t so that the buffer
    // length cannot overflow int.
    TGreyImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Mirroring reads x from the right edge, so the scene is flipped left to right while
            // the vertical structure stays the same.
            const double u = (mirrored ? width - 1 - x : x) / static_cast<double>(width);
            const double v = y / static_cast<double>(height);
            // The values range from 10 (40 − 30) to 150 (40 + 80 + 30), and the disc adds 60 for a
            // maximum of 210. The later +10 brightening therefore never wraps a uint8_t.
            double value = 40 + 80 * u + 30 * std::sin(v * 9);
            // The disc is centred at (0.3, 0.4) with radius 0.2 in normalised coordinates, so on a
            // non-square image it is an ellipse in pixels.
            if ((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4) < 0.04)
                value += 60;
            image.Pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(value);
        }
    return image;
}

// Worked cases: the 2×2 block has a mean of 87.5, which is expected as 88. In the 3→2 case each
// target covers 1.5 source pixels, giving (0 + 0.5·90)/1.5 = 30 and (0.5·90 + 180)/1.5 = 150.
TEST(ShrinkGrey, AveragesTheAreaUnderEachPixel) {
    const struct {
        const char* What;
        TGreyImage Source;
        int Width, Height;
        std::vector<std::uint8_t> Want;
    } cases[] = {
        {"even blocks", Image(2, 2, {0, 100, 200, 50}), 1, 1, {88}},
        {"a source pixel split between two targets", Image(3, 1, {0, 90, 180}), 2, 1, {30, 150}},
        {"uniform stays uniform",
         Image(7, 5, std::vector<std::uint8_t>(35, 100)),
         3,
         2,
         {100, 100, 100, 100, 100, 100}},
        {"growing repeats pixels", Image(2, 1, {10, 20}), 4, 1, {10, 10, 20, 20}},
    };
    for (const auto& c : cases) {
        const TGreyImage out = ShrinkGrey(c.Source, c.Width, c.Height);
        EXPECT_EQ(out.Width, c.Width) << c.What;
        EXPECT_EQ(out.Pixels, c.Want) << c.What;
    }
}

TEST(PictureHashes, SurviveScalingAndBrightnessAndTellPicturesApart) {
    const TGreyImage big = Scene(400, 300);
    // The 50×38 size keeps roughly the 4:3 shape, since 300/400 × 50 = 37.5.
    const TGreyImage small = ShrinkGrey(big, 50, 38);
    TGreyImage brighter = big;
    for (std::uint8_t& p : brighter.Pixels)
        p = static_cast<std::uint8_t>(p + 10); // the scene stays below 246
    const TGreyImage mirrored = Scene(400, 300, true);

    EXPECT_LE(HammingDistance(DctHash(big), DctHash(small)), 2);
    EXPECT_LE(HammingDistance(GradientHash(big), GradientHash(small)), 2);
    // The mean is no part of either fingerprint.
    EXPECT_EQ(DctHash(big), DctHash(brighter));
    EXPECT_EQ(GradientHash(big), GradientHash(brighter));
    // Mirroring must move at least 16 of the 64 bits, so that the same layout flipped still counts
    // as a different picture.
    EXPECT_GE(HammingDistance(DctHash(big), DctHash(mirrored)), 16);
    EXPECT_GE(HammingDistance(GradientHash(big), GradientHash(mirrored)), 16);
}

// The tree finds exactly what comparing with every hash finds, around clusters of near hashes.
TEST(BkTree, FindsWhatComparingAllPairsFinds) {
    // The fixed seed makes the hash set the same on every run.
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> hashes;
    // There are 40 clusters of 25 members, 1000 hashes in all. Each member flips 0–11 random bits
    // of its centre, and a repeated bit flips back.
    for (int cluster = 0; cluster < 40; ++cluster) {
        const std::uint64_t centre = random();
        for (int member = 0; member < 25; ++member) {
            std::uint64_t h = centre;
            for (int flip = static_cast<int>(random() % 12); flip > 0; --flip)
                h ^= std::uint64_t{1} << (random() % 64);
            hashes.push_back(h);
        }
    }
    TBkTree tree;
    for (std::size_t i = 0; i < hashes.size(); ++i)
        tree.Add(hashes[i], i);
    ASSERT_EQ(tree.Size(), hashes.size());
    // Every 37th hash serves as a query at each radius. The brute-force set of (index, distance)
    // pairs must equal what Find reports.
    for (int radius : {0, 3, 8, 20})
        for (std::size_t q = 0; q < hashes.size(); q += 37) {
            std::set<std::pair<std::size_t, int>> want, got;
            for (std::size_t i = 0; i < hashes.size(); ++i)
                if (const int d = HammingDistance(hashes[q], hashes[i]); d <= radius)
                    want.emplace(i, d);
            tree.Find(hashes[q], radius, [&](std::size_t item, int d) { got.emplace(item, d); });
            EXPECT_EQ(got, want) << "radius " << radius << ", query " << q;
        }
}

} // namespace
} // namespace kestrix
