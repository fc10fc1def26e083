#include "core/compare/readorder.h"
#include "core/platform/blockdevice.h"
#include "core/platform/uniquefd.h"
#include "support/loopfs.h"
#include "support/tempdir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <QFile>
#include <unistd.h>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

TEST(ReadOrder, ByPlaceKeepsTiesInOrderAndPutsUnknownLast) {
    const std::vector<std::optional<std::uint64_t>> places{700, std::nullopt, 100, 700, std::nullopt, 0};
    const std::vector<std::size_t> order =
        OrderByPlace(places.size(), [&](std::size_t i) { return places[i]; });
    EXPECT_EQ(order, (std::vector<std::size_t>{5, 2, 0, 3, 1, 4}));
    EXPECT_TRUE(OrderByPlace(0, [](std::size_t) { return std::optional<std::uint64_t>(); }).empty());
}

// The physical place of the file's first block as the file system's own debugger reads it from
// the image, independently of FIEMAP.
std::optional<std::uint64_t> PlaceByDebugfs(const test::TLoopFs& fs, const QString& name) {
    const auto out = test::RunTool(u"debugfs"_s, {u"-R"_s, u"bmap /"_s + name + u" 0"_s, fs.Image()});
    if (!out)
        return std::nullopt;
    bool ok = false;
    const qulonglong block = out->trimmed().toULongLong(&ok);
    return ok && block != 0 ? std::optional<std::uint64_t>(block * 4096) : std::nullopt;
}

// Files made one after another land one after another; their names are in the opposite order,
// so the list order differs from the order on the disk. The places FIEMAP gives must be those
// debugfs reads from the image, and the reading order must follow them; an empty file has no
// place and comes last.
TEST(ReadOrderOnExt4, FollowsTheExtentsOnTheDisk) {
    const test::TempTree tree;
    const test::TLoopFs fs(tree.path(), {u"mkfs.ext4"_s, u"-q"_s, u"-F"_s, u"-b"_s, u"4096"_s});
    if (!fs.Mounted())
        GTEST_SKIP() << "no loop-mounted ext4 here: " << fs.SkipReason().toStdString();
    const QStringList names{u"d-first"_s, u"c-second"_s, u"b-third"_s, u"a-empty"_s};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile f(fs.Path(names[i]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (i < 3) {
            ASSERT_EQ(f.write(QByteArray((i + 1) * 300000, char('a' + i))), (i + 1) * 300000);
        }
        ASSERT_TRUE(f.flush());
        ASSERT_EQ(::fsync(f.handle()), 0);
    }
    ::sync();
    QStringList listed = names;
    std::sort(listed.begin(), listed.end()); // as a walk lists them
    std::vector<std::optional<std::uint64_t>> fiemap, debugfs;
    for (const QString& name : listed) {
        const TUniqueFd fd(::open(QFile::encodeName(fs.Path(name)).constData(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        fiemap.push_back(FirstPhysicalOffset(fd.get()));
        debugfs.push_back(name == u"a-empty"_s ? std::nullopt : PlaceByDebugfs(fs, name));
        if (name != u"a-empty"_s) {
            ASSERT_TRUE(debugfs.back().has_value()) << name.toStdString();
        }
    }
    EXPECT_EQ(fiemap, debugfs);
    const std::vector<std::size_t> order =
        OrderByPlace(listed.size(), [&](std::size_t i) { return fiemap[i]; });
    std::vector<std::size_t> byDebugfs{1, 2, 3};
    std::sort(byDebugfs.begin(), byDebugfs.end(),
              [&](std::size_t a, std::size_t b) { return *debugfs[a] < *debugfs[b]; });
    byDebugfs.push_back(0);
    EXPECT_EQ(order, byDebugfs);
    EXPECT_NE(order, (std::vector<std::size_t>{0, 1, 2, 3}))
        << "the disk order should differ from the list order";
}

} // namespace
} // namespace kestrix
