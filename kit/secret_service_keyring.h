// The desktop keyring over the Secret Service on the session bus (libsecret):
// GNOME's keyring, KDE's wallet and the like. Its glib headers stay in the
// source file.
#pragma once

#include <memory>

#include "kit/keyring.h"

namespace kit {

class SecretServiceKeyring : public Keyring {
 public:
  // Connects on first use, to the session bus the environment names
  // (DBUS_SESSION_BUS_ADDRESS, else the desktop's usual one), and again after
  // a failed call, so that a keyring started later on that bus is found.
  SecretServiceKeyring();
  ~SecretServiceKeyring() override;
  SecretServiceKeyring(const SecretServiceKeyring&) = delete;
  SecretServiceKeyring& operator=(const SecretServiceKeyring&) = delete;

  std::string GetUnavailableReason() override;
  std::string Store(const KeyringEntry& entry, std::string_view secret) override;
  std::optional<std::string> Lookup(const KeyringEntry& entry) override;
  bool Remove(const KeyringEntry& entry) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit
