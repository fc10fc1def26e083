/*
 * Tests the wizard helpers that turn settings into concrete choices: mask lines into masks,
 * location lists into existing folders, a tip index into a list position, and the help page into a
 * URL.
 */
#include "core/base/helppage.h"
#include "core/scan/masksets.h"
#include "core/tools/quicktips.h"
#include "core/tools/wizard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

// A mask line is "name | masks", and both halves are trimmed. The first line whose whole name
// matches the category, ignoring case, wins, so "MS Office Files Old" does not count. With no
// match the result is "*.*" and the index is empty.
TEST(Wizard, MasksComeFromTheFirstLineOfTheCategory) {
    struct Case {
        TFileType Type;
        QStringList Lines;
        QString Masks;
    };
    const Case cases[] = {
        {TFileType::ftPhoto, DefaultMaskLines(),
         MaskOfLine(DefaultMaskLines().filter(u"Photo Images"_s).front())},
        {TFileType::ftMusic,
         {u" music files  |  *.MP3;*.OGG "_s, u"Music Files | *.WAV"_s},
         u"*.MP3;*.OGG"_s},
        {TFileType::ftVideo, {u"Text Files | *.TXT"_s}, u"*.*"_s},
        {TFileType::ftOffice, {u"MS Office Files Old | *.DOC"_s}, u"*.*"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WizardMasks(c.Type, c.Lines), c.Masks) << c.Masks.toStdString();
    EXPECT_EQ(WizardMaskLineIndex(TFileType::ftOffice, {u"Text | *.TXT"_s, u"ms office files | *.DOC"_s}), 1);
    EXPECT_FALSE(WizardMaskLineIndex(TFileType::ftVideo, {u"Text Files | *.TXT"_s}));
}

TEST(Wizard, LocationsTakeTheUsersFolderAndTheFirstSharedOneThatExists) {
    test::TempTree tree;
    const QString user = tree.mkdir(u"user"_s);
    const QString shared = tree.mkdir(u"shared"_s);
    const QString second = tree.mkdir(u"second"_s);
    const QString none = tree.path(u"none"_s);
    // The user's folder comes first, followed by the first shared folder that exists; each gets a
    // trailing slash, and missing ones are skipped.
    EXPECT_EQ(ExistingLocationFolders({user, {none, shared, second}}),
              (QStringList{user + u'/', shared + u'/'}));
    EXPECT_EQ(ExistingLocationFolders({none, {shared}}), QStringList{shared + u'/'});
    EXPECT_EQ(ExistingLocationFolders({QString(), {none}}), QStringList());
    EXPECT_EQ(LocationFolders(TSearchLocation::soMyMusic).Shared,
              (QStringList{u"/home/Public/Music"_s, u"/srv/Music"_s}));
}

TEST(Wizard, TipIndexWrapsIntoTheList) {
    // Indices past the end wrap (8 of 6 gives 2), any negative index gives the last entry (-4 of 6
    // gives 5), and an empty list leaves the index unchanged.
    const int cases[][3] = {{0, 6, 0},  {6, 6, 0}, {8, 6, 2}, {-1, 6, 5},
                            {-4, 6, 5}, {3, 4, 3}, {4, 4, 0}, {7, 0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(CorrectTipIndex(c[0], c[1]), c[2]) << c[0] << " of " << c[1];
}

TEST(HelpPage, WebSiteFirstThenTheInstalledReadme) {
    // A web site, when given, wins. Otherwise the helper looks for the README under
    // share/doc/kestrix beside the program folder, then for one in the folder itself, and returns
    // an empty URL if neither exists.
    EXPECT_EQ(HelpPageUrl(u"https://kestrix.example/"_s, u"/nowhere/"_s),
              QUrl(u"https://kestrix.example/help.html"_s));
    test::TempTree tree;
    tree.write(u"usr/share/doc/kestrix/README.html"_s, "<p>help</p>");
    tree.mkdir(u"usr/bin"_s);
    EXPECT_EQ(HelpPageUrl(QString(), tree.path(u"usr/bin/"_s)),
              QUrl::fromLocalFile(tree.path(u"usr/share/doc/kestrix/README.html"_s)));
    tree.write(u"build/README.html"_s, "<p>help</p>");
    EXPECT_EQ(HelpPageUrl(QString(), tree.path(u"build/"_s)),
              QUrl::fromLocalFile(tree.path(u"build/README.html"_s)));
    EXPECT_TRUE(HelpPageUrl(QString(), tree.path(u"usr/"_s)).isEmpty());
}

} // namespace
} // namespace kestrix
