/*
 * Gives a test its own session bus and keyring by running a helper script with "start" and later
 * "stop". The constructor takes the bus address from the script's output and only then puts it in
 * the environment. The destructor goes the other way: stop, restore the address, remove the
 * folder. That folder is all that links the two script runs.
 */
#include "testing/private_keyring.h"

#include <stdio.h>
#include <sys/wait.h>

#include <stdexcept>

#include "testing/build_paths.h"
#include "testing/temp_folder.h"

namespace qv::testing {
namespace {

constexpr std::string_view kPrefix = "DBUS_SESSION_BUS_ADDRESS=";

// The script's output and whether it ended with 0. Its reasons go to the
// test's standard error as they come.
std::pair<std::string, bool> RunScript(const std::string& verb,
                                       const std::filesystem::path& folder) {
  const std::string command =
      "'" + BuildPath("private_keyring").string() + "' " + verb + " '" + folder.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {{}, false};
  std::string out;
  char buffer[512];
  for (std::size_t n; (n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  return {out, status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

}  // namespace

ScopedPrivateKeyring::ScopedPrivateKeyring() : folder_(MakeTempFolder("qv-keyring")) {
  auto [out, started] = RunScript("start", folder_);
  // The address may follow other output and ends at its line break or, without one, at the end of
  // the output.
  const auto at = out.find(kPrefix);
  if (!started || at == std::string::npos) {
    // A constructor that throws gets no destructor call, so the folder has to go here.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    throw std::runtime_error("the private keyring did not start");
  }
  address_ = out.substr(at + kPrefix.size());
  address_ = address_.substr(0, address_.find('\n'));
  address_set_.emplace(
      std::map<std::string, std::optional<std::string>>{{"DBUS_SESSION_BUS_ADDRESS", address_}});
}

ScopedPrivateKeyring::~ScopedPrivateKeyring() {
  Stop();
  address_set_.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

// After an explicit call the destructor runs "stop" once more; the result is ignored both times.
void ScopedPrivateKeyring::Stop() { RunScript("stop", folder_); }

}  // namespace qv::testing
