#include "dllwarden/library_system.h"

#include <dlfcn.h>

#include <system_error>

namespace dllwarden {

namespace fs = std::filesystem;

DlopenLibrarySystem::DlopenLibrarySystem(LibraryLocator locator) : locator_(std::move(locator)) {}

std::optional<std::string> DlopenLibrarySystem::load(const std::string& name,
                                                     const SearchScope& scope) {
  // dlopen would silently load a shorter name than the one shown.
  if (name.find('\0') != std::string::npos) return "invalid library name";
  std::string target = name;
  // dlopen searches only the program's own folders; a library's own search
  // folders are applied here, as the loader applies them to that library's needs.
  if (!scope.rpath.empty() || !scope.runpath.empty()) {
    if (std::optional<fs::path> found = locator_.find(name, scope)) target = found->string();
  }
  // Bind every symbol now, so that a library missing one fails here and not later.
  if (dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL) != nullptr) return std::nullopt;
  const char* error = dlerror();
  return error != nullptr ? std::string(error) : std::string("unknown loader error");
}

std::optional<LibraryFile> DlopenLibrarySystem::examine(const std::string& name,
                                                        const SearchScope& scope) {
  if (name.find('\0') != std::string::npos) return std::nullopt;
  const std::optional<fs::path> found = locator_.find(name, scope);
  if (!found) return std::nullopt;
  std::optional<ElfDynamicInfo> info = read_elf_dynamic(found->string());
  if (!info) return std::nullopt;
  std::error_code error;
  const fs::path absolute = fs::absolute(*found, error);
  const fs::path canonical = fs::canonical(*found, error);
  LibraryFile file;
  file.key = (error ? absolute : canonical).string();
  file.scope = SearchScope::of_library(*info, absolute);
  file.needed = std::move(info->needed);
  return file;
}

}  // namespace dllwarden
