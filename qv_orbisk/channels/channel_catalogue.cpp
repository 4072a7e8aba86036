/*
 * Builds the session's channel tree from the user's privileges, the active markets and the partner
 * study services. The root and its fixed children come first, then the market folders, which are
 * filled by market type, and last a pass that turns placeholder descriptions into paths. Which
 * folders exist is decided during this build, so the partner services must be loaded before it.
 * They live in one table for the whole process, which the settings exchange reads and writes.
 * Whether the master's watchlists appear depends on a query sent to the server while building.
 */
#include "qv_orbisk/channels/channel_catalogue.h"

#include <deque>
#include <memory>
#include <utility>

#include "kit/prop_exchange.h"
#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/channels/alert_channel.h"
#include "qv_orbisk/channels/backend_container_channel.h"
#include "qv_orbisk/channels/chart_channels.h"
#include "qv_orbisk/channels/instrument_channels.h"
#include "qv_orbisk/channels/manual_channel.h"
#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

// As the whole description of a channel this is a placeholder, which describe_paths replaces with
// the real path. Any other description is left alone.
constexpr const char* kPathMark = "->";
// The partner folders join this word to the ending of their code to request their records, as in
// "_PeloriaScan.SI".
constexpr const char* kPartnerScanWord = "_PeloriaScan";
// Serves twice: as the ending of the partner folders' codes below the S&P 500 folder and as the
// classification in their requests.
constexpr const char* kSp500Text = "SP500";

// A list of a folder: the name part of its code and the caption's text.
struct Entry {
  const char* name;
  const char* caption;
};

// The tables are walked from front to back, so the order of their rows is the order of the lists
// in the folder.
constexpr Entry kFutures[] = {
    {"_FGLD_FUTURE_GROUP", "FGLD"},  {"_FKLI_FUTURE_GROUP", "FKLI"},
    {"_FCPO_FUTURE_GROUP", "FCPO"},  {"_FPOL_FUTURE_GROUP", "FPOL"},
    {"_FUPO_FUTURE_GROUP", "FUPO"},  {"_FM70_FUTURE_GROUP", "FM70"},
    {"_FEPO_FUTURE_GROUP", "FEPO"},  {"_FMG_FUTURE_GROUP", "FMG"},
    {"_ALL_FUTURES", "All Futures"}, {"_TODAY_TRADED_FUTURES", "Today Traded Futures"},
};

constexpr Entry kOptions[] = {
    {"_OKLI_OPTION_GROUP", "OKLI"},
    {"_OCPO_OPTION_GROUP", "OCPO"},
    {"_OPOL_OPTION_GROUP", "OPOL"},
    {"_ALL_OPTIONS", "All Options"},
    {"_TODAY_TRADED_OPTIONS", "Today Traded Options"},
};

// The top lists by key; the cheapest list has no counters column.
struct TopRow {
  const char* key;
  const char* counters;  // the COUNTERS caption, empty for none
  const char* stocks;
  const char* shariah;
  const char* warrants;
};

// A row gives at most one list to each top folder. The key "PG" becomes _TOP_PG_STOCKS among the
// stocks and _TOP_PG_WARRANTS among the warrants.
constexpr TopRow kTopLists[] = {
    {"A", "Top Active", "Top Active Stocks", "Top Active Shariah", "Top Active Warrants"},
    {"V", "Top Turnover", "Top Turnover Stocks", "Top Turnover Shariah", "Top Turnover Warrants"},
    {"G", "Top Gainers", "Top Gainers Stocks", "Top Gainers Shariah", "Top Gainers Warrants"},
    {"L", "Top Losers", "Top Losers Stocks", "Top Losers Shariah", "Top Losers Warrants"},
    {"GAPUP", "Top Gap Up", "Top Gap Up Stocks", "Top Gap Up Shariah", "Top Gap Up Warrants"},
    {"GAPDOWN", "Top Gap Down", "Top Gap Down Stocks", "Top Gap Down Shariah",
     "Top Gap Down Warrants"},
    {"PG", "Top % Gainers", "Top % Gainers Stocks", "Top % Gainers Shariah",
     "Top % Gainers Warrants"},
    {"PL", "Top % Losers", "Top % Losers Stocks", "Top % Losers Shariah", "Top % Losers Warrants"},
    {"PGAPUP", "Top % Gap Up", "Top % Gap Up Stocks", "Top % Gap Up Shariah",
     "Top % Gap Up Warrants"},
    {"PGAPDOWN", "Top % Gap Down", "Top % Gap Down Stocks", "Top % Gap Down Shariah",
     "Top % Gap Down Warrants"},
    {"CHEP", "", "Cheapest Stocks", "Cheapest Shariah", "Cheapest Warrants"},
};

