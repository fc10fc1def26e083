#include "core/base/localtext.h"
#include "core/base/textconstants.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// The vocabulary of the constant table: every name the program fetches.
const char* const Vocabulary[] = {
    "About",
    "Add",
    "AddFileMask",
    "AddOneOrMoreDir",
    "AddOneOrMoreMask",
    "AnySize",
    "Back",
    "BeginScan",
    "Browse",
    "Cancel",
    "CanNotDeleteFile",
    "CanNotDeleteFileIgnore",
    "CanNotFindFile",
    "CanNotFindFileIgnore",
    "CanNotLoadOutlook",
    "CanNotMoveFileIgnore",
    "CanNotRenameFileIgnore",
    "CheckingUpdates",
    "ClearResults",
    "Close",
    "ColAlbum",
    "ColArtist",
    "ColBitRate",
    "ColCRC",
    "ColDate",
    "ColDupGroup",
    "ColDuration",
    "ColEmailFrom",
    "ColEmailRcvDate",
    "ColEmailSubject",
    "ColEmailTo",
    "ColFileName",
    "ColGenre",
    "ColModified",
    "ColPath",
    "ColSize",
    "ColTitle",
    "ColTrack",
    "ColYear",
    "ConfirmCleanList",
    "ConfirmClearResults",
    "ConfirmCloseApplication",
    "ConfirmCloseWhileScanning",
    "ConfirmDeleteNumFiles",
    "ConfirmMoveNumFiles",
    "ConfirmMoveNumFilesTo",
    "ConfirmRecycleNumFiles",
    "ConfirmRemoveMask",
    "ConfirmRenameNumFiles",
    "ConfirmSelectMasterFile",
    "ConfirmSelectMasterFiles",
    "CSVFiles",
    "DateOfSearch",
    "DeleteFilesPermanently",
    "Description",
    "DirectoryDoesNotExist",
    "DisableWarningForResultSet",
    "DontShowThisMessage",
    "DontWarnMeAgain",
    "DownloadComplete",
    "DownloadingUpdate",
    "EditFileMask",
    "EnterPostfix",
    "EnterPrefix",
    "ExcludeFromScan",
    "ExcludeMasks",
    "ExportComplete",
    "FileMaskIsExclded",
    "FileSizeIsGreaterThanMax",
    "FileSizeIsLessThanMin",
    "FolderWasNotFound",
    "FullScanInformation",
    "GoFixThem",
    "HTMLFiles",
    "IncludeAndExcludeMasksEqual",
    "IncludeMasks",
    "IncludeSubfolders",
    "IncludeToScan",
    "IncorrectFolderNamesWarning",
    "Install",
    "InvalidFileNameCharacters",
    "InvalidTextFileExt",
    "ListOfDuplicateFiles",
    "LoggingPerformance",
    "Mask",
    "Master",
    "MaxFileSize",
    "MaxFileSizeIsZero",
    "MaxFileSizeTooBig",
    "MinFileSize",
    "MinFileSizeIsGreaterThanMaxFileSize",
    "MinFileSizeIsZero",
    "MinFileSizeTooBig",
    "MoveFilesToRecycleBin",
    "MusicTagModeOff",
    "MusicTagModeOn",
    "MusicTagsFeature",
    "NeedHelp",
    "NewVersionAvailable",
    "NotSpecified",
    "NoUpdatesAvailable",
    "NumberOfFilesDeleted",
    "NumberOfFilesMoved",
    "NumberOfFilesRenamed",
    "NumberOfOrigAndDup",
    "OK",
    "QuickTip0",
    "QuickTip1",
    "QuickTip2",
    "QuickTip3",
    "QuickTip4",
    "QuickTip5",
    "RemoveDuplicateFiles",
    "RemoveInvalidCharsFromMask",
    "RemoveMaskFromExcluded",
    "RenameWithPostfix",
    "RenameWithPrefix",
    "ResolveDuplicates",
    "RestoreDefaults",
    "Save",
    "ScannedFiles",
    "SearchDupIn",
    "SearchInterrupted",
    "SearchRange",
    "SelectCustomPath",
    "SelectDirToMoveFiles",
    "SelectedFolders",
    "SelectExcludeMasks",
    "SelectFoldersOr",
    "SelectIncludeMasks",
    "SelectOneMusicTag",
    "SizeAndAttr",
    "SizeOfDup",
    "SizeOfOrig",
    "Start",
    "StartOver",
    "StatusCleaning",
    "StatusComparing",
    "StatusDeletingFiles",
    "StatusMovingFiles",
    "StatusPrepareFileList",
    "StatusRenamingFiles",
    "StatusScan",
    "StatusSearchFinished",
    "StatusSearchInterrupted",
    "StatusWaiting",
    "Step1",
    "Step1ChooseType",
    "Step2",
    "Step2ChooseWhere",
    "Step3",
    "Step3Ready",
    "Stop",
    "TextFiles",
    "ThisListIncludes",
    "UnsupportedFileFormat",
    "UpdateCancelled",
    "UpdateFailed",
    "Version",
    "WantDeleteNumFiles",
    "WeHaveFound",
    "WidthAndHeight",
    // Beyond the original table: save failures.
    "CannotCreateTempFileBeside",
    "CannotWriteFile",
    "CannotReplaceFile",
    // Beyond the original table: files not read.
    "FileIsAFolder",
    "FileIsNotRegular",
    "FileIsTooBig",
    "CannotOpenFileReason",
    "CannotReadFileReason",
    "NotASettingsFile",
    "BuiltInSettingsUsed",
    "ProgressDeletingFiles",
    "ProgressMovingFiles",
    "ProgressRenamingFiles",
    "ProgressFilesAndBytes",
    "ProgressTimeLeft",
    "ProgressRestoringFiles",
    "ProgressReadingJournal",
    "GroupsLoseEveryCopy",
    "LastCopyOfGroup",
    "JournalNotWritten",
    "NothingToUndo",
    "WaitingForOtherAction",
    "NumberOfFilesRestored",
    "FilesNotRestored",
    "UndoListLine",
    "UndoOpTrash",
    "UndoOpDelete",
    "UndoOpMove",
    "UndoOpRename",
    "UndoOpOther",
    "UndoStateCan",
    "UndoStateCannot",
    "UndoStatePartly",
    "UndoStateDone",
    "MailAccountsButton",
    "MailAccountsTitle",
    "MaildirFoldersGroup",
    "ImapAccountsGroup",
    "AccountAdd",
    "AccountEdit",
    "AccountRemove",
    "MaildirFolderTitle",
    "ImapAccountTitle",
    "ImapServer",
    "ImapPort",
    "ImapSecurity",
    "ImapUser",
    "ImapPassword",
    "PasswordUnchanged",
    "EnterServerAndUser",
    "EnterPassword",
    "UntrustedCertificate",
    "AcceptCertificate",
    "CannotLogIn",
    "PasswordNotStored",
    "KeyringHasNoPassword",
    "PasswordForSession",
    "PasswordTitle",
    "MessageFrom",
    "MessageTo",
    "MessageSubject",
    "MessageReceived",
    "NoSubject",
    "MailTooLarge",
    "SelectMailFolder",
    "CertificateAccepted",
    // Beyond the original table: folders a search passed over, and the offer to search them.
    "FoldersNotSearched",
    "NotSearchedSystemFolder",
    "NotSearchedTempFolder",
    "NotSearchedTrash",
    "NotSearchedExcluded",
    "NotSearchedPseudoFileSystem",
    "NotSearchedSymbolicLink",
    "MoreNotSearched",
    "SearchAgain",
    "SearchSystemFolders",
    "SearchTempFolders",
    // Beyond the original table: names an export writes in the quoted form.
    "QuotedNamesNote",
    // Beyond the original table: the standard buttons of message boxes.
    "Yes",
    "No",
    "Abort",
    "YesToAll",
    "NoToAll",
    "Retry",
    "Ignore",
};

