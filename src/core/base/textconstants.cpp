/*
 * Holds the built-in English text of every localised constant as a fixed table of name and text
 * pairs, and offers it as a read-only span. The names are the keys that language files use in
 * their [Constants] section and that lookups pass. The English texts are what a lookup shows when
 * the current language lacks an entry. The texts may hold "%s" and "%d" placeholders and
 * "{one|many}" choices that FormatText fills, "\r\n" line breaks, and in some cases "<br/>" and
 * "<U>" markup.
 */
#include "core/base/textconstants.h"

#include <array>

namespace kestrix {

namespace {

// The entries refer to string literals, which live for the whole program, and the array's element
// type and size are deduced from the initialisers. A "{...|...}" choice agrees with the argument
// written last before it: in "%d of %d {file was|files were} deleted." the second count decides,
// so 1 of 1 gives "file was". Plain placeholders are filled by position, so a translation that
// reorders them needs the "%N:s" form.
constexpr std::array Constants{
    TextConstant{"MinFileSizeTooBig", "Min File Size is too big. Please, enter smaller number."},
    TextConstant{"MaxFileSizeTooBig", "Max File Size is too big. Please, enter smaller number."},
    TextConstant{"MinFileSizeIsZero",
                 "Max File Size is set to 0, and option \"Skip Zero-Size Files\" is enabled."},
    TextConstant{"MaxFileSizeIsZero",
                 "Warning: Max File Size is set to 0.\r\nDo you really want to search only zero-size files?"},
    TextConstant{"MinFileSizeIsGreaterThanMaxFileSize",
                 "Min File Size is bigger than Max File Size. Please, fix this."},
    TextConstant{"AddOneOrMoreDir", "Please, add one or more directories to search."},
    TextConstant{"AddOneOrMoreMask", "Please, add one or more file masks."},
    TextConstant{"IncludeAndExcludeMasksEqual", "File masks for INCLUDED and EXCLUDED file types are equal."},
    TextConstant{
        "FullScanInformation",
        "Full Scan Information\r\n\r\nYou have selected a full scan of your system.\r\nThis may take some "
        "time "
        "to complete.\r\nFor faster results use the scan filters\r\nto target specific file types.\r\n\r\n"
        "Press OK to perform full scan."},
    TextConstant{"DontShowThisMessage", "Do not show this message again"},
    TextConstant{"RemoveMaskFromExcluded", "Please, remove mask \"*.*\" from excluded file types."},
    TextConstant{"StatusWaiting", "Status: Waiting"},
    TextConstant{"StatusCleaning", "Status: Cleaning previous results"},
    TextConstant{"StatusPrepareFileList", "Status: Prepare filelist..."},
    TextConstant{"StatusSearchInterrupted", "Status: Search interrupted."},
    TextConstant{"StatusSearchFinished", "Status: Search finished."},
    TextConstant{"MinFileSize", "Min File Size"},
    TextConstant{"MaxFileSize", "Max File Size"},
    TextConstant{"IncludeMasks", "Include Masks"},
    TextConstant{"ExcludeMasks", "Exclude Masks"},
    TextConstant{"AnySize", "Any Size"},
    TextConstant{"NotSpecified", "Not Specified"},
    TextConstant{"SizeAndAttr", "Size: %s; Attr: %s"},
    TextConstant{"FileSizeIsLessThanMin", "Size of file is less than Min File Size"},
    TextConstant{"FileSizeIsGreaterThanMax", "Size of file is greater than Max File Size"},
    TextConstant{"FileMaskIsExclded", "File mask \"%s\"  is excluded from scan"},
    TextConstant{"WeHaveFound", "%s Duplicate Files Found"},
    TextConstant{
        "ScannedFiles",
        "Scanned %s total {file|files}, %s {file has|files have} duplicates. %s are original and %s are "
        "duplicates, and occupy %s (%s bytes) of hard disk space."},
    TextConstant{"GoFixThem", "Go Fix Them"},
    TextConstant{"OK", "OK"},
    TextConstant{"About", "About"},
    TextConstant{"Add", "Add"},
    TextConstant{"AddFileMask", "Add File Mask"},
    TextConstant{"Back", "Back"},
    TextConstant{"BeginScan", "Begin Scan"},
    TextConstant{"Browse", "Browse"},
    TextConstant{"Cancel", "Cancel"},
    TextConstant{"CanNotDeleteFile", "Cannot delete file \"%s\".\r\nError code: %d."},
    TextConstant{
        "CanNotDeleteFileIgnore",
        "Cannot delete file \"%s\".\r\nError code: %d.\r\nDo you want to ignore the error this time?"},
    TextConstant{"CanNotFindFile", "Cannot find file \"%s\"."},
    TextConstant{"CanNotFindFileIgnore",
                 "Cannot find file \"%s\".\r\nDo you want to ignore the error this time?"},
    TextConstant{"CanNotLoadOutlook", "Cannot open the mail store."},
    TextConstant{"CanNotMoveFileIgnore",
                 "Cannot move file \"%s\".\r\nError code: %d.\r\nDo you want to ignore the error this time?"},
    TextConstant{
        "CanNotRenameFileIgnore",
        "Cannot rename file \"%s\".\r\nError code: %d.\r\nDo you want to ignore the error this time?"},
    TextConstant{"CheckingUpdates", "Checking for updates..."},
    TextConstant{"ClearResults", "Clear Results"},
    TextConstant{"Close", "Close"},
    TextConstant{"ColAlbum", "Album"},
    TextConstant{"ColArtist", "Artist"},
    TextConstant{"ColBitRate", "Bit Rate"},
    TextConstant{"ColCRC", "CRC32"},
    TextConstant{"ColDate", "Date"},
    TextConstant{"ColDimensions", "Dimensions"},
    TextConstant{"ColDistance", "Distance"},
    TextConstant{"ColDupGroup", "Dup. Group"},
    TextConstant{"ColDuration", "Duration"},
    TextConstant{"ColEmailFrom", "From"},
    TextConstant{"ColEmailRcvDate", "Received Date"},
    TextConstant{"ColEmailSubject", "Subject"},
    TextConstant{"ColEmailTo", "To"},
    TextConstant{"ColFileName", "File Name"},
    TextConstant{"ColGenre", "Genre"},
    TextConstant{"ColModified", "Modified"},
    TextConstant{"ColPath", "Path"},
    TextConstant{"ColPicture", "Picture"},
    TextConstant{"ColSize", "Size"},
    TextConstant{"ColTitle", "Title"},
    TextConstant{"ColTrack", "Track"},
    TextConstant{"ColYear", "Year"},
    TextConstant{"ConfirmCleanList", "Are you sure you want to clean the list?"},
    TextConstant{"ConfirmClearResults", "Are you sure you want to clear results?"},
    TextConstant{"ConfirmCloseApplication", "Are you sure you want to close application?"},
    TextConstant{"ConfirmCloseWhileScanning",
                 "Duplicate file search is in progress.\r\nAre you sure you want to close application?"},
    TextConstant{"ConfirmDeleteNumFiles", "Are you sure you want to permanently delete %d file(s)?"},
    TextConstant{"ConfirmMoveNumFiles", "Do you really want to move %d file(s)?"},
    TextConstant{"ConfirmMoveNumFilesTo", "Are you sure you want to move %d file(s) to\r\n%s?"},
    TextConstant{"ConfirmRecycleNumFiles", "Are you sure you want to move %d file(s) to the Trash?"},
    TextConstant{"ConfirmRemoveMask", "Do you really want to remove this mask?"},
    TextConstant{"ConfirmRenameNumFiles", "Do you really want to rename %d file(s)?"},
    TextConstant{"ConfirmLinkNumFiles", "Do you really want to replace %d file(s) with links?"},
    TextConstant{"LinkPreviewClone", "%d of %d file(s) can be cloned (%s)."},
    TextConstant{"LinkPreviewHardLink", "%d of %d file(s) can be replaced with hard links (%s)."},
    TextConstant{"LinkPreviewSkipped", "%d file(s) would be skipped: %s"},
    TextConstant{"ConfirmSelectMasterFile", "Are you sure you want to select master file?"},
    TextConstant{"ConfirmSelectMasterFiles", "Are you sure you want to select one or more master files?"},
    TextConstant{"CSVFiles", "CSV Files"},
    TextConstant{"DateOfSearch", "Date of search"},
    TextConstant{"DeleteFilesPermanently", "Delete Files Permanently"},
    TextConstant{"Description", "Description:"},
    TextConstant{"DirectoryDoesNotExist", "Directory \"%s\" does not exist."},
    TextConstant{"DisableWarningForResultSet", "Disable this warning for this result set"},
    TextConstant{"DontWarnMeAgain", "Do not warn me again"},
    TextConstant{"DownloadComplete",
                 "Download successful.<br/>Press Install button to close application and install update."},
    TextConstant{"DownloadingUpdate", "Downloading update ..."},
    TextConstant{"EditFileMask", "Edit File Mask"},
    TextConstant{"EnterPostfix", "Please, enter a postfix."},
    TextConstant{"EnterPrefix", "Please, enter a prefix."},
    TextConstant{"ExcludeFromScan", "Exclude from Scan"},
    TextConstant{"ExportComplete", "Export complete."},
    TextConstant{"QuotedNamesNote",
                 "%d file {name holds|names hold} a line break, a control character or bytes that are not "
                 "UTF-8: {it is|they are} written in the quoted form $'...' (as a shell reads it)."},
    TextConstant{"FolderWasNotFound", "The folder was not found. To open a Specify Folder window click OK."},
    TextConstant{"HTMLFiles", "HTML Files"},
    TextConstant{"IncludeSubfolders", "Include subfolders"},
    TextConstant{"IncludeToScan", "Include to Scan"},
    TextConstant{"IncorrectFolderNamesWarning",
                 "One or more of the files selected for current operation reside in folder(s) that have "
                 "incorrect name(s). Folder name must not end with space or a period and can not be equal to "
                 "following reserved device names: CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9. Although the "
                 "file systems of Linux accept such names, FAT and NTFS drives and network shares do "
                 "not.\r\n\r\nFile(s) in "
                 "folder(s) with incorrect names will be excluded from current operation."},
    TextConstant{"Install", "Install"},
    TextConstant{"InvalidFileNameCharacters", "The following symbols are not acceptable in file names:"},
    TextConstant{"InvalidTextFileExt", "Invalid file type (%s). Please select text file (.txt)."},
    TextConstant{"ListOfDuplicateFiles", "List of Duplicate Files"},
    TextConstant{"LoggingPerformance",
                 "Use of logging can decrease performance and consume large amounts of disk space."},
    TextConstant{"Mask", "Mask:"},
    TextConstant{"Master", "Master"},
    TextConstant{"MoveFilesToRecycleBin", "Move files to the Trash"},
    TextConstant{"MusicTagModeOff", "Music Tag Mode: OFF"},
    TextConstant{"MusicTagModeOn", "Music Tag Mode: ON"},
    TextConstant{"MusicTagsFeature",
                 "The Music Tags feature is enabled.\r\nThe scan report will now show tag "
                 "results only.\r\n\r\nDisable Music Tags to restore normal scan results."},
    TextConstant{"NeedHelp", "Need Help?"},
    TextConstant{
        "NewVersionAvailable",
        "New version of %s is available.<br/>Press Download button to start downloading version %s."},
    TextConstant{"NoUpdatesAvailable", "You already have the most recent version of %s."},
    TextConstant{"NumberOfFilesDeleted", "%d of %d {file was|files were} deleted."},
    TextConstant{"NumberOfFilesMoved", "%d of %d {file was|files were} moved to specified folder."},
    TextConstant{"NumberOfFilesRenamed", "%d of %d {file was|files were} renamed."},
    TextConstant{"NumberOfFilesCloned", "%d of %d {file was|files were} cloned."},
    TextConstant{"NumberOfFilesLinked", "%d of %d {file was|files were} replaced with hard links."},
    TextConstant{"SpaceReclaimed", "Space reclaimed: %s"},
    TextConstant{"LogFileCloned", "Cloned (%s reclaimed)"},
    TextConstant{"LogFileLinked", "Replaced with a hard link (%s reclaimed)"},
    TextConstant{"CanNotShareFileIgnore",
                 "Cannot replace file \"%s\" with a link.\r\nError code: %d.\r\nDo you "
                 "want to ignore the error this time?"},
    TextConstant{"NumberOfOrigAndDup", "Number of original files and duplicates"},
    TextConstant{
        "QuickTip0",
        "Did you know that you can drag and drop folders and whole drives from your file manager "
        "directly into Kestrix? It's true, simply open your file manager, make your selections there "
        "and drag them into Kestrix - dropping them either in the \"Include to Scan\" or "
        "\"Exclude from Scan\" windows.<br/><br/><U>Hint</U>: by holding down the Ctrl key you can select "
        "and drag multiple folders at once."},
    TextConstant{
        "QuickTip1",
        "Do you have lots of duplicate photos on your computer? Don\u2019t worry, Kestrix is here to help. "
        "To scan for duplicate photos choose the drive you wish to search within, or you can narrow it "
        "down by the folder.<br/><br/>Then click on the \"Include File Types\" button and select the "
        "option for \"Photo Images\". Click on \"OK\", and \"Start\"."},
    TextConstant{
        "QuickTip2",
        "Not sure which files to select? Why not let Kestrix decide for you. Click on the \"Auto Select\" "
        "button and choose from one of the auto selection options. The option for \"Select all files: "
        "Leave only newest version in each Dup.Group\" works best in most situations. Once selected you "
        "can then decide what to do with the duplicate files.<br/><br/><U>Hint</U>: You can bring up the "
        "Auto Select window for Right-Clicking in the results area."},
    TextConstant{
        "QuickTip3",
        "Not sure if you should Rename, Move or Delete the duplicate files? That's up to you, but the "
        "safest path is always to move the duplicate files to another folder or on a backup "
        "drive.<br/><br/><U>Hint</U>: if you do decide to move or rename the duplicate files instead of "
        "deleting them you can exclude the folder they're in from your automatic backups (if you perform "
        "backups)."},
    TextConstant{
        "QuickTip4",
        "When you decide to delete your duplicate files we recommend that you choose to move the files to "
        "the Trash instead, and not Delete them Permanently. If you move files to the Trash "
        "you\u2019ll be able to restore them afterward.<br/><br/><U>Hint</U>: If you want to restore a file "
        "you just moved to the Trash, open the Trash in your file manager, right-click on the file and "
        "choose \"Restore\"."},
    TextConstant{
        "QuickTip5",
        "To find Duplicates choose the folders you wish to scan within, or you can scan an entire drive. "
        "Make your selection and Add them to the Include to Scan window. You can do the same thing for "
        "folders to Exclude from Scan.<br/><br/><U>Hint</U>: Click the Browse link or field to open a "
        "folder window and choose folders with fine precision. Sub-folder scanning can be disabled "
        "through the Settings button."},
    TextConstant{"RemoveDuplicateFiles", "Remove Duplicate Files"},
    TextConstant{"RemoveInvalidCharsFromMask", "Please remove following symbols from the mask:"},
    TextConstant{"RenameWithPostfix", "Rename Files with a Postfix:"},
    TextConstant{"RenameWithPrefix", "Rename Files with a Prefix:"},
    TextConstant{"ResolveDuplicates", "Resolve Duplicates"},
    TextConstant{"RestoreDefaults", "Restore Defaults"},
    TextConstant{"PictureDistance", "Distance from the reference: %d"},
    TextConstant{"ReferencePicture", "Reference picture"},
    TextConstant{"Save", "Save"},
    TextConstant{"SearchDupIn", "Search duplicates in"},
    TextConstant{"SearchInterrupted", "Search interrupted."},
    TextConstant{"SearchRange", "Search Range"},
    TextConstant{"SelectCustomPath", "Select custom path"},
    TextConstant{"SelectDirToMoveFiles", "Select directory to move files"},
    TextConstant{"SelectedFolders", "Selected Folder(s)"},
    TextConstant{"SelectExcludeMasks", "Select EXCLUDE file masks"},
    TextConstant{"SelectFoldersOr", "Select Folders or"},
    TextConstant{"SelectIncludeMasks", "Select INCLUDE file masks"},
    TextConstant{"SelectOneMusicTag", "Please select at least one music tag."},
    TextConstant{"SizeOfDup", "Total size of duplicate files"},
    TextConstant{"SizeOfOrig", "Total size of original files"},
    TextConstant{"Start", "Start"},
    TextConstant{"StartOver", "Start Over"},
    TextConstant{"StatusComparing", "Status: Comparing"},
    TextConstant{"StatusDeletingFiles", "Status: Deleting files ..."},
    TextConstant{"StatusMovingFiles", "Status: Moving files ..."},
    TextConstant{"StatusRenamingFiles", "Status: Renaming files ..."},
    TextConstant{"StatusSharingFiles", "Status: Replacing files with links ..."},
    TextConstant{"StatusScan", "Status: Scan \"%s\"...  %d {File|Files}"},
    TextConstant{"Step1", "Step 1:"},
    TextConstant{"Step1ChooseType", "Choose the type of duplicate file to scan for"},
    TextConstant{"Step2", "Step 2:"},
    TextConstant{"Step2ChooseWhere", "Choose where to search for duplicates"},
    TextConstant{"Step3", "Step 3:"},
    TextConstant{"Step3Ready", "Ready to Go!"},
    TextConstant{"Stop", "Stop"},
    TextConstant{"TextFiles", "Text Files"},
    TextConstant{"ThisListIncludes", "This list includes original files and duplicates."},
    TextConstant{"UnsupportedFileFormat", "Unsupported file format: %s"},
    TextConstant{"UpdateCancelled", "Automatic Update is cancelled."},
    TextConstant{"UpdateFailed", "Automatic Update failed:"},
    TextConstant{"NoUpdateServer",
                 "No update server is configured: enter one under Settings, Preferences, \"Update server\" "
                 "(or as UpdateHost in the section AutoUpdate of the settings file)."},
    TextConstant{"Version", "Version"},
    TextConstant{"Warning", "Warning"},
    TextConstant{"CannotOpenWithDesktop", "Cannot open \"%s\"."},
    TextConstant{"FolderNotFoundStatus", "Folder \"%s\" does not exist."},
    TextConstant{"ProgressRestoredCount", "%s of %s {file|files} restored"},
    TextConstant{"UndoCancelled", "The undo was cancelled. Undo Last Action restores the other files."},
    TextConstant{"WantDeleteNumFiles", "Do you really want to delete %d file(s)?"},
    TextConstant{"WidthAndHeight", "Width: %d px;  Height: %d px"},
    // Why a file could not be saved; the reason of the system follows after ": ".
    TextConstant{"CannotCreateTempFileBeside", "Cannot create a temporary file beside %s"},
    TextConstant{"CannotWriteFile", "Cannot write %s"},
    TextConstant{"CannotReplaceFile", "Cannot replace %s"},
    // Why a file was not read.
    TextConstant{"FileIsAFolder", "\"%s\" is a folder, not a file."},
    TextConstant{"FileIsNotRegular", "\"%s\" is not a regular file (a pipe, device or socket is not read)."},
    TextConstant{"FileIsTooBig", "\"%s\" is larger than %s and is not read."},
    TextConstant{"CannotOpenFileReason", "Cannot open \"%s\": %s."},
    TextConstant{"CannotReadFileReason", "Cannot read \"%s\": %s."},
    TextConstant{"NotASettingsFile", "\"%s\" is not a settings file (it has no [section])."},
    TextConstant{"BuiltInSettingsUsed", "The built-in settings are used."},
    // The window's file actions: progress, the whole-group guard, the journal and Undo Last Action.
    TextConstant{"ProgressDeletingFiles", "Deleting files ..."},
    TextConstant{"ProgressMovingFiles", "Moving files ..."},
    TextConstant{"ProgressRenamingFiles", "Renaming files ..."},
    TextConstant{"ProgressFilesAndBytes", "%s of %s {file|files}, %s of %s"},
    TextConstant{"ProgressTimeLeft", "About %s left"},
    TextConstant{"ProgressRestoringFiles", "Restoring files ..."},
    TextConstant{"ProgressReadingJournal", "Reading the action journal ..."},
    TextConstant{"GroupsLoseEveryCopy", "Every copy of %d group(s) is selected: after this action none of "
                                        "their files is left in its place.\r\n\r\nDo you want to go on?"},
    TextConstant{"LastCopyOfGroup", "This is the last copy of its group: after this action none of its files "
                                    "is left in its place.\r\n\r\nDo you want to go on?"},
    TextConstant{"JournalNotWritten", "The action journal could not be written (%s). Undo Last Action may "
                                      "not be able to undo this action."},
    TextConstant{"NothingToUndo", "There is nothing to undo."},
    TextConstant{"WaitingForOtherAction",
                 "Another action on files is running (%s). This one starts as soon as "
                 "it has ended."},
    TextConstant{"NumberOfFilesRestored", "%d of %d {file was|files were} restored."},
    TextConstant{"FilesNotRestored", "These files were not restored:"},
    TextConstant{"UndoListLine", "%s  %s: %s file(s)"},
    TextConstant{"UndoOpTrash", "moved to the trash"},
    TextConstant{"UndoOpDelete", "deleted permanently"},
    TextConstant{"UndoOpMove", "moved"},
    TextConstant{"UndoOpRename", "renamed"},
    TextConstant{"UndoOpClone", "cloned"},
    TextConstant{"UndoOpHardLink", "replaced with hard links"},
    TextConstant{"UndoOpOther", "other"},
    TextConstant{"UndoStateCan", "can be undone"},
    TextConstant{"UndoStateCannot", "cannot be undone"},
    TextConstant{"UndoStatePartly", "partly"},
    TextConstant{"UndoStateDone", "undone"},
    // Mail accounts, the certificate question and the message window.
    TextConstant{"MailAccountsButton", "Mail Accounts..."},
    TextConstant{"MailAccountsTitle", "Mail Accounts"},
    TextConstant{"MaildirFoldersGroup", "Maildir folders (besides ~/Maildir)"},
    TextConstant{"ImapAccountsGroup", "IMAP accounts"},
    TextConstant{"AccountAdd", "Add..."},
    TextConstant{"AccountEdit", "Edit..."},
    TextConstant{"AccountRemove", "Remove"},
    TextConstant{"MaildirFolderTitle", "Maildir folder"},
    TextConstant{"ImapAccountTitle", "IMAP Account"},
    TextConstant{"ImapServer", "Server:"},
    TextConstant{"ImapPort", "Port:"},
    TextConstant{"ImapSecurity", "Security:"},
    TextConstant{"ImapUser", "User name:"},
    TextConstant{"ImapPassword", "Password:"},
    TextConstant{"PasswordUnchanged", "(unchanged)"},
    TextConstant{"EnterServerAndUser", "Enter the server and the user name."},
    TextConstant{"EnterPassword", "Enter the password."},
    TextConstant{"UntrustedCertificate", "Untrusted certificate"},
    TextConstant{
        "AcceptCertificate",
        "The certificate of %s is not trusted by this system.\n\nSHA-256 fingerprint:\n%s\n\nAccept it for "
        "this account only if it is the fingerprint your mail provider names. Accept this certificate?"},
    TextConstant{"CannotLogIn", "Cannot log in to %s:\n%s"},
    TextConstant{"PasswordNotStored", "The password could not be stored in the desktop keyring:\n%s\n\nIt is "
                                      "used until the program ends; nothing is written to disk."},
    TextConstant{"KeyringHasNoPassword", "The desktop keyring holds no password for it."},
    TextConstant{"PasswordForSession", "%s\n\nPassword of %s for this session:"},
    TextConstant{"PasswordTitle", "Password"},
    TextConstant{"MessageFrom", "From:"},
    TextConstant{"MessageTo", "To:"},
    TextConstant{"MessageSubject", "Subject:"},
    TextConstant{"MessageReceived", "Received:"},
    TextConstant{"NoSubject", "(no subject)"},
    TextConstant{"MailTooLarge", "The e-mail is too large to open a copy of it."},
    // The file mode's dialogs and status texts, in e-mail mode.
    TextConstant{"WantDeleteNumEmails", "Do you really want to delete %d e-mail(s)?"},
    TextConstant{"NumberOfEmailsDeleted", "%d of %d {e-mail was|e-mails were} deleted."},
    TextConstant{"NumberOfEmailsMoved", "%d of %d {e-mail was|e-mails were} moved to the chosen folder."},
    TextConstant{"StatusDeletingEmails", "Status: Deleting e-mails ..."},
    TextConstant{"StatusScanEmails", "Status: Scan \"%s\"...  %d {e-mail|e-mails}"},
    TextConstant{"WantUndoEmails", "Put the %d e-mail(s) of the last e-mail action back where they were?"},
    TextConstant{"NumberOfEmailsRestored", "%d of %d {e-mail was|e-mails were} put back."},
    TextConstant{"SelectMailFolder", "Select Folder"},
    TextConstant{"CertificateAccepted", "accepted certificate %s"},
    // Folders named for a search that the search passed over as a whole, and why.
    TextConstant{"FoldersNotSearched", "Not searched:"},
    TextConstant{"NotSearchedSystemFolder",
                 "a system folder; the option \"Skip system and program folders\" leaves it out"},
    TextConstant{"NotSearchedTempFolder",
                 "a temporary folder; the option \"Skip Temporary Files\" leaves it out"},
    TextConstant{"NotSearchedTrash", "the trash; the option \"Do NOT scan Trash\" leaves it out"},
    TextConstant{"NotSearchedExcluded", "it lies in a folder of the exclude list"},
    TextConstant{"NotSearchedPseudoFileSystem", "a system file system such as /proc, never searched"},
    TextConstant{"NotSearchedSymbolicLink", "a symbolic link, never followed"},
    TextConstant{"MoreNotSearched", "and %d more"},
    TextConstant{"SearchAgain", "Search Again"},
    TextConstant{"SearchSystemFolders", "Search system and program folders"},
    TextConstant{"SearchTempFolders", "Search temporary folders"},
    TextConstant{"SystemFilesPassedOver",
                 "%s {file was|files were} passed over as system files (%s): the option \"Protect Other "
                 "System Files\" leaves them out."},
    TextConstant{"SearchSystemFiles", "Search system files too"},
    // The standard buttons of message boxes not named elsewhere (OK, Cancel and Close are).
    TextConstant{"Yes", "Yes"},
    TextConstant{"No", "No"},
    TextConstant{"Abort", "Abort"},
    TextConstant{"YesToAll", "Yes to All"},
    TextConstant{"NoToAll", "No to All"},
    TextConstant{"Retry", "Retry"},
    TextConstant{"Ignore", "Ignore"},
};

} // namespace

// Returns a view of the static array without copying it. The view stays valid for the whole
// program, and its order is the order above.
std::span<const TextConstant> EnglishTextConstants() {
    return Constants;
}

} // namespace kestrix
