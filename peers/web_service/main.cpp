// The web-service stand-in as a program, for the demo and for trying requests
// by hand: web_service [--port N] [--root FOLDER] [--cert FILE --key FILE]
// It prints its base address and serves until it reads end of input.
#include <iostream>
#include <string>

#include "peers/web_service/screener_endpoints.h"
#include "peers/web_service/web_service.h"

int main(int argc, char** argv) {
  peers::WebService::Options options;
  peers::ScreenerEndpoints screener;
  options.handler = screener.Handler();
  std::string user;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--port") {
      options.port = static_cast<unsigned short>(std::stoul(value));
    } else if (name == "--root") {
      options.fileRoot = value;
    } else if (name == "--cert") {
      options.certFile = value;
    } else if (name == "--key") {
      options.keyFile = value;
    } else if (name == "--user") {
      user = value;
    } else if (name == "--password") {
      screener.AddUser(user, value);
    } else {
      std::cerr << "unknown option " << name << "\n";
      return 2;
    }
  }
  try {
    peers::WebService service(options);
    std::cout << service.BaseUrl() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    service.Stop();
  } catch (const std::exception& e) {
    std::cerr << "web_service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
