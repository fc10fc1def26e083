#pragma once

#include "core/platform/specialfolders.h"
#include "core/scan/scanlog.h"
#include "core/scan/scanobserver.h"
#include "core/scan/scanstate.h"
#include "core/scan/searchoptions.h"
#include "core/search/searchchecks.h"
#include "core/search/searchdriver.h"
#include "imaging/qtpicturedecoder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <QObject>
#include <QThread>

namespace kestrix::gui {

// Where a running search is, for the status text the window's timer shows.
struct TSearchProgress {
    QString Root;
    std::int64_t FilesFound = 0;
    QString CurrentFile;
};

// One search on a worker thread: walk (or list file), sort and comparison over a ScanState that
// nobody else touches until Finished. StopRequested of the state ends it early. Status and
// statistics reach the window as queued signals; the progress for the timer is kept here.
class TSearchRun : public QObject {
    Q_OBJECT

public:
    TSearchRun(ScanState& state, TSearchOptions options, TSizeLimits limits, TScanLog* log,
               QObject* parent = nullptr);
    ~TSearchRun() override; // waits for the thread

    void Start();
    bool IsRunning() const;
    void Wait();
    TSearchProgress Progress() const;

    // Called on the worker thread after each folder is registered; tests use it to hold a walk.
    void SetFolderProbe(std::function<void()> probe) { FFolderProbe = std::move(probe); }
    // The tag library that reads the files' tags in music mode.
    void SetTagLibrary(const TSonveraBinding* library) { FTagLibrary = library; }

Q_SIGNALS:
    void StatusChanged(const QString& status);
    void StatisticsChanged(const kestrix::TScanStatistics& statistics);
    // `error` is empty unless the search failed with an exception; then the outcome is empty.
    void Finished(const kestrix::TSearchOutcome& outcome, const QString& error);

private:
    class Observer;
    void Run();

    ScanState& FState;
    const TSearchOptions FOptions;
    const TSizeLimits FLimits;
    TScanLog* FLog;
    const TSpecialFolders FSpecial;
    std::function<void()> FFolderProbe;
    const TSonveraBinding* FTagLibrary = nullptr;
    const TQtPictureDecoder FPictureDecoder; // reads the pictures in picture mode
    std::unique_ptr<QThread> FThread;
    mutable std::mutex FProgressLock;
    TSearchProgress FProgress;
    TScanStatistics FStatistics;
    std::atomic<bool> FStatisticsPending{false};
};

} // namespace kestrix::gui
