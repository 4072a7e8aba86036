/*
 * Asks the system to load a library and, on failure, recurses through its needed libraries to log
 * the missing ones. The caller's ProbeState is shared by the whole recursion and stops repeated
 * lines and endless cycles.
 */
#include "dllwarden/dll_probe.h"

#include <optional>

namespace dllwarden {

DllProbe::DllProbe(LibrarySystem& system, LogWriter& log) : system_(system), log_(log) {}

bool DllProbe::probe_dll(const std::string& display_name, const std::string& file_name,
                         const std::string& indent, int depth, ProbeState& state,
                         const SearchScope& scope) {
  // Checked before any load, so a chain is tried at depths 0 to 100, at most 101 loads.
  if (depth > kMaxDepth) return false;
  const std::string& shown = display_name.empty() ? file_name : display_name;
  if (depth == 0) {
    log_.write(indent + "\"" + shown + "\" Loading...");
    log_.flush();
  }

  const std::optional<std::string> error = system_.load(shown, scope);
  if (!error) {
    if (depth == 0) log_.success(" Success!\n");
    return true;
  }
  if (depth == 0) {
    log_.failure(" FAILED!\n");
    log_.write("  Error: " + *error + "!\n");
  }
  if (state.reported.contains(file_name)) return false;

  const std::string child_indent = indent + "  ";
  const std::optional<LibraryFile> file = system_.examine(file_name, scope);
  if (!file) {
    state.reported.insert(file_name);
    log_.failure(child_indent + shown + " not found!");
    log_.write("\n");
    return false;
  }
  // A file already walked adds nothing new; walking it again would make
  // cycles and shared dependencies cost exponential time.
  if (!state.searched.insert(file->key).second) return false;
  // The results are ignored: this library has already failed, and the recursion serves only to log
  // causes. Each needed name is looked up in the scope of the file that needs it.
  for (const std::string& needed : file->needed)
    probe_dll({}, needed, child_indent, depth + 1, state, file->scope);
  return false;
}

}  // namespace dllwarden
