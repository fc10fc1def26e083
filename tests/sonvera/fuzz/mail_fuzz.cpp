// The e-mail decoder as both stores feed it: IMAP hands it the message in memory, Maildir an open
// file (here a memory file, so the same reads and the same chunking happen).
#include "core/email/mimefields.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)kestrix::email::DecodeMessage(message);
    } catch (const std::runtime_error&) {
        // A refused message is an answer, not a fault.
    }
    const int fd = ::memfd_create("kestrix-mail-fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size))
        std::abort();
    try {
        (void)kestrix::email::DecodeMessageFile(fd);
    } catch (const std::runtime_error&) {
    }
    ::close(fd);
    return 0;
}
