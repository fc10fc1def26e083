#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace kestrix::gui {

// The hidden option "--crash-test=KIND" of the window program forces an error once the window is
// up, to try the exception report: exception (in an event handler), thread (in a worker thread),
// terminate (std::terminate) or segv (a fatal signal). Returns the kind and removes the option.
QString TakeCrashTestOption(QStringList& arguments);
// Arranges the error of that kind for the next turn of the event loop.
void ScheduleCrashTest(const QString& kind, QObject* context);

} // namespace kestrix::gui
