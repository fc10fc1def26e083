/*
 * Writes lines to stdout and stderr as UTF-8, and provides a stdout sink that remembers a short
 * write so Finish can report it after the flush.
 */
#include "cli/console.h"

#include <cstdio>
#include <unistd.h>

namespace kestrix::cli {

void Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
}

void PrintError(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

void TStdoutSink::Write(QByteArrayView bytes) {
    // After one short write, the later writes are dropped.
    if (!FFailed && std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
                        static_cast<std::size_t>(bytes.size()))
        FFailed = true;
}

bool TStdoutSink::Finish() {
    // fflush runs first, so a failure in bytes that were still buffered shows up here too.
    return std::fflush(stdout) == 0 && !FFailed && std::ferror(stdout) == 0;
}

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace kestrix::cli
