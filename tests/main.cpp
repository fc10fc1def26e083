#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QLocale>

// The core needs a QCoreApplication for the program path and a fixed locale for number texts.
int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
