/*
 * Owns one file descriptor and closes it when it is destroyed or replaced; -1 means empty. It can
 * only be moved, and moving leaves the source at -1, so each descriptor is closed once.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace kestrix {

class TUniqueFd {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int fd) : FFd(fd) {}
    TUniqueFd(TUniqueFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TUniqueFd& operator=(TUniqueFd&& other) noexcept {
        // The check keeps a self-move from closing the descriptor it keeps.
        if (this != &other)
            reset(std::exchange(other.FFd, -1));
        return *this;
    }
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    ~TUniqueFd() { reset(); }

    int get() const { return FFd; }
    bool valid() const { return FFd >= 0; }
    void reset(int fd = -1) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd = -1;
};

} // namespace kestrix
