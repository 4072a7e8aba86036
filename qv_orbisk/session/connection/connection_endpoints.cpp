/*
 * Keeps the connection settings and runs the two server endpoints: connecting, logging in and
 * closing. Connect takes host and port from the settings and opens the data source; Login must
 * follow on that open connection, checks the user's record, fills the privileges and then loads
 * the trading date. Failures in an interactive connect or an unanswered login go to the error
 * manager, and the caller waits until the job has run, since it may have closed the application or
 * logged in again. The endpoint table chooses the endpoint in use and supplies its data source to
 * the data cache. Settings, table pointer and trading date each have a mutex, as they may be read
 * from several threads.
 */
#include "qv_orbisk/session/connection/connection_endpoints.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

#include "kit/event.h"
#include "kit/prop_exchange.h"
#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/connection/user_fields.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace {

// The user's changes still waiting for the server outlive the program in the
// data folder, one file per user: a login takes that user's file and sends
// what waits in it (and what was kept before).
void send_changes_kept_for(int user_key) {
  // Without a data folder or a valid key nothing is kept or sent. For key 1001 the file is
  // kept-changes-1001.json. The file is set before sending, so that what it holds goes out as
  // well.
  const std::string folder = get_user_data_folder();
  if (folder.empty() || user_key < 1) return;
  data_module::QueryPump& pump = data_module::QueryPump::instance();
  pump.keep_writes_in(folder + "kept-changes-" + std::to_string(user_key) + ".json");
  pump.send_kept_writes();
}

namespace fid = user_fields;
using user_fields::kMarketTimeStampDomain;
using user_fields::kUsersDomain;
constexpr int kTradeBroker = 5;
// Bit masks for the pages of the options dialog; 0x1001 contains the bit of the login page, 0x1,
// and one more.
constexpr unsigned kLoginAndMarketPages = 0x1001;
constexpr unsigned kLoginPage = 0x1;

std::string lower(std::string text) {
  // The parameter is an unsigned char because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The first field of that id, or null.
const qv::FieldValue* find_field_value(const qv::Records::Record& record, int id) {
  // The pointer leads into the record, so it is valid just as long as the record itself.
  for (const auto& [field, value] : record.fields) {
    if (field == id) return &value;
  }
  return nullptr;
}

// The field as text; empty when the record has none.
std::string field_text(const qv::Records::Record& record, int id) {
  const qv::FieldValue* value = find_field_value(record, id);
  return value ? qv::field_value_to_cstring(*value) : std::string();
}

std::vector<std::string> split_hosts(const std::string& text) {
  std::vector<std::string> hosts;
  std::string host;
  // The comma added at the end closes the last host, so no extra step is needed after the loop.
  // Spaces and empty entries are dropped: "a, b,,c" gives a, b and c.
  for (char c : text + ",") {
    if (c == ',') {
      if (!host.empty()) hosts.push_back(host);
      host.clear();
    } else if (c != ' ') {
      host += c;
    }
  }
  return hosts;
}

// The reverse of split_hosts, used to carry a list through a text setting.
std::string join_hosts(const std::vector<std::string>& hosts) {
  std::string text;
  for (const auto& host : hosts) text += (text.empty() ? "" : ",") + host;
  return text;
}

std::mutex g_endpoints_mutex;
std::shared_ptr<ConnectionEndpoints> g_endpoints;

// A login that got no answer at all: the connection broke or went silent
// under it (a server that refuses says so in its reply).
bool went_unanswered(const std::shared_ptr<std::exception>& error) {
  // No error object means that the server did answer, so a missing key is then a refusal.
  if (!error) return false;
  if (dynamic_cast<const qv::DataSource::ConnectionError*>(error.get())) return true;
  // These two cases are recognised by their exact wording. If the texts changed, a silent server
  // would be treated as a refusal and the user asked for the password again.
  const std::string text = error->what();
  return text == "Query ended without a reply" || text == "Query timed out";
}

// Hands the error to the error manager and waits until its job has run (it
// closes the application, or a reconnection that ran first logged in again).
// False when no job could be posted.
bool report_and_wait(std::exception& error, const std::string& server_name) {
  CConnectErrorManager manager = CConnectErrorManager::instance();
  const std::shared_ptr<kit::Event> done = manager.ProcessExceptions(error, server_name);
  if (!done) return false;
  // The job runs on the interface thread. When that is the calling thread, it has to run the
  // dispatcher while waiting, or the job could never start and the wait would not end. Other
  // threads can simply block.
  const auto dispatcher = kit::UiDispatcher::Main();
  while (!done->IsSet()) {
    if (dispatcher && dispatcher->IsOwnerThread()) {
      // The hour is no limit on the job: the loop checks the event and waits again until it is
      // set.
      dispatcher->WaitFor(*done, std::chrono::hours(1));
    } else {
      done->WaitFor(std::chrono::hours(1));
    }
  }
  return true;
}

}  // namespace

