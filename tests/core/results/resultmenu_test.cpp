/*
 * Checks two result-menu helpers: FileExtension with PreviewOffered against the basic preview
 * list, and ResultMenuStates, which turns a ScanState, a TResultMenuContext and a mount lookup
 * into one state per TResultMenuItem. Each state carries Visible, Enabled and an optional caption
 * Detail. The state test edits a single context between calls, so every block inherits the fields
 * the earlier blocks left set.
 */
#include "core/results/resultmenu.h"
#include "core/results/selectionrules.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;
using I = TResultMenuItem;

// The extension runs from the last dot and keeps its case, so "c.tar.bmp" gives ".bmp". A name
// that is only an extension, ".jpg", still counts, while "trailing." yields just "." and gets no
// preview.
TEST(ResultMenu, PreviewOfferedByExtension) {
    struct Case {
        QString Name;
        QString Extension;
        bool Preview;
    } cases[] = {
        {u"a.JPG"_s, u".JPG"_s, true},        {u"b.jpeg"_s, u".jpeg"_s, true},
        {u"c.tar.bmp"_s, u".bmp"_s, true},    {u"d.png"_s, u".png"_s, false}, // not in the list given
        {u"noextension"_s, QString(), false}, {u"trailing."_s, u"."_s, false},
        {u".jpg"_s, u".jpg"_s, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.Name), c.Extension) << c.Name.toStdString(); // also the caption detail
        EXPECT_EQ(PreviewOffered(c.Name, BasicPreviewExtensions()), c.Preview) << c.Name.toStdString();
    }
}

// Two files of one group; the second resolved.
struct TwoFiles : ScanState {
    // File 0 is x.jpg under /mnt/disk/ and unresolved; file 1 is y, with no extension, in /home/q/
    // and marked Deleted, which these tests treat as resolved.
    TwoFiles() {
        PathTable = {u"/mnt/disk/p/"_s, u"/home/q/"_s};
        for (int i = 0; i < 2; ++i) {
            TFileInfoType& f = DupFiles.emplace_back();
            f.Name = i == 0 ? u"x.jpg"_s : u"y"_s;
            f.PathInd = i;
            f.DuplicateNum = 1;
            f.Deleted = i == 1;
        }
        BuildSortList();
    }
};

TEST(ResultMenu, StatesFollowModeRowAndSearch) {
    TwoFiles s;
    // Folders under /mnt/disk/ map to that mount and all others to "/", so focusing row 0 yields
    // the detail "/mnt/disk/".
    const TMountLookup mount = [](const QString& folder) {
        return folder.startsWith(u"/mnt/disk/"_s) ? u"/mnt/disk/"_s : u"/"_s;
    };
    TResultMenuContext c;
    c.Rows = 2;
    c.FocusedRow = 0;
    c.PreviewExtensions = BasicPreviewExtensions();
    auto states = ResultMenuStates(s, c, mount);
    // Captures states by reference, so after each reassignment below it reads the newest result.
    const auto at = [&states](I item) {
        return states[static_cast<std::size_t>(item)];
    };
    EXPECT_TRUE(at(I::PicturePreview).Enabled);
    EXPECT_EQ(at(I::SelectDuplicatesMount).Detail, u"/mnt/disk/"_s);
    EXPECT_EQ(at(I::SetOriginalsFile).Detail, u"/mnt/disk/p/x.jpg"_s);
    EXPECT_FALSE(at(I::LeaveHighestBitRate).Visible);
    EXPECT_FALSE(at(I::LeaveLargestPicture).Visible);

    c.ViewMode = TCompareMode::cmPictures; // the rule needs a picture search's result
    states = ResultMenuStates(s, c, mount);
    EXPECT_TRUE(at(I::LeaveLargestPicture).Visible && at(I::LeaveLargestPicture).Enabled);
    EXPECT_FALSE(at(I::LeaveHighestBitRate).Visible);
    c.ViewMode = TCompareMode::cmCRC32;

    c.FocusedRow = 1; // resolved, no extension
    // LeaveHighestBitRate follows CompareMode while LeaveLargestPicture followed ViewMode: the
    // view is CRC32 here, yet the bit-rate item shows because the compare mode is music tags.
    c.CompareMode = TCompareMode::cmMusicTags;
    states = ResultMenuStates(s, c, mount);
    EXPECT_FALSE(at(I::FileProperties).Enabled);
    EXPECT_FALSE(at(I::PicturePreview).Enabled);
    EXPECT_TRUE(at(I::RemoveFileType).Enabled);
    EXPECT_EQ(at(I::RemoveFileType).Detail, QString()); // clears an earlier detail
    EXPECT_TRUE(at(I::LeaveHighestBitRate).Visible && at(I::LeaveHighestBitRate).Enabled);

    c.StartEnabled = false; // a search runs
    c.Rows = 0;
    c.FocusedRow = -1;
    states = ResultMenuStates(s, c, mount);
    EXPECT_FALSE(at(I::LoadList).Enabled);
    EXPECT_FALSE(at(I::CleanList).Enabled || at(I::SaveList).Enabled ||
                 at(I::SetOriginalsCustomPath).Enabled);
    EXPECT_TRUE(at(I::OpenRecycleBin).Enabled && at(I::InvertSelection).Enabled);
    EXPECT_FALSE(at(I::RemoveFolder).Detail.has_value()); // no focused row: captions stay

    c.ViewMode = TCompareMode::cmOutlook; // e-mails: no file items, no file details
    c.Rows = 2;
    c.FocusedRow = 0;
    c.StartEnabled = true;
    states = ResultMenuStates(s, c, mount);
    EXPECT_TRUE(at(I::OpenFile).Enabled && at(I::OpenFolder).Enabled);
    EXPECT_FALSE(at(I::FileProperties).Enabled || at(I::PicturePreview).Enabled);
    EXPECT_FALSE(at(I::RemoveFileType).Enabled || at(I::SelectDuplicatesMount).Enabled);
    EXPECT_FALSE(at(I::SaveList).Enabled || at(I::LoadList).Enabled);
    // As in the empty-list case, no value leaves the caption's old text in place, whereas the
    // empty string given for RemoveFileType clears its detail.
    EXPECT_FALSE(at(I::RemoveFolder).Detail.has_value());
}

} // namespace
} // namespace kestrix
