// The data-server stand-in as a program, for the demo and for trying the
// terminal by hand:
//   qv_data_server [--port N] [--users FILE]
// It listens on 127.0.0.1 (port 3090 unless told), prints the address it
// listens on and serves until it receives SIGINT or SIGTERM. The users file
// format is described in user_table.h.
#include <cstdlib>
#include <iostream>
#include <string>

#include "lib_qv_protocol/base/protocol_logging.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/reference_feed.h"
#include "peers/loopback_server.h"

namespace {

constexpr std::uint16_t kDefaultPort = 3090;

int usage(const std::string& problem) {
  std::cerr << "qv_data_server: " << problem << "\n"
            << "usage: qv_data_server [--port N] [--users FILE]\n";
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

}  // namespace

int main(int argc, char** argv) {
  qv::configure_protocol_logging();
  peers::DataServerOptions options;
  options.port = kDefaultPort;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--port") {
      if (!parse_port(value, options.port)) return usage("bad port " + value);
    } else if (name == "--users") {
      options.users_file = value;
    } else {
      return usage("unknown option " + name);
    }
  }

  // Before any thread starts, so that only the wait below sees them.
  peers::StopSignals stop_signals;

  try {
    peers::DataServer server(options);
    peers::add_account_domains(server);
    peers::add_reference_tables(server);
    server.start();
    // A new market time stamp each second and moving market summaries.
    peers::ReferenceFeed reference_feed(server);
    reference_feed.start();
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;
    stop_signals.wait();
    reference_feed.stop();
    server.stop();
  } catch (const std::exception& e) {
    std::cerr << "qv_data_server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