// ---- Settings ---------------------------------------------------------------

ConnectionSettings::ConnectionSettings()
    : engine_(
          static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
}

ConnectionSettings& ConnectionSettings::instance() {
  static ConnectionSettings settings;
  return settings;
}

// Passes each setting through the exchange object together with its default, then replaces values
// out of range. The checks come after the exchange, so a bad stored number falls back to its
// default.
void ConnectionSettings::Exchange(kit::PropExchange& px) {
  std::lock_guard guard(lock_);
  px.Exchange("SetPumpAddress", si_address_, "");
  px.Exchange("SetMYPumpAddress", my_address_, "");
  px.Exchange("SetPumpPort", si_port_, kDefaultPort);
  px.Exchange("SetMYPumpPort", my_port_, kDefaultPort);
  px.Exchange("KeepConnection", keep_connection_, 1);
  // The host lists travel as comma-separated text: joined before the exchange and split again
  // after it, whether or not the text was changed.
  std::string si = join_hosts(si_hosts_), my = join_hosts(my_hosts_);
  px.Exchange("DefaultPumpHosts", si, "127.0.0.1");
  px.Exchange("DefaultMYPumpHosts", my, "127.0.0.1");
  si_hosts_ = split_hosts(si);
  my_hosts_ = split_hosts(my);
  px.Exchange("FrameTimeLimit", frame_time_limit_, kDefaultFrameTimeLimit);
  px.Exchange("HttpRequestTimeLimit", http_request_time_limit_, kDefaultHttpRequestTimeLimit);
  if (frame_time_limit_ <= 0) frame_time_limit_ = kDefaultFrameTimeLimit;
  if (http_request_time_limit_ <= 0) http_request_time_limit_ = kDefaultHttpRequestTimeLimit;
  // Handed on after the check above, so HTTP requests are never given a limit of zero or less.
  CHttpSession::SetDefaultRequestTimeLimit(std::chrono::seconds(http_request_time_limit_));
  px.Exchange("StartupStepTimeLimit", startup_step_time_limit_, kDefaultStartupStepTimeLimit);
  px.Exchange("DataSilenceLimit", data_silence_limit_, kDefaultDataSilenceLimit);
  px.Exchange("MarketOpenTime", market_open_, kDefaultMarketOpen);
  px.Exchange("MarketCloseTime", market_close_, kDefaultMarketClose);
  px.Exchange("MarketDays", market_days_, "12345");
  // One foreign character discards the whole text: "12347" falls back to "12345" because 7 is not
  // allowed.
  if (market_days_.find_first_not_of("0123456") != std::string::npos) market_days_ = "12345";
  if (startup_step_time_limit_ <= 0) startup_step_time_limit_ = kDefaultStartupStepTimeLimit;
  if (data_silence_limit_ <= 0) data_silence_limit_ = kDefaultDataSilenceLimit;
  // Times are written as hhmm numbers: 930 passes, 1275 fails for its 75 minutes, and 2400 is
  // accepted as the end of the day.
  const auto valid_hhmm = [](int hhmm) {
    return hhmm >= 0 && hhmm <= 2400 && hhmm % 100 < 60;
  };
  if (!valid_hhmm(market_open_)) market_open_ = kDefaultMarketOpen;
  if (!valid_hhmm(market_close_)) market_close_ = kDefaultMarketClose;
}

std::chrono::seconds ConnectionSettings::StartupStepTimeLimit() const {
  std::lock_guard guard(lock_);
  return std::chrono::seconds(startup_step_time_limit_);
}

