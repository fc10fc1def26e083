#include "core/compare/picturecompare.h"
#include "photoset.h"

#include <gtest/gtest.h>
#include <map>
#include <QDir>
#include <set>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// The variants every source photograph gets, as people make them: name, then convert's operations
// on the source (the EXIF-turned one is written turned and marked to be shown upright).
const std::vector<std::pair<QString, QStringList>> Variants{
    {u"r50.jpg"_s, {u"-resize"_s, u"50%"_s}},
    {u"r25.jpg"_s, {u"-resize"_s, u"25%"_s}},
    {u"r12.jpg"_s, {u"-resize"_s, u"12.5%"_s}},
    {u"q40.jpg"_s, {u"-quality"_s, u"40"_s}},
    {u"copy.png"_s, {}},
    {u"copy.webp"_s, {}},
    {u"bright.jpg"_s, {u"-modulate"_s, u"110"_s}},
    {u"crop.jpg"_s, {u"-gravity"_s, u"center"_s, u"-crop"_s, u"98%x98%+0+0"_s, u"+repage"_s}},
    {u"text.jpg"_s,
     {u"-pointsize"_s, u"16"_s, u"-fill"_s, u"white"_s, u"-annotate"_s, u"+12+24"_s, u"Holiday 2024"_s}},
    {u"turned.jpg"_s, {u"-rotate"_s, u"-90"_s}},
};

// A dozen photographs and details cut from four of them, each at 480 pixels with its variants, in
// a folder of its own: a group is right when all its files come from one folder.
class PicturePhotoSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Tree = new TempTree;
        const QStringList photos = PhotoNames();
        if (photos.size() < 12) {
            Problem = u"mate-backgrounds is not installed (scripts/setup.sh --tests)"_s;
            return;
        }
        for (qsizetype i = 0; i < photos.size() && Problem.isEmpty(); ++i) {
            const QString photo = PhotoFolder + photos[i] + u".jpg"_s;
            MakeSource(photos[i], {photo, u"-resize"_s, u"480x480"_s});
            if (i < 4)
                MakeSource(photos[i] + u"-detail"_s,
                           {photo, u"-gravity"_s, u"NorthWest"_s, u"-crop"_s, u"45%x45%+0+0"_s, u"+repage"_s,
                            u"-resize"_s, u"480x480"_s});
        }
    }
    static void TearDownTestSuite() {
        delete Tree;
        Tree = nullptr;
    }

    // source.jpg and its variants in folder `name`, with one convert run.
    static void MakeSource(const QString& name, QStringList make) {
        const QString folder = Tree->mkdir(name) + u'/';
        QStringList args{u"-respect-parentheses"_s};
        args << make << u"-strip"_s << u"-quality"_s << u"92"_s << u"-write"_s << folder + u"source.jpg"_s;
        for (const auto& [file, operations] : Variants)
            args << u"("_s << u"+clone"_s << operations << u"-write"_s << folder + file << u"+delete"_s
                 << u")"_s;
        args << u"null:"_s;
        if (QString error = Magick(args); !error.isEmpty()) {
            Problem = error;
            return;
        }
        if (QString error = SetExifOrientation(folder + u"turned.jpg"_s, 6); !error.isEmpty())
            Problem = error;
        ++Sources;
    }

    void SetUp() override { ASSERT_TRUE(Problem.isEmpty()) << Problem.toStdString(); }

    static inline TempTree* Tree = nullptr;
    static inline QString Problem;
    static inline int Sources = 0;
};

