/*
 * Runs the GUI test suites. It fixes the locale, puts standard paths in Qt's test mode and creates
 * the application before any suite's widgets exist. It then runs either the suite named by the
 * first argument or every suite in the table. Each suite object is made only when it is about to
 * run and is destroyed after it. The exit code is 0 only if every run suite has no failures.
 */
#include "gui/tools/exceptionhandler.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>

namespace kestrix::test {
// Each factory returns a new QObject whose private slots form one suite; the table below maps a
// name to each.
std::unique_ptr<QObject> MakeStartUpTests();
std::unique_ptr<QObject> MakeFolderListTests();
std::unique_ptr<QObject> MakeSearchTests();
std::unique_ptr<QObject> MakeResultListTests();
std::unique_ptr<QObject> MakeDialogTests();
std::unique_ptr<QObject> MakeSingleInstanceTests();
std::unique_ptr<QObject> MakeToolsTests();
std::unique_ptr<QObject> MakeResultMenuTests();
std::unique_ptr<QObject> MakePreviewTests();
std::unique_ptr<QObject> MakeFileCommandTests();
std::unique_ptr<QObject> MakeResultRuleTests();
std::unique_ptr<QObject> MakeSettingsFormTests();
std::unique_ptr<QObject> MakeToolWindowsTests();
std::unique_ptr<QObject> MakeEmailListTests();
std::unique_ptr<QObject> MakeActionTests();
std::unique_ptr<QObject> MakeEmailModeTests();
std::unique_ptr<QObject> MakeMainWindowTests();
std::unique_ptr<QObject> MakeDesktopWordsTests();
std::unique_ptr<QObject> MakeDesktopUseTests();
std::unique_ptr<QObject> MakePicturesTests();
} // namespace kestrix::test

// kestrix_gui_tests <suite> [Qt Test arguments]; without a suite every suite runs.
int main(int argc, char** argv) {
    using namespace kestrix::test;
    // Checks compare against English texts, such as "Search Again" and "Abbrechen" only in the
    // German window, so the default locale is fixed to US English whatever the machine uses.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Qt's test mode sends QStandardPaths locations to test-specific folders instead of the
    // user's.
    QStandardPaths::setTestModeEnabled(true);
    kestrix::gui::TKestrixApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrix"));
    // std::map keeps its keys sorted, so running all suites goes in name order ("Actions" first),
    // not in the order listed.
    const std::map<QString, std::function<std::unique_ptr<QObject>()>> suites{
        {QStringLiteral("StartUp"), MakeStartUpTests},
        {QStringLiteral("FolderLists"), MakeFolderListTests},
        {QStringLiteral("Search"), MakeSearchTests},
        {QStringLiteral("ResultList"), MakeResultListTests},
        {QStringLiteral("Dialogs"), MakeDialogTests},
        {QStringLiteral("SingleInstance"), MakeSingleInstanceTests},
        {QStringLiteral("Tools"), MakeToolsTests},
        {QStringLiteral("ResultMenu"), MakeResultMenuTests},
        {QStringLiteral("Preview"), MakePreviewTests},
        {QStringLiteral("FileCommands"), MakeFileCommandTests},
        {QStringLiteral("ResultRules"), MakeResultRuleTests},
        {QStringLiteral("SettingsForm"), MakeSettingsFormTests},
        {QStringLiteral("ToolWindows"), MakeToolWindowsTests},
        {QStringLiteral("EmailList"), MakeEmailListTests},
        {QStringLiteral("Actions"), MakeActionTests},
        {QStringLiteral("EmailMode"), MakeEmailModeTests},
        {QStringLiteral("MainWindow"), MakeMainWindowTests},
        {QStringLiteral("DesktopWords"), MakeDesktopWordsTests},
        {QStringLiteral("DesktopUse"), MakeDesktopUseTests},
        {QStringLiteral("Pictures"), MakePicturesTests},
    };
    // args[0] (the program) stays; only a known suite name is taken out, so Qt Test never sees it.
    QStringList args = QApplication::arguments();
    QStringList chosen;
    // An unknown first argument selects every suite and is left in args for qExec to interpret.
    if (args.size() > 1 && suites.count(args[1]) != 0)
        chosen << args.takeAt(1);
    else
        for (const auto& [name, make] : suites)
            chosen << name;
    int failures = 0;
    for (const QString& name : chosen) {
        // A new suite object for each run; it is destroyed at the end of the iteration, before the
        // next suite starts.
        std::unique_ptr<QObject> suite = suites.at(name)();
        // qExec returns the number of failed test functions, so the sum counts failures across
        // suites.
        failures += QTest::qExec(suite.get(), args);
    }
    return failures == 0 ? 0 : 1;
}
