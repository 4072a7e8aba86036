#include "kit/shell_open.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <utility>

extern char** environ;

namespace kit {
namespace {

std::mutex g_mutex;
ShellOpenFunction g_function;

bool SpawnOpener(const std::string& target) {
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The opener and the program it starts (which may run long) keep nothing
  // of ours: a caller's output pipe stays ours to close.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  // Reaped on the side, so that no finished opener stays behind as a zombie.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

}  // namespace

bool ShellOpen(const std::string& target) {
  ShellOpenFunction function;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    function = g_function;
  }
  return function ? function(target) : SpawnOpener(target);
}

ShellOpenFunction SetShellOpenFunction(ShellOpenFunction function) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::exchange(g_function, std::move(function));
}

}  // namespace kit
