/*
 * Keeps the login's user id, password and options, moving them between the settings store, the
 * keyring and memory. Load reads the settings, RecallPassword may then fill in the password from
 * the keyring, and KeepPassword updates the keyring entry and reports whether the settings need
 * saving. The flag old_file_password_ ties these together: while it is set, the keyring is not
 * asked and Save leaves the old entry alone. The list of service accounts is separate, shared by
 * the process and guarded by its own mutex.
 */
#include "qv_orbisk/session/login_profile.h"

// Crypto++ offers MD5 only in its Weak namespace, and its header refuses to compile unless this is
// defined first.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/ara_crypt.h"
#include "qv_orbisk/common/data_folders.h"

namespace {

constexpr const char* kVersionText = "6.12.0 Build 858";

// The same transform serves for reading and writing, so a value passed through twice comes back as
// it was.
std::string Scrambled(std::string text) {
  ARACrypt crypt;
  crypt.Transform(program_scrambler_key(), text);
  return text;
}

// A scrambled value: read when stored (cut to the stored-length limit and
// unscrambled), left as it is when not.
void ReadScrambled(kit::PropExchange& px, const char* key, std::string& field) {
  if (!px.HasValue(key)) return;
  std::vector<std::uint8_t> bytes;
  px.Exchange(key, bytes);
  const std::size_t n = std::min(bytes.size(), LoginProfile::kMaxStoredLength);
  field = Scrambled(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
}

// Stored by length, as bytes: a scrambled text may hold any byte.
void WriteScrambled(kit::PropExchange& px, const char* key, const std::string& plain) {
  const std::string scrambled = Scrambled(plain);
  std::vector<std::uint8_t> bytes(scrambled.begin(), scrambled.end());
  px.Exchange(key, bytes);
}

// Guards g_service_accounts. The functions below take it themselves and it is not recursive, so
// none of them may be called while it is held.
std::mutex g_service_mutex;
std::vector<std::string> g_service_accounts;

}  // namespace

LoginProfile& LoginProfile::instance() {
  static LoginProfile profile;
  return profile;
}

// Values missing from the settings leave the scrambled fields unchanged. The digest is made last
// so that it covers a password just taken from an old file.
bool LoginProfile::Load(kit::PropExchange& px) {
  ReadScrambled(px, "id", user_id);
  // Older files kept the password itself, scrambled with the program's
  // built-in key: it is read only to be moved into the keyring.
  std::string old_password;
  ReadScrambled(px, "pw", old_password);
  old_file_password_ = !old_password.empty();
  if (old_file_password_) password = std::move(old_password);
  ReadScrambled(px, "usr", alternate_user);
  px.Exchange("AutoSave", auto_save, 1);
  px.Exchange("PasswordSaved", password_saved, 0);
  password_digest = MakePasswordDigest(password);
  return true;
}

// Writes neither the password nor the alternate user; the latter has its own call,
// SaveAlternateUser.
bool LoginProfile::Save(kit::PropExchange& px) {
  std::string folder = get_program_folder();
  px.Exchange("AppDir", folder);
  std::string version = kVersionText;
  px.Exchange("Version", version);
  px.Exchange("AutoSave", auto_save, 1);
  password_digest = MakePasswordDigest(password);
  WriteScrambled(px, "id", user_id);
  px.Exchange("PasswordSaved", password_saved, 0);
  // An old file's password stays until a login has moved it; then it goes.
  if (!old_file_password_ && px.HasValue("pw")) {
    std::vector<std::uint8_t> none;
    px.Exchange("pw", none);
  }
  return true;
}

kit::KeyringEntry LoginProfile::KeyringEntryFor(const std::string& user_id,
                                                const std::string& server) {
  return {kKeyringKind, user_id, server};
}

void LoginProfile::RecallPassword(kit::Keyring& keyring, const std::string& server) {
  // A password from an old file takes precedence, and there is nothing to look up unless one was
  // saved, saving is on and the user is known.
  if (old_file_password_ || password_saved == 0 || auto_save == 0 || user_id.empty()) return;
  // A keyring that does not answer (or lost the entry) leaves the password
  // empty, so the login asks for it.
  if (auto saved = keyring.Lookup(KeyringEntryFor(user_id, server))) {
    password = std::move(*saved);
    password_digest = MakePasswordDigest(password);
    // Remembers what the keyring holds, so KeepPassword can skip storing the same password again.
    kept_digest_ = password_digest;
  }
}

bool LoginProfile::KeepPassword(kit::Keyring& keyring, const std::string& server) {
  const int was_saved = password_saved;
  // The flag is read and cleared in one step, even without a user id; the next Save then blanks
  // the old entry.
  const bool had_old_file_password = std::exchange(old_file_password_, false);
  if (!user_id.empty()) {
    const kit::KeyringEntry entry = KeyringEntryFor(user_id, server);
    const std::string digest = MakePasswordDigest(password);
    if (auto_save == 1 && !password.empty()) {
      // After a recall with the digest unchanged, the keyring is not written again.
      if (password_saved == 0 || digest != kept_digest_) {
        // An empty result from Store means success. On failure password_saved becomes 0 and the
        // kept digest is emptied, so the next call tries again.
        password_saved = keyring.Store(entry, password).empty() ? 1 : 0;
        kept_digest_ = password_saved == 1 ? digest : std::string();
      }
    } else {
      // Saving is off or the password is empty, so an entry left from before must not be recalled
      // later.
      keyring.Remove(entry);
      password_saved = 0;
      kept_digest_.clear();
    }
  }
  return had_old_file_password || password_saved != was_saved;
}

std::string LoginProfile::MakePasswordDigest(const std::string& password) {
  std::string lower = password;
  // Folds only the letters A to Z, so the digest does not depend on the locale; other bytes go in
  // unchanged.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::array<CryptoPP::byte, CryptoPP::Weak::MD5::DIGESTSIZE> digest{};
  CryptoPP::Weak::MD5().CalculateDigest(
      digest.data(), reinterpret_cast<const CryptoPP::byte*>(lower.data()), lower.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const auto b : digest) {
    // Two digits for each byte, high half first: 0x3F gives "3f", and the 16 bytes give 32
    // characters.
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0F]);
  }
  return text;
}

