/*
 * Stores, reads and removes secrets through libsecret's blocking calls, filing each under the
 * kind, user and server of its entry. Each operation first asks Connect for a service, which is
 * opened on first use and then kept for later calls. An operation that ends in an error goes
 * through Failed, which records the reason and drops the connection, so the next one connects
 * afresh.
 */
#include "kit/secret_service_keyring.h"

#include <libsecret/secret.h>

namespace kit {
namespace {

// The program's items: one per kind, user and server.
const SecretSchema& Schema() {
  // Built once and kept until the process ends. Value initialisation leaves the rest of the
  // attribute array zeroed, and the first null name there ends the list for libsecret.
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "org.quorvex.Orbisk.Secret";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[2] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return schema;
}

constexpr const char* kNoKeyring = "No desktop keyring answers";

// The error's message, and the error freed.
std::string Take(GError*& error, std::string_view fallback) {
  // The message is copied before the error that owns it is freed; the fallback stands in when
  // there is no error or it has no message.
  std::string text = error && error->message ? error->message : std::string(fallback);
  g_clear_error(&error);
  return text;
}

// Owns the attribute table for one call, so each return path releases it. Copying is off because
// two owners would release one reference twice.
struct Attributes {
  explicit Attributes(const KeyringEntry& entry)
      : table(secret_attributes_build(&Schema(), "kind", entry.kind.c_str(), "user",
                                      entry.user.c_str(), "server", entry.server.c_str(),
                                      nullptr)) {}
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* table;
};

}  // namespace

struct SecretServiceKeyring::Impl {
  GDBusConnection* bus = nullptr;
  SecretService* service = nullptr;
  std::string reason;

  ~Impl() { Drop(); }

  // Each pointer is nulled after its release, so dropping twice is harmless and Connect sees that
  // it has to open again.
  void Drop() {
    if (service) g_object_unref(service);
    service = nullptr;
    if (bus) g_object_unref(bus);
    bus = nullptr;
  }

  // A failed call: the next one connects again.
  void Failed(GError*& error, std::string_view fallback) {
    // With no error set and the fallback "there is no session bus", this gives "No desktop keyring
    // answers (there is no session bus)".
    reason = std::string(kNoKeyring) + " (" + Take(error, fallback) + ")";
    Drop();
  }

  // The service with an open session, or null with the reason set. The
  // service lives on the process's shared session-bus connection, which by
  // default ends the process when the bus goes away: a keyring going away
  // must not end the program, so that is turned off.
  SecretService* Connect() {
    // A kept service is returned without asking the bus; if it has gone away, the next request
    // fails and drops it.
    if (service) return service;
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      Failed(error, "there is no session bus");
      return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    // GLib shares one session connection, which may already be closed when it is handed out. No
    // error is set in this case, so the fallback becomes the reason.
    if (g_dbus_connection_is_closed(bus)) {
      Failed(error, "the session bus has gone away");
      return nullptr;
    }
    service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                       nullptr, &error);
    if (!service) {
      Failed(error, "the Secret Service is not on the session bus");
      return nullptr;
    }
    // While a service is held the reason is empty, so callers can return the reason as it stands
    // after Connect.
    reason.clear();
    return service;
  }
};

SecretServiceKeyring::SecretServiceKeyring() : impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
SecretServiceKeyring::~SecretServiceKeyring() = default;

std::string SecretServiceKeyring::GetUnavailableReason() {
  impl_->Connect();
  return impl_->reason;
}

std::string SecretServiceKeyring::Store(const KeyringEntry& entry, std::string_view secret) {
  SecretService* service = impl_->Connect();
  if (!service) return impl_->reason;
  const Attributes attributes(entry);
  const std::string label =
      "Quorvex Orbisk " + entry.kind + " of " + entry.user + " at " + entry.server;
  SecretValue* value =
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored =
      secret_service_store_sync(service, &Schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                label.c_str(), value, nullptr, &error);
  // Released before the result is checked, so success and failure both free it.
  secret_value_unref(value);
  if (!stored) {
    impl_->Failed(error, "the secret was not stored");
    return impl_->reason;
  }
  return {};
}

std::optional<std::string> SecretServiceKeyring::Lookup(const KeyringEntry& entry) {
  SecretService* service = impl_->Connect();
  if (!service) return std::nullopt;
  const Attributes attributes(entry);
  GError* error = nullptr;
  SecretValue* value =
      secret_service_lookup_sync(service, &Schema(), attributes.table, nullptr, &error);
  if (error) {
    impl_->Failed(error, "the secret was not read");
    return std::nullopt;
  }
  // Null without an error means no matching item, which is no failure: the connection is kept.
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Copied by length, so zero bytes survive, and before the value that owns the bytes is released.
  std::optional<std::string> secret(std::in_place, bytes, length);
  secret_value_unref(value);
  return secret;
}

bool SecretServiceKeyring::Remove(const KeyringEntry& entry) {
  SecretService* service = impl_->Connect();
  if (!service) return false;
  const Attributes attributes(entry);
  GError* error = nullptr;
  // The returned flag is also false when nothing matched, so only the error tells a failure.
  secret_service_clear_sync(service, &Schema(), attributes.table, nullptr, &error);
  if (error) {
    impl_->Failed(error, "the secret was not removed");
    return false;
  }
  return true;
}

}  // namespace kit
