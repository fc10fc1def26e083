/*
 * Unit tests for the steps around an action. They check which question a failed item raises and
 * how Yes to All silences it, and how item outcomes change the scan rows and the tally. They also
 * cover the log line and question text of each kind, the time-left estimate, the rows an undo
 * reopens, and the lines of the undo list. The last two test the whole-group guard of a
 * single-file plan and the removal of empty result folders. Done, Failed and Missing build the
 * three kinds of outcome fed in, and each test builds its own ScanState or temporary tree.
 */
#include "core/actions/actionoutcome.h"
#include "core/actions/removeempty.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace kestrix::actions {
namespace {

// Only a new path is set and Error keeps its default; the tests treat this as success.
TItemOutcome Done(const QString& newPath = {}) {
    TItemOutcome o;
    o.NewPath = newPath;
    return o;
}
TItemOutcome Failed(int code, const QString& reason) {
    TItemOutcome o;
    o.Error = code;
    o.Reason = reason;
    return o;
}
// A failure with ENOENT that also carries the Missing flag, so it is asked about as a file that
// cannot be found.
TItemOutcome Missing() {
    TItemOutcome o = Failed(ENOENT, u"No such file or directory"_s);
    o.Missing = true;
    return o;
}

using Q = TItemQuestion;

// Yes to All for failures does not silence the questions about missing files, nor the other way.
TEST(FailureQuestions, YesToAllSilencesOnlyItsOwnKind) {
    struct Case {
        const char* name;
        Q yesToAllFor; // answered Yes to All at its first question; the others get Yes
        std::vector<Q> expected;
    } cases[] = {
        {"failures", Q::CanNotAct, {Q::CanNotAct, Q::CanNotFind, Q::None, Q::CanNotFind, Q::None}},
        {"missing files", Q::CanNotFind, {Q::CanNotAct, Q::CanNotFind, Q::CanNotAct, Q::None, Q::None}},
        {"neither", Q::None, {Q::CanNotAct, Q::CanNotFind, Q::CanNotAct, Q::CanNotFind, Q::None}},
    };
    // Take the "failures" case. Yes to All given at the first failure makes the later
    // changed-since-search failure ask nothing, while both missing files are still asked. The
    // successful last item never asks.
    const TItemOutcome sequence[] = {Failed(EACCES, u"denied"_s), Missing(),
                                     Failed(ErrChangedSinceSearch, u"x"_s), Missing(), Done()};
    for (const Case& c : cases) {
        TFailureQuestions questions;
        std::vector<Q> asked;
        for (const TItemOutcome& o : sequence) {
            asked.push_back(questions.QuestionFor(o));
            // In the "neither" case this matches only at the last, successful item, whose question
            // is None, so nothing is silenced.
            if (asked.back() == c.yesToAllFor)
                questions.YesToAll(asked.back());
        }
        EXPECT_EQ(asked, c.expected) << c.name;
    }
}

TEST(ActionOutcome, DoneAndMissingFilesAreResolvedOnlyDoneOnesCounted) {
    ScanState state;
    state.AppendPath(u"/x/"_s);
    for (int i = 0; i < 3; ++i) {
        TFileInfoType& f = state.DupFiles.emplace_back();
        f.Name = u"f%1"_s.arg(i);
        f.Selected = true;
        f.DuplicateNum = 1;
    }
    TActionTally tally;
    // Item 0 succeeds, item 1 is missing and item 2 fails; each counts once in its own bucket.
    ApplyItemOutcome(state, 0, Done(u"/t/f0"_s), tally);
    ApplyItemOutcome(state, 1, Missing(), tally);
    ApplyItemOutcome(state, 2, Failed(EACCES, u"denied"_s), tally);
    EXPECT_EQ(tally.Done, 1);
    EXPECT_EQ(tally.Missing, 1);
    EXPECT_EQ(tally.Failed, 1);
    // A done file and a missing file both leave the selection and are marked deleted.
    EXPECT_TRUE(state.DupFiles[0].Deleted && !state.DupFiles[0].Selected);
    EXPECT_TRUE(state.DupFiles[1].Deleted && !state.DupFiles[1].Selected);
    EXPECT_TRUE(!state.DupFiles[2].Deleted && state.DupFiles[2].Selected); // can be tried again
    // A trash action is reported with the word deleted, and 3 is the number of items planned.
    EXPECT_EQ(FinalReportText(TActionKind::Trash, tally.Done, 3), u"1 of 3 files were deleted."_s);
}

TEST(ActionOutcome, ScanLogEntries) {
    TActionItem item;
    item.Source = u"/data/photo.jpg"_s;
    struct Case {
        TActionKind kind;
        TItemOutcome outcome;
        TLogEvent event;
        QString detail;
    } cases[] = {
        {TActionKind::Trash, Done(u"/home/u/.local/share/Trash/files/photo.jpg"_s), TLogEvent::leFileDeleted,
         u"Recycle Bin"_s},
        {TActionKind::Delete, Done(), TLogEvent::leFileDeleted, u"Permanently"_s},
        {TActionKind::MoveTree, Done(u"/backup/data/photo.jpg"_s), TLogEvent::leFileMoved,
         u"/backup/data/photo.jpg"_s},
        {TActionKind::RenameSuffix, Done(u"/data/photo_X_.jpg"_s), TLogEvent::leFileRenamed,
         u"/data/photo_X_.jpg"_s},
        {TActionKind::Move, Failed(ErrChangedSinceSearch, u"changed since the search"_s), TLogEvent::leError,
         u"changed since the search: 20001"_s},
        {TActionKind::Trash, Missing(), TLogEvent::leError, u"No such file or directory: 2"_s},
    };
    // The trash gives "Recycle Bin" and a permanent delete gives "Permanently". Moves and renames
    // give the new path. Failures give the reason, a colon and the error code: 20001 for
    // ErrChangedSinceSearch and 2 for ENOENT.
    for (const Case& c : cases) {
        const TLogLine line = ItemLogLine(c.kind, item, c.outcome);
        EXPECT_EQ(line.Event, c.event) << c.detail.toStdString();
        EXPECT_EQ(line.Subject, item.Source);
        EXPECT_EQ(line.Detail, c.detail);
    }
}

TEST(ActionOutcome, QuestionTexts) {
    // Lines are joined with \r\n, and MoveTree uses the verb of a plain move.
    EXPECT_EQ(
        ItemQuestionText(TActionKind::Delete, Q::CanNotAct, u"/a/b"_s, 13),
        u"Cannot delete file \"/a/b\".\r\nError code: 13.\r\nDo you want to ignore the error this time?"_s);
    EXPECT_EQ(
        ItemQuestionText(TActionKind::MoveTree, Q::CanNotAct, u"/a/b"_s, 28),
        u"Cannot move file \"/a/b\".\r\nError code: 28.\r\nDo you want to ignore the error this time?"_s);
    // A file that cannot be found is asked about without an error code.
    EXPECT_EQ(ItemQuestionText(TActionKind::RenamePrefix, Q::CanNotFind, u"/a/b"_s, 2),
              u"Cannot find file \"/a/b\".\r\nDo you want to ignore the error this time?"_s);
}

TEST(ActionOutcome, TimeLeftByThePaceOfBytes) {
    // 250 of 1000 bytes in 5 seconds is 50 bytes a second, so the 750 left take 15 seconds. Going
    // by items, 10 of 100, would have given 45.
    TProgressCounts c{.Items = 100, .DoneItems = 10, .Bytes = 1000, .DoneBytes = 250, .ElapsedSeconds = 5};
    EXPECT_DOUBLE_EQ(RemainingSeconds(c), 15.0);
    c.ElapsedSeconds = 0.2; // too early to say
    // A negative figure means no estimate yet; the label's third line is then a single blank.
    EXPECT_LT(RemainingSeconds(c), 0);
    EXPECT_EQ(ProgressLabelText(TActionKind::Trash, c),
              u"Deleting files ...\n10 of 100 files, 250 B of 1000 B\n "_s);
    c.ElapsedSeconds = 1;
    // After 1 second the pace is 250 bytes a second, so the 750 bytes left take 3 seconds, shown
    // as 0:03.
    EXPECT_TRUE(ProgressLabelText(TActionKind::Trash, c).endsWith(u"About 0:03 left"_s));
    c.ElapsedSeconds = 30;
    // After 30 seconds the pace is 250/30 bytes a second, so the 750 left take 90 seconds, shown
    // as 1:30.
    EXPECT_EQ(ProgressLabelText(TActionKind::Trash, c),
              u"Deleting files ...\n10 of 100 files, 250 B of 1000 B\nAbout 1:30 left"_s);
}

TEST(ActionOutcome, UndoReopensTheRowsOfRestoredFiles) {
    ScanState state;
    state.AppendPath(u"/x/"_s);
    for (const char* name : {"a", "b"}) {
        TFileInfoType& f = state.DupFiles.emplace_back();
        f.Name = QString::fromLatin1(name);
        f.Deleted = true;
    }
    TUndoReport report;
    // The first item was restored and its row reopens. The second failed with a reason and stays
    // deleted, so the count is 1.
    report.Items = {{u"/x/a"_s, true, {}}, {u"/x/b"_s, false, u"the old place is taken"_s}};
    EXPECT_EQ(ReopenRestoredRows(state, report), 1);
    EXPECT_FALSE(state.DupFiles[0].Deleted);
    EXPECT_TRUE(state.DupFiles[1].Deleted);
}

TEST(ActionOutcome, UndoListMarksTheActionToUndoAndPermanentDeletes) {
    TJournalAction trash{.Id = u"1"_s,
                         .Operation = u"trash"_s,
                         .Time = u"2026-12-13T08:00:00.000Z"_s,
                         .Items = 3,
                         .Done = 3,
                         .Undoable = 3,
                         .Reason = {}};
    TJournalAction undone = trash;
    undone.Undoable = 0;
    undone.Undone = 3;
    TJournalAction permanent{.Id = u"3"_s,
                             .Operation = u"delete"_s,
                             .Time = u"2026-12-13T09:00:00.000Z"_s,
                             .Items = 2,
                             .Done = 2,
                             .Reason = {}};
    // Newest first: the permanent delete of 09:00, then the two trash actions of 08:00.
    const auto lines = UndoListLines({undone, trash, permanent}, 10);
    ASSERT_EQ(lines.size(), 3u); // newest first
    EXPECT_TRUE(lines[0].Text.endsWith(u"deleted permanently: 2 file(s) \u2014 cannot be undone"_s))
        << lines[0].Text.toStdString();
    // Next marks the one action an undo would take up. A permanent delete never gets it, nor does
    // an action already undone.
    EXPECT_FALSE(lines[0].Next);
    EXPECT_TRUE(lines[1].Text.endsWith(u"moved to the trash: 3 file(s) \u2014 can be undone"_s));
    EXPECT_TRUE(lines[1].Next);
    EXPECT_TRUE(lines[2].Text.endsWith(u"\u2014 undone"_s));
    // The second argument caps the number of lines.
    EXPECT_EQ(UndoListLines({undone, trash, permanent}, 1).size(), 1u);
}

// Partly and cannot say why, as the undo report would.
TEST(ActionOutcome, UndoListSaysWhatCannotComeBack) {
    TJournalAction partly{.Id = u"1"_s,
                          .Operation = u"trash"_s,
                          .Time = u"2026-12-13T08:00:00.000Z"_s,
                          .Items = 3,
                          .Done = 3,
                          .Undoable = 3,
                          .Lost = 1,
                          .Reason = u"1 of 3 no longer in the trash"_s};
    TJournalAction lost = partly;
    lost.Lost = 3;
    lost.Reason = u"3 of 3 no longer in the trash"_s;
    // One file lost of three leaves the action partly undoable and still next. Losing all three
    // makes it one that cannot be undone. Both lines carry the reason in brackets.
    const auto lines = UndoListLines({lost, partly}, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].Text.endsWith(u"\u2014 partly (1 of 3 no longer in the trash)"_s))
        << lines[0].Text.toStdString();
    EXPECT_TRUE(lines[0].Next);
    EXPECT_TRUE(lines[1].Text.endsWith(u"\u2014 cannot be undone (3 of 3 no longer in the trash)"_s))
        << lines[1].Text.toStdString();
}

