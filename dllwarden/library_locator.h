// Finds the file of a library name the way the dynamic loader searches for it,
// so that the dependencies of a library that fails to load can be examined.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dllwarden/elf_dynamic_info.h"

namespace dllwarden {

// The search folders a requesting library adds for the names it needs.
struct SearchScope {
  std::vector<std::string> rpath;    // before LD_LIBRARY_PATH
  std::vector<std::string> runpath;  // after LD_LIBRARY_PATH

  // The scope of a library read from `file`: its DT_RUNPATH, or its DT_RPATH when
  // it has no DT_RUNPATH, with $ORIGIN standing for the library's folder.
  static SearchScope of_library(const ElfDynamicInfo& info, const std::filesystem::path& file);
};

class LibraryLocator {
 public:
  LibraryLocator(std::vector<std::string> environment_dirs, std::vector<std::string> system_dirs);

  // LD_LIBRARY_PATH, the folders of /etc/ld.so.conf and the loader's default folders.
  static LibraryLocator from_system();

  // A name holding a slash is a path of its own; otherwise the first regular file
  // of that name in the scope's rpath, the environment folders, the scope's
  // runpath and the system folders.
  std::optional<std::filesystem::path> find(const std::string& name,
                                            const SearchScope& scope) const;

 private:
  std::vector<std::string> environment_dirs_;
  std::vector<std::string> system_dirs_;
};

// A loader search list: folders separated by ':' or ';', an empty entry being
// the current folder.
std::vector<std::string> split_search_path(std::string_view list);

// The library folders named by a loader configuration file and the files it includes.
std::vector<std::string> read_ld_so_conf(const std::filesystem::path& conf);

}  // namespace dllwarden
