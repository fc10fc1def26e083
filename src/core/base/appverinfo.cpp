#include "core/base/buildversion.h"
#include "core/base/verinfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <QCoreApplication>
#include <string_view>

#define KESTRIX_TEXT2(x) #x
#define KESTRIX_TEXT(x) KESTRIX_TEXT2(x)

namespace kestrix {

namespace {

// Only ever evaluated by the compiler: an emitted copy of the magic outside the blob would be
// found by the search instead of the blob.
consteval std::string_view Magic() {
    return {"KESTRIX\x01VERINFO\0", 16};
}
constexpr std::string_view VersionText = KESTRIX_TEXT(KESTRIX_VERSION_MAJOR) "." KESTRIX_TEXT(
    KESTRIX_VERSION_MINOR) "." KESTRIX_TEXT(KESTRIX_VERSION_PATCH) "." KESTRIX_TEXT(KESTRIX_VERSION_TWEAK);

constexpr std::uint32_t VersionMS = (KESTRIX_VERSION_MAJOR << 16) | KESTRIX_VERSION_MINOR;
constexpr std::uint32_t VersionLS = (KESTRIX_VERSION_PATCH << 16) | KESTRIX_VERSION_TWEAK;
#ifdef NDEBUG
constexpr std::uint32_t BuildFlags = 0;
#else
constexpr std::uint32_t BuildFlags = 0x1; // debug
#endif

// VS_FIXEDFILEINFO: signature, struct version, file and product version, flags mask, flags,
// OS (unknown), type (application), subtype, date.
constexpr std::uint32_t FixedInfo[] = {TVerInfoRes::FixedInfoSignature,
                                       0x00010000,
                                       VersionMS,
                                       VersionLS,
                                       VersionMS,
                                       VersionLS,
                                       0x3F,
                                       BuildFlags,
                                       0,
                                       1,
                                       0,
                                       0,
                                       0};
static_assert(sizeof(FixedInfo) == TVerInfoRes::FixedInfoSize);

constexpr std::uint32_t Translation = (1200u << 16) | 0x0409u; // U.S. English, UTF-16

constexpr std::string_view Strings[][2] = {
    {"CompanyName", KESTRIX_COMPANY_NAME}, {"FileDescription", KESTRIX_DESCRIPTION},
    {"FileVersion", VersionText},          {"InternalName", "kestrix"},
    {"LegalCopyright", KESTRIX_COPYRIGHT}, {"OriginalFilename", "kestrix"},
    {"ProductName", KESTRIX_PRODUCT_NAME}, {"ProductVersion", VersionText},
};

constexpr std::size_t StringTableSize() {
    std::size_t size = 1; // the empty key at the end
    for (const auto& pair : Strings)
        size += pair[0].size() + 1 + pair[1].size() + 1;
    return size;
}

constexpr std::size_t ResourceSize = 4 + sizeof(FixedInfo) + 4 + 4 + StringTableSize();
constexpr std::size_t BlobSize = Magic().size() + 4 + ResourceSize;

consteval std::array<unsigned char, BlobSize> BuildBlob() {
    std::array<unsigned char, BlobSize> blob{};
    std::size_t at = 0;
    const auto bytes = [&](std::string_view text) {
        for (char c : text)
            blob[at++] = static_cast<unsigned char>(c);
    };
    const auto word = [&](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            blob[at++] = static_cast<unsigned char>(value >> shift);
    };
    bytes(Magic());
    word(ResourceSize);
    word(sizeof(FixedInfo));
    for (std::uint32_t w : FixedInfo)
        word(w);
    word(4);
    word(Translation);
    for (const auto& pair : Strings) {
        bytes(pair[0]);
        blob[at++] = 0;
        bytes(pair[1]);
        blob[at++] = 0;
    }
    blob[at++] = 0;
    return blob;
}

} // namespace

// Found by TVerInfoRes in the program file; kestrix_core's link options keep it in every program.
extern "C" [[gnu::used]] constinit const std::array<unsigned char, BlobSize> kestrix_verinfo_blob =
    BuildBlob();

QByteArray VerInfoMagic() {
    // Read through volatile so the compiler cannot fold the magic into a second copy in the code.
    const volatile unsigned char* blob = kestrix_verinfo_blob.data();
    QByteArray magic(static_cast<qsizetype>(Magic().size()), Qt::Uninitialized);
    for (qsizetype i = 0; i < magic.size(); ++i)
        magic[i] = static_cast<char>(blob[i]);
    return magic;
}

const TVerInfoRes& AppVerInfo() {
    // A failed construction leaves it uncreated, so the next call tries again.
    static const TVerInfoRes info(QCoreApplication::applicationFilePath());
    return info;
}

} // namespace kestrix
