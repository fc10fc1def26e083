/*
 * Checks CompareBySimilarPictures on pictures whose two fingerprints are set directly, so each
 * distance is a count of differing bits chosen with Away. Fill makes each size width times height,
 * so the totals show which picture each group kept as its reference. Groups turns DupFiles into
 * lists of name:distance. Further tests cover how the reference is chosen, the rule that both
 * fingerprints must agree, master select mode and the mapping from similarity level to limit.
 */
#include "contentfixture.h"
#include "core/compare/picturecompare.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// A hash `bits` bits away from 0: the lowest bits set.
constexpr std::uint64_t Away(int bits) {
    // Zero is handled apart because shifting a 64-bit value by 64 is undefined; Away(6) is 0x3F.
    return bits == 0 ? 0 : ~std::uint64_t{0} >> (64 - bits);
}

struct Picture {
    const char* Name;
    std::uint64_t Hash; // both fingerprints
    std::int32_t Width, Height;
    std::int64_t MTimeNs = 0;
    std::int32_t Path = 0;
    bool Read = true;
};

void Fill(ScanState& state, std::initializer_list<Picture> pictures) {
    state.StopRequested = false; // a search runs
    state.PathTable = {u"/photos/"_s, u"/backup/"_s};
    for (const Picture& p : pictures) {
        TFileInfoType& rec = state.AppendFile();
        rec.Name = QString::fromUtf8(p.Name);
        // The size follows the pixel count, which lets the totals show the largest picture as the
        // original.
        rec.Size = std::int64_t{p.Width} * p.Height;
        rec.PathInd = p.Path;
        rec.MTimeNs = p.MTimeNs;
        TPictureInfo& info = rec.PictureInfo.edit();
        info.Read = p.Read;
        info.Width = p.Width;
        info.Height = p.Height;
        info.DctHash = info.GradientHash = p.Hash;
    }
}

// Groups as "name:distance" lists.
std::vector<QStringList> Groups(const ScanState& state) {
    std::vector<QStringList> groups;
    std::int32_t number = 0;
    for (const TFileInfoType& f : state.DupFiles) {
        // A change in DuplicateNum starts a new list, which relies on each group's entries being
        // contiguous.
        if (f.DuplicateNum != number)
            groups.emplace_back();
        number = f.DuplicateNum;
        groups.back() << f.Name + u':' + QString::number(f.PictureInfo->Distance);
    }
    return groups;
}

TEST(CompareBySimilarPictures, GroupsAroundTheLargestPictureWithoutChains) {
    ScanState state;
    // b lies 6 from a and c 6 from b, but 12 from a: with a limit of 8 a chain would join a and c.
    Fill(state, {
                    {"c.jpg", Away(12), 400, 300},
                    {"b.jpg", Away(6), 800, 600},
                    {"a.jpg", Away(0), 1600, 1200},
                    {"d.png", Away(12), 200, 150},
                    {"far.jpg", ~std::uint64_t{0}, 1600, 1200},
                    {"unread.jpg", Away(0), 0, 0, 0, 0, false},
                });
    test::ContentObserver observer;
    // With limit 8, a is the reference and takes b (6). c at 12 leads its own group with d, which
    // has the same hash. far differs in all 64 bits, and unread is skipped although its hash
    // equals a's.
    CompareBySimilarPictures(state, 8, false, observer);
    const std::vector<QStringList> want{{u"a.jpg:0"_s, u"b.jpg:6"_s}, {u"c.jpg:0"_s, u"d.png:0"_s}};
    EXPECT_EQ(Groups(state), want);
    // The originals are the references a and c; the duplicates are b and d.
    EXPECT_EQ(state.OrigSizeTotal, 1600 * 1200 + 400 * 300);
    EXPECT_EQ(state.DupSizeTotal, 800 * 600 + 200 * 150);
    ASSERT_FALSE(observer.Statistics.empty());
    EXPECT_EQ(observer.Statistics.back().Groups, 2);
    EXPECT_EQ(observer.Statistics.back().ProgressPercent, 100);
}

TEST(CompareBySimilarPictures, ReferenceIsTheLargestThenTheNewest) {
    const std::vector<QStringList> want{{u"new.jpg:0"_s, u"old.jpg:2"_s, u"small.jpg:1"_s}};
    // Both input orders must give the same group, so neither the reference nor the order of the
    // rest follows the list order.
    for (bool reversed : {false, true}) {
        ScanState state;
        const Picture old{"old.jpg", Away(2), 640, 480, 1000};
        // new.jpg ties old.jpg in size and wins on its later MTimeNs; distances are measured from
        // it, old 2 and small 1.
        const Picture newer{"new.jpg", Away(0), 640, 480, 2000};
        const Picture small{"small.jpg", Away(1), 320, 240, 3000};
        if (reversed)
            Fill(state, {small, newer, old});
        else
            Fill(state, {old, newer, small});
        TScanObserver quiet;
        CompareBySimilarPictures(state, 4, false, quiet);
        EXPECT_EQ(Groups(state), want) << reversed;
    }
}

// Also the two fingerprints must agree: a picture whose gradient differs is not taken.
TEST(CompareBySimilarPictures, BothFingerprintsMustLieWithinTheLimit) {
    ScanState state;
    Fill(state, {{"a.jpg", Away(0), 100, 100}, {"b.jpg", Away(1), 100, 100}, {"c.jpg", Away(1), 90, 90}});
    // c stays 1 away by DctHash but moves 20 away by GradientHash.
    state.FoundFiles[2].PictureInfo.edit().GradientHash = Away(20);
    TScanObserver quiet;
    CompareBySimilarPictures(state, 4, false, quiet);
    const std::vector<QStringList> want{{u"a.jpg:0"_s, u"b.jpg:1"_s}};
    EXPECT_EQ(Groups(state), want);
    // The reported distance is the gradient's 20, not the DCT's 1.
    EXPECT_EQ(PictureDistance(state.FoundFiles[0].PictureInfo.get(), state.FoundFiles[2].PictureInfo.get()),
              20);
}

TEST(CompareBySimilarPictures, MasterSelectKeepsGroupsOfBothLists) {
    ScanState state;
    Fill(state, {{"a.jpg", Away(0), 100, 100, 0, 0},
                 {"b.jpg", Away(0), 90, 90, 0, 0},
                 {"c.jpg", Away(40), 100, 100, 0, 0},
                 {"d.jpg", Away(40), 80, 80, 0, 1}});
    // a, b and c are in the first list and d in the second. The a and b pair lies in the first
    // list alone and is dropped, while c and d, 40 from a but 0 from each other, form the kept
    // group.
    state.FirstTargetPathIndex = 1;
    TScanObserver quiet;
    CompareBySimilarPictures(state, 4, true, quiet);
    const std::vector<QStringList> want{{u"c.jpg:0"_s, u"d.jpg:0"_s}};
    EXPECT_EQ(Groups(state), want);
}

TEST(PictureDistanceLimit, GrowsFromStrictToLooseAndClamps) {
    // Each level must loosen the limit strictly, and levels outside the range clamp to its ends.
    for (int level = MinPictureSimilarity; level < MaxPictureSimilarity; ++level)
        EXPECT_LT(PictureDistanceLimit(level), PictureDistanceLimit(level + 1)) << level;
    EXPECT_EQ(PictureDistanceLimit(MinPictureSimilarity - 5), PictureDistanceLimit(MinPictureSimilarity));
    EXPECT_EQ(PictureDistanceLimit(MaxPictureSimilarity + 5), PictureDistanceLimit(MaxPictureSimilarity));
}

} // namespace
} // namespace kestrix
