#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrix::test {

// Root opens a file whatever its permission bits say. While a guard lives, the thread that made it,
// and every thread that thread starts meanwhile, gives up that right (the capabilities
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), so a file without read permission cannot be read by
// root either. For other users nothing changes.
class TPermissionBitsApply {
public:
    TPermissionBitsApply() {
        if (::geteuid() != 0) {
            FOk = true;
            return;
        }
        if (::syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        FOk = FLowered = ::syscall(SYS_capset, &FHeader, lowered) == 0;
    }
    ~TPermissionBitsApply() {
        if (FLowered)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    TPermissionBitsApply(const TPermissionBitsApply&) = delete;
    TPermissionBitsApply& operator=(const TPermissionBitsApply&) = delete;

    // False when root's capabilities could not be lowered.
    bool Ok() const { return FOk; }

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2]{};
    bool FOk = false;
    bool FLowered = false;
};

} // namespace kestrix::test