// Selects the caption column of a TopRow. The code suffix is passed beside it as separate text, so
// the two have to be kept in agreement by the caller.
enum class TopColumn { Counters, Stocks, Shariah, Warrants };

constexpr Entry kFundamentalLists[] = {
    {"_FA_LowestPE", "Lowest PE"},
    {"_FA_HighestDividend", "Highest dividend yield"},
    {"_FA_LowestPriceNAV", "Lowest Price/NAV ratio"},
    {"_FA_SmallestMarketCap", "Smallest Market Cap"},
    {"_FA_HighestPrice52WksHigh", "Stocks hitting new highs"},
    {"_FA_LowestPrice52WksLow", "Stocks hitting new lows"},
    {"_FA_HighestDiscount2YearHigh", "Highest discount to year high"},
};

constexpr Entry kEpsLists[] = {
    {"_FA_HighestPerEPS2EPS", "Best % Change"},
    {"_FA_LowestPerEPS2EPS", "Worst % Change"},
    {"_FA_HighestAbsEPS2EPS", "Best Absolute Change"},
    {"_FA_LowestAbsEPS2EPS", "Worst Absolute Change"},
    {"_FA_LowestRollingPE", "Lowest Rolling PE"},
    {"_FA_HighestRollingPE", "Highest Rolling PE"},
};

constexpr Entry kCorporateActions[] = {
    {"_REM_ExDividend", "Cum/Ex Dividend (CD/XD)"},
    {"_REM_ExBonus", "Cum/Ex Bonus (CB/XB)"},
    {"_REM_ExRights", "Cum/Ex Rights (CR/XR)"},
    {"_REM_ExOffer", "Cum/Ex Offer (CO/XO)"},
    {"_REM_ExEntitlement", "Cum/Ex Entitlement (CE/XE)"},
    {"_REM_ExInterest", "Cum/Ex Interest (CI/XI)"},
    {"_REM_ExAll", "Cum/Ex All (CA/XA)"},
};

// The table is made on first use and shared by the getter, the setter and the exchange. References
// to it stay valid, but their contents change whenever the services are replaced.
std::vector<PartnerStudyService>& partner_table() {
  static std::vector<PartnerStudyService> services;
  return services;
}

// Fills the folders of one market; P is the market's caption prefix.
class MarketFolderBuilder {
 public:
  // Holds references to the privileges, the services and the folder, so it must not outlive them.
  // The market is taken from the folder's own code, which must therefore already name it.
  MarketFolderBuilder(const CatalogueSources& sources, ChannelObject& folder, std::string prefix)
      : rights_(sources.privileges),
        partners_(sources.partners),
        folder_(folder),
        prefix_(std::move(prefix)),
        market_(static_cast<int>(qv::market_of_instrument(folder.code()))) {}

  // The market decides between three layouts: derivatives, world lists and, for all others, the
  // equity folders. Every step appends, so a second call on the same folder would double its
  // contents.
  void build() {
    if (market_ == qv::MD) {
      add_derivatives();
    } else if (market_ == qv::WLD) {
      // Without this right the world folder stays in the tree but empty.
      if (rights_.HasMarketDataAccess(qv::WLD)) {
        folder_.push_back(std::make_shared<IndexChannel>(code("_INDICES"), "World Indices"));
        folder_.push_back(std::make_shared<IndexChannel>(code("_CURRENCIES"), "Forex"));
      }
    } else {
      add_equity_nodes();
    }
  }

 private:
  // Ties a name to this builder's market, so that the same name can be used in several market
  // folders.
  std::string code(const std::string& name) const {
    return make_market_channel_code(market_, name);
  }
  std::string caption(const std::string& text) const { return prefix_ + text; }

  // Makes one Channel for each table row, so the type needs a constructor taking code, caption and
  // description. All rows get the same description; with kPathMark the real text follows in
  // describe_paths.
  template <class Channel>
  void add_lists(ChannelObject& parent, const Entry* first, const Entry* last,
                 const std::string& description = {}) {
    for (const Entry* e = first; e != last; ++e)
      parent.push_back(std::make_shared<Channel>(code(e->name), caption(e->caption), description));
  }

