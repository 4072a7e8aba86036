/*
 * Plays the life of a saved login in small steps: one LoginProfile is filled and stored, and a
 * second one is loaded from the same settings as if the program had started again. Settings pass
 * through a kit::PropNode in memory, or through a real profile file in a temporary home folder
 * where the file's text and mode matter. A kit::MemoryKeyring stands for the desktop keyring and
 * can be made to stop answering. The order of calls follows the program's: Load then
 * RecallPassword at the start, KeepPassword then Save after a login. KeepPassword comes first
 * because it sets the flag that Save writes.
 */
#include "qv_orbisk/session/login_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "kit/memory_keyring.h"
#include "kit/memory_prop_exchange.h"
#include "kit/wx/profile_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/common/ara_crypt.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

// Each char becomes the byte with the same bits, even where char is signed, so scrambled text with
// high bytes survives the conversion.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Takes its text by value because Transform works in place. The key is read at the call, so a
// value made here matches whatever program_scrambler_key() returns at that moment.
std::string ScrambledText(std::string text) {
  ARACrypt().Transform(program_scrambler_key(), text);
  return text;
}

// The form in which a login value stands in a settings node. With it a test can lay out a file's
// content without going through Save.
std::vector<std::uint8_t> ScrambledBytes(std::string text) { return Bytes(ScrambledText(text)); }

// Half of the keyring entry's identity, the user being the other half; no connection is made to
// it.
constexpr const char* kServer = "127.0.0.1:3090";

// Starts from an empty node, so a key missing from the result is one that Save did not write. A
// test that needs Save to meet existing values builds its own exchange over the old node instead.
std::shared_ptr<kit::PropNode> Saved(LoginProfile& profile) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  profile.Save(px);
  return node;
}

// The exchange takes over this copy of the pointer, while the caller's own copy still refers to
// the same node and can be loaded again.
void LoadFrom(LoginProfile& profile, std::shared_ptr<kit::PropNode> node) {
  kit::MemoryPropExchange px(std::move(node), true);
  profile.Load(px);
}

// Only the permission bits are kept, since st_mode also carries the file type. A failed stat gives
// 0, which differs from the expected 0600, so a missing file fails the check.
mode_t FileMode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// The scrambler key and the service-account names are process-wide settings:
// each test starts from the delivered values and leaves them so.
class LoginProfileTest : public qv::testing::TempHomeTest {
 protected:
  // The key is remembered before the test body can change it; the names need no copy because their
  // starting value is the empty list.
  void SetUp() override {
    TempHomeTest::SetUp();
    key_ = program_scrambler_key();
    set_service_account_names({});
  }
  // Runs after a failed ASSERT too, so a test that stops halfway under another scrambler key does
  // not hand that key to the next one.
  void TearDown() override {
    set_program_scrambler_key(key_);
    set_service_account_names({});
    TempHomeTest::TearDown();
  }

 private:
  std::string key_;
};

