/*
 * Holds the English text of each named constant in one compile-time table and hands it out as a
 * read-only view. Each entry pairs a name with its text. Texts that take values carry "%s"
 * placeholders of the form FormatText fills in order.
 */
#include "app/textconstants.h"

#include <array>

namespace kestrix {

namespace {

// Line breaks inside a text are written as "\r\n". Adjacent literals, as in FullScanInformation,
// join into one text. Arguments fill placeholders in order: SizeAndAttr takes two and ScannedFiles
// takes six. When a text passes through FormatText, a literal percent sign would have to be
// written "%%".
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
    TextConstant{"ScannedFiles",
                 "Scanned %s total files, %s files have duplicates. %s are original and %s are "
                 "duplicates, and occupy %s (%s bytes) of hard disk space."},
    TextConstant{"GoFixThem", "Go Fix Them"},
    TextConstant{"OK", "OK"},
};

} // namespace

// The span views the static table, so it stays valid for the whole run and keeps the table's
// order.
std::span<const TextConstant> EnglishTextConstants() {
    return Constants;
}

} // namespace kestrix
