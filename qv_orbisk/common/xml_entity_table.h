// Named character references understood when decoding XML text.
#pragma once

#include <cstdint>
#include <string_view>

namespace xml {

// Code point of a named reference (matched exactly, case counts), 0 when unknown.
std::uint32_t entity_code_point(std::string_view name);

}  // namespace xml