std::chrono::seconds ConnectionSettings::DataSilenceLimit() const {
  std::lock_guard guard(lock_);
  return std::chrono::seconds(data_silence_limit_);
}

int ConnectionSettings::MarketOpenMinute() const {
  std::lock_guard guard(lock_);
  // Turns hhmm into minutes since midnight: 930 becomes 9 * 60 + 30 = 570.
  return market_open_ / 100 * 60 + market_open_ % 100;
}

std::string ConnectionSettings::MarketDays() const {
  std::lock_guard guard(lock_);
  return market_days_;
}

int ConnectionSettings::MarketCloseMinute() const {
  std::lock_guard guard(lock_);
  // The same conversion as for the opening; 2400 becomes 1440, one past the last minute of the
  // day.
  return market_close_ / 100 * 60 + market_close_ % 100;
}

std::chrono::milliseconds ConnectionSettings::FrameTimeLimit() const {
  std::lock_guard guard(lock_);
  // Stored in seconds and widened to milliseconds on return, so 5 becomes 5000 ms.
  return std::chrono::seconds(frame_time_limit_);
}

// An address set by the user wins; otherwise a host is drawn at random from the default list, so
// repeated calls may give different hosts. A name that is neither server gets an empty address.
std::string ConnectionSettings::PumpAddress(const std::string& server) {
  std::lock_guard guard(lock_);
  const bool si = server == kSIServerName;
  if (!si && server != kMYServerName) return {};
  const std::string& address = si ? si_address_ : my_address_;
  if (!address.empty()) return address;
  const std::vector<std::string>& hosts = si ? si_hosts_ : my_hosts_;
  if (hosts.empty()) return {};
  // With three hosts a draw of 7 gives index 1. The list was checked for being empty before, since
  // a remainder by zero is undefined.
  return hosts[engine_() % hosts.size()];
}

int ConnectionSettings::PumpPort(const std::string& server) const {
  std::lock_guard guard(lock_);
  if (server == kSIServerName) return si_port_;
  if (server == kMYServerName) return my_port_;
  return kDefaultPort;
}

// Describes the SI server alone. Without a set address the whole default list stands before the
// port, as in "a,b:port".
std::string ConnectionSettings::SavedLoginServer() const {
  std::lock_guard guard(lock_);
  const std::string host = si_address_.empty() ? join_hosts(si_hosts_) : si_address_;
  return host + ":" + std::to_string(si_port_);
}

bool ConnectionSettings::KeepConnection() const {
  std::lock_guard guard(lock_);
  // Exactly 1 switches it on; any other stored number counts as off.
  return keep_connection_ == 1;
}

// Draws from the same generator as the choice of a host, so a seed fixes the sequence of both
// together.
unsigned ConnectionSettings::NextRandom() {
  std::lock_guard guard(lock_);
  return engine_();
}

// Any name but the MY server's sets the SI address, unlike PumpAddress, which returns nothing for
// an unknown name. SetPort and SetDefaultHosts choose in the same way.
void ConnectionSettings::SetAddress(const std::string& server, std::string host) {
  std::lock_guard guard(lock_);
  (server == kMYServerName ? my_address_ : si_address_) = std::move(host);
}

void ConnectionSettings::SetPort(const std::string& server, int port) {
  std::lock_guard guard(lock_);
  (server == kMYServerName ? my_port_ : si_port_) = port;
}

void ConnectionSettings::SetDefaultHosts(const std::string& server,
                                         std::vector<std::string> hosts) {
  std::lock_guard guard(lock_);
  (server == kMYServerName ? my_hosts_ : si_hosts_) = std::move(hosts);
}

void ConnectionSettings::SetKeepConnection(int value) {
  std::lock_guard guard(lock_);
  keep_connection_ = value;
}

void ConnectionSettings::Seed(std::uint32_t seed) {
  std::lock_guard guard(lock_);
  engine_.seed(seed);
}

AutoConnectSetting& AutoConnectSetting::instance() {
  static AutoConnectSetting setting;
  return setting;
}

// A setting that cannot be read counts as on, and loading still reports success, so a damaged
// value does not stop the caller.
bool AutoConnectSetting::Load(kit::PropExchange& px) {
  try {
    px.Exchange("AutoConnect", value_, 1);
  } catch (...) {
    value_ = 1;
  }
  return true;
}

