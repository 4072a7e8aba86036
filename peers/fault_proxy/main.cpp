// The fault proxy as a program, for road runs against a peer going bad:
//   qv_fault_proxy --target PORT [--port N]
// It listens on 127.0.0.1 (a free port unless told), prints
// "fault proxy on 127.0.0.1:<port>", and reads one mode a line from its
// standard input ("pass", "silent", "cut", "trickle"), printing
// "mode <word>" once it holds. It ends at the end of its input, or on
// SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string>

#include "peers/fault_proxy/fault_proxy.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "qv_fault_proxy: " << problem << "\n"
            << "usage: qv_fault_proxy --target PORT [--port N]\n";
  return 2;
}

bool parse_port(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long value = std::stoul(text);
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  peers::FaultProxyOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return usage("missing value after " + name);
    const std::string value = argv[++i];
    if (name == "--target") {
      if (!parse_port(value, options.target_port) || options.target_port == 0)
        return usage("bad target port " + value);
    } else if (name == "--port") {
      if (!parse_port(value, options.port)) return usage("bad port " + value);
    } else {
      return usage("unknown option " + name);
    }
  }
  if (options.target_port == 0) return usage("no target port");
  std::signal(SIGPIPE, SIG_IGN);
  try {
    peers::FaultProxy proxy(options);
    proxy.start();
    std::cout << "fault proxy on 127.0.0.1:" << proxy.port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      peers::FaultMode mode;
      if (!peers::parse_fault_mode(line, mode)) {
        std::cerr << "qv_fault_proxy: unknown mode \"" << line << "\"" << std::endl;
        continue;
      }
      proxy.set_mode(mode);
      std::cout << "mode " << line << std::endl;
    }
  } catch (const std::exception& error) {
    std::cerr << "qv_fault_proxy: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
