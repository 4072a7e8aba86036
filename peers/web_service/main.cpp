// The web-service stand-in as a program, for the demo and for trying requests
// by hand: web_service [--port N] [--root FOLDER] [--cert FILE --key FILE]
//                      [--keep FILE]
//                      [--user NAME --password TEXT | --screener-password TEXT]...
// --keep keeps the users' templates (the user-data service) in the SQLite file
// FILE and serves them again at the next start with the same file; a damaged
// or locked file is reported on standard error ("kept data: ...") and never
// overwritten.
// It prints its base address and serves until it reads end of input (or is
// stopped). An input line "price CODE VALUE [TYPE]" (the live market's
// previous close of a code, and its type) makes the chart history of CODE end
// at that price, on the weekday before today, a year of daily bars (a stock's,
// type "S" or none, through its dividends and splits), and puts
// CODE among the counters screens look at (those of one market; an index,
// type "I", without figures to screen) and gives it a fact sheet of its own
// figures (fact_sheet_endpoints.h); other lines are ignored. Every
// endpoint family of the stand-in answers; each is asked in turn, and the first that knows the
// request answers it.
#include <cmath>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/fact_sheet_endpoints.h"
#include "peers/web_service/portal_endpoints.h"
#include "peers/web_service/program_news_endpoints.h"
#include "peers/web_service/screener_endpoints.h"
#include "peers/web_service/user_data_endpoints.h"
#include "peers/web_service/web_links_endpoints.h"
#include "peers/web_service/web_service.h"

int main(int argc, char** argv) {
  peers::WebService::Options options;
  peers::ScreenerEndpoints screener;
  peers::UserDataEndpoints user_data;
  peers::ProgramNewsEndpoints program_news;
  peers::ChartDataEndpoints chart_data;
  peers::PortalEndpoints portal;
  peers::FactSheetEndpoints fact_sheets;
  peers::WebLinksEndpoints web_links;
  const std::vector<peers::WebService::Handler> families = {
      portal.Handler(),       screener.Handler(),    user_data.Handler(),  program_news.Handler(),
      fact_sheets.Handler(), web_links.Handler(), chart_data.Handler(),
  };
  options.handler = [&families](const peers::WebService::Request& request,
                                peers::WebService::Reply& reply) {
    for (const auto& family : families)
      if (family(request, reply)) return true;
    return false;
  };
  std::string user;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "web_service: missing value after " << name << "\n";
      return 2;
    }
    const std::string value = argv[i + 1];
    if (name == "--port") {
      try {
        const unsigned long port = std::stoul(value);
        if (port > 65535) throw std::out_of_range(value);
        options.port = static_cast<unsigned short>(port);
      } catch (const std::exception&) {
        std::cerr << "web_service: bad port " << value << "\n";
        return 2;
      }
    } else if (name == "--root") {
      options.fileRoot = value;
    } else if (name == "--keep") {
      const std::string problem = user_data.Keep(value, [](const std::string& told) {
        std::cerr << "kept data: " << told << std::endl;
      });
      if (!problem.empty()) std::cerr << "kept data: " << problem << std::endl;
    } else if (name == "--cert") {
      options.certFile = value;
    } else if (name == "--key") {
      options.keyFile = value;
    } else if (name == "--user") {
      user = value;
    } else if (name == "--screener-password") {
      screener.AddUser(user, value);  // the screener's login only, not the portal's
    } else if (name == "--password") {
      screener.AddUser(user, value);
      portal.AddUser(user, peers::PortalEndpoints::DigestOf(value));
    } else {
      std::cerr << "web_service: unknown option " << name << "\n";
      return 2;
    }
  }
  try {
    peers::WebService service(options);
    std::cout << service.BaseUrl() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string word, code;
      double price = 0;
      if (words >> word >> code >> price && word == "price" && price > 0 && std::isfinite(price) &&
          code.size() <= 32) {
        // The instrument's type may follow: an index ("I") has no figures to screen.
        std::string type;
        words >> type;
        // A stock's history goes through its dividends and splits (a line
        // without a type is a stock's).
        const peers::HistoryOf of =
            type.empty() || type == "S" ? peers::HistoryOf::kStock : peers::HistoryOf::kOther;
        chart_data.SetDailyBars(250);
        chart_data.SetLastClose(code, price, of);
        screener.AddResultCounter(code, price, type == "I");
        fact_sheets.AddInstrument(code, price, type == "I", of);
      }
    }
    service.Stop();
  } catch (const std::exception& e) {
    std::cerr << "web_service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
