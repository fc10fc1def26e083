#pragma once

#include <span>

namespace kestrix {

struct TextConstant {
    const char* Name;
    const char* English;
};

// Every localised constant with its English text, the language the program carries built in.
std::span<const TextConstant> EnglishTextConstants();

} // namespace kestrix
