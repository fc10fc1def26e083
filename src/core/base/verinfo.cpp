/*
 * Reads a version resource embedded in any regular file. It looks for the first VerInfoMagic()
 * block, then takes a little-endian size and reads that many resource bytes into memory. The
 * constructor parses the section offsets and the file flags, and throws when a step fails. After
 * that, every getter reads only FRezBuffer, using the offsets the constructor stored. The file is
 * opened, scanned and closed within the constructor.
 */
#include "core/base/verinfo.h"

#include "core/platform/uniquefd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QtEndian>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix {

namespace {

// VerInfoKeyName indexes this array by the integer value of TVerInfoType, so its order must match
// the enum's order.
constexpr const char* KeyNames[] = {"CompanyName",    "FileDescription", "FileVersion",      "InternalName",
                                    "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
                                    "ProductVersion", "Comments"};

// Reads until `count` bytes are in or the file ends; -1 on a read error.
qsizetype ReadAt(int fd, char* data, qsizetype count, off_t offset) {
    qsizetype done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, data + done, static_cast<size_t>(count - done), offset + done);
        // An interrupted read is retried. A return of 0 means end of file, so the caller gets a
        // short count, which it compares with what it asked for.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Only regular files are read: a FIFO or device could block or change state when opened.
TUniqueFd OpenRegularFile(const QString& fileName, off_t& size) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // lstat rejects symlinks and anything not regular before open is tried.
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // O_NOFOLLOW refuses a symlink swapped in after lstat, and O_NONBLOCK keeps open from waiting
    // on a FIFO.
    TUniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // fstat checks the object actually opened, since the path may have changed between lstat and
    // open. `size` is written only on success.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    size = st.st_size;
    return fd;
}

// File offset of the first occurrence of `magic`, or -1.
off_t FindMagic(int fd, const QByteArray& magic) {
    constexpr qsizetype Chunk = qsizetype{1} << 20;
    // The spare magic.size() bytes hold the carry, which is at most magic.size() - 1, so a full
    // Chunk read after it still fits.
    QByteArray buffer(Chunk + magic.size(), Qt::Uninitialized);
    const std::string_view pattern(magic.constData(), static_cast<size_t>(magic.size()));
    qsizetype carry = 0; // bytes kept from the previous chunk, so a magic across chunks is found
    off_t next = 0;
    for (;;) {
        const qsizetype got = ReadAt(fd, buffer.data() + carry, Chunk, next);
        // End of file and read errors both end the search as "not found".
        if (got <= 0)
            return -1;
        const qsizetype filled = carry + got;
        const auto hit = std::string_view(buffer.constData(), static_cast<size_t>(filled)).find(pattern);
        if (hit != std::string_view::npos)
            return next - carry + static_cast<off_t>(hit);
        next += got;
        carry = std::min(magic.size() - 1, filled);
        std::memmove(buffer.data(), buffer.constData() + filled - carry, static_cast<size_t>(carry));
    }
}

} // namespace

const char* VerInfoKeyName(TVerInfoType kind) {
    return KeyNames[static_cast<int>(kind)];
}

