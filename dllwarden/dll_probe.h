// Tries to load one library and, when it fails, walks its needed libraries to
// log the ones that cannot be found, as an indented tree.
#pragma once

#include <set>
#include <string>

#include "dllwarden/library_system.h"
#include "dllwarden/log_writer.h"

namespace dllwarden {

// What one entry of the list has seen so far; made new for every entry.
struct ProbeState {
  std::set<std::string> reported;  // names already logged as not found
  std::set<std::string> searched;  // files whose needed libraries were already walked
};

class DllProbe {
 public:
  // Chains deeper than this count as not loaded.
  static constexpr int kMaxDepth = 100;

  DllProbe(LibrarySystem& system, LogWriter& log);

  // True when the library loaded. The listed entry passes its name as both
  // display and file name at depth 0; needed libraries pass no display name.
  // `scope` holds the search folders of the library that needs this one.
  bool probe_dll(const std::string& display_name, const std::string& file_name,
                 const std::string& indent, int depth, ProbeState& state,
                 const SearchScope& scope = {});

 private:
  LibrarySystem& system_;
  LogWriter& log_;
};

}  // namespace dllwarden
