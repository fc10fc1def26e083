/*
 * Builds a version-info block by hand and checks how TVerInfoRes reads it. The block is a magic,
 * then a size word, then a resource: the fixed part's length and words, a translation entry, and
 * NUL-terminated key/value strings. The block sits between filler bytes in a temporary file. The
 * tests then check the version, keys and flags read back, and the exception each kind of broken
 * block raises. The program's own data and the command-line program are checked against the
 * build's macros.
 */
#include "core/base/buildversion.h"
#include "core/base/verinfo.h"
#include "support/tempdir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <QtEndian>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// The embedded block, built independently of the program's own builder.
struct BlobFields {
    std::uint32_t VersionMS = (3u << 16) | 6u;
    std::uint32_t VersionLS = (0u << 16) | 12u;
    std::uint32_t FlagsMask = 0x3F;
    std::uint32_t Flags = 0;
    // Thirteen 4-byte words make 52 bytes. A smaller value cuts words off the end of the fixed
    // part.
    int FixedLength = 52;
    // When false, the translation length word is written as 0 and no translation word follows.
    bool Translation = true;
    // Each pair is written as key, NUL, value, NUL, in this order.
    std::vector<std::pair<const char*, const char*>> Strings = {{"CompanyName", "Test Company"},
                                                                {"ProductName", "Tester"}};
    int SizeAdjust = 0; // added to the size field, to describe a block the file does not hold
};

// Writes little-endian whatever the host's byte order.
void AppendWord(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QByteArray Blob(const BlobFields& fields) {
    const std::uint32_t fixed[13] = {0xFEEF04BD,
                                     0x00010000,
                                     fields.VersionMS,
                                     fields.VersionLS,
                                     0,
                                     0,
                                     fields.FlagsMask,
                                     fields.Flags,
                                     0,
                                     1,
                                     0,
                                     0,
                                     0};
    QByteArray resource;
    AppendWord(resource, static_cast<std::uint32_t>(fields.FixedLength));
    // left() keeps only FixedLength bytes. With 48 the last word is dropped, while the length word
    // written above says 48.
    resource.append(QByteArray(reinterpret_cast<const char*>(fixed), sizeof fixed).left(fields.FixedLength));
    AppendWord(resource, fields.Translation ? 4 : 0);
    if (fields.Translation)
        AppendWord(resource, (1200u << 16) | 0x0409u);
    for (const auto& [key, value] : fields.Strings)
        resource.append(key).append('\0').append(value).append('\0');
    // A final NUL ends the list of strings.
    resource.append('\0');

    QByteArray blob = VerInfoMagic();
    // The size counts the resource only, not the magic or this word. SizeAdjust shifts it away
    // from the bytes actually present.
    AppendWord(blob, static_cast<std::uint32_t>(resource.size() + fields.SizeAdjust));
    return blob + resource;
}

// The block between other bytes, as in a real program file.
QByteArray FileWith(const BlobFields& fields) {
    // Filler before the block means the reader must search for the magic rather than expect it at
    // offset 0.
    return QByteArray(300, 'x') + Blob(fields) + QByteArray(200, '\0');
}

TEST(AppVerInfo, ComesFromTheBuild) {
    const TVerInfoRes& info = AppVerInfo();
    EXPECT_EQ(info.FileVersion(),
              QString::asprintf("%d.%d.%d.%d", KESTRIX_VERSION_MAJOR, KESTRIX_VERSION_MINOR,
                                KESTRIX_VERSION_PATCH, KESTRIX_VERSION_TWEAK));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viProductName), QString::fromUtf8(KESTRIX_PRODUCT_NAME));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viLegalCopyright), QString::fromUtf8(KESTRIX_COPYRIGHT));
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viFileVersion), info.FileVersion());
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viInternalName), u"kestrix");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viLegalTrademarks), QString());
    // Each call must return the same object.
    EXPECT_EQ(&AppVerInfo(), &info);
}

TEST(AppVerInfo, IsInTheCommandLineProgramToo) {
    const TVerInfoRes cli(QString::fromUtf8(KESTRIX_CLI_PATH));
    EXPECT_EQ(cli.FileVersion(), AppVerInfo().FileVersion());
    EXPECT_EQ(cli.GetPreDefKeyString(TVerInfoType::viProductName), QString::fromUtf8(KESTRIX_PRODUCT_NAME));
}

