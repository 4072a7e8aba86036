// The desktop keyring: where the program keeps the secrets it must remember
// (a saved login's password, the trade hub's pass phrase), so that none of
// them stands in a settings file in any form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

// Which secret: what it is for, whose it is and the server it opens.
struct KeyringEntry {
  std::string kind;  // e.g. "login password"
  std::string user;
  std::string server;
};

// A keyring the program may ask. Calls come on the user-interface thread and
// may wait for the keyring service (it can ask the user to unlock it).
class Keyring {
 public:
  virtual ~Keyring() = default;

  // Empty when the keyring answers; else why it does not, in words a user
  // understands ("No desktop keyring answers ..."), so that what needs it
  // can be offered disabled with the reason.
  virtual std::string GetUnavailableReason() = 0;
  // Keeps the secret, replacing what that entry held; the empty text when
  // done, else what went wrong.
  virtual std::string Store(const KeyringEntry& entry, std::string_view secret) = 0;
  // The secret of that entry; nothing when it holds none or the keyring does
  // not answer.
  virtual std::optional<std::string> Lookup(const KeyringEntry& entry) = 0;
  // Forgets the entry (nothing to do when it holds none); false when the
  // keyring does not answer.
  virtual bool Remove(const KeyringEntry& entry) = 0;
};

}  // namespace kit
