#pragma once

#include "core/tools/crcfiles.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <QString>
#include <thread>

namespace kestrix {

// The calculator's worker: computes the files of the list one at a time in list order, picks up
// files appended while it runs and idles (polling every 10 ms) when all are done. It starts on
// creation and runs until asked to stop. The callbacks run on the worker thread.
class TCRCThread {
public:
    struct TEvents {
        std::function<void(int index)> FileDone;
        std::function<void(int index, std::int64_t done, std::int64_t total)> Progress;
        std::function<void(const QString& error)> Failed; // the worker ends after it
    };

    TCRCThread(TCRCFiles& files, TEvents events);
    ~TCRCThread(); // stops and waits
    TCRCThread(const TCRCThread&) = delete;
    TCRCThread& operator=(const TCRCThread&) = delete;

    void RequestStop() { FStop = true; }
    void Wait();
    bool Running() const { return !FEnded; }

private:
    void Run();

    TCRCFiles& FFiles;
    TEvents FEvents;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FEnded{false};
    std::thread FThread;
};

} // namespace kestrix