TEST(TVerInfoRes, ReadsVersionAndKeys) {
    test::TempTree tree;
    BlobFields fields;
    fields.Strings.push_back({"Comments", "Grüße"});
    const TVerInfoRes info(tree.write(u"prog"_s, FileWith(fields)));
    EXPECT_EQ(info.FileVersion(), u"3.6.0.12");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viCompanyName), u"Test Company");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viProductName), u"Tester");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viComments), u"Grüße");
    EXPECT_EQ(info.GetPreDefKeyString(TVerInfoType::viLegalCopyright), QString());
    // A user-defined key must match exactly: "Product" is not a prefix match for "ProductName",
    // and an empty key finds nothing.
    EXPECT_EQ(info.GetUserDefKeyString(u"ProductName"_s), u"Tester");
    EXPECT_EQ(info.GetUserDefKeyString(u"Product"_s), QString());
    EXPECT_EQ(info.GetUserDefKeyString(QString()), QString());
}

TEST(TVerInfoRes, FindsABlockAcrossTheReadChunks) {
    test::TempTree tree;
    BlobFields fields;
    fields.VersionMS = (65535u << 16) | 1u;
    fields.VersionLS = (2u << 16) | 65535u;
    // The block starts 7 bytes before the 1 MiB mark. Each version half is set to 65535, so every
    // 16-bit part must come back unsigned.
    const QByteArray file = QByteArray((1 << 20) - 7, 'x') + Blob(fields);
    EXPECT_EQ(TVerInfoRes(tree.write(u"big"_s, file)).FileVersion(), u"65535.1.2.65535");
}

// A flag's text appears only when its bit is set in both Flags and Mask. Bits 0x4 and 0x10 give no
// text, and Pre-release is listed before Debug.
TEST(TVerInfoRes, FlagsSetInBothFlagsAndMask) {
    const struct {
        std::uint32_t Flags, Mask;
        QStringList Texts;
    } cases[] = {
        {0x2 | 0x1, 0x3F, {u"Pre-release"_s, u"Debug"_s}},
        {0x3F, 0x3F, {u"Pre-release"_s, u"Private build"_s, u"Special build"_s, u"Debug"_s}},
        {0x2 | 0x1, 0x1, {u"Debug"_s}},
        {0x3F, 0x0, {}},
        {0x10 | 0x4, 0x3F, {}},
    };
    // One tree serves every case: "prog" is written over each time.
    test::TempTree tree;
    for (const auto& c : cases) {
        BlobFields fields;
        fields.Flags = c.Flags;
        fields.FlagsMask = c.Mask;
        EXPECT_EQ(TVerInfoRes(tree.write(u"prog"_s, FileWith(fields))).FileFlags(), c.Texts)
            << c.Flags << " " << c.Mask;
    }
}

// E is caught before std::exception, so a match returns E's message. Any other exception returns a
// prefixed message, so comparing the string checks the type as well.
template <class E> std::string Raised(const QString& fileName) {
    try {
        TVerInfoRes info(fileName);
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    }
    return "no exception";
}

TEST(TVerInfoRes, FailuresRaiseTheirExceptions) {
    test::TempTree tree;
    const auto file = [&](const BlobFields& fields) {
        return tree.write(u"prog"_s, FileWith(fields));
    };
    const std::string none = "No Version Info Available.";

    // A file without the magic, a missing path, a folder, a FIFO, and a magic with a cut-off size
    // word all raise the same error.
    EXPECT_EQ(Raised<ENoVerInfoError>(tree.write(u"plain"_s, QByteArray(5000, 'x'))), none);
    EXPECT_EQ(Raised<ENoVerInfoError>(tree.path(u"missing"_s)), none);
    EXPECT_EQ(Raised<ENoVerInfoError>(tree.mkdir(u"folder"_s)), none);
    EXPECT_EQ(Raised<ENoVerInfoError>(tree.fifo(u"fifo"_s)), none);
    EXPECT_EQ(Raised<ENoVerInfoError>(tree.write(u"cut"_s, VerInfoMagic() + "\x10")), none);

    BlobFields empty;
    // The adjustment subtracts the whole resource size, so the size word reads 0.
    empty.SizeAdjust = -static_cast<int>(Blob(empty).size() - VerInfoMagic().size() - 4);
    EXPECT_EQ(Raised<ENoVerInfoError>(file(empty)), none);

    BlobFields beyondFile;
    // The size claims 1000 bytes more than the resource, more than the 200 zero bytes that follow
    // it.
    beyondFile.SizeAdjust = 1000;
    EXPECT_EQ(Raised<EVerInfoError>(file(beyondFile)), "Cannot obtain version info.");

    BlobFields noTranslation;
    noTranslation.Translation = false;
    EXPECT_EQ(Raised<EVerInfoError>(file(noTranslation)), "No language info.");

    BlobFields shortFixed;
    shortFixed.FixedLength = 48;
    EXPECT_EQ(Raised<eNoFixeVerInfo>(file(shortFixed)), "No fixed file info");

    // The language is looked for before the fixed part.
    noTranslation.FixedLength = 48;
    EXPECT_EQ(Raised<EVerInfoError>(file(noTranslation)), "No language info.");
}

} // namespace
} // namespace kestrix
