// The e-mail decoder as both stores feed it: IMAP hands it the message in memory (or, without a
// body compared, the header alone), Maildir an open file (here a memory file, so the same reads
// and the same chunking happen).
#include "core/email/mimefields.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        // The direct reading of a plain text message must give what the MIME parser gives.
        const auto direct = kestrix::email::DecodeMessage(message);
        const auto parsed = kestrix::email::DecodeMessage(message, kestrix::email::TBodyRoute::MimeParser);
        if (direct.Body != parsed.Body || direct.Kind != parsed.Kind)
            std::abort();
    } catch (const std::runtime_error&) {
        // A refused message is an answer, not a fault.
    }
    try {
        (void)kestrix::email::DecodeMessageHeader(message, size % 2 == 1);
    } catch (const std::runtime_error&) {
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
