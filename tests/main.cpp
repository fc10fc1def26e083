#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

// The core needs a QCoreApplication for the program path and a fixed locale for number texts.
int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Searches keep a checksum cache in $XDG_CACHE_HOME: the tests' own (also their child
    // programs'), never the user's.
    const QTemporaryDir cacheHome;
    if (!cacheHome.isValid() || !qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()))) {
        std::fputs("Cannot make a cache folder for the tests.\n", stderr);
        return 1;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
