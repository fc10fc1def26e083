/*
 * Empty weak definition of PausePoint; a strong one linked in replaces it.
 */
#include "core/actions/pausepoint.h"

namespace kestrix::actions {

__attribute__((weak)) void PausePoint(const char*) {
}

} // namespace kestrix::actions
