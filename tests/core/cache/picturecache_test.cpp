#include "core/cache/cachefixture.h"
#include "core/compare/photoset.h"
#include "imaging/qtpicturedecoder.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

class PictureCacheTest : public ::testing::Test, public test::CacheSearches {
protected:
    PictureCacheTest() {
        FileSystemType = u"ext4"_s; // as ChecksumCacheTest: the test machine's file systems trusted
        Decoder = &FDecoder;
    }
    const TQtPictureDecoder FDecoder;
};

std::vector<TPictureInfo> Pictures(const ScanState& state) {
    std::vector<TPictureInfo> pictures;
    for (const TFileInfoType& f : state.DupFiles)
        pictures.push_back(f.PictureInfo.get());
    return pictures;
}

// A rescan decodes nothing that did not change, and finds the same groups with the same sizes
// and fingerprints; a picture changed in place is decoded again.
TEST_F(PictureCacheTest, ARescanDecodesOnlyChangedPictures) {
    const QStringList photos = test::PhotoNames();
    ASSERT_GE(photos.size(), 2) << "mate-backgrounds is not installed (scripts/setup.sh --tests)";
    const QString a = Tree.path(u"a.jpg"_s);
    const QString b = Tree.path(u"b.png"_s);
    const QString other = Tree.path(u"other.jpg"_s);
    ASSERT_EQ(test::Magick({test::PhotoFolder + photos[0] + u".jpg"_s, u"-resize"_s, u"300x300"_s,
                            u"-write"_s, a, u"-resize"_s, u"50%"_s, b}),
              QString());
    ASSERT_EQ(test::Magick({test::PhotoFolder + photos[1] + u".jpg"_s, u"-resize"_s, u"300x300"_s, other}),
              QString());
    test::LetTimesSettle();
    const auto first = Search(TCompareMode::cmPictures);
    EXPECT_EQ(first->Outcome.FilesFromCache, 0);
    ASSERT_EQ(first->Groups.size(), 1u);
    EXPECT_EQ(first->Groups[0].Files, (QStringList{u"a.jpg"_s, u"b.png"_s}));

    const auto again = Search(TCompareMode::cmPictures);
    EXPECT_EQ(again->Outcome.FilesFromCache, 3);
    EXPECT_EQ(again->Groups, first->Groups);
    EXPECT_EQ(Pictures(again->State), Pictures(first->State));

    // other.jpg now holds a copy of a, in place: decoded again and grouped with a.
    QFile copy(a);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    test::Overwrite(other, copy.readAll());
    test::LetTimesSettle();
    const auto changed = Search(TCompareMode::cmPictures);
    EXPECT_EQ(changed->Outcome.FilesFromCache, 2);
    ASSERT_EQ(changed->Groups.size(), 1u);
    EXPECT_EQ(changed->Groups[0].Files.size(), 3);
}

} // namespace
} // namespace kestrix
