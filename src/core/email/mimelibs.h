#pragma once

namespace kestrix::email {

// GMime and libxml2 made ready once per process, before the first use from any thread.
void InitMimeLibraries();

} // namespace kestrix::email