TEST_F(PicturePhotoSet, DefaultGroupsTheVariantsOfEachPhotographAndNothingElse) {
    ContentRun run;
    SearchPictures(run, {Tree->path()}, Tree->root(), DefaultPictureSimilarity);
    EXPECT_EQ(run.Outcome.FilesNotRead, 0);
    // Recall: each variant that shares a group with its source. Mixing: groups of two sources.
    int found = 0;
    int mixed = 0;
    std::map<QString, const TFileInfoType*> byPath;
    for (const SeenGroup& g : run.Groups) {
        std::set<QString> folders;
        for (const QString& file : g.Files)
            folders.insert(file.section(u'/', 0, 0));
        if (folders.size() > 1) {
            ++mixed;
            ADD_FAILURE() << "a group of several photographs: " << g.Files.join(u", "_s).toStdString();
        }
        for (const QString& file : g.Files)
            if (!file.endsWith(u"/source.jpg"_s) &&
                g.Files.contains(file.section(u'/', 0, 0) + u"/source.jpg"_s))
                ++found;
    }
    for (const TFileInfoType& f : run.State.DupFiles)
        byPath[run.State.FullPath(f).mid(Tree->root().size())] = &f;
    const int variants = Sources * static_cast<int>(Variants.size());
    ASSERT_EQ(Sources, 16);
    EXPECT_GE(found * 100, variants * 98) << found << " of " << variants << " variants found";
    EXPECT_EQ(mixed, 0);

    // Sizes as shown: the turned copy upright, the smallest copy an eighth; the reference of a
    // group is one of its largest pictures at distance 0.
    const QString photo = PhotoNames().front();
    ASSERT_TRUE(byPath.contains(photo + u"/source.jpg"_s) && byPath.contains(photo + u"/turned.jpg"_s) &&
                byPath.contains(photo + u"/r12.jpg"_s));
    const TPictureInfo& source = byPath[photo + u"/source.jpg"_s]->PictureInfo.get();
    const TPictureInfo& turned = byPath[photo + u"/turned.jpg"_s]->PictureInfo.get();
    EXPECT_EQ(std::pair(turned.Width, turned.Height), std::pair(source.Width, source.Height));
    EXPECT_EQ(std::max(source.Width, source.Height), 480);
    EXPECT_EQ(byPath[photo + u"/r12.jpg"_s]->PictureInfo->Width, (source.Width + 4) / 8);
    std::int32_t group = 0;
    std::int64_t referencePixels = 0;
    for (const TFileInfoType& f : run.State.DupFiles) {
        if (f.DuplicateNum != group) {
            group = f.DuplicateNum;
            referencePixels = f.PictureInfo->Pixels();
            EXPECT_EQ(f.PictureInfo->Distance, 0);
        }
        EXPECT_LE(f.PictureInfo->Pixels(), referencePixels) << run.State.FullPath(f).toStdString();
        EXPECT_LE(f.PictureInfo->Distance, PictureDistanceLimit(DefaultPictureSimilarity));
    }
}

// The reading threads change nothing: one thread and four give the same groups.
TEST_F(PicturePhotoSet, ThreadsGiveTheSameGroups) {
    ContentRun one, four;
    SearchPictures(one, {Tree->path()}, Tree->root(), DefaultPictureSimilarity, 1);
    SearchPictures(four, {Tree->path()}, Tree->root(), DefaultPictureSimilarity, 4);
    EXPECT_EQ(one.Groups, four.Groups);
    EXPECT_FALSE(one.Groups.empty());
}

} // namespace
} // namespace kestrix::test

namespace kestrix::test {
namespace {

// The documented edge case: two shots of one scene a moment apart, the camera moved by 2 % (made
// as two overlapping cuts of one photograph). They lie between copies and unlike pictures: apart
// when strict, together when loose; the default may go either way (6 to 14 measured).
TEST(PictureBurstShots, MeetWhenLooseAndStayApartWhenStrict) {
    const QStringList photos = PhotoNames();
    ASSERT_GE(photos.size(), 4) << "mate-backgrounds is not installed (scripts/setup.sh --tests)";
    TempTree tree;
    for (int i = 0; i < 4; ++i) {
        const QString folder = tree.mkdir(photos[i]) + u'/';
        ASSERT_EQ(Magick({PhotoFolder + photos[i] + u".jpg"_s, u"-resize"_s, u"640x640"_s, u"-gravity"_s,
                          u"NorthWest"_s, u"("_s, u"+clone"_s, u"-crop"_s, u"90%x90%+0+0"_s, u"+repage"_s,
                          u"-write"_s, folder + u"shot1.jpg"_s, u"+delete"_s, u")"_s, u"-crop"_s,
                          u"90%x90%+13+8"_s, u"+repage"_s, folder + u"shot2.jpg"_s}),
                  QString());
    }
    for (const auto& [similarity, pairs] : {std::pair{3, 0}, std::pair{MaxPictureSimilarity, 4}}) {
        ContentRun run;
        SearchPictures(run, {tree.path()}, tree.root(), similarity);
        EXPECT_EQ(static_cast<int>(run.Groups.size()), pairs) << "similarity " << similarity;
        for (const SeenGroup& g : run.Groups) {
            ASSERT_EQ(g.Files.size(), 2);
            EXPECT_EQ(g.Files[0].section(u'/', 0, 0), g.Files[1].section(u'/', 0, 0));
        }
    }
}

} // namespace
} // namespace kestrix::test
