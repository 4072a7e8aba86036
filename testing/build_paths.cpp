/*
 * Resolves a key to a path through a text table. BuildPath asks Table, whose static map is filled
 * on the first call from the file FindTable locates; later calls reuse that map, so edits to the
 * file go unnoticed. When the search throws, the map stays unbuilt and the next call searches
 * again.
 */
#include "testing/build_paths.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

namespace qv::testing {
namespace {

constexpr const char* kTableName = "qv_test_paths.txt";

std::filesystem::path FindTable() {
  std::error_code ec;
  auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) throw std::runtime_error("build paths: cannot read /proc/self/exe");
  for (;;) {
    auto candidate = folder / kTableName;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    // The root folder is its own parent, which ends the climb.
    if (!folder.has_parent_path() || folder.parent_path() == folder) break;
    folder = folder.parent_path();
  }
  throw std::runtime_error(std::string("build paths: no ") + kTableName +
                           " beside or above the test executable");
}

// key=value lines, read once.
const std::map<std::string, std::string>& Table() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> entries;
    std::ifstream in(FindTable());
    for (std::string line; std::getline(in, line);) {
      // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      // emplace keeps the first of duplicate keys.
      entries.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return entries;
  }();
  return table;
}

}  // namespace

std::filesystem::path BuildPath(const std::string& key) {
  const auto& table = Table();
  const auto it = table.find(key);
  if (it == table.end()) throw std::runtime_error("build paths: no entry \"" + key + "\"");
  return it->second;
}

}  // namespace qv::testing
