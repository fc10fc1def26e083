#pragma once

// Named points between two steps of an item where the test program stops the executor to change
// the world deterministically (save a file over a checked name, remove a kept copy, kill the
// process). The program's own definition does nothing; the test program links one of its own,
// which takes the place of this weak one.

namespace kestrix::actions {

void PausePoint(const char* step);

} // namespace kestrix::actions
