/*
 * Turns a library name into a file by trying folders in the loader's order.
 * SearchScope::of_library supplies the folders that the requesting library carries, from_system
 * those of the environment and the loader configuration, and find walks both sets together and
 * stops at the first regular file. Search lists are split by split_search_path, while
 * configuration files go through read_conf, which calls itself for includes and adds to one shared
 * result.
 */
#include "dllwarden/library_locator.h"

#include <glob.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

namespace dllwarden {
namespace {

namespace fs = std::filesystem;

std::string expand_origin(std::string dir, const std::string& origin) {
  for (std::string_view token : {"${ORIGIN}", "$ORIGIN"}) {
    // The search resumes behind the inserted text; otherwise a folder whose own name contains the
    // token would be replaced forever.
    for (std::size_t at = dir.find(token); at != std::string::npos;
         at = dir.find(token, at + origin.size()))
      dir.replace(at, token.size(), origin);
  }
  return dir;
}

std::vector<std::string> expanded(std::string_view list, const std::string& origin) {
  // Splitting comes before expansion, so that a ':' or ';' in the library's own folder is not
  // taken for a separator.
  std::vector<std::string> dirs = split_search_path(list);
  for (std::string& dir : dirs) dir = expand_origin(std::move(dir), origin);
  return dirs;
}

std::optional<fs::path> first_in(const std::vector<std::string>& dirs, const std::string& name) {
  for (const std::string& dir : dirs) {
    std::error_code error;
    fs::path candidate = fs::path(dir) / name;
    // With an error code, a missing or unreadable folder counts as not found instead of throwing,
    // and the search goes on.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

// The non-empty words of text between any of the separators.
std::vector<std::string> words(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(separators);
    // An end of 0 means two separators in a row or a leading one, which yields no word.
    if (end != 0) out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Include files may include others; each file is read once, so that a file
// including itself (or an earlier one) does not loop.
void read_conf(const fs::path& conf, std::set<fs::path>& seen, std::vector<std::string>& dirs) {
  std::error_code error;
  // The canonical path makes different spellings and symbolic links of one file share a key. It is
  // recorded before reading, so an include back to this file returns at once.
  const fs::path key = fs::weakly_canonical(conf, error);
  if (error || !seen.insert(key).second) return;
  std::ifstream in(conf);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = std::string_view(line).substr(0, line.find('#'));
    std::vector<std::string> items = words(text, " \t\r\f\v,:");
    if (items.empty()) continue;
    if (items.front() == "include") {
      for (std::size_t p = 1; p < items.size(); ++p) {
        const std::string& pattern = items[p];
        fs::path full =
            fs::path(pattern).is_absolute() ? fs::path(pattern) : conf.parent_path() / pattern;
        glob_t found{};
        // glob sorts its matches, so a.conf is read before b.conf, and their folders land at the
        // place of the include line. A pattern without matches adds nothing.
        if (glob(full.c_str(), 0, nullptr, &found) == 0) {
          for (std::size_t i = 0; i < found.gl_pathc; ++i) read_conf(found.gl_pathv[i], seen, dirs);
        }
        globfree(&found);
      }
    } else {
      // Entries that are not absolute paths are dropped.
      for (std::string& dir : items)
        if (dir.starts_with('/')) dirs.push_back(std::move(dir));
    }
  }
}

}  // namespace

SearchScope SearchScope::of_library(const ElfDynamicInfo& info, const fs::path& file) {
  const std::string origin = file.parent_path().string();
  SearchScope scope;
  if (!info.runpath.empty())
    scope.runpath = expanded(info.runpath, origin);
  else if (!info.rpath.empty())
    scope.rpath = expanded(info.rpath, origin);
  return scope;
}

LibraryLocator::LibraryLocator(std::vector<std::string> environment_dirs,
                               std::vector<std::string> system_dirs)
    : environment_dirs_(std::move(environment_dirs)), system_dirs_(std::move(system_dirs)) {}

LibraryLocator LibraryLocator::from_system() {
  std::vector<std::string> environment;
  // An empty variable must count as unset, because split_search_path turns an empty list into the
  // current folder.
  if (const char* list = std::getenv("LD_LIBRARY_PATH"); list != nullptr && *list != '\0')
    environment = split_search_path(list);
  std::vector<std::string> system = read_ld_so_conf("/etc/ld.so.conf");
  for (const char* dir : {"/lib", "/usr/lib", "/lib64", "/usr/lib64"}) system.emplace_back(dir);
  return LibraryLocator(std::move(environment), std::move(system));
}

std::optional<fs::path> LibraryLocator::find(const std::string& name,
                                             const SearchScope& scope) const {
  if (name.empty()) return std::nullopt;
  // Such a name bypasses the folders entirely, with no fallback to its last component.
  if (name.find('/') != std::string::npos) {
    std::error_code error;
    if (fs::is_regular_file(name, error)) return fs::path(name);
    return std::nullopt;
  }
  for (const std::vector<std::string>* dirs :
       {&scope.rpath, &environment_dirs_, &scope.runpath, &system_dirs_}) {
    if (std::optional<fs::path> found = first_in(*dirs, name)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> split_search_path(std::string_view list) {
  std::vector<std::string> dirs;
  // The loop ends on a missing separator and not on an empty rest, so a trailing one still yields
  // an entry: "/a:" gives "/a" and ".".
  while (true) {
    const std::size_t end = list.find_first_of(":;");
    std::string_view dir = list.substr(0, end);
    dirs.emplace_back(dir.empty() ? std::string_view(".") : dir);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return dirs;
}

std::vector<std::string> read_ld_so_conf(const fs::path& conf) {
  std::vector<std::string> dirs;
  std::set<fs::path> seen;
  read_conf(conf, seen, dirs);
  return dirs;
}

}  // namespace dllwarden
