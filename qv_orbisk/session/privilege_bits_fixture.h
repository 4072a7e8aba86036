// For tests that grant the user rights: a feature or data bit text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::testing {

// A bit text with '1' at the given positions, as long as its highest one
// needs.
inline std::string PrivilegeBits(const std::vector<int>& bits) {
  std::string text;
  for (int b : bits) {
    if (text.size() <= static_cast<std::size_t>(b)) text.resize(static_cast<std::size_t>(b) + 1, '0');
    text[static_cast<std::size_t>(b)] = '1';
  }
  return text;
}

}  // namespace qv::testing
