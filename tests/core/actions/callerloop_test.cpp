/*
 * Tests TCallerLoop, through which a worker thread has functions run on the owner thread while the
 * owner sits in Run. The worker calls Call repeatedly and ends with Finish, after which Run
 * returns. The tests check call order, the thread each call runs on, the delivery of exceptions to
 * the worker, and that the owner's Qt events keep being processed over two runs of one loop.
 */
#include "core/actions/callerloop.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrix::test {
namespace {

using actions::TCallerLoop;

TEST(CallerLoop, CallsRunOnTheOwnerInOrderAndTheirErrorsReachTheWorker) {
    TCallerLoop loop;
    std::vector<int> seen; // written only by the calls, read by the worker after each
    std::vector<bool> onOwner;
    bool workerSawAll = false;
    bool errorReachedWorker = false;
    const std::thread::id owner = std::this_thread::get_id();
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            loop.Call([&] {
                seen.push_back(i);
                onOwner.push_back(std::this_thread::get_id() == owner);
            });
            // Call returns only after its function has run, so seen holds all 50 entries right
            // after the fiftieth call.
            workerSawAll = workerSawAll || seen.size() == 50;
        }
        try {
            // The exception thrown on the owner is rethrown from Call in the worker.
            loop.Call([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error&) {
            errorReachedWorker = true;
        }
        loop.Finish();
    });
    loop.Run();
    worker.join();
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(std::count(onOwner.begin(), onOwner.end(), false), 0);
    EXPECT_TRUE(workerSawAll);
    EXPECT_TRUE(errorReachedWorker);
}

TEST(CallerLoop, TheOwnerKeepsProcessingItsEventsAndRunsAgain) {
    TCallerLoop loop;
    // Two runs of the same loop show that Run can start again after Finish.
    for (int run = 0; run < 2; ++run) {
        bool timerFired = false;
        // A zero-delay timer on the application object fires only if Run keeps processing the
        // owner's events.
        QTimer::singleShot(0, QCoreApplication::instance(), [&] { timerFired = true; });
        bool workerSawTimer = false;
        std::thread worker([&] {
            // The owner's event comes while the worker waits for nothing of the owner.
            for (int i = 0; i < 500 && !workerSawTimer; ++i) {
                // Polls up to 500 times, 2 ms apart (about one second), until a call observes the
                // timer.
                loop.Call([&] { workerSawTimer = timerFired; });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            loop.Finish();
        });
        loop.Run();
        worker.join();
        EXPECT_TRUE(workerSawTimer) << "run " << run;
    }
}

} // namespace
} // namespace kestrix::test