TEST(ActionPlan, SingleFileAndTheWholeGroupGuard) {
    test::TempTree tree;
    ScanState state;
    state.AppendPath(tree.root());
    for (const char* name : {"a", "b"}) {
        tree.write(QString::fromLatin1(name), "same");
        TFileInfoType& f = state.DupFiles.emplace_back();
        f.Name = QString::fromLatin1(name);
        f.DuplicateNum = 1;
        f.Size = 4;
    }
    // Index 1 is b, and a counts as its kept copy although a is not selected.
    TActionPlan plan = PlanSingleFile(state, TCompareMode::cmCRC32, TActionKind::Delete, 1);
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_EQ(plan.Items[0].Item.Source, tree.path(u"b"_s));
    ASSERT_EQ(plan.Items[0].Item.KeptCopies.size(), 1u); // the other copy, checked or not
    EXPECT_EQ(plan.GroupsLosingEveryCopy, 0);

    state.DupFiles[0].Deleted = true; // the last copy left
    plan = PlanSingleFile(state, TCompareMode::cmCRC32, TActionKind::Delete, 1);
    // With a deleted, b is the group's last copy. The plan counts a group losing every copy and
    // marks the item as needing a kept copy; AcceptLosingEveryCopy clears both.
    EXPECT_EQ(plan.GroupsLosingEveryCopy, 1);
    EXPECT_TRUE(plan.Items[0].Item.NeedsKeptCopy);
    AcceptLosingEveryCopy(plan);
    EXPECT_FALSE(plan.Items[0].Item.NeedsKeptCopy);
    EXPECT_EQ(plan.GroupsLosingEveryCopy, 0);
}

