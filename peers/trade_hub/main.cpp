// The trade-hub stand-in as a program, for the demo and for trying the
// trading window by hand:
//   qv_trade_hub --users FILE [--port N] [--demo-orders USER]
// The pass phrase comes from the environment variable QV_TRADE_HUB_PASS_PHRASE
// (never from the command line, where other users could read it). It listens
// on 127.0.0.1 (port 3100 unless told), prints the address and serves until
// SIGINT or SIGTERM. The users file format is described in trade_hub_users.h.
// --demo-orders gives that user a day's book of orders of every status, and
// each of the user's accounts positions and figures of its own.
#include <cstdlib>
#include <iostream>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "peers/loopback_server.h"
#include "peers/trade_hub/trade_hub.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "qv_trade_hub: " << problem << "\n"
            << "usage: QV_TRADE_HUB_PASS_PHRASE=... qv_trade_hub --users FILE [--port N]"
               " [--demo-orders USER]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  peers::TradeHubOptions options;
  options.port = 3100;
  std::string demo_user;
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
    peers::TradeHub hub(options);
    if (!demo_user.empty()) hub.add_demo_orders(demo_user);
    hub.start();
    std::cout << "listening on " << hub.address() << std::endl;
    stop_signals.wait();
    hub.stop();
  } catch (const std::exception& e) {
    std::cerr << "qv_trade_hub: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
