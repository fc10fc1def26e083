#pragma once

#include <cstdint>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kestrix {

enum class TVerInfoType : std::uint8_t {
    viCompanyName,
    viFileDescription,
    viFileVersion,
    viInternalName,
    viLegalCopyright,
    viLegalTrademarks,
    viOriginalFilename,
    viProductName,
    viProductVersion,
    viComments
};

// The string key that each TVerInfoType reads.
const char* VerInfoKeyName(TVerInfoType kind);

class EVerInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ENoVerInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class eNoFixeVerInfo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Linux files carry no version resource, so Kestrix programs embed their own: a block that
// starts with VerInfoMagic(), then a little-endian uint32 resource size, then the resource:
//   uint32 length + fixed part (52 bytes, laid out like VS_FIXEDFILEINFO),
//   uint32 length + translation entries (uint32 each: language low 16 bits, code page high),
//   key\0value\0 pairs in UTF-8, ended by an empty key.
// TVerInfoRes finds the first such block in any file it is given.
QByteArray VerInfoMagic();

// The version information of one file, read at construction.
class TVerInfoRes {
public:
    static constexpr std::uint32_t FixedInfoSignature = 0xFEEF04BD;
    static constexpr int FixedInfoSize = 52;

    // Raises ENoVerInfoError, EVerInfoError or eNoFixeVerInfo as the reading fails.
    explicit TVerInfoRes(const QString& fileName);

    QString GetPreDefKeyString(TVerInfoType kind) const;
    // Empty when the resource has no such key.
    QString GetUserDefKeyString(const QString& key) const;

    QString FileVersion() const;
    const QStringList& FileFlags() const { return FFileFlags; }
    const QString& FileName() const { return FFileName; }

private:
    // The 32-bit words of VS_FIXEDFILEINFO that are used, by their word index.
    enum : int { fiFileVersionMS = 2, fiFileVersionLS = 3, fiFileFlagsMask = 6, fiFileFlags = 7 };

    std::uint32_t FixedWord(int index) const;

    QString FFileName;
    std::int32_t FSize = 0;
    QByteArray FRezBuffer;
    std::uint32_t FTransTable = 0;
    qsizetype FFixedFileInfo = 0; // offset of the fixed part in FRezBuffer
    qsizetype FStringTable = 0;   // offset of the first key in FRezBuffer
    QStringList FFileFlags;
};

// The shared reader of the running program's own file, created on first use; raises as
// TVerInfoRes does, and then tries again on the next call.
const TVerInfoRes& AppVerInfo();

} // namespace kestrix
