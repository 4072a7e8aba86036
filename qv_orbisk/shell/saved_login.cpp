/*
 * Stores the password first and writes the settings only if the keyring kept it, so a refused
 * password leaves the store untouched. The server address in the shared ConnectionSettings is
 * changed before that, because SavedLoginServer() is asked for the keyring entry's server.
 */
#include "qv_orbisk/shell/saved_login.h"

#include "kit/keyring.h"
#include "kit/settings_store.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/login_profile.h"

std::string write_saved_login(kit::SettingsStore& store, kit::Keyring& keyring,
                              const SavedLogin& login) {
  LoginProfile profile;
  ConnectionSettings& connection = ConnectionSettings::instance();
  connection.SetAddress(kSIServerName, login.host);
  connection.SetPort(kSIServerName, login.port);
  if (login.saved) {
    profile.user_id = login.user_id;
    profile.password = login.password;
    profile.auto_save = 1;
    profile.KeepPassword(keyring, connection.SavedLoginServer());
    if (profile.password_saved == 0) {
      const std::string reason = keyring.GetUnavailableReason();
      return "the password was not saved: " + (reason.empty() ? "the keyring refused it" : reason);
    }
  }
  AutoConnectSetting auto_connect;
  auto_connect.set_value(login.saved ? login.auto_connect : 0);
  {
    // The block releases the section before Flush. With saved false the profile is written with
    // its initial values and automatic connection as 0.
    auto px = store.OpenSection(LoginProfile::kSection, false);
    profile.Save(*px);
    connection.Exchange(*px);
    auto_connect.Save(*px);
    if (!login.site_url.empty()) {
      std::string site = login.site_url;
      px->Exchange("SetUrlAddress", site);
    }
  }
  if (!store.Flush()) return "the settings could not be written";
  return {};
}
