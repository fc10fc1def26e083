#include "gui/scan/searchrun.h"

#include "core/scan/listfile.h"
#include "gui/tools/exceptionhandler.h"

#include <exception>

namespace kestrix::gui {

// Runs on the worker thread: rare events become queued signals, the frequent ones only update
// the progress that the window's timer reads twice a second.
class TSearchRun::Observer : public TScanObserver {
public:
    explicit Observer(TSearchRun& run) : FRun(run) {}

    void StatusChanged(const QString& status) override {
        QMetaObject::invokeMethod(
            &FRun, [run = &FRun, status] { Q_EMIT run->StatusChanged(status); }, Qt::QueuedConnection);
    }
    // The comparison reports often: only the latest numbers are handed over, at most one
    // hand-over waits in the window's queue at a time.
    void StatisticsChanged(const TScanStatistics& statistics) override {
        {
            const std::lock_guard lock(FRun.FProgressLock);
            FRun.FStatistics = statistics;
        }
        if (FRun.FStatisticsPending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            &FRun,
            [run = &FRun] {
                run->FStatisticsPending = false;
                TScanStatistics latest;
                {
                    const std::lock_guard lock(run->FProgressLock);
                    latest = run->FStatistics;
                }
                Q_EMIT run->StatisticsChanged(latest);
            },
            Qt::QueuedConnection);
    }
    void RootChanged(const QString& root) override {
        const std::lock_guard lock(FRun.FProgressLock);
        FRun.FProgress.Root = root;
    }
    void FolderScanned(const QString& /*folder*/, std::int64_t filesFound) override {
        {
            const std::lock_guard lock(FRun.FProgressLock);
            FRun.FProgress.FilesFound = filesFound;
        }
        if (FRun.FFolderProbe)
            FRun.FFolderProbe();
    }
    void CurrentFileChanged(const QString& path) override {
        const std::lock_guard lock(FRun.FProgressLock);
        FRun.FProgress.CurrentFile = path;
    }

private:
    TSearchRun& FRun;
};

TSearchRun::TSearchRun(ScanState& state, TSearchOptions options, TSizeLimits limits, TScanLog* log,
                       QObject* parent)
    : QObject(parent), FState(state), FOptions(std::move(options)), FLimits(limits), FLog(log),
      FSpecial(TSpecialFolders::Detect()) {
}

TSearchRun::~TSearchRun() {
    Wait();
}

void TSearchRun::Start() {
    FThread.reset(QThread::create([this] { Run(); }));
    FThread->start();
}

bool TSearchRun::IsRunning() const {
    return FThread && FThread->isRunning();
}

void TSearchRun::Wait() {
    if (FThread)
        FThread->wait();
}

TSearchProgress TSearchRun::Progress() const {
    const std::lock_guard lock(FProgressLock);
    return FProgress;
}

void TSearchRun::Run() {
    Observer observer(*this);
    TSearchOutcome outcome;
    QString error;
    try {
        TSearchContext context{FLog, observer, FSpecial, {}, FTagLibrary};
        context.PictureDecoder = &FPictureDecoder;
        outcome = RunSearch(FState, FOptions, FLimits, context);
    } catch (const ELogError& e) {
        error = QString::fromUtf8(e.what());
    } catch (const EListFileError& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is a fault of the program: the exception report shows it (this thread
        // waits for the window), then the search ends with the message.
        const std::exception_ptr fault = std::current_exception();
        HandOverThreadException(fault, QStringLiteral("Search"));
        try {
            std::rethrow_exception(fault);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("The search ended with an unknown error.");
        }
    }
    QMetaObject::invokeMethod(
        this, [this, outcome = std::move(outcome), error] { Q_EMIT Finished(outcome, error); },
        Qt::QueuedConnection);
}

} // namespace kestrix::gui