TEST(TextConstants, TableHoldsExactlyTheVocabularyWithTexts) {
    std::set<std::string> table;
    for (const TextConstant& c : EnglishTextConstants()) {
        EXPECT_TRUE(table.insert(c.Name).second) << "twice: " << c.Name;
        EXPECT_GT(std::strlen(c.English), 0u) << c.Name;
    }
    const std::set<std::string> vocabulary(std::begin(Vocabulary), std::end(Vocabulary));
    for (const std::string& name : vocabulary)
        EXPECT_TRUE(table.contains(name)) << "missing: " << name;
    for (const std::string& name : table)
        EXPECT_TRUE(vocabulary.contains(name)) << "not in the vocabulary: " << name;
}

TEST(TextConstants, EnglishTextsAsTheProgramShowsThem) {
    EXPECT_EQ(LocalText("StatusScan"), u"Status: Scan \"%s\"...  %d {File|Files}"_s);
    EXPECT_EQ(LocalText("ConfirmCloseWhileScanning"),
              u"Duplicate file search is in progress.\r\nAre you sure you want to close application?"_s);
    EXPECT_TRUE(LocalText("QuickTip1").contains(u"Don\u2019t worry"_s));
    EXPECT_TRUE(LocalText("QuickTip3").contains(u"That's up to you"_s));
    EXPECT_EQ(LocalText("NoSuchConstant"), u"NoSuchConstant"_s);
}

