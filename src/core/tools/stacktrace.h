#pragma once

#include <array>
#include <cstddef>
#include <QString>
#include <QStringList>

namespace kestrix {

// Raw return addresses of a call stack, innermost first; cheap to take, named only when shown.
struct TStackFrames {
    static constexpr std::size_t MaxFrames = 64;
    std::array<void*, MaxFrames> Addresses{};
    std::size_t Count = 0;
};

// The stack of the calling thread, without the `skip` innermost frames (and this function).
TStackFrames CaptureStack(std::size_t skip = 0);

// The stack at the point where this thread last threw a C++ exception (empty when it threw none).
// The program's throw hook records it for every throw, so a report made after the exception was
// caught still shows the throwing function.
TStackFrames LastThrowStack();

// One line per frame: "[address] function (file:line)"; symbols from the debug information
// (libbacktrace), else "module+0xoffset".
QStringList SymbolizeFrames(const TStackFrames& frames);

// Frames recorded by another process (a crash file): `maps` is that process's /proc/self/maps.
// Each address is moved onto the same module and offset in this process when that module is
// loaded here, then named as above; others are shown as "module+0xoffset".
QStringList SymbolizeForeignFrames(const std::vector<quint64>& addresses, const QString& maps);

} // namespace kestrix