TVerInfoRes::TVerInfoRes(const QString& fileName) : FFileName(fileName) {
    const QByteArray magic = VerInfoMagic();
    off_t fileSize = 0;
    const TUniqueFd fd = OpenRegularFile(fileName, fileSize);
    const off_t at = fd.valid() ? FindMagic(fd.get(), magic) : -1;
    char sizeField[4];
    // When no magic is found, FSize stays 0, and the next check reports that there is no version
    // info.
    if (at >= 0 && ReadAt(fd.get(), sizeField, 4, at + magic.size()) == 4)
        FSize = qFromLittleEndian<std::int32_t>(sizeField);
    if (FSize <= 0)
        throw ENoVerInfoError("No Version Info Available.");

    const off_t resourceAt = at + magic.size() + 4;
    // Compares against the bytes left after the size field, so a size larger than the file cannot
    // start an oversized read.
    if (FSize > fileSize - resourceAt)
        throw EVerInfoError("Cannot obtain version info.");
    FRezBuffer.resize(FSize);
    // A short read here means the file shrank after fstat.
    if (ReadAt(fd.get(), FRezBuffer.data(), FSize, resourceAt) != FSize)
        throw EVerInfoError("Cannot obtain version info.");

    // Each section is a uint32 length and its bytes; the result is the offset after it, or -1.
    const auto sectionEnd = [this](qsizetype start, qsizetype& length) -> qsizetype {
        // A negative start passes on the failure of the previous section, so chained calls fail
        // through.
        if (start < 0 || FRezBuffer.size() - start < 4)
            return -1;
        length = qFromLittleEndian<std::uint32_t>(FRezBuffer.constData() + start);
        // For example, a fixed length of 52 gives transAt = 56. A translation length of 4 then
        // puts the string table at 64.
        return length > FRezBuffer.size() - start - 4 ? -1 : start + 4 + length;
    };
    qsizetype fixedLength = 0, transLength = 0;
    const qsizetype transAt = sectionEnd(0, fixedLength);
    FStringTable = sectionEnd(transAt, transLength);
    if (FStringTable < 0 || transLength < 4)
        throw EVerInfoError("No language info.");
    // Only the first translation entry is kept, which is why at least 4 bytes are required.
    FTransTable = qFromLittleEndian<std::uint32_t>(FRezBuffer.constData() + transAt + 4);
    // Checked after the translation table, so a resource lacking both reports the missing language
    // info. Passing this check keeps every FixedWord index (the highest is 7, ending at byte 32)
    // inside the fixed part.
    if (fixedLength < FixedInfoSize)
        throw eNoFixeVerInfo("No fixed file info");
    // Skips the fixed section's own length word.
    FFixedFileInfo = 4;

    const struct {
        std::uint32_t Flag;
        const char* Text;
    } flagTexts[] = {{0x2, "Pre-release"}, {0x8, "Private build"}, {0x20, "Special build"}, {0x1, "Debug"}};
    // Only the flags the mask marks as valid count. Texts are added in table order, so "Debug"
    // comes last even though its bit is lowest.
    const std::uint32_t flags = FixedWord(fiFileFlags) & FixedWord(fiFileFlagsMask);
    for (const auto& f : flagTexts)
        if (flags & f.Flag)
            FFileFlags << QString::fromUtf8(f.Text);
}

std::uint32_t TVerInfoRes::FixedWord(int index) const {
    return qFromLittleEndian<std::uint32_t>(FRezBuffer.constData() + FFixedFileInfo + 4 * index);
}

QString TVerInfoRes::GetPreDefKeyString(TVerInfoType kind) const {
    return GetUserDefKeyString(QString::fromUtf8(VerInfoKeyName(kind)));
}

QString TVerInfoRes::GetUserDefKeyString(const QString& key) const {
    const QByteArray wanted = key.toUtf8();
    const char* data = FRezBuffer.constData();
    // Scans key/value pairs linearly. The first matching key wins, and an empty key or a missing
    // terminator ends the scan with an empty result.
    for (qsizetype p = FStringTable; p < FRezBuffer.size();) {
        const qsizetype keyEnd = FRezBuffer.indexOf('\0', p);
        if (keyEnd <= p)
            break;
        const qsizetype valueEnd = FRezBuffer.indexOf('\0', keyEnd + 1);
        if (valueEnd < 0)
            break;
        if (QByteArrayView(data + p, keyEnd - p) == wanted)
            return QString::fromUtf8(data + keyEnd + 1, valueEnd - keyEnd - 1);
        p = valueEnd + 1;
    }
    return {};
}

QString TVerInfoRes::FileVersion() const {
    const std::uint32_t ms = FixedWord(fiFileVersionMS), ls = FixedWord(fiFileVersionLS);
    return QString::asprintf("%d.%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
                             static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
}

} // namespace kestrix
