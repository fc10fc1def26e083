#pragma once

// The test program's definition of the executor's pause points: a test installs a hook that runs
// at each named step, on the executor's thread, between two steps of an item.

#include <functional>
#include <string>

namespace kestrix::test {

class TPauseHook {
public:
    explicit TPauseHook(std::function<void(const std::string& step)> hook);
    ~TPauseHook();
    TPauseHook(const TPauseHook&) = delete;
    TPauseHook& operator=(const TPauseHook&) = delete;
};

} // namespace kestrix::test
