// The program's own MP4 reader, fed through a file as in the program.
#include "core/compare/mp4reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QString>
#include <unistd.h>

namespace {

// Built once per process, with the pid in the name so parallel fuzz processes write separate
// files. It lives in /dev/shm when that is writable, else in /tmp.
const QString& InputPath() {
    static const QString path = []() -> QString {
        const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return QString::fromLatin1(folder) + QStringLiteral("/kestrix-mp4-fuzz-%1.m4a").arg(::getpid());
    }();
    // The static initialiser registers the removal only once, on the first call. InputPath()
    // inside the handler returns the same already built path.
    static const bool removeAtExit = [] {
        return std::atexit([] { std::remove(InputPath().toLocal8Bit().constData()); }) == 0;
    }();
    (void)removeAtExit;
    return path;
}

} // namespace

// Each input overwrites the one file before ReadMp4Tags reads it into a fresh TAudioInfo. The
// lambda renders a number as decimal text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray path = InputPath().toLocal8Bit();
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    if (std::fclose(file) != 0)
        std::abort();
    kestrix::TAudioInfo info;
    kestrix::ReadMp4Tags(InputPath(), info, [](int n) { return QString::number(n); });
    return 0;
}