void AutoConnectSetting::Save(kit::PropExchange& px) const {
  // The exchange wants a variable it may write to, and this method is const, so it gets a copy.
  int value = value_;
  px.Exchange("AutoConnect", value, 1);
}

// ---- One endpoint ----------------------------------------------------------

CConnectServerPtr make_connect_server(const std::string& name) {
  return std::make_shared<CConnectServer>(name);
}

CConnectServer::CConnectServer(std::string name)
    : name_(std::move(name)),
      host_(ConnectionSettings::instance().PumpAddress(name_)),
      port_(ConnectionSettings::instance().PumpPort(name_)),
      source_(std::make_shared<data_module::WinDataSource>()) {
  // The handler holds its own copies of the manager and the name and does not refer back to this
  // endpoint. The manager is the one installed at this moment: after another is installed,
  // endpoints made earlier still report to the old one.
  source_->set_status_callback(
      [manager = CConnectErrorManager::instance(), name = name_](std::exception& error) mutable {
        return manager.OnConnectionError(error, name);
      });
}

std::string CConnectServer::GetDisplayName() const { return host_ + ":" + std::to_string(port_); }

// Any earlier connection is dropped first. With `keep_host` the first pass uses the present host,
// and later passes choose again. Without `interactive` there is a single attempt whose failure is
// returned silently; with it, the failure is reported and the loop goes on until it connects, logs
// in or the application closes.
bool CConnectServer::Connect(bool keep_host, bool interactive) {
  source_->disconnect();
  ConnectionShell& shell = ConnectionShell::Program();
  for (bool first = true;; first = false) {
    if (!(keep_host && first)) host_ = ConnectionSettings::instance().PumpAddress(name_);
    // Read in every pass, so a port changed in the dialog or by the settings takes effect at the
    // next attempt.
    port_ = ConnectionSettings::instance().PumpPort(name_);
    const LoginProfile& profile = LoginProfile::instance();
    // The dialog comes up when automatic connecting is off or the login data are incomplete;
    // cancelling it ends the connect.
    if (AutoConnectSetting::instance().value() == 0 || profile.user_id.empty() ||
        profile.password_digest.empty()) {
      if (!shell.show_options_dialog(kLoginAndMarketPages, interactive)) {
        CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
        return false;
      }
    }
    std::shared_ptr<std::exception> error;
    if (Open(error)) return true;
    if (!interactive) {
      CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
      return false;
    }
    // A failure without a text would give the user an empty notice, so it is replaced by a
    // connection error that has one.
    if (!error || std::string(error->what()).empty()) {
      error = std::make_shared<qv::DataSource::ConnectionError>("Cannot connect to server.");
    }
    // The next pass waits until the job has run.
    const bool reported = report_and_wait(*error, name_);
    // The awaited job may have been a reconnection that already logged in. The connection then
    // stands, and another pass would begin by opening it anew.
    if (CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn) {
      return true;
    }
    // Without a job nothing would have held the loop up, and it would spin; hence the end here, as
    // when the application is closing.
    if (!reported || CConnectErrorManager::instance().IsClosing()) return false;
  }
}

bool CConnectServer::Open(std::shared_ptr<std::exception>& error) {
  // The time limits are set before connecting so that they already apply to the handshake; the
  // frame limit is read afresh for each connection.
  qv::StreamingSource& source = source_->source();
  source.set_handshake_timeout(timings_.handshake_timeout);
  source.set_monitor_periods(timings_.first_check_seconds, timings_.check_period_seconds);
  source.set_frame_time_limit(ConnectionSettings::instance().FrameTimeLimit());
  return source_->connect(host_, port_, error);
}

