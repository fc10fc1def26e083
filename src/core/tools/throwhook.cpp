// No <cxxabi.h> here: the compiler's own declaration of __cxa_throw (with void* for the type)
// must be the only one this definition meets.
#include "core/tools/stacktrace.h"

#include <dlfcn.h>

namespace kestrix {

namespace {

thread_local TStackFrames tLastThrow;

} // namespace

TStackFrames LastThrowStack() {
    return tLastThrow;
}

} // namespace kestrix

// Every C++ throw of the program passes here first: the stack is recorded for the exception report,
// then the runtime's own __cxa_throw throws.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, void* type, void (*destructor)(void*)) {
    using Throw = void (*)(void*, void*, void (*)(void*));
    static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    kestrix::tLastThrow = kestrix::CaptureStack(1); // from the throwing function on
    next(thrown, type, destructor);
    __builtin_unreachable();
}