  void add_derivatives() {
    auto futures =
        std::make_shared<ChannelObject>(code("DT_FUTURES_FOLDER"), caption("Derivatives Futures"));
    add_lists<InstrumentChannel>(*futures, std::begin(kFutures), std::end(kFutures));
    folder_.push_back(futures);
    // The options folder's caption is fixed, whatever the market table says.
    auto options =
        std::make_shared<ChannelObject>(code("DT_OPTIONS_FOLDER"), "[bs] Derivatives Options");
    add_lists<InstrumentChannel>(*options, std::begin(kOptions), std::end(kOptions));
    folder_.push_back(options);
  }

  // Adds the lists of one column to the parent. For the row "GAPUP" with the stocks column and
  // suffix "STOCKS" that is _TOP_GAPUP_STOCKS, captioned "Top Gap Up Stocks" behind the market's
  // prefix.
  void add_top_lists(ChannelObject& parent, TopColumn column, const char* suffix) {
    for (const TopRow& row : kTopLists) {
      const char* text = column == TopColumn::Counters  ? row.counters
                         : column == TopColumn::Stocks  ? row.stocks
                         : column == TopColumn::Shariah ? row.shariah
                                                        : row.warrants;
      // An empty caption means that the row has no list in this column. Only "CHEP" among the
      // counters is affected, so that folder gets ten lists and the others eleven.
      if (*text == '\0') continue;
      const std::string name = std::string("_TOP_") + row.key + "_" + suffix;
      parent.push_back(std::make_shared<InstrumentChannel>(code(name), caption(text), ""));
    }
  }

  std::shared_ptr<ChannelObject> top_folder(const char* name, const char* text, TopColumn column,
                                            const char* suffix) {
    auto folder = std::make_shared<ChannelObject>(code(name), caption(text));
    add_top_lists(*folder, column, suffix);
    return folder;
  }

  // With sync set, a complete set from the server removes the lists it no longer names. The
  // warrants and indices folders pass false, and these two also hold lists that are added here and
  // not by a record.
  std::shared_ptr<CategoryContainerChannel> category_folder(const char* name, const char* text,
                                                            const char* word, bool sync) {
    return std::make_shared<CategoryContainerChannel>(code(name), caption(text), word, sync);
  }

  // Children are appended in the order in which the tree lists them, so moving a block moves its
  // folder. Some depend on the market alone, others on the user's rights as well.
  void add_equity_nodes() {
    const bool home = market_ == qv::SI || market_ == qv::MY;
    // An extra condition for the technical scans, the fundamental scans and the market scanner.
    // The other folders are added without it.
    const bool viewable = rights_.CanViewMarket(market_);
    folder_.push_back(
        top_folder("TOP_COUNTERS_FOLDER", "Top Counters", TopColumn::Counters, "COUNTERS"));
    folder_.push_back(top_folder("TOP_STOCKS_FOLDER", "Top Stocks", TopColumn::Stocks, "STOCKS"));
    if (market_ == qv::MY) {
      folder_.push_back(
          top_folder("TOP_SHARIAH_FOLDER", "Top Shariah", TopColumn::Shariah, "SHARIAH"));
    }
    auto warrants = category_folder("TOP_WARRANTS_FOLDER", "Top Warrants", "Warrant", false);
    // The fixed top lists go in here, while the folder is being built, ahead of any lists that
    // later come from the server's records.
    add_top_lists(*warrants, TopColumn::Warrants, "WARRANTS");
    folder_.push_back(warrants);
    if (UserPrivileges::IsCoreMarketType(market_))
      folder_.push_back(category_folder("CATEGORY_FOLDER", "Categories", "Category", true));
    if (rights_.HasTaScanPrivilege(market_) && viewable) {
      folder_.push_back(
          category_folder("TASCANNER_FOLDER", "TA Market Scanner", "_TAMarketScan", true));
    }
    if (UserPrivileges::IsListedMarketType(market_) && viewable) add_fundamental_folder();
    if (home) folder_.push_back(category_folder("IPO_FOLDER", "IPO", "IPO", true));
    add_letters();
    if (market_ == qv::SI) {
      auto remarks =
          std::make_shared<ChannelObject>(code("REMARK_FOLDER"), caption("Corporate Actions"));
      for (const Entry& e : kCorporateActions)
        remarks->push_back(std::make_shared<RemarkChannel>(code(e.name), caption(e.caption)));
      folder_.push_back(remarks);
    }
    auto indices = category_folder("INDICES_FOLDER", "Indices", "Index", false);
    // Singapore gets two separate index lists, every other equity market a single one.
    if (market_ == qv::SI) {
      indices->push_back(
          std::make_shared<IndexChannel>(code("_FTSE_INDICES"), caption("FTSE Indices")));
      indices->push_back(
          std::make_shared<IndexChannel>(code("_SGX_INDICES"), caption("SGX Indices")));
    } else {
      indices->push_back(std::make_shared<IndexChannel>(code("_INDICES"), caption("Indices")));
    }
    folder_.push_back(indices);
    // The same condition as for the fundamental folder, asked again here because this channel's
    // place is after the indices.
    if (UserPrivileges::IsListedMarketType(market_) && viewable) {
      folder_.push_back(std::make_shared<MarketScannerChannel>(code("_MarketScanner"),
                                                               caption("Market Scanner"), ""));
    }
    // Asked without a service or a market, as it is again for the S&P 500 folder. The check of
    // each single service follows in add_partner_folder.
    if (rights_.HasStudyServicePrivilege("", qv::UNKNOWN_MARKET)) add_partner_folder();
  }

