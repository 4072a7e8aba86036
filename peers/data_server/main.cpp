// The data-server stand-in as a program, for the demo and for trying the
// terminal by hand:
//   qv_data_server [--port N] [--users FILE] [--rate STEPS] [--demo-user ID
//                  [--acts-for ID] [--trade-hub HOST:PORT] [--shallow-depth]]
//                  [--prices FILE] [--demo-announcement] [--demo-alert-history]
//                  [--demo-alert-fires] [--keep FILE] [--break-alert-write WHEN]
//                  [--trades-kept N]
// It serves a generated market (market_generator.h) that moves STEPS trades
// a second (50 unless told, so that each list of a few dozen instruments
// changes within a second or two; 0 holds it still), keeping the last N
// trades of each instrument (1000 unless told; older ones are removed as new
// ones come, as a busy instrument's store moves on); the partner's alert
// scan takes a new result, two new stocks among three, every 30 s. It
// listens on 127.0.0.1 (port 3090 unless told), prints the address it
// listens on and serves until it receives SIGINT or SIGTERM. The users file
// format is described in user_table.h. --demo-user adds a user with every
// privilege but trading; its password digest (what the terminal sends: MD5 of
// the lower-cased password, in hexadecimal) comes from the environment
// variable QV_DEMO_PASSWORD_DIGEST, so that it never shows in a process list.
// --demo-announcement (the demo's) pushes one important announcement
// (privilege 11) once a terminal follows the announcements.
// --demo-alert-history gives the demo user's alerts history entries (a news
// alert's with headlines); --demo-alert-fires adds an alert that fires on
// the first Singapore stock's next quote and lets news alerts fire on the
// generated news items (each firing pops up in a terminal).
// --prices writes each instrument's previous close and type ("CODE PRICE TYPE"
// lines) before the address is printed, so that history served elsewhere can
// end there.
// --keep keeps what the users change (alerts, folders, transactions, broker
// settings: user_data_store.h) in the SQLite file FILE and serves it again
// at the next start with the same file; a damaged or locked file is
// reported on standard error ("kept data: ...") and never overwritten.
// --acts-for makes the demo user a staff account that may work for the user
// ID, which is added with the same privileges (its own password unknown).
// --trade-hub gives the demo user the broker's trading right at the trade hub
// HOST:PORT. --shallow-depth gives the demo user fewer levels of the books
// than the markets have (limit_depth in demo_account.h).
// --break-alert-write before|after makes the first change of an alert, from
// any terminal, close that terminal's connection before the change is
// applied, or once it is applied and before its answer is written (the
// answer lost in the break); later changes are answered as usual.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/alert_trigger.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/demo_account.h"
#include "peers/data_server/demo_portfolio.h"
#include "peers/data_server/folder_domains.h"
#include "peers/data_server/market_generator.h"
#include "peers/data_server/reference_feed.h"
#include "peers/data_server/user_data_store.h"
#include "peers/loopback_server.h"

