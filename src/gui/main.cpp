#include "core/base/datafolders.h"
#include "core/compare/sonverabinding.h"
#include "core/platform/descriptorlimit.h"
#include "core/tools/crashfile.h"
#include "core/tools/tempcleanup.h"
#include "gui/app/mainform.h"
#include "gui/app/programicon.h"
#include "gui/app/singleinstance.h"
#include "gui/tools/crashtest.h"
#include "gui/tools/exceptionhandler.h"

#include <csignal>
#include <cstdio>
#include <QDir>

int main(int argc, char** argv) {
    using namespace kestrix;
    using namespace kestrix::gui;
    RaiseDescriptorLimit();
    ReserveDescriptorTable();
    // A file larger than RLIMIT_FSIZE fails as its item (EFBIG) instead of ending the program.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        std::perror("kestrix: cannot ignore SIGXFSZ");
    TKestrixApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrix"));
    // Ties the windows to the launcher entry (its name and icon on Wayland task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrix"));
    QApplication::setWindowIcon(ProgramIcon()); // every window and dialog
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const QString crashTest = TakeCrashTestOption(arguments);

    // A second instance hands its folders to the first one and ends without a window.
    TSingleInstance instance;
    if (!instance.Claim())
        return instance.SendArguments(arguments) ? 0 : 1;

    const TDataFolders folders = DetermineDataFolders();
    app.Handler().SetToolSettings(
        LoadToolSettings(DataFileReadPath(folders, QString::fromUtf16(SettingsFileName))));
    // A fatal error of the last run left its report here; it is shown before the window, with the
    // handlers already in place so that a crash while it is shown leaves a report too.
    const QString crashFile = CrashFilePath(folders.UserDataFolder);
    InstallCrashHandlers(crashFile);
    // This user's only instance runs: an installer or error log an earlier run left is no one's.
    RemoveStaleTemporaryFolders(QDir::tempPath());
    app.Handler().ShowPendingCrashReport(crashFile);

    // Bound before the window shows; the engine is released after it has gone.
    const TSonveraBinding tagLibrary(QCoreApplication::applicationDirPath());
    TMainForm form({folders, arguments, true, &tagLibrary});
    QObject::connect(&instance, &TSingleInstance::ArgumentsReceived, &form,
                     &TMainForm::AddFoldersFromInstance);
    if (form.StartsMaximized())
        form.showMaximized();
    else
        form.show();
    if (!crashTest.isEmpty())
        ScheduleCrashTest(crashTest, &form);
    return QApplication::exec();
}
