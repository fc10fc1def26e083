/*
 * Runs kestrix-cli as a user would, against resized copies of installed photographs, and reads its
 * JSON report back. The first test checks that each photograph's two copies form one group, with
 * the larger copy first at distance 0, the smaller one at half its width, and the totals counting
 * the file that could not be decoded. The second test checks that --similarity is refused with
 * exit code 2 when its value is out of range or not a number, or when the mode is not pictures.
 */
#include "core/compare/photoset.h"
#include "support/clirun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace kestrix::test {
namespace {

using namespace Qt::StringLiterals;

// Two photographs with copies, read by the program as a user runs it: the groups in JSON with
// each member's distance and size, what could not be decoded counted.
TEST(CliPicturesMode, PrintsDistanceAndSizePerMember) {
    const QStringList photos = PhotoNames();
    // Two photographs are needed so that two separate groups can form, one per photograph.
    ASSERT_GE(photos.size(), 2) << "mate-backgrounds is not installed (scripts/setup.sh --tests)";
    TempTree tree, home;
    const QString settings = home.write(u"Kestrix.ini"_s, ""); // the built-in settings
    for (int i = 0; i < 2; ++i) {
        const QString folder = tree.mkdir(u"p%1"_s.arg(i)) + u'/';
        // A single call writes big.jpg within a 400x400 box, then halves that same image into
        // small.png; an empty returned string means the call succeeded.
        ASSERT_EQ(Magick({PhotoFolder + photos[i] + u".jpg"_s, u"-resize"_s, u"400x400"_s, u"-write"_s,
                          folder + u"big.jpg"_s, u"-resize"_s, u"50%"_s, folder + u"small.png"_s}),
                  QString());
    }
    // These bytes are written as a truncated picture, so the scan counts it but cannot decode it,
    // while the .txt file is not matched by the picture masks at all.
    tree.write(u"p0/broken.jpg"_s, "\xFF\xD8\xFF\xE0 cut short");
    tree.write(u"p0/notes.txt"_s, "not a picture, left out by the masks");

    // --no-skip-temp-files is needed because the tree lies in the temporary folder, which would
    // otherwise be skipped as a root.
    const CliResult r = RunCli({u"scan"_s, u"--settings"_s, settings, u"--mode"_s, u"pictures"_s,
                                u"--no-skip-temp-files"_s, u"--format"_s, u"json"_s, tree.path()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.Out).object();
    const QJsonArray groups = doc[u"groups"].toArray();
    ASSERT_EQ(groups.size(), 2) << r.Out.toStdString();
    for (const QJsonValue g : groups) {
        const QJsonArray files = g[u"files"].toArray();
        ASSERT_EQ(files.size(), 2);
        // The order is relied on here: the larger copy is the group's reference, so its distance
        // must be exactly 0.
        const QJsonObject big = files[0].toObject();
        const QJsonObject small = files[1].toObject();
        EXPECT_TRUE(big[u"path"].toString().endsWith(u"/big.jpg"_s));
        EXPECT_EQ(big[u"distance"].toInt(-1), 0);
        EXPECT_EQ(std::max(big[u"width"].toInt(), big[u"height"].toInt()), 400);
        EXPECT_TRUE(small[u"path"].toString().endsWith(u"/small.png"_s));
        // The smaller copy's distance is only required to be present and non-negative, because the
        // resize may change it.
        EXPECT_GE(small[u"distance"].toInt(-1), 0);
        // Width is rounded up when halved, for example a big width of 225 gives (225 + 1) / 2 =
        // 113.
        EXPECT_EQ(small[u"width"].toInt(), (big[u"width"].toInt() + 1) / 2);
        // Stripping the last path component shows that both members share one p<i> folder, so no
        // group mixes the two photographs.
        EXPECT_EQ(small[u"path"].toString().section(u'/', 0, -2),
                  big[u"path"].toString().section(u'/', 0, -2));
    }
    const QJsonObject totals = doc[u"totals"].toObject();
    // Five files are scanned: two copies for each of the two photographs plus broken.jpg, with
    // notes.txt left out by the masks.
    EXPECT_EQ(totals[u"filesScanned"].toInt(), 5);
    EXPECT_EQ(totals[u"filesNotRead"].toInt(), 1);
}

TEST(CliPicturesMode, RefusesSimilarityOutOfRangeOrMode) {
    TempTree tree, home;
    const QString settings = home.write(u"Kestrix.ini"_s, "");
    for (const QStringList& extra : {QStringList{u"--mode"_s, u"pictures"_s, u"--similarity"_s, u"0"_s},
                                     QStringList{u"--mode"_s, u"pictures"_s, u"--similarity"_s, u"11"_s},
                                     QStringList{u"--mode"_s, u"pictures"_s, u"--similarity"_s, u"loose"_s},
                                     QStringList{u"--mode"_s, u"crc32"_s, u"--similarity"_s, u"5"_s}}) {
        const CliResult r =
            RunCli(QStringList{u"scan"_s, u"--settings"_s, settings} + extra + QStringList{tree.path()});
        EXPECT_EQ(r.ExitCode, 2) << extra.join(u' ').toStdString();
        EXPECT_TRUE(r.Err.contains(u"--similarity"_s)) << r.Err.toStdString();
    }
}

} // namespace
} // namespace kestrix::test
