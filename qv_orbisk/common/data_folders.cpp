#include "qv_orbisk/common/data_folders.h"

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#include "kit/standard_folders.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::mutex g_profileMutex;
std::string g_profileName = kit::kProgramFolderName;

// Owner and group may read, write and enter; the set-group bit keeps what is
// made inside with the folder's group.
constexpr mode_t kSharedFolderMode = S_ISGID | S_IRWXU | S_IRWXG;

fs::path SharedBase() { return kit::GetStandardFolder(kit::FolderKind::SharedData); }

bool IsBelow(const fs::path& path, const fs::path& base) {
  const fs::path p = path.lexically_normal();
  const fs::path b = base.lexically_normal();
  auto pi = p.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // the empty name of a trailing "/"
    if (pi == p.end() || *pi != *bi) return false;
  }
  return true;
}

bool MadeOrThere(bool made) { return made || errno == EEXIST; }

std::string WithSlash(const fs::path& folder) {
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

// The shared folders: the base and one folder in it, each made for the group.
std::string SharedFolder(const std::string& last) {
  try {
    const fs::path base = SharedBase();
    // The folders above the shared base are the user's own.
    if (!kit::MakePrivateFolder(base.parent_path())) return {};
    if (!MadeOrThere(create_directory_for_everyone(base.string()))) return {};
    const fs::path folder = base / last;
    if (!MadeOrThere(create_directory_for_everyone(folder.string()))) return {};
    return WithSlash(folder);
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string get_application_profile_name() {
  std::lock_guard lock(g_profileMutex);
  return g_profileName;
}

void set_application_profile_name(std::string_view name) {
  std::lock_guard lock(g_profileMutex);
  g_profileName = std::string(name);
}

namespace {

// <base of the kind>/<profile>/, made owner-only; empty on failure.
std::string PrivateProfileFolder(kit::FolderKind kind) {
  try {
    const fs::path folder = kit::GetStandardFolder(kind) / get_application_profile_name();
    return kit::MakePrivateFolder(folder) ? WithSlash(folder) : std::string();
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string get_user_data_folder() { return PrivateProfileFolder(kit::FolderKind::Data); }

std::string get_user_state_folder() { return PrivateProfileFolder(kit::FolderKind::State); }

std::string get_user_cache_folder() { return PrivateProfileFolder(kit::FolderKind::Cache); }

std::string get_user_runtime_folder() { return PrivateProfileFolder(kit::FolderKind::Runtime); }

std::string get_common_data_folder() { return SharedFolder(get_application_profile_name()); }

std::string get_temp_folder() { return SharedFolder("temp"); }

std::string get_program_folder() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return WithSlash(program.parent_path());
}

bool create_directory_for_everyone(const std::string& path) {
  bool shared = false;
  try {
    shared = IsBelow(path, SharedBase());
  } catch (...) {
  }
  // Elsewhere the folder is the user's own, as the settings folder is.
  if (!shared) return ::mkdir(path.c_str(), 0700) == 0;
  if (::mkdir(path.c_str(), kSharedFolderMode) != 0) return false;
  // The umask may have taken the group's rights; they are set explicitly.
  if (::chmod(path.c_str(), kSharedFolderMode) != 0) {
    const int saved = errno;
    ::rmdir(path.c_str());
    errno = saved;
    return false;
  }
  return true;
}

int grant_everyone_access(const std::string& path) {
  try {
    if (!IsBelow(path, SharedBase())) return 0;
  } catch (...) {
    return 0;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  mode_t mode = info.st_mode & 07777;
  mode |= S_IRGRP | S_IWGRP;
  if (S_ISDIR(info.st_mode)) mode |= S_IXGRP | S_ISGID;
  mode &= ~static_cast<mode_t>(S_IWOTH);
  return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

bool start_detached_program(const fs::path& program, const fs::path& folder) {
  // The program runs as a grandchild, so that no zombie is left to reap.
  // Everything the child needs is made before the fork: in a copy of a
  // threaded process the child must not allocate (another thread may have
  // held the allocator's lock at the fork).
  const std::string path = program.string();
  const std::string dir = folder.string();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
    pid_t grandchild = 0;
    const int started = ::posix_spawn(&grandchild, path.c_str(), nullptr, nullptr, argv, environ);
    ::_exit(started == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool restart_application() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  std::string line;
  {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    line.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> args;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find('\0', at), line.size());
    args.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Sockets, the display connection and open files of this run close with
  // it: the new start opens its own.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    const int fd = std::atoi(name.c_str());
    if (fd > 2) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  // The signal mask survives the exec: the new start begins with none blocked.
  sigset_t none;
  sigemptyset(&none);
  ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  return false;
}

bool gunzip_file_to_text(const std::string& path, std::string& text) {
  text.clear();
  std::string content;
  try {
    CryptoPP::FileSource source(path.c_str(), true,
                                new CryptoPP::Gunzip(new CryptoPP::StringSink(content)));
  } catch (const CryptoPP::Exception&) {
    // Not gzip, or damaged: the file is taken as it is, without any part of
    // the failed decompression.
    content.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  text = content.substr(0, content.find('\0'));
  return !text.empty();
}
