// Writes the demo's settings into the profile below ORBISK_HOME: the saved
// login of the demo user (its password in the desktop keyring the session
// bus offers: scripts/run gives it a private one), the market-data server's
// address and automatic connection, as the terminal keeps them, and the web
// portal's address (the web-service stand-in's) when given, and the statistic
// bar of the time-and-sales list switched on, and the partner's band study
// named.
//   qvorbisk_demo_home --user ID --port N [--host ADDRESS] [--web-service URL]
//                      [--trade-user ID --trade-hub HOST:PORT] [--saved-login no]
//                      [--service-account yes]
// With "--saved-login no" no login is kept (no user, password or automatic
// connection): the terminal's start asks for it on the login page.
// The password comes from the environment variable QV_DEMO_PASSWORD, so that
// it never shows in a process list. With a trade hub, its pass phrase
// (QV_TRADE_HUB_PASS_PHRASE) goes into the keyring, where the terminal's
// trade client looks for the trade user's entry at that hub. ORBISK_HOME must be set: the tool
// never writes a real user's settings.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "kit/secret_service_keyring.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/shell/saved_login.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "qvorbisk_demo_home: " << problem << "\n"
            << "usage: qvorbisk_demo_home --user ID --port N [--host ADDRESS]"
               " [--web-service URL] [--trade-user ID --trade-hub HOST:PORT]"
               " [--saved-login no] [--service-account yes]\n"
            << "       (QV_DEMO_PASSWORD and ORBISK_HOME in the environment; with a trade\n"
            << "       hub QV_TRADE_HUB_PASS_PHRASE too)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SavedLogin login;
  std::string trade_user;
  std::string trade_hub;
  bool service_account = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--user") {
      login.user_id = value;
    } else if (name == "--trade-user") {
      trade_user = value;
    } else if (name == "--trade-hub") {
      trade_hub = value;
    } else if (name == "--saved-login") {
      if (value != "yes" && value != "no") return usage("--saved-login takes yes or no");
      login.saved = value == "yes";
    } else if (name == "--service-account") {
      if (value != "yes" && value != "no") return usage("--service-account takes yes or no");
      service_account = value == "yes";
    } else if (name == "--host") {
      login.host = value;
    } else if (name == "--web-service") {
      if (!is_web_address(value)) return usage("not an http or https address: " + value);
      login.site_url = value;
    } else if (name == "--port") {
      if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != value.npos)
        return usage("bad port " + value);
      login.port = std::stoi(value);
      if (login.port < 1 || login.port > 65535) return usage("bad port " + value);
    } else {
      return usage("unknown option " + name);
    }
  }
  const char* home = std::getenv("ORBISK_HOME");
  const char* password = std::getenv("QV_DEMO_PASSWORD");
  if (!home || !*home) return usage("ORBISK_HOME is not set");
  if (!password || !*password) return usage("QV_DEMO_PASSWORD is not set");
  if (login.user_id.empty() || login.port == 0) return usage("--user and --port are needed");
  if (trade_user.empty() != trade_hub.empty())
    return usage("--trade-user and --trade-hub go together");
  const char* pass_phrase = std::getenv("QV_TRADE_HUB_PASS_PHRASE");
  if (!trade_hub.empty() && (!pass_phrase || !*pass_phrase))
    return usage("QV_TRADE_HUB_PASS_PHRASE is not set");
  login.password = password;
  try {
    kit::ProfileStore store(kit::ProfileStore::PathForProfile("Quorvex Orbisk"));
    if (!store.SavesToFile()) {
      // The terminal reports a file that does not read whole and keeps it;
      // the demo leaves it for it to do so.
      std::cerr << "qvorbisk_demo_home: " << store.GetPath() << " does not read whole ("
                << store.GetReadProblem() << "); left as it is for the terminal to report\n";
      return 0;
    }
    kit::SecretServiceKeyring keyring;
    if (!trade_hub.empty()) {
      const std::string error = keyring.Store(
          trading::CTradeSystemManager::PassPhraseEntry(trade_user, trade_hub), pass_phrase);
      if (!error.empty()) {
        std::cerr << "qvorbisk_demo_home: the trade hub's pass phrase: " << error << "\n";
        return 1;
      }
    }
    // The demo shows the time-and-sales list with both of its bars.
    store.WriteInteger(OptionManagerImpl::kSection, "EnableTSStatisticBar", 1);
    // The delivery's partner study services: the demo names the band study
    // (real time, or end of day without market bit 0), whose scans the
    // stand-in serves ("PartnerStudy", the list
    // "PartnerStudyServices" the terminal reads before its channel tree).
    {
      auto px = store.OpenSection("PartnerStudy", false);
      auto list = px->GetEnumerator("PartnerStudyServices");
      list.Begin(1);
      if (auto item = list.Item(0)) {
        std::string code = "PS_BAND_RT", eod_code = "PS_BAND_EOD", caption = "Bands";
        item->Exchange("Code", code);
        item->Exchange("EodCode", eod_code);
        item->Exchange("Caption", caption);
      }
    }
    // Each demo's stand-in is a new market: its important announcement pops
    // up again, however often an earlier demo showed it.
    store.DeleteValue("Announcement", "UserLastestAnnouncement");
    // A staff demo: the demo user is the delivery's one service account.
    {
      auto px = store.OpenSection(LoginProfile::kSection, false);
      set_service_account_names(service_account ? std::vector<std::string>{login.user_id}
                                                : std::vector<std::string>{});
      exchange_service_account_names(*px);
    }
    // The screener's web service is the stand-in's too (its path below the portal's address).
    if (!login.site_url.empty())
      store.WriteString("Connection", "SetScreenerUrl", login.site_url + "/web_services/v3");
    if (const std::string error = write_saved_login(store, keyring, login); !error.empty()) {
      std::cerr << "qvorbisk_demo_home: " << store.GetPath() << ": " << error;
      if (!store.GetFlushError().empty()) std::cerr << " (" << store.GetFlushError() << ")";
      std::cerr << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "qvorbisk_demo_home: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