  void add_fundamental_folder() {
    auto scans =
        std::make_shared<ChannelObject>(code("FASCANNER_FOLDER"), caption("FA Market Scanner"));
    add_lists<FundamentalChannel>(*scans, std::begin(kFundamentalLists),
                                  std::end(kFundamentalLists), kPathMark);
    // The subfolder carries the mark as well, so its lists get a path of three steps. With the
    // prefix "[sg] " the first one reads "[sg] FA Market Scanner -> [sg] Rolling EPS vs Historical
    // EPS -> [sg] Best % Change".
    auto eps = std::make_shared<ChannelObject>(code("FASCANNER_EPS_SUBFOLDER"),
                                               caption("Rolling EPS vs Historical EPS"), kPathMark);
    add_lists<FundamentalChannel>(*eps, std::begin(kEpsLists), std::end(kEpsLists), kPathMark);
    scans->push_back(eps);
    folder_.push_back(scans);
  }

  void add_letters() {
    auto letters = std::make_shared<ChannelObject>(code("9AZ"), caption("A-Z"));
    letters->push_back(
        std::make_shared<InstrumentChannel>(code("_09_COUNTERS"), caption("0-9"), ""));
    // Relies on the letters having consecutive character codes, as they do in ASCII. Together with
    // "0-9" this gives 27 lists.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string text(1, letter);
      letters->push_back(
          std::make_shared<InstrumentChannel>(code("_" + text + "_COUNTERS"), caption(text), ""));
    }
    folder_.push_back(letters);
  }

  void add_partner_folder() {
    auto partners =
        std::make_shared<ChannelObject>(code("PELORIA_FOLDER"), caption("Peloria Charts"));
    for (const PartnerStudyService& service : partners_) {
      // The real-time code first; the end-of-day code only when it is refused.
      std::string held;
      if (rights_.HasStudyServicePrivilege(service.code, market_))
        held = service.code;
      else if (!service.eod_code.empty() &&
               rights_.HasStudyServicePrivilege(service.eod_code, market_))
        held = service.eod_code;
      // With neither right the service gets no folder in this market.
      if (held.empty()) continue;
      // The folder is named after the code actually held, because a partner folder takes only
      // records that name its own service. A user with just the end-of-day right thus gets the
      // folder that accepts the end-of-day records.
      partners->push_back(std::make_shared<PeloriaContainerChannel>(
          code("_" + held), service.caption, kPartnerScanWord, prefix_, true, ""));
    }
    // Added even if no service was granted for this market, so it can be empty.
    folder_.push_back(partners);
  }

  const UserPrivileges& rights_;
  const std::vector<PartnerStudyService>& partners_;
  ChannelObject& folder_;
  std::string prefix_;
  int market_;
};

// The user's watchlists and, for a user linked to a master account, the
// master's.
void add_watchlist_containers(ChannelObject& root, const CatalogueSources& sources) {
  root.push_back(std::make_shared<WatchlistContainerChannel>(kWatchlistContainerCode, "Portfolio"));
  // This is more than a test: the function given by ChannelRepository queries the server and
  // stores the master's key in the login profile. It is therefore called once, before the master's
  // container is made, and a missing function counts as no master account.
  if (sources.has_master_account && sources.has_master_account()) {
    root.push_back(std::make_shared<MasterWatchlistContainerChannel>(kMasterWatchlistContainerCode,
                                                                     "Master Portfolio"));
  }
}

