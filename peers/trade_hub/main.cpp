// The trade-hub stand-in as a program, for the demo and for trying the
// trading window by hand:
//   qv_trade_hub --users FILE [--port N] [--demo-orders USER] [--keep FILE]
//                [--prices FILE [--fill-every SECONDS]]
// The pass phrase comes from the environment variable QV_TRADE_HUB_PASS_PHRASE
// (never from the command line, where other users could read it). It listens
// on 127.0.0.1 (port 3100 unless told), prints the address and serves until
// SIGINT or SIGTERM. The users file format is described in trade_hub_users.h.
// --demo-orders gives that user a day's book of orders of every status, and
// each of the user's accounts positions and figures of its own.
// --keep keeps the book (orders, fills, positions, changed passwords:
// trade_hub_store.h) in the SQLite file FILE and serves it again at the next
// start with the same file, in place of the demo's; a damaged or locked file
// is reported on standard error ("kept data: ...") and never overwritten.
// --prices (with --demo-orders) lets the user's orders of the session fill
// now and then at the market price their limits allow (trade_hub_market.h),
// about the previous closes of the data server's prices file FILE: one round
// every 8 s, or every SECONDS (1 to 3600) with --fill-every.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "peers/loopback_server.h"
#include "peers/trade_hub/trade_hub.h"
#include "peers/trade_hub/trade_hub_market.h"
#include "peers/trade_hub/trade_hub_store.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "qv_trade_hub: " << problem << "\n"
            << "usage: QV_TRADE_HUB_PASS_PHRASE=... qv_trade_hub --users FILE [--port N]"
               " [--demo-orders USER] [--keep FILE] [--prices FILE [--fill-every SECONDS]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  peers::TradeHubOptions options;
  options.port = 3100;
  std::string demo_user;
  std::string keep_file;
  std::string prices_file;
  int fill_every = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--port") {
      if (value.empty() || value.size() > 5 ||
          value.find_first_not_of("0123456789") != std::string::npos || std::stoul(value) > 65535) {
        return usage("bad port " + value);
      }
      options.port = static_cast<std::uint16_t>(std::stoul(value));
    } else if (name == "--users") {
      options.users_file = value;
    } else if (name == "--prices") {
      prices_file = value;
    } else if (name == "--fill-every") {
      if (value.empty() || value.size() > 4 ||
          value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1 ||
          std::stoi(value) > 3600) {
        return usage("bad fill period " + value + " (1 to 3600 seconds)");
      }
      fill_every = std::stoi(value);
    } else if (name == "--keep") {
      keep_file = value;
    } else if (name == "--demo-orders") {
      demo_user = value;
    } else {
      return usage("unknown option " + name);
    }
  }
  const char* pass_phrase = std::getenv("QV_TRADE_HUB_PASS_PHRASE");
  if (pass_phrase == nullptr || *pass_phrase == '\0') return usage("no pass phrase");
  if (options.users_file.empty()) return usage("no users file");
  options.pass_phrase = pass_phrase;

  peers::StopSignals stop_signals;
  try {
    // Made before the hub, which may hand it a change until it stops.
    std::unique_ptr<peers::TradeHubStore> store;
    if (!keep_file.empty()) {
      store = std::make_unique<peers::TradeHubStore>(keep_file);
      if (!store->problem().empty()) std::cerr << "kept data: " << store->problem() << std::endl;
    }
    peers::TradeHub hub(options);
    if (!demo_user.empty()) hub.add_demo_orders(demo_user);
    if (store) {
      store->attach(hub, [](const std::string& problem) {
        std::cerr << "kept data: " << problem << std::endl;
      });
    }
    hub.start();
    std::unique_ptr<peers::TradeHubMarket> market;
    if (!prices_file.empty() && !demo_user.empty()) {
      market = std::make_unique<peers::TradeHubMarket>(hub, demo_user);
      market->read_prices(prices_file);
      market->start(std::chrono::seconds(fill_every));
    }
    std::cout << "listening on " << hub.address() << std::endl;
    stop_signals.wait();
    if (market) market->stop();
    hub.stop();
  } catch (const std::exception& e) {
    std::cerr << "qv_trade_hub: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
