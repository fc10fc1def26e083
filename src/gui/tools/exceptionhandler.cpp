/*
 * Sends every exception that nothing else catches to one report. TKestrixApplication::notify
 * catches exceptions thrown while an event is delivered, and HandOverThreadException takes those
 * that worker threads caught; both turn the exception into a TReportedError and pass it to a
 * TExceptionHandler. ShowExceptionReport hands the error to the sink when one is set, and
 * otherwise shows a modal TExceptionForm. A caller on another thread than the handler's goes
 * through a BlockingQueuedConnection, so the report is shown in the handler's thread while the
 * caller waits. ShowPendingCrashReport replays the error that a crash file from an earlier run
 * holds.
 */
#include "gui/tools/exceptionhandler.h"

#include "core/tools/crashfile.h"
#include "gui/tools/exceptionform.h"

#include <cstdio>
#include <QThread>

namespace kestrix::gui {

TExceptionHandler::TExceptionHandler(QObject* parent) : QObject(parent) {
    ProgramStartTime(); // recorded once, now
}

void TExceptionHandler::ShowExceptionReport(const TReportedError& error) {
    // A set sink takes every report and no window opens, which lets tests see reports without a
    // modal loop.
    if (FSink) {
        FSink(error);
        return;
    }
    // The window gets the report lines from BuildExceptionReport, the bare message and the current
    // tool settings; exec() blocks until it is closed.
    TExceptionForm form(BuildExceptionReport(error), error.Message, FSettings);
    form.exec();
}

bool TExceptionHandler::ShowPendingCrashReport(const QString& crashFilePath) {
    // An empty result means there is no report to show, and the file is left alone.
    const auto pending = ReadCrashFile(crashFilePath);
    if (!pending)
        return false;
    ShowExceptionReport(pending->Error);
    // Dealt with only now: a crash while the report was open left its own report for next time.
    RemoveCrashFile(crashFilePath, pending->Seen);
    return true;
}

TExceptionHandler* TExceptionHandler::Instance() {
    // qobject_cast gives nullptr both when no application object exists and when it is some other
    // QApplication subclass.
    auto* app = qobject_cast<TKestrixApplication*>(QCoreApplication::instance());
    return app ? &app->Handler() : nullptr;
}

TKestrixApplication::TKestrixApplication(int& argc, char** argv) : QApplication(argc, argv) {
}

bool TKestrixApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // This runs inside the catch block, so std::current_exception() still refers to the
        // exception that is being handled.
        const TReportedError error = DescribeException(std::current_exception());
        // A blocking queued call into the thread that is already running would wait for itself, so
        // the main thread calls the handler directly.
        if (QThread::currentThread() == thread())
            FHandler.ShowExceptionReport(error);
        else // an event loop of a worker thread: the worker waits for the report
            QMetaObject::invokeMethod(
                &FHandler, [this, error] { FHandler.ShowExceptionReport(error); },
                Qt::BlockingQueuedConnection);
        // The event counts as not handled, and the event loop goes on with the next event.
        return false;
    }
}

void HandOverThreadException(const std::exception_ptr& exception, const QString& threadDescription) {
    // Described here: the recorded call stack is this thread's.
    TReportedError error = DescribeException(exception);
    error.ThreadDescription = threadDescription;
    TExceptionHandler* handler = TExceptionHandler::Instance();
    // Without a TKestrixApplication, each report line goes to stderr in the local 8-bit encoding.
    if (!handler) {
        for (const QString& line : BuildExceptionReport(error))
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return;
    }
    // The error is captured by value in the lambda, so the copy outlives this frame until the
    // queued call has run.
    if (QThread::currentThread() == handler->thread())
        handler->ShowExceptionReport(error);
    else
        QMetaObject::invokeMethod(
            handler, [handler, error] { handler->ShowExceptionReport(error); }, Qt::BlockingQueuedConnection);
}

} // namespace kestrix::gui
