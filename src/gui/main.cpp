#include "app/datafolders.h"
#include "gui/app/mainform.h"
#include "gui/app/singleinstance.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace kestrix;
    using namespace kestrix::gui;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestrix"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();

    // A second instance hands its folders to the first one and ends without a window.
    TSingleInstance instance;
    if (!instance.Claim())
        return instance.SendArguments(arguments) ? 0 : 1;

    // Bound before the window shows; the engine is released after it has gone.
    const TSonveraBinding tagLibrary(QCoreApplication::applicationDirPath());
    TMainForm form({DetermineDataFolders(), arguments, &tagLibrary});
    QObject::connect(&instance, &TSingleInstance::ArgumentsReceived, &form,
                     &TMainForm::AddFoldersFromInstance);
    if (form.StartsMaximized())
        form.showMaximized();
    else
        form.show();
    return QApplication::exec();
}
