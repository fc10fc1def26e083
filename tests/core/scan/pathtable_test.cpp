#include "core/scan/pathtable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace kestrix {
namespace {

using namespace Qt::StringLiterals;

// The same folders held two ways: linked pieces below roots (with folders between them that hold
// no files), and whole texts as a list file gives them. Some names start like others (/a/ and
// /ab/), one is not ASCII, one holds a byte that is no UTF-8 (kept as its escape character).
const QString Odd = u"x"_s + QChar(char16_t(0xDCFF)) + u"y/"_s;

struct TwoTables {
    TPathTable Linked;
    TPathTable Whole;
    std::vector<QString> Texts;

    TwoTables() {
        const std::int32_t data = Linked.AddNode(-1, u"/data/"_s);
        const std::int32_t a = Linked.AddNode(data, u"a/"_s);
        const std::int32_t ab = Linked.AddNode(data, u"ab/"_s);
        const std::int32_t sub = Linked.AddNode(a, u"sub/"_s); // holds no file itself
        const std::int32_t deep = Linked.AddNode(sub, u"\u00e9t\u00e9/"_s);
        const std::int32_t odd = Linked.AddNode(ab, Odd);
        const std::int32_t other = Linked.AddNode(-1, u"/backup/data/a/"_s);
        for (const std::int32_t node : {a, deep, ab, odd, other, data})
            Linked.AddEntry(node);
        Texts = {u"/data/a/"_s,        u"/data/a/sub/\u00e9t\u00e9/"_s,
                 u"/data/ab/"_s,       u"/data/ab/"_s + Odd,
                 u"/backup/data/a/"_s, u"/data/"_s};
        for (const QString& t : Texts)
            Whole.push_back(t);
    }
};

TEST(PathTable, LinkedEntriesGiveTheWholeTextsAndHoldEachPieceOnce) {
    const TwoTables t;
    ASSERT_EQ(t.Linked.size(), t.Texts.size()) << "folders between entries are no entries";
    EXPECT_EQ(t.Linked.NodeCount(), t.Texts.size() + 1);
    for (std::size_t i = 0; i < t.Texts.size(); ++i) {
        EXPECT_EQ(t.Linked[i], t.Texts[i]) << i;
        EXPECT_EQ(t.Whole[i], t.Texts[i]) << i;
    }
    // /data/ once for its four folders below, each name once.
    EXPECT_EQ(t.Linked.StoredChars(),
              (u"/data/a/ab/sub/\u00e9t\u00e9/"_s + Odd + u"/backup/data/a/"_s).size());
    EXPECT_THROW((void)t.Linked.at(t.Texts.size()), std::out_of_range);
    TPathTable bad;
    EXPECT_THROW(bad.AddNode(0, u"x/"_s), std::out_of_range) << "a parent must exist";
    EXPECT_THROW(bad.AddEntry(0), std::out_of_range);

    TPathTable assigned = {u"/m/"_s, u"/n/"_s};
    assigned = {u"/r/"_s};
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0], u"/r/"_s);
}

// The prefix and exact look-ups follow the links and must agree with the texts for every query,
// including queries that end inside a piece or go past an entry.
TEST(PathTable, LookUpsAlongTheLinksAgreeWithTheTexts) {
    const TwoTables t;
    const QString queries[] = {u"/data/a/"_s,
                               u"/data/a"_s,
                               u"/data/"_s,
                               u"/"_s,
                               u""_s,
                               u"/data/a/sub/"_s,
                               u"/data/a/sub/\u00e9"_s,
                               u"/data/a/sub/\u00e9t\u00e9/"_s,
                               u"/data/a/sub/\u00e9t\u00e9/more/"_s,
                               u"/data/ab/"_s + Odd,
                               u"/data/ab/x"_s,
                               u"/backup/"_s,
                               u"/Data/"_s,
                               u"/data/b/"_s};
    for (const QString& q : queries) {
        for (const TPathTable* table : {&t.Linked, &t.Whole}) {
            const std::vector<char> starts = table->EntriesStartingWith(q);
            ASSERT_EQ(starts.size(), t.Texts.size());
            for (std::size_t i = 0; i < t.Texts.size(); ++i)
                EXPECT_EQ(starts[i] != 0, t.Texts[i].startsWith(q)) << q.toStdString() << " entry " << i;
            const auto found = std::find(t.Texts.begin(), t.Texts.end(), q);
            const auto expected =
                found == t.Texts.end() ? -1 : static_cast<std::int32_t>(found - t.Texts.begin());
            EXPECT_EQ(table->IndexOf(q), expected) << q.toStdString();
        }
    }
}

TEST(PathTable, FolderTextsKeepsTheRightTextWhenSlotsAreShared) {
    TPathTable table;
    const std::int32_t root = table.AddNode(-1, u"/r/"_s);
    for (int i = 0; i < 300; ++i)
        table.AddEntry(table.AddNode(root, QString(QString::number(i) + u'/')));
    TFolderTexts texts(table);
    for (const std::int32_t i : {0, 64, 0, 128, 299, 64, 235, 0})
        EXPECT_EQ(texts[i], u"/r/"_s + QString::number(i) + u'/') << i;
    EXPECT_THROW((void)texts[300], std::out_of_range);
}

} // namespace
} // namespace kestrix
