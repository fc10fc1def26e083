#pragma once

#include "core/tools/exceptionreport.h"
#include "core/tools/toolsettings.h"

#include <exception>
#include <functional>
#include <QApplication>
#include <QObject>

namespace kestrix::gui {

// Takes a finished report instead of the window (tests).
using TReportSink = std::function<void(const TReportedError& error)>;

// Every error that nothing else handles ends here: exceptions escaping event handlers (through
// TKestrixApplication), exceptions that worker threads hand over, and the crash file that a fatal
// signal or std::terminate left at the last run. Runs in the main thread.
class TExceptionHandler : public QObject {
    Q_OBJECT

public:
    explicit TExceptionHandler(QObject* parent = nullptr);

    void SetToolSettings(const TToolSettings& settings) { FSettings = settings; }
    const TToolSettings& ToolSettings() const { return FSettings; }
    void SetReportSink(TReportSink sink) { FSink = std::move(sink); }

    // The report window for the error, modal; several errors give several windows in a row.
    void ShowExceptionReport(const TReportedError& error);
    // Shows the report that the crash file holds, if any, and deletes the file once it was dealt
    // with (unless a new crash wrote it meanwhile).
    bool ShowPendingCrashReport(const QString& crashFilePath);

    // The handler of the running TKestrixApplication; nullptr under another application object.
    static TExceptionHandler* Instance();

private:
    TToolSettings FSettings;
    TReportSink FSink;
};

// The application object of the window program: routes exceptions out of event handlers to the
// report and carries on with the next event.
class TKestrixApplication : public QApplication {
    Q_OBJECT

public:
    TKestrixApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    TExceptionHandler& Handler() { return FHandler; }

private:
    TExceptionHandler FHandler;
};

// Called by a worker thread with the exception it caught: the report is shown in the main thread
// while the worker waits, with the thread's description. Under no TKestrixApplication the report
// goes to the standard error output.
void HandOverThreadException(const std::exception_ptr& error, const QString& threadDescription);

} // namespace kestrix::gui