// Only folders of the result, only when empty, never through a link, never a read-only one.
TEST(RemoveEmptyFolders, OnlyEmptyFoldersOfTheResult) {
    test::TempTree tree;
    tree.mkdir(u"r/gone/deeper"_s);
    tree.write(u"r/kept/file"_s, "x");
    tree.mkdir(u"r/not in result"_s);
    tree.mkdir(u"r/readonly"_s);
    tree.mkdir(u"elsewhere/empty"_s);
    tree.symlink(tree.path(u"elsewhere/empty"_s), u"r/link"_s);
    // Mode 0555 makes this empty folder read-only, so it must stay.
    ASSERT_EQ(::chmod(tree.path(u"r/readonly"_s).toLocal8Bit().constData(), 0555), 0);
    ScanState state;
    for (const QString& f :
         {u"r/"_s, u"r/gone/"_s, u"r/gone/deeper/"_s, u"r/kept/"_s, u"r/readonly/"_s, u"r/link/"_s})
        state.AppendPath(tree.path(f));
    // Only r/gone/deeper and r/gone go. r still holds entries, r/not in result is not in the
    // state, and r/link is a symbolic link whose empty target is never reached.
    EXPECT_EQ(RemoveEmptyFolders(state, true), 2);
    EXPECT_FALSE(QDir(tree.path(u"r/gone"_s)).exists()); // its only child went first
    for (const QString& kept :
         {u"r"_s, u"r/kept"_s, u"r/not in result"_s, u"r/readonly"_s, u"elsewhere/empty"_s})
        EXPECT_TRUE(QDir(tree.path(kept)).exists()) << kept.toStdString();
    // The link itself stays, not only the folder it points to.
    EXPECT_TRUE(QFileInfo(tree.path(u"r/link"_s)).isSymLink());
    ::chmod(tree.path(u"r/readonly"_s).toLocal8Bit().constData(), 0755);
}

} // namespace
} // namespace kestrix::actions