TEST(TextConstants, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(FormatText(LocalText("ConfirmMoveNumFilesTo"), {u"3"_s, u"/srv/x"_s}),
              u"Are you sure you want to move 3 file(s) to\r\n/srv/x?"_s);
    EXPECT_EQ(FormatText(u"%s of %d, 100%"_s, {u"a"_s}), u"a of , 100%"_s);
}

// "1 files" never: a count of one takes the singular, in English and in German.
TEST(TextConstants, CountsOfOneTakeTheSingular) {
    const struct {
        const char16_t* pattern;
        QStringList args;
        const char16_t* result;
    } cases[] = {
        {u"%d of %d {file was|files were} deleted.", {u"1"_s, u"1"_s}, u"1 of 1 file was deleted."},
        {u"%d of %d {file was|files were} deleted.", {u"1"_s, u"2"_s}, u"1 of 2 files were deleted."},
        {u"%d of %d {file was|files were} deleted.", {u"0"_s, u"1"_s}, u"0 of 1 file was deleted."},
        {u"{wurde|wurden} %s {Datei|Dateien}, %s {Datei hat|Dateien haben}",
         {u"1"_s, u"11"_s},
         u"wurde 1 Datei, 11 Dateien haben"}, // before any argument: the next one
        {u"{a|b} {open|x", {u"2"_s}, u"b {open|x"},
        {u"{no bar} {x|y", {}, u"{no bar} {x|y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf16(c.pattern), c.args), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.pattern).toStdString();
    EXPECT_EQ(FormatText(LocalText("NumberOfFilesDeleted"), {u"1"_s, u"1"_s}), u"1 of 1 file was deleted."_s);
    EXPECT_EQ(FormatText(LocalText("QuotedNamesNote"), {u"1"_s}).left(24), u"1 file name holds a line"_s);
}

TEST(TextConstants, FormatTakesPercentSignsAndArgumentIndexes) {
    const QStringList args{u"A"_s, u"B"_s, u"C"_s};
    const struct {
        const char16_t* pattern;
        const char16_t* result;
    } cases[] = {
        {u"%1:s before %0:s", u"B before A"},
        {u"%1:s %s %0:d %s", u"B C A B"}, // a plain one goes on after the last index
        {u"100%% of %s", u"100% of A"},
        {u"%%s stays", u"%s stays"},
        {u"%7:s|%99999999999999999999:s|", u"||"}, // out of range: empty
        {u"%x %:s %1: %", u"%x %:s %1: %"},        // not a placeholder: as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf16(c.pattern), args), QString::fromUtf16(c.result))
            << QString::fromUtf16(c.pattern).toStdString();
}

} // namespace
} // namespace kestrix
