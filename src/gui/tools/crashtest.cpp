/*
 * Turns a command-line option into a deliberate failure: the option is taken out of the argument
 * list, and a timer later raises the chosen kind of error so the exception-report path can be
 * tried. The throwing helpers are kept out of line, so each stays a distinct function rather than
 * being merged into its caller.
 */
#include "gui/tools/crashtest.h"

#include "gui/tools/exceptionhandler.h"

#include <csignal>
#include <exception>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace kestrix::gui {

using namespace Qt::StringLiterals;

namespace {

[[gnu::noinline]] void ThrowCrashTestException() {
    throw std::runtime_error("Crash test: an exception in an event handler.");
}

[[gnu::noinline]] void ThrowCrashTestThreadException() {
    throw std::logic_error("Crash test: an exception in a worker thread.");
}

[[gnu::noinline]] void ThrowCrashTestUncaught() {
    throw std::runtime_error("Crash test: an exception out of a noexcept function.");
}

// The exception cannot leave: std::terminate runs.
[[gnu::noinline]] void CrashTestTerminate() noexcept {
    ThrowCrashTestUncaught();
}

[[gnu::noinline]] void CrashTestSegv() {
    std::raise(SIGSEGV);
}

} // namespace

QString TakeCrashTestOption(QStringList& arguments) {
    QString kind;
    // Walks backwards so takeAt leaves the lower indices valid; every matching option is removed
    // and the earliest one's kind wins. Example: "--crash-test=" is 13 characters long, so
    // "--crash-test=segv" gives "segv".
    for (qsizetype i = arguments.size() - 1; i >= 0; --i)
        if (arguments[i].startsWith(u"--crash-test="_s))
            kind = arguments.takeAt(i).mid(13);
    return kind;
}

void ScheduleCrashTest(const QString& kind, QObject* context) {
    // Fires after 500 ms and only while context still exists; an unknown kind does nothing.
    QTimer::singleShot(500, context, [kind, context] {
        if (kind == u"exception") {
            ThrowCrashTestException();
        } else if (kind == u"thread") {
            QThread* worker = QThread::create([] {
                try {
                    ThrowCrashTestThreadException();
                } catch (...) {
                    HandOverThreadException(std::current_exception(), u"Crash test worker"_s);
                }
            });
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            worker->setParent(context);
            worker->start();
        } else if (kind == u"terminate") {
            CrashTestTerminate();
        } else if (kind == u"segv") {
            CrashTestSegv();
        }
    });
}

} // namespace kestrix::gui
