#pragma once

#include <sys/resource.h>

namespace kestrix::test {

// Sets the soft limit of open descriptors for a test and puts the one before back however the
// test ends: a failed assertion must not leave the next tests short of descriptors.
class TDescriptorLimitGuard {
public:
    explicit TDescriptorLimitGuard(rlim_t soft) {
        FSaved = ::getrlimit(RLIMIT_NOFILE, &FBefore) == 0;
        if (!FSaved)
            return;
        rlimit changed = FBefore;
        changed.rlim_cur = soft;
        FSet = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
    }
    ~TDescriptorLimitGuard() {
        if (FSaved)
            ::setrlimit(RLIMIT_NOFILE, &FBefore);
    }
    TDescriptorLimitGuard(const TDescriptorLimitGuard&) = delete;
    TDescriptorLimitGuard& operator=(const TDescriptorLimitGuard&) = delete;

    bool Set() const { return FSet; }
    const rlimit& Before() const { return FBefore; }

private:
    rlimit FBefore{};
    bool FSaved = false;
    bool FSet = false;
};

} // namespace kestrix::test