// The whole path over a real file: log in, save, look for secrets in the text, then start again
// and get the password back.
TEST_F(LoginProfileTest, ASavedLoginLeavesNoSecretInTheFileAndComesBackFromTheKeyring) {
  const auto path = kit::ProfileStore::PathForProfile("Quorvex Orbisk");
  std::filesystem::create_directories(path.parent_path());
  // A section that the profile does not own, put there first so that the end of the test can tell
  // whether storing the login left it alone.
  std::ofstream(path) << "[Other]\nk=1\n";
  ::chmod(path.c_str(), 0644);  // a file another program left readable to all
  const std::string password = "S3cret-Pass";
  kit::MemoryKeyring keyring;
  {
    // The first session's profile and store end with this block. What the second session knows can
    // then come only from the file and the keyring.
    LoginProfile profile;
    profile.user_id = "trader7";
    profile.password = password;
    // Must come before Save: it puts the password into the keyring and sets password_saved, which
    // Save then writes as the flag.
    profile.KeepPassword(keyring, kServer);
    kit::ProfileStore store(path);
    kit::ProfilePropExchange px(store, LoginProfile::kSection, false);
    profile.Save(px);
    ASSERT_TRUE(store.Flush());
    // Neither the password nor its digest nor its scrambled form stands in
    // the file: only the flag that it is saved.
    const std::string file = qv::testing::ReadWholeFile(path);
    // Save has computed password_digest by now. Were it still empty, find would report a match at
    // position 0 and the check would fail. The scrambled password is looked for both as raw bytes
    // and as the settings file would write them.
    for (const std::string& secret :
         {password, profile.password_digest, std::string(ScrambledText(password)),
          kit::FormatPropValue(ScrambledBytes(password))}) {
      EXPECT_EQ(file.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(file.find("pw="), std::string::npos) << file;
    // The login name is no secret of the same rank, but it too is stored scrambled, so its plain
    // form must not appear.
    EXPECT_EQ(file.find("trader7"), std::string::npos);
    EXPECT_NE(file.find("PasswordSaved=1"), std::string::npos) << file;
    EXPECT_NE(file.find("Version=6.12.0 Build 858"), std::string::npos);
  }
  // The file was 0644 before the store was flushed, so storing the login has to narrow the mode of
  // a file that already exists, not just create new ones privately.
  EXPECT_EQ(FileMode(path), 0600u);
  EXPECT_EQ(keyring.Entries().size(), 1u);

  kit::ProfileStore store(path);
  kit::ProfilePropExchange px(store, LoginProfile::kSection, true);
  LoginProfile profile;
  profile.Load(px);
  EXPECT_EQ(profile.user_id, "trader7");
  // Load brings only the flag; the password stays empty until RecallPassword asks the keyring.
  EXPECT_EQ(profile.password, "");
  profile.RecallPassword(keyring, kServer);
  EXPECT_EQ(profile.password, password);
  EXPECT_EQ(profile.auto_save, 1);
  EXPECT_EQ(profile.password_digest, LoginProfile::MakePasswordDigest(password));
  EXPECT_EQ(store.ReadString("Other", "k"), "1");
}

// Lengths on both sides of the limit, and zero. A value of 51 bytes loses only its last one, a
// value of 50 loses nothing.
TEST_F(LoginProfileTest, StoredValuesAreCutToFiftyBytes) {
  const std::string plain(70, 'x');
  for (std::size_t stored : {0u, 1u, 49u, 50u, 51u, 60u}) {
    SCOPED_TRACE(stored);
    std::string text = plain.substr(0, stored);
    // Running letters instead of one repeated letter show which end was cut: for 60 bytes the
    // result must start with 'a' and end with 'x', the letter at index 49 (49 % 26 = 23).
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    auto node = std::make_shared<kit::PropNode>();
    for (const char* key : {"id", "pw", "usr"}) node->values[key] = ScrambledBytes(text);
    LoginProfile profile;
    LoadFrom(profile, node);
    const std::string expected = text.substr(0, 50);
    EXPECT_EQ(profile.user_id, expected);
    EXPECT_EQ(profile.password, expected);
    EXPECT_EQ(profile.alternate_user, expected);
  }
}

// A missing login name leaves the field alone, but a missing "AutoSave" does not: the 0 set here
// is replaced by the default 1. The digest is computed from whatever password the field holds
// after loading, even one that was not read.
TEST_F(LoginProfileTest, MissingValuesLeaveTheFieldsAndAutoSaveDefaultsToOne) {
  LoginProfile profile;
  profile.user_id = "kept";
  profile.password = "kept too";
  profile.auto_save = 0;
  LoadFrom(profile, std::make_shared<kit::PropNode>());
  EXPECT_EQ(profile.user_id, "kept");
  EXPECT_EQ(profile.password, "kept too");
  EXPECT_EQ(profile.auto_save, 1);
  EXPECT_EQ(profile.password_digest, LoginProfile::MakePasswordDigest("kept too"));
}

// Three outcomes of a login: stored, removed on request, and not stored because the keyring is
// silent. Only the first may set the flag.
TEST_F(LoginProfileTest, ThePasswordIsKeptInTheKeyringOnlyWithAutoSave) {
  kit::MemoryKeyring keyring;
  const auto entry = LoginProfile::KeyringEntryFor("u", kServer);
  struct Case {
    int auto_save;
    bool keyring_answers;
    bool saved;
  };
  for (const Case c : {Case{1, true, true}, Case{0, true, false}, Case{1, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.auto_save << " " << c.keyring_answers);
    // An earlier password is there in each round, so the first case must replace it and the second
    // must remove it. In the third it stays in the keyring, and only the flag 0 keeps the next
    // session from picking it up. An empty return means that storing worked.
    ASSERT_EQ(keyring.Store(entry, "earlier"), "");
    keyring.SetUnavailable(c.keyring_answers ? "" : "No desktop keyring answers (test)");
    LoginProfile before;
    before.user_id = "u";
    before.password = "pw1";
    before.auto_save = c.auto_save;
    before.KeepPassword(keyring, kServer);
    const auto node = Saved(before);
    EXPECT_EQ(before.password, "pw1");  // kept in memory either way
    EXPECT_EQ(node->values.at("AutoSave"), kit::PropValue(static_cast<long long>(c.auto_save)));
    EXPECT_EQ(node->values.at("PasswordSaved"), kit::PropValue(c.saved ? 1LL : 0LL));
    EXPECT_FALSE(node->values.count("pw"));
    EXPECT_FALSE(node->values.count("usr"));  // Save never writes the alternate user
    // The keyring answers again for the checks below and for the next round's Store. In the silent
    // case this also means that the empty password after RecallPassword comes from the flag and
    // not from a failing keyring.
    keyring.SetUnavailable("");
    if (c.keyring_answers) {
      EXPECT_EQ(keyring.Lookup(entry), c.saved ? std::optional<std::string>("pw1") : std::nullopt);
    }
    LoginProfile after;
    LoadFrom(after, node);
    after.RecallPassword(keyring, kServer);
    EXPECT_EQ(after.password, c.saved ? "pw1" : "");
    // An empty password has a digest of full length too, so the length does not tell whether a
    // password is known.
    EXPECT_EQ(after.password_digest.size(), 32u);
  }
}

// The flag in the settings names neither user nor server, so the keyring lookup itself has to tell
// them apart.
TEST_F(LoginProfileTest, TheSavedPasswordBelongsToItsUserAndServer) {
  kit::MemoryKeyring keyring;
  LoginProfile before;
  before.user_id = "u";
  before.password = "pw1";
  before.KeepPassword(keyring, kServer);
  const auto node = Saved(before);
  struct Case {
    const char* user;
    const char* server;
    const char* password;
  };
  for (const Case c :
       {Case{"u", kServer, "pw1"}, Case{"u", "10.0.0.1:3090", ""}, Case{"v", kServer, ""}}) {
    SCOPED_TRACE(testing::Message() << c.user << " " << c.server);
    LoginProfile after;
    LoadFrom(after, node);
    // Changed after Load, so the flag stays 1 and only the entry looked up differs. For "v" no
    // entry exists and the password stays empty.
    after.user_id = c.user;
    after.RecallPassword(keyring, c.server);
    EXPECT_EQ(after.password, c.password);
  }
  // Without the flag (a file of a program that never saved it) the keyring
  // is not asked.
  node->values.erase("PasswordSaved");
  LoginProfile unflagged;
  LoadFrom(unflagged, node);
  unflagged.RecallPassword(keyring, kServer);
  EXPECT_EQ(unflagged.password, "");
}

// Follows KeepPassword's result through one session: true when the flag changes from 0 to 1 or
// back, false when it stays, whether or not the keyring's content was replaced.
TEST_F(LoginProfileTest, ALoginWithTheKeyringsOwnPasswordLeavesKeyringAndSettingsAlone) {
  kit::MemoryKeyring keyring;
  LoginProfile before;
  before.user_id = "u";
  before.password = "pw1";
  EXPECT_TRUE(before.KeepPassword(keyring, kServer));  // the flag is new
  const auto node = Saved(before);
  LoginProfile after;
  LoadFrom(after, node);
  after.RecallPassword(keyring, kServer);
  ASSERT_EQ(after.password, "pw1");
  // The keyring is not asked again for what it gave.
  keyring.SetUnavailable("No desktop keyring answers (test)");
  // An attempt to store would fail here and the flag would drop to 0, as for the silent keyring in
  // the test above. The flag staying at 1 shows that no attempt was made.
  EXPECT_FALSE(after.KeepPassword(keyring, kServer));
  EXPECT_EQ(after.password_saved, 1);
  // A password typed anew replaces the keyring's; the flag stays as it was.
  keyring.SetUnavailable("");
  after.password = "pw2";
  // The new password's digest differs from that of the one the keyring gave, so it is stored; the
  // flag was 1 and remains 1, hence false.
  EXPECT_FALSE(after.KeepPassword(keyring, kServer));
  EXPECT_EQ(keyring.Lookup(LoginProfile::KeyringEntryFor("u", kServer)), "pw2");
  // Unticking "Save password" takes it out, and the flag changes.
  after.auto_save = 0;
  EXPECT_TRUE(after.KeepPassword(keyring, kServer));
  EXPECT_EQ(keyring.Lookup(LoginProfile::KeyringEntryFor("u", kServer)), std::nullopt);
}

// Both rounds start from a node with a scrambled "pw" and no "PasswordSaved", as an older file has
// it.
TEST_F(LoginProfileTest, AnOldFilesScrambledPasswordMovesToTheKeyringAtTheNextLogin) {
  for (const bool keyring_answers : {true, false}) {
    SCOPED_TRACE(keyring_answers);
    kit::MemoryKeyring keyring;
    if (!keyring_answers) keyring.SetUnavailable("No desktop keyring answers (test)");
    auto node = std::make_shared<kit::PropNode>();
    node->values["id"] = ScrambledBytes("olduser");
    node->values["pw"] = ScrambledBytes("oldpass");
    LoginProfile profile;
    LoadFrom(profile, node);
    EXPECT_EQ(profile.password, "oldpass");
    EXPECT_EQ(profile.password_digest, LoginProfile::MakePasswordDigest("oldpass"));
    // Saved before any login (a refused one), the old value stays.
    {
      // Saves over the same node, not a new one, because the point is what happens to the "pw"
      // already in it.
      kit::MemoryPropExchange px(node, false);
      profile.Save(px);
    }
    EXPECT_EQ(node->values.at("pw"), kit::PropValue(ScrambledBytes("oldpass")));
    // The login: moved where a keyring answers; gone from the file either way.
    EXPECT_TRUE(profile.KeepPassword(keyring, kServer));
    {
      kit::MemoryPropExchange px(node, false);
      profile.Save(px);
    }
    // The key remains with an empty value; it is not removed. The next Load therefore finds "pw"
    // but no password in it, and RecallPassword still goes by the flag.
    EXPECT_EQ(node->values.at("pw"), kit::PropValue(std::vector<std::uint8_t>{}));
    EXPECT_EQ(node->values.at("PasswordSaved"), kit::PropValue(keyring_answers ? 1LL : 0LL));
    // With the keyring answering again, the empty password expected in the second round is due to
    // nothing having been stored.
    keyring.SetUnavailable("");
    LoginProfile next;
    LoadFrom(next, node);
    next.RecallPassword(keyring, kServer);
    EXPECT_EQ(next.password, keyring_answers ? "oldpass" : "");
  }
}

TEST_F(LoginProfileTest, DigestIsMd5OfTheLowerCasedPassword) {
  struct Case {
    std::string password;
    const char* digest;
  };
  // The three spellings of "abc" share one digest. The last entry gives its length because a
  // string made from the bare literal would end at the zero byte.
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"ABC", "900150983cd24fb0d6963f7d28e17f72"},
      {"aBc", "900150983cd24fb0d6963f7d28e17f72"},
      {"Message Digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginProfile::MakePasswordDigest(c.password), c.digest);
  // Only ASCII letters change case; other bytes are hashed as they are.
  EXPECT_NE(LoginProfile::MakePasswordDigest("\xC3\x84"),
            LoginProfile::MakePasswordDigest("\xC3\xA4"));
}

// Login names may hold control bytes and bytes above 127, so neither scrambling nor storing may
// treat the value as a C string.
TEST_F(LoginProfileTest, StoredValuesAreTakenByLengthNotUpToAZeroByte) {
  LoginProfile before;
  before.user_id = "a\x01b\xff\xc3\xa4=";
  LoginProfile after;
  LoadFrom(after, Saved(before));
  EXPECT_EQ(after.user_id, before.user_id);

  // A stored value with a zero byte inside is read whole.
  auto node = std::make_shared<kit::PropNode>();
  // These bytes stand for a scrambled value, so only the length of the result is checked, not its
  // text. Size 4 shows that neither the zero in the middle nor the one at the end cut it.
  node->values["id"] = std::vector<std::uint8_t>{'x', 0, 'y', 0};
  LoadFrom(after, node);
  EXPECT_EQ(after.user_id.size(), 4u);
}

// The same login name gives different stored bytes under different keys, so a value can be read
// back only while the key it was written with is set.
TEST_F(LoginProfileTest, ScramblerKeyIsASettingThatOldValuesNeed) {
  LoginProfile before;
  before.user_id = "trader7";
  const auto under_delivered = Saved(before);
  set_program_scrambler_key("otherkeyab");
  const auto under_other = Saved(before);
  EXPECT_NE(under_delivered->values.at("id"), under_other->values.at("id"));
  LoginProfile after;
  // Has to happen while the second key is still set; the exchange below puts the delivered one
  // back.
  LoadFrom(after, under_other);
  EXPECT_EQ(after.user_id, "trader7");
  // The key comes from the settings, with the delivered value as default.
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, true);
  // Loading from an empty node does not leave the current key as it is: the default replaces the
  // one set above.
  exchange_program_scrambler_key(px);
  EXPECT_EQ(program_scrambler_key(), "quintabrol");
  LoadFrom(after, under_delivered);
  EXPECT_EQ(after.user_id, "trader7");
}

// Without configuration no name counts, not even the empty one.
TEST_F(LoginProfileTest, ServiceAccountsAreConfiguredNamesOnly) {
  EXPECT_TRUE(service_account_names().empty());
  EXPECT_FALSE(is_service_account(""));
  auto node = std::make_shared<kit::PropNode>();
  {
    set_service_account_names({"ops_desk", "sa"});
    kit::MemoryPropExchange px(node, false);
    exchange_service_account_names(px);
  }
  // Cleared between storing and loading, so the names compared below must have come from the node.
  set_service_account_names({});
  kit::MemoryPropExchange px(node, true);
  exchange_service_account_names(px);
  EXPECT_EQ(service_account_names(), (std::vector<std::string>{"ops_desk", "sa"}));

  struct Case {
    const char* user;
    bool service;
  };
  // The near misses differ by case, by a trailing blank, or by being only the start of a
  // configured name.
  for (const Case c : {Case{"ops_desk", true}, Case{"sa", true}, Case{"OPS_DESK", false},
                       Case{"ops_desk ", false}, Case{"s", false}, Case{"", false}}) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(is_service_account(c.user), c.service);
    LoginProfile profile;
    profile.user_id = c.user;
    // Set for each user alike, so an empty result from GetAlternateUser is due to the login name
    // not being a service account.
    profile.alternate_user = "client9";
    EXPECT_EQ(profile.GetAlternateUser(), c.service ? "client9" : "");
  }
}

TEST_F(LoginProfileTest, AlternateUserSavedNowCountsFromTheNextStart) {
  set_service_account_names({"ops_desk"});
  auto node = std::make_shared<kit::PropNode>();
  node->values["id"] = ScrambledBytes("ops_desk");
  node->values["usr"] = ScrambledBytes("client9");
  LoginProfile profile;
  LoadFrom(profile, node);
  EXPECT_EQ(profile.GetAlternateUser(), "client9");
  {
    kit::MemoryPropExchange px(node, false);
    // Writes "usr" into the same node but leaves the profile's own field untouched, which is why
    // the next check still sees "client9".
    profile.SaveAlternateUser(px, "");
  }
  EXPECT_EQ(profile.GetAlternateUser(), "client9");
  LoginProfile next;
  LoadFrom(next, node);
  // The login name is still a service account, so the empty result comes from the stored empty
  // "usr". An empty stored value clears the alternate user; a missing one would leave the field as
  // it was.
  EXPECT_EQ(next.GetAlternateUser(), "");
}

}  // namespace
