#pragma once

#include "core/platform/quoting.h"

namespace kestrix::cli {

using kestrix::QuoteName;

} // namespace kestrix::cli