namespace {

constexpr std::uint16_t kDefaultPort = 3090;
constexpr double kDefaultRate = 50;
constexpr double kMaxRate = 100000;
// Steps of the one-second reference feed between the alert scan's results.
constexpr std::int64_t kPartnerScanSeconds = 30;

int usage(const std::string& problem) {
  std::cerr << "qv_data_server: " << problem << "\n"
            << "usage: qv_data_server [--port N] [--users FILE] [--rate STEPS] [--demo-user ID"
               " [--acts-for ID] [--trade-hub HOST:PORT] [--shallow-depth]] [--prices FILE]"
               " [--demo-announcement] [--demo-alert-history] [--demo-alert-fires] [--keep FILE]"
               " [--break-alert-write before|after] [--trades-kept N]\n";
  return 2;
}

bool parse_port(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(text);
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// A number of steps a second from 0 to kMaxRate, digits and one point only.
bool parse_rate(const std::string& text, double& rate) {
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text == ".") {
    return false;
  }
  rate = std::stod(text);
  return rate <= kMaxRate;
}

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  peers::DataServerOptions options;
  options.port = kDefaultPort;
  double rate = kDefaultRate;
  std::string demo_user;
  std::string acts_for;
  std::string prices_file;
  std::string keep_file;
  std::size_t trades_kept = 0;  // 0: the generator's own
  std::string trade_hub;
  bool shallow_depth = false;
  bool demo_announcement = false;
  bool demo_alert_history = false;
  bool demo_alert_fires = false;
  std::optional<peers::DataServer::WriteBreak> alert_write_break;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--shallow-depth") {
      shallow_depth = true;
      continue;
    }
    if (name == "--demo-announcement") {
      demo_announcement = true;
      continue;
    }
    if (name == "--demo-alert-history") {
      demo_alert_history = true;
      continue;
    }
    if (name == "--demo-alert-fires") {
      demo_alert_fires = true;
      continue;
    }
    if (i + 1 >= argc) return usage("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--port") {
      if (!parse_port(value, options.port)) return usage("bad port " + value);
    } else if (name == "--rate") {
      if (!parse_rate(value, rate)) return usage("bad rate " + value);
    } else if (name == "--demo-user") {
      demo_user = value;
    } else if (name == "--trade-hub") {
      trade_hub = value;
    } else if (name == "--acts-for") {
      acts_for = value;
    } else if (name == "--prices") {
      prices_file = value;
    } else if (name == "--keep") {
      keep_file = value;
    } else if (name == "--users") {
      options.users_file = value;
    } else if (name == "--trades-kept") {
      if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
          std::stoul(value) == 0)
        return usage("bad number of trades kept " + value);
      trades_kept = std::stoul(value);
    } else if (name == "--break-alert-write") {
      if (value != "before" && value != "after") return usage("bad write break " + value);
      alert_write_break = value == "before" ? peers::DataServer::WriteBreak::BeforeApplying
                                            : peers::DataServer::WriteBreak::AfterApplying;
    } else {
      return usage("unknown option " + name);
    }
  }

  std::string demo_digest;
  if (!demo_user.empty()) {
    const char* digest = std::getenv("QV_DEMO_PASSWORD_DIGEST");
    demo_digest = digest ? digest : "";
    if (demo_digest.size() != 32 ||
        demo_digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return usage("--demo-user needs QV_DEMO_PASSWORD_DIGEST: 32 lower-case hexadecimal digits");
    }
  }
  if (!acts_for.empty() && (demo_user.empty() || acts_for == demo_user))
    return usage("--acts-for needs --demo-user and another user id");
  if (shallow_depth && demo_user.empty()) return usage("--shallow-depth needs --demo-user");
  if (!trade_hub.empty()) {
    peers::UserAccount probe;
    if (demo_user.empty()) return usage("--trade-hub needs --demo-user");
    if (!peers::grant_trade_hub(probe, trade_hub))
      return usage("bad trade hub address " + trade_hub + " (HOST:PORT)");
  }

  // Before any thread starts, so that only the wait below sees them.
  peers::StopSignals stop_signals;

  try {
    // Made before the server, which hands it its last changes as it stops.
    std::unique_ptr<peers::UserDataStore> store;
    if (!keep_file.empty()) {
      store = std::make_unique<peers::UserDataStore>(keep_file);
      if (!store->problem().empty()) std::cerr << "kept data: " << store->problem() << std::endl;
    }
    peers::DataServer server(options);
    peers::add_account_domains(server);
    peers::add_reference_tables(server);
    peers::add_folder_domains(server);
    peers::add_demo_categories(server, "SI");
    peers::add_demo_broker_directory(server);
    if (!demo_user.empty()) {
      peers::UserAccount demo = peers::demo_account(demo_user, demo_digest, 1001);
      demo.may_act_for_others = !acts_for.empty();
      if (!trade_hub.empty()) peers::grant_trade_hub(demo, trade_hub);
      if (shallow_depth) peers::limit_depth(demo);
      server.add_account(demo);
      peers::add_demo_broker_settings(server, 1001);
      peers::add_demo_alerts(server, 1001);
      if (demo_alert_history) peers::add_demo_alert_history(server, 1001);
      peers::add_demo_transaction_groups(server, 1001);
    }
    if (!acts_for.empty()) {
      // Nobody logs in as this user: a digest that no password gives.
      server.add_account(peers::demo_account(acts_for, std::string(32, 'x'), 1002));
    }
    peers::add_channel_categories(server, "SI");
    peers::add_partner_alert_scan(
        server, "SI",
        peers::market_time_stamp(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count()));
    if (!demo_user.empty()) peers::add_shared_info(server, 1, 2001, "Demo Master", 1001, demo_user);
    // The main index trades all morning and on, for the toolbar's index chart.
    peers::MarketGeneratorOptions market_options;
    market_options.index_history_minutes = 120;
    market_options.index_trade_every = 10;
    // Ten minutes of the session have traded when the terminal logs in
    // (about 1.5 s of the start in a debug build).
    market_options.morning_steps = 600;
    if (trades_kept != 0) market_options.trades_kept_per_instrument = trades_kept;
    peers::MarketGenerator market(server, market_options);
    market.populate();
    market.add_trade_futures();
    // The demo user's portfolio, priced about the generated closes.
    if (!demo_user.empty())
      peers::add_demo_portfolio(server, 1001, market.instruments(),
                                std::chrono::duration_cast<std::chrono::seconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
    // What the users changed in an earlier run replaces the demo's.
    if (store) {
      store->attach(server, [](const std::string& problem) {
        std::cerr << "kept data: " << problem << std::endl;
      });
    }
    // Stored alerts trigger on the moving market.
    peers::AlertTrigger alert_trigger(server);
    market.set_quote_hook([&alert_trigger](const std::string& code, const peers::DataRow& quote) {
      alert_trigger.on_quote(code, quote);
    });
    if (demo_alert_fires && !demo_user.empty()) {
      // An alert that fires on the first quote of the market's first stock,
      // and news alerts that fire on the news items.
      for (const peers::GeneratedInstrument& g : market.instruments()) {
        if (g.market != 0 || g.type != "S") continue;
        peers::add_demo_firing_alert(server, 1001, g.code);
        break;
      }
      market.set_news_hook(
          [&alert_trigger](const peers::DataRow& news) { alert_trigger.on_news(news); });
    }
    server.start();
    if (alert_write_break) server.break_at_next_write(peers::kAlertDomain, *alert_write_break);
    // A new market time stamp each second and moving market summaries.
    peers::ReferenceFeed reference_feed(server);
    // The demo market's important announcement reaches the demo user once
    // logged in, and pops up.
    if (demo_announcement) reference_feed.push_after_subscription(peers::demo_announcement());
    // The partner's alert scan brings a new result every half minute.
    reference_feed.add_step_hook([&server](std::int64_t step, const std::string& stamp) {
      if (step % kPartnerScanSeconds == 0)
        peers::step_partner_alert_scan(server, "SI", step / kPartnerScanSeconds, stamp);
    });
    reference_feed.start();
    if (!prices_file.empty()) {
      std::ofstream prices(prices_file);
      prices.precision(10);
      for (const peers::GeneratedInstrument& g : market.instruments())
        prices << g.code << ' ' << g.prev_close << ' ' << g.type << '\n';
      if (!prices.flush()) return usage("cannot write the prices to " + prices_file);
    }
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    market.start(rate);
    stop_signals.wait();
    reference_feed.stop();
    market.stop();
    server.stop();
  } catch (const std::exception& e) {
    std::cerr << "qv_data_server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
