#include "qv_orbisk/chart/data/chart_news_source.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cctype>
#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/xml_parser.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/common_data_provider.h"
#include "qv_orbisk/chart/data/history_format.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace {

constexpr int kChartEventRedirectType = 26;  // "dynamic_ta_chart_event"

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The market time of a "YYYY-MM-DDTHH:MM:SS" moment (the portal writes the
// market's wall clock; it is counted with the UTC calendar, as every market
// time is, so the machine's zone plays no part): 0 for a year before 1900 or
// no such text; false for fields no moment has.
bool news_time(const std::string& value, std::int64_t& time) {
  static const boost::regex pattern(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2}))");
  boost::smatch m;
  time = 0;
  if (!boost::regex_search(value, m, pattern)) return true;
  const int year = std::stoi(m[1].str());
  if (year <= 1899) return true;
  const int month = std::stoi(m[2].str());
  const int day = std::stoi(m[3].str());
  const int hour = std::stoi(m[4].str());
  const int minute = std::stoi(m[5].str());
  const int second = std::stoi(m[6].str());
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59) {
    return false;
  }
  time = ole_date::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
             86400 +
         hour * 3600 + minute * 60 + second;
  return true;
}

// Hands a downloaded news map to its provider on the user-interface thread.
class ChartNewsJob : public data_module::ThreadContextCallback::AsyncJobBase {
 public:
  ChartNewsJob(std::shared_ptr<CommonDataProvider> provider,
               std::shared_ptr<DataProvider::NewsItems> news)
      : provider_(std::move(provider)), news_(std::move(news)) {}
  void run() override { provider_->SetNews(std::move(*news_)); }

 private:
  std::shared_ptr<CommonDataProvider> provider_;
  std::shared_ptr<DataProvider::NewsItems> news_;
};

bool http_get(const std::string& url, std::string& body) {
  return chart_history::chart_http_get(url, body);
}

}  // namespace

DataProvider::NewsItems parse_chart_news(const std::string& text, bool limitedMarket,
                                         bool dowJonesRight, bool marketTalkRight) {
  DataProvider::NewsItems news;
  XMLNode root;
  try {
    qv::parse_xml(root, text);
  } catch (const std::exception&) {
    // What was read before the fault is kept.
  }
  if (root.name != "announcements") return news;
  for (const auto& element : root.children) {
    if (!element || element->name != "announcement") continue;
    auto item = std::make_shared<ChartNewsItem>();
    bool usable = true;
    for (const auto& [name, value] : element->attributes) {
      if (name == "datetime") {
        usable = news_time(value, item->time);
      } else if (name == "url") {
        item->url = value;
      } else if (name == "redirect_id") {
        item->redirect_id = value;
      } else if (name == "title") {
        std::string title = value;
        for (std::size_t p = title.find("&amp;"); p != std::string::npos; p = title.find("&amp;", p + 1)) {
          title.replace(p, 5, "&");
        }
        item->title = XmlDocument::decode_text(title);
      } else if (name == "type") {
        item->type = value;
      }
    }
    // A date that is no moment costs that item only.
    if (!usable || item->title.empty() || item->type.empty()) continue;
    const std::string type = lower(item->type);
    bool keep;
    if (type.find("dow jones") != std::string::npos) {
      keep = type.find("market talk") != std::string::npos ? marketTalkRight : dowJonesRight;
    } else if (type.find("qv express") != std::string::npos) {
      keep = true;
    } else {
      keep = !limitedMarket;
    }
    if (keep) news[item->type].push_back(std::move(item));
  }
  return news;
}

ChartNewsDataSource::ChartNewsDataSource(Settings settings) {
  if (!settings.limitedMarket) {
    settings.limitedMarket = [](int market) {
      const UserPrivileges& p = UserPrivileges::instance();
      return p.HasMarketBit2(market) || p.HasMarketBit4(market);
    };
  }
  if (!settings.fetch) settings.fetch = &http_get;
  settings_ = std::make_shared<const Settings>(std::move(settings));
}

ChartNewsDataSource::~ChartNewsDataSource() = default;

std::shared_ptr<ChartNewsDataSource> make_chart_news_data_source() {
  return std::make_shared<ChartNewsDataSource>();
}

std::shared_ptr<ChartNewsDataSource> make_chart_news_data_source(ChartNewsDataSource::Settings settings) {
  return std::make_shared<ChartNewsDataSource>(std::move(settings));
}

void ChartNewsDataSource::RequestNews(const std::shared_ptr<DataProvider>& provider) {
  auto common = std::dynamic_pointer_cast<CommonDataProvider>(provider);
  if (!common) return;
  const std::string code = common->GetText(DataProvider::kCode);
  if (code.empty()) return;
  auto& slot = downloaders_[code];
  if (slot && slot->provider() == common) return;
  slot.reset();  // a replaced downloader ends its wait at once
  slot = std::make_shared<HTTPNewsDownloader>(code, common, context_, settings_);
  slot->Start();
}

void ChartNewsDataSource::CancelNews(const std::shared_ptr<DataProvider>& provider) {
  if (!provider) return;
  downloaders_.erase(provider->GetText(DataProvider::kCode));
}

ChartNewsDataSource::HTTPNewsDownloader::HTTPNewsDownloader(
    std::string code, std::shared_ptr<CommonDataProvider> provider,
    data_module::ThreadContextCallback context, std::shared_ptr<const Settings> settings)
    : code_(std::move(code)),
      provider_(std::move(provider)),
      context_(std::move(context)),
      settings_(std::move(settings)),
      limitedMarket_(settings_->limitedMarket(static_cast<int>(qv::market_of_instrument(code_)))) {}

ChartNewsDataSource::HTTPNewsDownloader::~HTTPNewsDownloader() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  cancelled_cv_.notify_all();
  activity_.RequestStop();
  activity_.WaitForEnd();
}

void ChartNewsDataSource::HTTPNewsDownloader::Start() {
  activity_.body = [this] { Run(); };
  activity_.Start();
}

bool ChartNewsDataSource::HTTPNewsDownloader::Wait() {
  std::unique_lock lock(mutex_);
  return !cancelled_cv_.wait_for(lock, settings_->wait, [this] { return cancelled_; });
}

void ChartNewsDataSource::HTTPNewsDownloader::Run() {
  if (!Wait()) return;
  std::string body;
  std::string text;
  if (!settings_->fetch(build_redirect_url(kChartEventRedirectType, code_, false), body)) return;
  if (!chart_history::reply_to_text(body, text)) return;
  if (activity_.state() == AsyncActivity::kClosing) return;
  auto news = std::make_shared<DataProvider::NewsItems>(parse_chart_news(text, limitedMarket_));
  if (activity_.state() == AsyncActivity::kClosing || news->empty()) return;
  auto provider = provider_;
  context_.post(std::make_unique<ChartNewsJob>(provider, news));
}
