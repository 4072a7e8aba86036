/*
 * Reads library names from a list file, probes them in order and reports the failures in a single
 * message. run_dll_check ties the steps together, and the reporter is called at most once per run,
 * not at all when everything loads.
 */
#include "dllwarden/dll_check.h"

#include <algorithm>
#include <fstream>

#include "dllwarden/dll_probe.h"

namespace dllwarden {
namespace {

// White space of the "C" locale, byte by byte, so that UTF-8 names keep every
// byte of their multi-byte characters.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::vector<std::string> read_dll_list(std::istream& in) {
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::erase_if(line, is_blank);
    if (!line.empty()) names.push_back(std::move(line));
  }
  return names;
}

std::string failure_message(const std::vector<std::string>& failed) {
  std::string text = "There were issues loading the following DLL files. Please try reinstalling ";
  text += kProductName;
  text += ".\n\n";
  for (std::size_t i = 0; i < failed.size(); ++i)
    text += std::to_string(i + 1) + ". " + failed[i] + "\n";
  text += "\n";
  return text;
}

void run_dll_check(const std::filesystem::path& list_file, LibrarySystem& system, LogWriter& log,
                   const Reporter& report) {
  // Binary mode passes the bytes through unchanged; the '\r' of a CRLF line end is removed by
  // read_dll_list.
  std::ifstream in(list_file, std::ios::binary);
  if (!in) {
    report(kErrorCaption, kMissingListText);
    return;
  }
  DllProbe probe(system, log);
  std::vector<std::string> failed;
  for (const std::string& name : read_dll_list(in)) {
    // New for each name, so two entries lacking the same library both log it.
    ProbeState state;
    if (!probe.probe_dll(name, name, {}, 0, state)) failed.push_back(name);
  }
  // Flushed first so that the log is written out before the reporter runs.
  log.flush();
  if (!failed.empty()) report(kErrorCaption, failure_message(failed));
}

}  // namespace dllwarden