void add_sp500_folder(ChannelObject& channels, const CatalogueSources& sources) {
  auto sp500 = std::make_shared<ChannelObject>("S&P500_FOLDER", "S&P 500");
  channels.push_back(sp500);
  sp500->push_back(std::make_shared<InstrumentChannel>("S&P500_STOCKS", "S&P 500", ""));
  auto partners = std::make_shared<ChannelObject>("SP500_PELORIA_FOLDER", "Peloria Charts");
  sp500->push_back(partners);
  for (const PartnerStudyService& service : sources.partners) {
    // Asks for the service's main code without a market; eod_code plays no part in this folder.
    if (!sources.privileges.HasStudyServicePrivilege(service.code, qv::UNKNOWN_MARKET)) continue;
    // The service code "PS_STUDY_1" gives the folder "_PS_STUDY_1.SP500". The caption prefix is
    // empty, since no market's prefix applies.
    partners->push_back(std::make_shared<PeloriaContainerChannel>(
        "_" + service.code + "." + kSp500Text, service.caption, kPartnerScanWord, "", true,
        kSp500Text));
  }
}

// Channels whose description is exactly "->" get the path of their parent
// (its description, or its caption when that is empty) and their caption.
// Breadth first, so parents are done before their children.
void describe_paths(const ChannelPtr& root) {
  // The queue visits every channel once as long as the tree has no cycles, because visited
  // channels are not remembered.
  std::deque<ChannelPtr> queue{root};
  while (!queue.empty()) {
    const ChannelPtr parent = queue.front();
    queue.pop_front();
    for (const ChannelPtr& child : *parent) {
      if (!child) continue;
      // The comparison is exact, so channels with a text of their own keep it, and a path already
      // written is not extended by another pass.
      if (child->description() == kPathMark) {
        const std::string& base =
            parent->description().empty() ? parent->caption() : parent->description();
        child->set_description(base + " -> " + child->caption());
      }
      // Queued whether or not it carried the mark, since marked channels can stand below unmarked
      // ones.
      queue.push_back(child);
    }
  }
}

// Writes one line per channel, parents before children: two blanks per level, then code, caption
// and kind, and the description only if there is one. Empty child pointers are skipped.
void dump(const ChannelObject& channel, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += channel.code() + " | " + channel.caption() + " | " + std::to_string(channel.get_kind());
  if (!channel.description().empty()) out += " | " + channel.description();
  out += "\n";
  for (const ChannelPtr& child : channel)
    if (child) dump(*child, depth + 1, out);
}

}  // namespace

const std::vector<PartnerStudyService>& partner_study_services() { return partner_table(); }

// Replaces the whole table. A tree that has already been built is not touched and shows the new
// services only after another build.
void set_partner_study_services(std::vector<PartnerStudyService> services) {
  partner_table() = std::move(services);
}

// Serves both directions: IsLoading chooses between reading the stored list into the table and
// writing the table out.
void exchange_partner_study_services(kit::PropExchange& px) {
  auto list = px.GetEnumerator("PartnerStudyServices");
  std::vector<PartnerStudyService>& services = partner_table();
  if (px.IsLoading()) {
    // Collected apart and moved into the table at the end, so that loading replaces the earlier
    // services instead of adding to them.
    std::vector<PartnerStudyService> loaded;
    const std::size_t count = list.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      PartnerStudyService service;
      // An item that cannot be had leaves the code empty, and the check below then drops the
      // entry.
      if (auto item = list.Item(i)) {
        item->Exchange("Code", service.code);
        item->Exchange("EodCode", service.eod_code);
        item->Exchange("Caption", service.caption);
      }
      // A service without a code could never be granted.
      if (!service.code.empty()) loaded.push_back(std::move(service));
    }
    services = std::move(loaded);
    return;
  }
  list.Begin(services.size());
  for (std::size_t i = 0; i < services.size(); ++i) {
    if (auto item = list.Item(i)) {
      // The three names must stay the same as in the loading branch, or stored services would lose
      // their values on the next load.
      item->Exchange("Code", services[i].code);
      item->Exchange("EodCode", services[i].eod_code);
      item->Exchange("Caption", services[i].caption);
    }
  }
}

