/*
 * Tests how DetermineDataFolders picks the user, shared and program folders, and how the read,
 * write and language paths follow from them. Every folder it returns ends in a slash, so file
 * names are appended directly.
 */
#include "core/base/datafolders.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace kestrix {
namespace {

TEST(DataFolders, UserFolderIsCreatedPrivateAndSharedIsTheFirstThatExists) {
    test::TempTree dir;
    dir.mkdir(u"share2/Kestrix"_s);
    dir.mkdir(u"share3/Kestrix"_s);
    // share1 has no Kestrix folder, so share2 is the first that does; share3 is passed over even
    // though it has one.
    const TDataFolders f = DetermineDataFolders(
        dir.path(u"home"_s), {dir.path(u"share1"_s), dir.path(u"share2"_s), dir.path(u"share3"_s)},
        dir.path(u"bin"_s));
    EXPECT_EQ(f.UserDataFolder, dir.path(u"home/Kestrix/"_s));
    EXPECT_TRUE(QFileInfo(f.UserDataFolder).isDir());
    // The mask 0x7077 keeps Qt's owner, group and other bits and leaves out the user bits. Only
    // owner read, write and execute may remain, so group and others get nothing.
    EXPECT_EQ(QFile::permissions(f.UserDataFolder) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(f.SharedDataFolder, dir.path(u"share2/Kestrix/"_s));
    // bin was never created, yet it is still given as the program folder.
    EXPECT_EQ(f.ProgramFolder, dir.path(u"bin/"_s));
}

TEST(DataFolders, FallBackToTheProgramFolder) {
    test::TempTree dir;
    // A plain file at the home path stops the user folder from being made, and no listed share has
    // a Kestrix folder.
    dir.write(u"blocked"_s, "a file where the folder should be");
    const TDataFolders f =
        DetermineDataFolders(dir.path(u"blocked"_s), {dir.path(u"nothing"_s)}, dir.path(u"bin"_s));
    EXPECT_EQ(f.UserDataFolder, dir.path(u"bin/"_s));
    EXPECT_EQ(f.SharedDataFolder, dir.path(u"bin/"_s));
}

TEST(DataFolders, ReadFromUserThenSharedAlwaysWriteToUser) {
    test::TempTree dir;
    const TDataFolders f{dir.mkdir(u"user"_s) + u'/', dir.mkdir(u"shared"_s) + u'/',
                         dir.mkdir(u"bin"_s) + u'/'};
    const QString name = u"Kestrix.ini"_s;
    // With the file in neither folder, the user folder is returned, so a first read and a first
    // save name the same path.
    EXPECT_EQ(DataFileReadPath(f, name), f.UserDataFolder + name); // neither exists
    dir.write(u"shared/Kestrix.ini"_s, "[Main]");
    EXPECT_EQ(DataFileReadPath(f, name), f.SharedDataFolder + name);
    dir.write(u"user/Kestrix.ini"_s, "[Main]");
    EXPECT_EQ(DataFileReadPath(f, name), f.UserDataFolder + name);
    EXPECT_EQ(DataFileWritePath(f, name), f.UserDataFolder + name);
}

TEST(DataFolders, LanguageFoldersAreTheProgramFolderAndShareKestrix) {
    const TDataFolders f{u"/u/"_s, u"/s/"_s, u"/opt/kx/bin/"_s};
    // The second folder is share/kestrix beside the program folder's parent: /opt/kx/bin/ gives
    // /opt/kx/share/kestrix/. The user and shared folders are not in the list.
    EXPECT_EQ(LanguageFolders(f), (QStringList{u"/opt/kx/bin/"_s, u"/opt/kx/share/kestrix/"_s}));
}

} // namespace
} // namespace kestrix
