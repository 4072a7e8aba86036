#pragma once
// Small helpers shared by this folder's tests.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qv::testing {

// A byte string written as a list of byte values.
inline std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out += static_cast<char>(v);
  return out;
}

// Bytes as "02 17 05 ..." so that failures show what differs.
inline std::string hex(std::string_view data) {
  std::string out;
  char buffer[4];
  for (unsigned char c : data) {
    std::snprintf(buffer, sizeof buffer, "%02X ", c);
    out += buffer;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace qv::testing
