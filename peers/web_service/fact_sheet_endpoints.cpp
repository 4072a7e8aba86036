/*
 * Answers a fact-sheet request with an HTML page worked out on the spot from the close stored for
 * a code. The handler takes targets that start with the redirect path and carry type=factsheet and
 * an id; otherwise, or when the code was not registered, it returns false so that another handler
 * can be asked. A page copies the instrument out under the mutex, generates its bars, folds them
 * into the range and average volume, and adds the screening figures. Codes therefore have to be
 * added before their sheet is asked for.
 */
#include "peers/web_service/fact_sheet_endpoints.h"

#include <algorithm>
#include <cstdio>

#include "peers/market_model/daily_history.h"
#include "peers/web_service/chart_data_endpoints.h"
#include "peers/web_service/screen_criteria.h"

namespace peers {
namespace {

// The same count main.cpp passes to SetDailyBars, so the sheet and the chart cover equally many
// bars.
constexpr int kYearOfBars = 250;

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The format must take exactly one double; 6.12 becomes "6.120" by default. snprintf cuts text
// that would not fit the buffer.
std::string number(double value, const char* format = "%.3f") {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// The returned function holds this object's address, so the object must outlive whatever calls it.
WebService::Handler FactSheetEndpoints::Handler() {
  return [this](const WebService::Request& request, WebService::Reply& reply) {
    if (request.target.rfind(ChartDataEndpoints::kRedirectPath, 0) != 0) return false;
    const auto query = ChartDataEndpoints::QueryOf(request.target);
    const auto type = query.find("type");
    const auto id = query.find("id");
    if (type == query.end() || type->second != "factsheet" || id == query.end()) return false;
    std::string page = Page(id->second);
    if (page.empty()) return false;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(page);
    return true;
  };
}

void FactSheetEndpoints::AddInstrument(const std::string& code, double close, bool index,
                                       HistoryOf of) {
  std::lock_guard lock(mutex_);
  // Adding a code again replaces its entry. An index is stored as kOther even when the caller left
  // the kStock default.
  instruments_[code] = {close, index, index ? HistoryOf::kOther : of};
}

std::string FactSheetEndpoints::Page(const std::string& code) const {
  // Working on a copy keeps the lock off the bar generation below.
  Instrument instrument;
  {
    std::lock_guard lock(mutex_);
    const auto found = instruments_.find(code);
    if (found == instruments_.end()) return {};
    instrument = found->second;
  }
  const auto bars = daily_history(kYearOfBars, instrument.close,
                                  typical_day_volume(instrument.close), history_seed(code),
                                  instrument.of);
  // The year's range in today's terms, as the adjusted chart shows it.
  double high = 0, low = instrument.close;
  long double volume = 0;
  for (const DailyBar& bar : bars) {
    high = std::max(high, bar.adjusted(bar.high));
    low = std::min(low, bar.adjusted(bar.low));
    volume += bar.volume;
  }
  // The check keeps an empty history from dividing by zero.
  const double average = bars.empty() ? 0 : static_cast<double>(volume / bars.size());
  const ScreenCounter figures = screen_counter(code, instrument.close, instrument.index);
  std::string rows;
  const auto row = [&rows](const std::string& name, const std::string& value) {
    rows += "<tr><th>" + escaped(name) + "</th><td>" + escaped(value) + "</td></tr>";
  };
  row("Previous close", number(instrument.close));
  row("52-week high", number(high));
  row("52-week low", number(low));
  row(instrument.index ? "Average daily volume (index)" : "Average daily volume",
      number(average, "%.0f"));
  const struct {
    const char* field;
    const char* name;
    const char* format;
  } named[] = {{"faPE", "PE ratio", "%.1f"},
               {"faDividendYield", "Dividend yield (%)", "%.2f"},
               {"faPriceToNAV", "Price / NAV", "%.2f"},
               {"faMarketCap", "Market capitalisation (millions)", "%.0f"},
               {"faROE", "Return on equity (%)", "%.1f"}};
  // A figure that is missing from the map drops its row instead of showing a zero.
  for (const auto& n : named) {
    const auto it = figures.figures.find(n.field);
    if (it != figures.figures.end()) row(n.name, number(it->second, n.format));
  }
  return "<html><head><meta charset=\"utf-8\"><title>factsheet " + escaped(code) +
         "</title><style>body{font-family:sans-serif}th{text-align:left;padding-right:2em}"
         "</style></head><body><h1>" +
         escaped(code) + "</h1><p>" + (instrument.index ? "Index" : "Stock") +
         " fact sheet</p><table>" + rows + "</table></body></html>";
}

}  // namespace peers
