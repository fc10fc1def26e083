#pragma once

#include <cstdint>
#include <QString>

namespace kestrix {

// The numbers of the statistics band.
struct TScanStatistics {
    static constexpr int ProgressUnchanged = -1; // a stopped search leaves the bar where it was

    std::int64_t FilesScanned = 0;
    std::int64_t Groups = 0;
    std::int64_t Duplicates = 0;
    std::int64_t OrigSizeTotal = 0;
    std::int64_t DupSizeTotal = 0;
    int ProgressPercent = 0;
};

// How the engine tells its owner what it is doing. Calls come from the thread that runs the
// search; a window turns them into queued signals, the CLI prints, tests ignore them.
class TScanObserver {
public:
    virtual ~TScanObserver() = default;
    // A point where a single-threaded owner would let its window process pending events.
    virtual void ProcessMessages() {}
    virtual void StatusChanged(const QString& /*status*/) {}
    virtual void RootChanged(const QString& /*root*/) {}
    virtual void FolderScanned(const QString& /*folder*/, std::int64_t /*filesFound*/) {}
    // A folder the walk does not search although the user may expect it to: the same folder
    // reached a second time, or a root on a pseudo file system.
    virtual void FolderPassedOver(const QString& /*folder*/, const QString& /*reason*/) {}
    virtual void CurrentFileChanged(const QString& /*path*/) {}
    virtual void StatisticsChanged(const TScanStatistics& /*statistics*/) {}
};

} // namespace kestrix
