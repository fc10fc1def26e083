/*
 * Checks SonveraCReadTitle, the C caller of the two-call protocol, on an ID3v2.4 file whose UTF-8
 * title has a character outside the BMP. It must return 0, the full title with its UTF-16
 * surrogates, and a one-second duration.
 */
#include "support/mpegbytes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

extern "C" std::int32_t SonveraCReadTitle(const char16_t* path, char16_t* out, std::int32_t capacity,
                                          double* duration);

namespace sonvera::test {
namespace {

TEST(TagInterface, CallableFromC) {
    kestrix::test::TempTree tree;
    const QString path = tree.write(
        QStringLiteral("c.mp3"),
        Id3v2Tag(4,
                 {TextFrame("TIT2", QStringLiteral("\u00C5ngstr\u00F6m \U0001D11E"), TextEncoding::Utf8)}) +
            MpegFrames(0xFFFB9000, 16000));
    // Zeroed, so the copied title ends at a zero for std::u16string.
    char16_t title[32] = {};
    double duration = 0;
    EXPECT_EQ(SonveraCReadTitle(path.toStdU16String().c_str(), title, 32, &duration), 0);
    EXPECT_EQ(std::u16string(title), u"\u00C5ngstr\u00F6m \U0001D11E");
    EXPECT_DOUBLE_EQ(duration, 1.0);
}

} // namespace
} // namespace sonvera::test