void build_channel_catalogue(ChannelRepository& repository, const CatalogueSources& sources) {
  const UserPrivileges& rights = sources.privileges;
  auto root = std::make_shared<ChannelObject>(kRootCode, "Orbisk");
  // The root is registered while still empty. The repository and this function share the object,
  // so everything added below appears in the registered tree.
  repository.add_root(root);
  auto channels = std::make_shared<ChannelObject>(kChannelsCode, "Channels");
  root->push_back(channels);

  if (rights.CanAccessInstrument("ALERTS.ALL"))
    root->push_back(std::make_shared<AlertChannel>("ALERTS.ALL", "Alert"));
  add_watchlist_containers(*root, sources);
  if (rights.HasCustomScriptPrivilege())
    root->push_back(std::make_shared<ChartContainerChannel>(
        kChartContainerCode, "Charts", channel_mediator().instrument_engine()));

  // Two parallel lists that add_market_channel fills: prefixes[i] belongs to folders[i]. The loop
  // below is bounded by the folders alone, so there must be a prefix for each of them.
  std::vector<ChannelPtr> folders;
  std::vector<std::string> prefixes;
  for (const MarketInfo& market : sources.markets) {
    if (market.get_id() == qv::UNKNOWN_MARKET) continue;
    add_market_channel(*channels, folders, prefixes, market, rights);
  }
  for (std::size_t i = 0; i < folders.size(); ++i)
    MarketFolderBuilder(sources, *folders[i], prefixes[i]).build();
  if (rights.HasStudyServicePrivilege("", qv::UNKNOWN_MARKET)) add_sp500_folder(*channels, sources);

  // Has to run after all folders are filled, since it replaces only the marks already in the tree.
  // Quick Search is a root of its own and carries no mark, so it can follow.
  describe_paths(root);
  repository.add_root(std::make_shared<ManualContentChannel>(
      kQuickSearchCode, "Quick Search", CodeList{}, channel_mediator().instrument_engine()));
}

void ChannelRepository::build_channel_catalogue() {
  LoginProfile& login = LoginProfile::instance();
  // The qualified name is needed, because the plain one would find this member function, which
  // takes no arguments. The sources are a temporary that lives until the call returns, and the
  // builders keep references into it no longer than that.
  qv::channels::build_channel_catalogue(
      *this, {UserPrivileges::instance(), MarketSettings::instance().get_active_markets(),
              partner_study_services(),
              [&login] { return query_master_account(login.user_key, &login.master_key); }});
}

// Looks up the master account to which the user is linked as a student. It returns true only for
// an error-free single reply whose last record names a non-zero master. With a null master_id it
// returns false whatever the server answers.
bool query_master_account(int user_key, int* master_id) {
  constexpr int kSharedInfo = 55;
  constexpr int kShareId = 229, kMasterId = 230, kMasterName = 231, kStudentId = 232,
                kStudentName = 233;
  qv::Query query(qv::ALL_MARKETS);
  query
      .select({qv::FieldID(kShareId), qv::FieldID(kMasterId), qv::FieldID(kMasterName),
               qv::FieldID(kStudentId), qv::FieldID(kStudentName)})
      .domain(kSharedInfo)
      .where(qv::make_field_expr(kStudentId) ==
             qv::make_int64_expr(static_cast<std::int64_t>(user_key)));
  std::string error;
  // The reply is awaited here, so building the catalogue waits for it too.
  const qv::RecordsPtr reply = data_module::QueryPump::instance().pump_sync_run(query, &error);
  // On an error, or any number of replies other than one, it leaves before *master_id is written,
  // so the caller's old value stays although the result is false.
  if (!reply || !error.empty() || reply->replies != 1) return false;
  for (const qv::Records::Record& record : *reply) {
    // Starts at zero for each record, so a record without the master field stores 0 and not the
    // value of the one before it. With several records the last one wins.
    long long master = 0;
    for (const auto& [id, value] : record.fields)
      if (static_cast<int>(id) == kMasterId) master = qv::field_value_to_int64(value);
    // Keeps the low 32 bits of the 64-bit value: 4294967297 would be stored as 1.
    if (master_id) *master_id = static_cast<int>(static_cast<std::uint32_t>(master));
  }
  // A reply without records names no master, whatever was stored before.
  return master_id && !reply->empty() && *master_id != 0;
}

std::string dump_channel_tree(const ChannelObject& root) {
  std::string out;
  dump(root, 0, out);
  return out;
}

}  // namespace qv::channels
