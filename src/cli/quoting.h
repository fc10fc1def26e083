#pragma once

#include "platform/quoting.h"

namespace kestrix::cli {

using kestrix::QuoteName;

} // namespace kestrix::cli
