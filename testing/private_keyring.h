#pragma once

// A desktop keyring of the test's own (scripts/private-keyring): a private
// session bus with an unlocked keyring daemon, in a temporary folder. While
// the object lives DBUS_SESSION_BUS_ADDRESS names that bus, so that the code
// under test and the programs it starts reach this keyring and never the
// user's; no desktop session is needed.
#include <filesystem>
#include <optional>
#include <string>

#include "testing/scoped_environment.h"

namespace qv::testing {

class ScopedPrivateKeyring {
 public:
  // Throws std::runtime_error with the script's reason when it does not start.
  ScopedPrivateKeyring();
  // Stops the bus and the keyring, restores the old address, removes the folder.
  ~ScopedPrivateKeyring();
  ScopedPrivateKeyring(const ScopedPrivateKeyring&) = delete;
  ScopedPrivateKeyring& operator=(const ScopedPrivateKeyring&) = delete;

  const std::string& BusAddress() const { return address_; }
  // Stops the bus and the keyring now; the address stays set, so that what
  // asks afterwards finds no keyring.
  void Stop();

 private:
  std::filesystem::path folder_;
  std::string address_;
  std::optional<ScopedEnvironment> address_set_;
};

}  // namespace qv::testing
