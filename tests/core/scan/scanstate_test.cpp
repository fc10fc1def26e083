#include "core/scan/scanstate.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

TEST(ScanState, StartsEmptyAndGrowsByATenthWithoutMovingEntries) {
    ScanState s;
    EXPECT_EQ(s.LastPathIndex(), -1);
    EXPECT_EQ(s.LastFoundIndex(), -1);
    EXPECT_EQ(s.LastDupIndex(), -1);
    EXPECT_TRUE(s.StopRequested);

    s.ReserveForWalk();
    EXPECT_EQ(s.FoundCapacity(), ScanState::StartCapacity);
    EXPECT_EQ(s.PathCapacity(), ScanState::StartCapacity);
    const TFileInfoType* first = nullptr;
    for (int i = 0; i < ScanState::StartCapacity; ++i) {
        TFileInfoType& f = s.AppendFile();
        if (i == 0)
            first = &f;
    }
    EXPECT_EQ(&s.FoundFiles[0], first) << "no reallocation before the capacity is reached";
    s.AppendFile().Name = u"over"_s;
    EXPECT_EQ(s.FoundCapacity(), ScanState::StartCapacity + ScanState::StartCapacity / 10);
    EXPECT_EQ(s.LastFoundIndex(), ScanState::StartCapacity);
    EXPECT_EQ(s.FoundFiles.back().Name, u"over"_s);
}

// The walk's records wait in chunks until the walk ends; they keep their order and their
// places meanwhile, count as found, and follow the same capacity numbers.
TEST(ScanState, StagedFilesArriveInOrderAcrossChunks) {
    ScanState s;
    s.ReserveForWalk();
    s.AppendFile().Name = u"direct"_s;
    const int staged = static_cast<int>(TFileStage::ChunkRecords) * 2 + 3;
    std::vector<const TFileInfoType*> places;
    for (int i = 0; i < staged; ++i) {
        TFileInfoType& f = s.StageFile();
        f.Name = u"s%1"_s.arg(i);
        f.Size = i;
        places.push_back(&f);
    }
    EXPECT_EQ(s.LastFoundIndex(), staged);
    EXPECT_EQ(places[0]->Name, u"s0"_s) << "no staged record moved while staging";
    EXPECT_EQ(places[staged - 1]->Size, staged - 1);
    s.FinishFoundFiles();
    ASSERT_EQ(s.FoundFiles.size(), static_cast<std::size_t>(staged) + 1);
    EXPECT_EQ(s.LastFoundIndex(), staged);
    EXPECT_EQ(s.FoundFiles[0].Name, u"direct"_s);
    for (int i : {0, static_cast<int>(TFileStage::ChunkRecords), staged - 1}) {
        EXPECT_EQ(s.FoundFiles[static_cast<std::size_t>(i) + 1].Name, u"s%1"_s.arg(i));
        EXPECT_EQ(s.FoundFiles[static_cast<std::size_t>(i) + 1].Size, i);
    }
    s.StageFile().Name = u"left"_s;
    s.Reset(); // a stage that is never finished is released
    EXPECT_EQ(s.LastFoundIndex(), -1);
}

TEST(ScanState, ResultsSortListTotalsAndClearing) {
    ScanState s;
    s.ReserveForWalk();
    const int folder = s.AppendPath(u"/a/"_s);
    s.ReserveResults();
    for (int group : {1, 1, 2, 2, 2}) {
        TFileInfoType f;
        f.PathInd = folder;
        f.Name = u"f%1"_s.arg(s.LastDupIndex() + 1);
        f.DuplicateNum = group;
        s.AppendDup(f);
    }
    s.TrimResults();
    s.BuildSortList();
    EXPECT_EQ(s.GroupCount(), 2);
    EXPECT_EQ(s.DuplicateCount(), 3);
    ASSERT_EQ(s.DupSortList.size(), 5u);
    EXPECT_EQ(s.DupSortList[3].RealNumber, 3);
    EXPECT_EQ(s.DupSortList[3].SortDupNumber, 2);
    EXPECT_EQ(s.FullPath(s.DupFiles[4]), u"/a/f4"_s);

    s.ClearResults();
    EXPECT_EQ(s.LastDupIndex(), -1);
    EXPECT_EQ(s.LastPathIndex(), -1);
    EXPECT_EQ(s.DupCapacity(), 0);
}

TEST(ScanState, FindOrAppendPathReusesOnlyTheSameFolder) {
    ScanState s;
    s.ReserveForWalk();
    EXPECT_EQ(s.FindOrAppendPath(u"/a/"_s), 0);
    EXPECT_EQ(s.FindOrAppendPath(u"/b/"_s), 1);
    EXPECT_EQ(s.FindOrAppendPath(u"/a/"_s), 0);
    EXPECT_EQ(s.FindOrAppendPath(u"/A/"_s), 2) << "Linux folders differ by case";
    s.Reset();
    EXPECT_EQ(s.FindOrAppendPath(u"/b/"_s), 0);
}

} // namespace
} // namespace kestrix
