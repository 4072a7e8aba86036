/*
 * Checks the keyring class in three situations: with a private keyring running, after that keyring
 * is stopped in mid-use, and with no session bus to reach. The first two use a fixture that holds
 * the private keyring, while the last changes the environment instead. Failures are recognised by
 * the fixed start of the reason, since the text in brackets depends on what went wrong.
 */
#include "kit/secret_service_keyring.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/private_keyring.h"
#include "testing/scoped_environment.h"

namespace {

using kit::KeyringEntry;

// GoogleTest builds a new fixture for each test, so stopping the keyring in one test does not
// affect another.
class SecretServiceKeyringTest : public ::testing::Test {
 protected:
  qv::testing::ScopedPrivateKeyring private_keyring_;
};

TEST_F(SecretServiceKeyringTest, KeepsOneSecretPerKindUserAndServer) {
  kit::SecretServiceKeyring keyring;
  EXPECT_EQ(keyring.GetUnavailableReason(), "");
  const KeyringEntry alice{"login password", "alice", "127.0.0.1:3090"};
  // Non-ASCII bytes, separators and quotes show that the secret comes back byte for byte.
  const std::string secret = "s3cret \xc3\xa4|=;\"'";
  ASSERT_EQ(keyring.Store(alice, secret), "");
  EXPECT_EQ(keyring.Lookup(alice), secret);
  // Any field that differs is another entry.
  for (const KeyringEntry& other :
       {KeyringEntry{"trade hub pass phrase", "alice", "127.0.0.1:3090"},
        KeyringEntry{"login password", "Alice", "127.0.0.1:3090"},
        KeyringEntry{"login password", "alice", "127.0.0.1:3091"}}) {
    // Each entry differs from the stored one in a single field: the kind, the case of one letter
    // in the user, or the last digit of the port.
    SCOPED_TRACE(other.kind + " " + other.user + " " + other.server);
    EXPECT_EQ(keyring.Lookup(other), std::nullopt);
  }
  // Storing again replaces; a second object (the next start) reads it.
  ASSERT_EQ(keyring.Store(alice, "second"), "");
  // The temporary object opens its own service, so the secret has to come from the keyring and not
  // from state kept in the first object.
  EXPECT_EQ(kit::SecretServiceKeyring().Lookup(alice), "second");
  EXPECT_TRUE(keyring.Remove(alice));
  EXPECT_EQ(keyring.Lookup(alice), std::nullopt);
  EXPECT_TRUE(keyring.Remove(alice));  // nothing left to remove is no failure
}

TEST_F(SecretServiceKeyringTest, AKeyringThatGoesAwayIsReportedAndTheProcessGoesOn) {
  kit::SecretServiceKeyring keyring;
  const KeyringEntry entry{"login password", "bob", "host:1"};
  ASSERT_EQ(keyring.Store(entry, "pw"), "");
  // The object still holds the service opened by Store. The lookup has to come first: its failure
  // drops that service, so the question for the reason connects again and fails, where a kept
  // service would have given an empty reason.
  private_keyring_.Stop();
  // The process goes on; each call fails as without a keyring.
  EXPECT_EQ(keyring.Lookup(entry), std::nullopt);
  EXPECT_EQ(keyring.GetUnavailableReason().rfind("No desktop keyring answers (", 0), 0u)
      << keyring.GetUnavailableReason();
  EXPECT_NE(keyring.Store(entry, "pw"), "");
  EXPECT_FALSE(keyring.Remove(entry));
  // A new object has no earlier failure to report, so its reason comes from its own attempt to
  // connect.
  EXPECT_NE(kit::SecretServiceKeyring().GetUnavailableReason(), "");
}

TEST(SecretServiceKeyringAbsentTest, WithoutASessionBusEveryCallSaysWhy) {
  struct Case {
    const char* name;
    const char* address;
  };
  // No bus at all (and no display a bus could be started for), and a bus
  // address where nothing listens.
  for (const Case c :
       {Case{"no bus", nullptr}, Case{"nothing listens", "unix:path=/nonexistent/qv-no-bus"}}) {
    SCOPED_TRACE(c.name);
    // Without an address GLib would look for a bus in the runtime directory, so that is pointed at
    // a path that does not exist. The environment is set before the keyring's first call, which is
    // when it connects.
    const qv::testing::ScopedEnvironment env(
        {{"DBUS_SESSION_BUS_ADDRESS",
          c.address ? std::optional<std::string>(c.address) : std::nullopt},
         {"DISPLAY", std::nullopt},
         {"XDG_RUNTIME_DIR", "/nonexistent"}});
    kit::SecretServiceKeyring keyring;
    const std::string reason = keyring.GetUnavailableReason();
    EXPECT_EQ(reason.rfind("No desktop keyring answers (", 0), 0u) << reason;
    const KeyringEntry entry{"login password", "carol", "host:2"};
    // No service is kept after a failure, so each of these calls tries to connect again and fails
    // by itself.
    EXPECT_EQ(keyring.Store(entry, "pw").rfind("No desktop keyring answers (", 0), 0u);
    EXPECT_EQ(keyring.Lookup(entry), std::nullopt);
    EXPECT_FALSE(keyring.Remove(entry));
  }
}

}  // namespace
