#include "kit/standard_folders.h"

#include "kit/kit_error.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kit {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

// One of the user's own folders (documents, desktop): the XDG variable, else
// the desktop's name for it (user-dirs.dirs as GLib reads it, localised on a
// localised desktop; GLib answers the home itself where the user has none),
// else the English name in the home; empty when none of them is a folder.
std::filesystem::path UserFolder(const char* variable, GUserDirectory directory,
                                 const char* english) {
  if (auto folder = FromEnvironment(variable); !folder.empty()) return folder;
  const auto home = FromEnvironment("HOME");
  if (home.empty()) throw kit::RuntimeError("the home folder is not known (HOME is not set)");
  std::error_code ec;
  if (const char* desktop = g_get_user_special_dir(directory)) {
    const std::filesystem::path folder(desktop);
    if (folder.is_absolute() && std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::equivalent(folder, home, ec))
      return folder;
  }
  if (std::filesystem::is_directory(home / english, ec)) return home / english;
  return {};
}

}  // namespace

std::filesystem::path GetStandardFolder(FolderKind kind) {
  static constexpr const char* kHomeNames[] = {"config",  "data",      "state",  "cache",
                                               "shared",  "runtime",   "documents", "desktop"};
  const auto index = static_cast<std::size_t>(kind);
  if (auto home = FromEnvironment("ORBISK_HOME"); !home.empty()) {
    std::error_code ec;
    if (kind == FolderKind::Desktop && !std::filesystem::is_directory(home / kHomeNames[index], ec))
      return GetStandardFolder(FolderKind::Documents);
    return home / kHomeNames[index];
  }
  if (kind == FolderKind::Runtime) {
    // The session's own folder, made by the login manager for this user alone.
    if (auto runtime = FromEnvironment("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime;
    return GetStandardFolder(FolderKind::State) / "runtime";
  }
  if (kind == FolderKind::Documents) {
    auto documents = UserFolder("XDG_DOCUMENTS_DIR", G_USER_DIRECTORY_DOCUMENTS, "Documents");
    return documents.empty() ? FromEnvironment("HOME") : documents;
  }
  if (kind == FolderKind::Desktop) {
    auto desktop = UserFolder("XDG_DESKTOP_DIR", G_USER_DIRECTORY_DESKTOP, "Desktop");
    return desktop.empty() ? GetStandardFolder(FolderKind::Documents) : desktop;
  }

  struct Xdg {
    const char* variable;
    const char* fallback;  // below HOME
  };
  static constexpr Xdg kXdg[] = {
      {"XDG_CONFIG_HOME", ".config"},     {"XDG_DATA_HOME", ".local/share"},
      {"XDG_STATE_HOME", ".local/state"}, {"XDG_CACHE_HOME", ".cache"},
      {"XDG_DATA_HOME", ".local/share"},
  };
  std::filesystem::path base = FromEnvironment(kXdg[index].variable);
  if (base.empty()) {
    const auto home = FromEnvironment("HOME");
    if (home.empty()) throw kit::RuntimeError("the home folder is not known (HOME is not set)");
    base = home / kXdg[index].fallback;
  }
  // The shared folder lives in the user's own data folder; only the group
  // rights given to what is made in it open it to others.
  if (kind == FolderKind::SharedData) base /= "shared";
  return base;
}

std::filesystem::path ProgramFilesFolder(const std::filesystem::path& program) {
  const std::filesystem::path own = program.parent_path();
  std::error_code ec;
  if (std::filesystem::is_regular_file(own / "orbisk_res.zip", ec)) return own;
  const std::filesystem::path installed = own.parent_path() / "share" / kProgramName;
  if (own.filename() == "bin" && std::filesystem::is_directory(installed, ec)) return installed;
  return own;
}

std::filesystem::path ProgramFilesFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : ProgramFilesFolder(program);
}

bool MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !MakePrivateFolder(folder.parent_path()))
    return false;
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  return errno == EEXIST && std::filesystem::is_directory(folder, ec);
}

bool IsOwnerOnlyFolder(const std::filesystem::path& folder) {
  // lstat: a link to a folder is not the folder; whoever planted the link
  // could point it elsewhere later.
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace kit
