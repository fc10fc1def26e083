#include "core/actions/pausehook.h"

#include "core/actions/pausepoint.h"

#include <mutex>

namespace kestrix {

namespace {

struct THookSlot {
    std::mutex Lock;
    std::function<void(const std::string&)> Hook;
};

THookSlot& Slot() {
    static THookSlot slot;
    return slot;
}

} // namespace

namespace actions {

// Takes the place of the program's empty definition in the test program.
void PausePoint(const char* step) {
    std::function<void(const std::string&)> hook;
    {
        const std::lock_guard lock(Slot().Lock);
        hook = Slot().Hook;
    }
    if (hook)
        hook(step);
}

} // namespace actions

namespace test {

TPauseHook::TPauseHook(std::function<void(const std::string& step)> hook) {
    const std::lock_guard lock(Slot().Lock);
    Slot().Hook = std::move(hook);
}

TPauseHook::~TPauseHook() {
    const std::lock_guard lock(Slot().Lock);
    Slot().Hook = nullptr;
}

} // namespace test
} // namespace kestrix