// The alternate user counts only for a service account; for other logins the result is empty even
// when a name was loaded.
std::string LoginProfile::GetAlternateUser() const {
  return is_service_account(user_id) ? alternate_user : std::string();
}

void LoginProfile::SaveAlternateUser(kit::PropExchange& px, const std::string& name) const {
  WriteScrambled(px, "usr", name);
}

std::string LoginProfile::GetWebToken() const {
  std::lock_guard lock(web_token_mutex_);
  return web_token_;
}

void LoginProfile::SetWebToken(std::string token) {
  std::lock_guard lock(web_token_mutex_);
  web_token_ = std::move(token);
}

std::vector<std::string> service_account_names() {
  std::lock_guard lock(g_service_mutex);
  // Returns a copy, so the caller can walk the list without holding the lock.
  return g_service_accounts;
}

void set_service_account_names(std::vector<std::string> names) {
  std::lock_guard lock(g_service_mutex);
  g_service_accounts = std::move(names);
}

bool is_service_account(const std::string& login_name) {
  std::lock_guard lock(g_service_mutex);
  return std::find(g_service_accounts.begin(), g_service_accounts.end(), login_name) !=
         g_service_accounts.end();
}

// Loading replaces the whole list, and the lock is taken only once the new names are complete.
// Storing works on a copy and announces the number of items before it writes them.
void exchange_service_account_names(kit::PropExchange& px) {
  auto list = px.GetEnumerator("ServiceAccounts");
  if (px.IsLoading()) {
    std::vector<std::string> names;
    const std::size_t count = list.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      std::string name;
      if (auto item = list.Item(i)) item->Exchange("Name", name);
      // An empty name would match a session without a login name.
      if (!name.empty()) names.push_back(std::move(name));
    }
    set_service_account_names(std::move(names));
    return;
  }
  const auto names = service_account_names();
  list.Begin(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Exchange can also write to its argument, so it gets a copy and not the constant list's own
    // entry.
    std::string name = names[i];
    if (auto item = list.Item(i)) item->Exchange("Name", name);
  }
}
