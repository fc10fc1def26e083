/*
 * Writes each fuzz input to a file and reads it through MPEGTags.
 */
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sonvera::fuzz::ReadAsFile(MPEGTags, data, size);
    return 0;
}
