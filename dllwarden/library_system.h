// The two things the check asks of the operating system: load a library, and
// read which libraries a library file needs. The check itself talks only to this
// interface, so that its rules can be tried on any library graph.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dllwarden/library_locator.h"

namespace dllwarden {

// A library file as found on disk.
struct LibraryFile {
  std::string key;                  // the same for every name that reaches this file
  std::vector<std::string> needed;  // in table order
  SearchScope scope;                // where the loader looks for the needed names
};

class LibrarySystem {
 public:
  virtual ~LibrarySystem() = default;

  // Loads `name` as the loader would for a requester with `scope` (empty for the
  // program itself); nothing on success, else the loader's error text. A loaded
  // library stays loaded.
  virtual std::optional<std::string> load(const std::string& name, const SearchScope& scope) = 0;

  // The file of `name` and what it needs; nothing when it cannot be found or read
  // as an ELF library.
  virtual std::optional<LibraryFile> examine(const std::string& name, const SearchScope& scope) = 0;
};

// The real system: dlopen, and our own ELF reader over the file the loader would pick.
class DlopenLibrarySystem : public LibrarySystem {
 public:
  explicit DlopenLibrarySystem(LibraryLocator locator);

  std::optional<std::string> load(const std::string& name, const SearchScope& scope) override;
  std::optional<LibraryFile> examine(const std::string& name, const SearchScope& scope) override;

 private:
  LibraryLocator locator_;
};

}  // namespace dllwarden