// Makes two attempts at most, with the login page shown before the second. An unanswered login
// leaves the loop at once.
bool CConnectServer::Login() {
  LoginProfile& profile = LoginProfile::instance();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) ConnectionShell::Program().show_options_dialog(kLoginPage, true);
    // The profile is held by reference: the second attempt uses what the user typed into the
    // dialog, and the key found is written straight into it.
    if (LoginUser(profile.user_id, profile.password_digest, profile.user_key)) {
      CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kLoggedIn, "");
      ConnectionEndpoints::instance().LoadTradingDate();
      // Comes last, when the key is known and the connection is logged in. Kept changes belong to
      // the SI server, so a login to the other one sends none.
      if (name_ == kSIServerName) send_changes_kept_for(profile.user_key);
      return true;
    }
    if (!unanswered_login_.empty()) {
      // Not a refusal: asking for the password again would not help. The
      // user gets the notice of a server that cannot be reached.
      qv::DataSource::ConnectionError failure("Network delay problem when logging in to " + host_ +
                                              ":" + std::to_string(port_) + ": " +
                                              unanswered_login_);
      // The broken connection is closed before the report, so that a reconnection run while
      // waiting starts from a clean state.
      source_->disconnect();
      report_and_wait(failure, name_);
      // The status decides, not the failure: a reconnection that ran during the wait may have
      // logged the user in.
      return CConnectStatusManager::instance().GetStatus() == CConnectStatusManager::kLoggedIn;
    }
  }
  return false;
}

// Sends the login, then reads the user's record and refuses unless it is complete. A refusal shows
// a message and returns false; an unanswered login leaves its reason in unanswered_login_ for
// Login to report.
bool CConnectServer::LoginUser(std::string user_id, std::string digest, int& user_key) {
  ConnectionShell& shell = ConnectionShell::Program();
  user_id = lower(std::move(user_id));
  digest = lower(std::move(digest));
  // Lets each check below end with a single return. Case 1 stands for the Userid_Changeable mark,
  // 2 for a missing address and 3 for the remaining refusals.
  const auto refuse = [&](unsigned account_case) {
    shell.show_account_message(account_case);
    return false;
  };
  std::shared_ptr<std::exception> error;
  // Cleared at each attempt, or a text left from an earlier one would make a later refusal look
  // like a broken connection.
  unanswered_login_.clear();
  user_key = static_cast<int>(source_->control(user_id, digest, error));
  // A key below 1 has two causes, and they must be told apart: no answer is a network matter, an
  // answer without a key is a refusal.
  if (user_key < 1 && went_unanswered(error)) {
    unanswered_login_ = error->what();
    return false;
  }
  if (user_key < 1) return refuse(3);

  UserPrivileges& privileges = UserPrivileges::instance();
  const std::string alternate = LoginProfile::instance().GetAlternateUser();
  std::vector<qv::FieldID> fields{qv::FieldID(fid::Mem_Access), qv::FieldID(fid::Market_Access),
                                  qv::FieldID(fid::Userid_Changeable), qv::FieldID(fid::Address_1),
                                  qv::FieldID(fid::Company_Tag)};
  // The trade-hub address is always asked for: whether the user has the
  // trading right is known only from this very record.
  fields.push_back(qv::FieldID(fid::KxServerAddress));
  // The key of the alternate user is not known yet; the login returned that of the person who
  // signed in.
  if (!alternate.empty()) fields.push_back(qv::FieldID(fid::UserID));
  qv::Query query(qv::ALL_MARKETS);
  query.select(fields).domain(kUsersDomain);
  if (!alternate.empty()) {
    // An alternate user is looked up by name, the signed-in user by the key just received.
    query.where(qv::make_field_expr(fid::ID) == qv::make_string_expr(alternate));
  } else {
    query.where(qv::make_field_expr(fid::UserID) == qv::make_int_expr(user_key));
  }

  qv::RecordsPtr records;
  try {
    records = source_->run_sync(query);
  } catch (...) {
    shell.remote_log(user_id + " sync_run function fail");
    return refuse(3);
  }
  // Exactly one record is accepted: none means an unknown user, and several would leave open whose
  // rights apply.
  if (!records || records->size() != 1) {
    shell.remote_log(user_id + " record is not equal to 1. The login times is " +
                     std::to_string(records ? records->size() : 0));
    return refuse(3);
  }
  const qv::Records::Record& record = records->front();
  if (lower(field_text(record, fid::Userid_Changeable)) == "y") return refuse(1);
  const std::string address = lower(field_text(record, fid::Address_1));
  // The texts "na" and "null", in any case, count as no address, just like an empty field.
  if (address.empty() || address == "na" || address == "null") return refuse(2);
  const std::string features = field_text(record, fid::Mem_Access);
  if (features.empty()) return refuse(3);
  // Set after the checks, so a refused login leaves the previous privileges alone, and before the
  // trading right is asked for below.
  privileges.SetPrivileges(features, field_text(record, fid::Market_Access),
                           field_text(record, fid::Company_Tag));
  if (!alternate.empty()) {
    const qv::FieldValue* key = find_field_value(record, fid::UserID);
    // From here on the session carries the alternate user's key, or 0 when the record has none.
    user_key = key ? qv::field_value_to_int(*key) : 0;
  }
  if (privileges.HasTradePrivilege(kTradeBroker)) {
    const std::string hub = field_text(record, fid::KxServerAddress);
    if (!hub.empty()) trading::CTradeSystemManager::instance().SetHubAddress(hub);
  }
  return true;
}

