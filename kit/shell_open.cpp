#include "kit/shell_open.h"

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
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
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
