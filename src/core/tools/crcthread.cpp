/*
 * Runs the calculator's worker loop on its own std::thread, which the constructor starts. FThread
 * is the last member, so the list, the callbacks and both flags are built before Run can touch
 * them. The destructor sets the stop flag and joins the thread.
 */
#include "core/tools/crcthread.h"

#include <chrono>
#include <exception>

namespace kestrix {

TCRCThread::TCRCThread(TCRCFiles& files, TEvents events)
    : FFiles(files), FEvents(std::move(events)), FThread([this] { Run(); }) {
}

TCRCThread::~TCRCThread() {
    RequestStop();
    Wait();
}

void TCRCThread::Wait() {
    if (FThread.joinable())
        FThread.join();
}

void TCRCThread::Run() {
    try {
        int position = 0;
        while (!FStop) {
            // Past the end of the list, or after Clear, the scan starts again at 0, so any entry
            // still pending is reached.
            if (position >= FFiles.Count())
                position = 0;
            const auto next = FFiles.NextPending(position);
            if (FStop)
                break;
            if (!next) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            position = next->first;
            const int index = next->first;
            const auto crc =
                CRCOfFile(next->second, FStop, [this, index](std::int64_t done, std::int64_t total) {
                    if (FEvents.Progress)
                        FEvents.Progress(index, done, total);
                });
            // CRCOfFile gives nothing only after a stop, so the loop ends without storing a
            // result.
            if (!crc || FStop)
                break;
            FFiles.SetResult(index, *crc);
            if (FEvents.FileDone)
                FEvents.FileDone(index);
        }
    } catch (const std::exception& e) {
        if (FEvents.Failed)
            FEvents.Failed(QString::fromLocal8Bit(e.what()));
    }
    FEnded = true;
}

} // namespace kestrix