// Disconnects first, so the status does not say disconnected while the connection still stands.
void CConnectServer::Close() {
  source_->disconnect();
  CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");
}

// ---- The endpoint table --------------------------------------------------

ConnectionEndpoints::ConnectionEndpoints() {
  // The positions matter: Current and FindByName rely on SI being at 0 and MY at 1.
  endpoints_[0] = make_connect_server(kSIServerName);
  endpoints_[1] = make_connect_server(kMYServerName);
}

// Builds the table at first use and makes it the data cache's provider too. The mutex is held
// during construction, so the constructors must not call instance() themselves. The reference is
// valid until Install puts another table in place.
ConnectionEndpoints& ConnectionEndpoints::instance() {
  std::lock_guard guard(g_endpoints_mutex);
  if (!g_endpoints) {
    g_endpoints = std::make_shared<ConnectionEndpoints>();
    data_module::DataSourceProvider::Install(g_endpoints);
  }
  return *g_endpoints;
}

// Replaces table and provider under one lock, so instance() cannot return a table that is not yet
// the provider.
void ConnectionEndpoints::Install(std::shared_ptr<ConnectionEndpoints> endpoints) {
  std::lock_guard guard(g_endpoints_mutex);
  g_endpoints = std::move(endpoints);
  data_module::DataSourceProvider::Install(g_endpoints);
}

CConnectServerPtr ConnectionEndpoints::Current() const {
  // Mode 1 selects the MY server; every other value means SI.
  return endpoints_.at(mode_ == 1 ? 1u : 0u);
}

std::shared_ptr<data_module::WinDataSource> ConnectionEndpoints::GetDataSource() {
  return Current()->GetDataSource();
}

CConnectServerPtr ConnectionEndpoints::FindByName(const std::string& name) const {
  if (name == kSIServerName) return endpoints_.at(0);
  if (name == kMYServerName) return endpoints_.at(1);
  // An unknown name gets a new, unconnected endpoint, so callers need no check for null. Nothing
  // else holds it, and it goes when the caller lets go.
  return make_connect_server(kUnknownServerName);
}

void ConnectionEndpoints::CloseAll() { Current()->Close(); }

// Returns false just when the query fails, and the previous date then stays. An answer that is not
// a single record still returns true but leaves the date empty.
bool ConnectionEndpoints::LoadTradingDate() {
  qv::Query query(qv::ALL_MARKETS);
  query.select({qv::FieldID(fid::DateTime)}).domain(kMarketTimeStampDomain);
  qv::RecordsPtr records;
  try {
    records = GetDataSource()->run_sync(query);
  } catch (...) {
    return false;
  }
  std::string date;
  if (records && records->size() == 1) {
    try {
      const qv::FieldValue* value = find_field_value(records->front(), fid::DateTime);
      const std::int64_t seconds = value ? qv::field_value_to_time(*value) : 0;
      const std::time_t time = static_cast<std::time_t>(seconds);
      std::tm local{};
      // Converted in the machine's local time zone. The text has eight digits, year, month and
      // day, and fits the 16 bytes with its end mark.
      if (localtime_r(&time, &local) != nullptr) {
        char text[16];
        if (std::strftime(text, sizeof text, "%Y%m%d", &local) > 0) date = text;
      }
    } catch (...) {
      // A value that is no time leaves no date.
    }
  }
  // Taken for the assignment alone and not during the query, so readers of the date never wait for
  // the server.
  std::lock_guard guard(lock_);
  trading_date_ = date;
  return true;
}

std::string ConnectionEndpoints::GetTradingDate() const {
  std::lock_guard guard(lock_);
  return trading_date_;
}
