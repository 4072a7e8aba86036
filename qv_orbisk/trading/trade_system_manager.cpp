/*
 * Keeps the session with the trade hub: it logs on, sends framed requests, reads the replies and
 * hands the results to the listeners. A logon runs on the caller's thread or on a background
 * thread, and on success starts two workers, one sending heartbeats and one reading. The reader
 * passes frames to DispatchMessage, whose handlers fill the stored data before the listeners get
 * copies of it. A logon number tells the current session from earlier ones, so a late worker
 * cannot end a newer logon. Separate locks guard the logon state, the stored data, sending, the
 * listeners and the log.
 */
#include "qv_orbisk/trading/trade_system_manager.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <stdexcept>
#include <utility>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/prop_exchange.h"
#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/base/async_activity.h"
#include "lib_qv_protocol/socket/inet_socket.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_log_file.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {

namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.trade");
  return instance;
}

// Bytes asked for in one receive. A frame may be longer, as the splitter gathers the pieces.
constexpr unsigned int kReceiveChunk = 65536;
constexpr const char* kCannotConnect = "Cannot connect to KX Trade-Hub";

// Reads from the socket into the splitter until it holds a whole frame.
// Nothing when the connection ends, a receive fails or times out, the
// deadline (when given) passes, or the splitter overflows (logged: the
// connection must then be dropped).
std::optional<std::string_view> read_frame(
    InetSocket& socket, TradeFrameSplitter& splitter, std::vector<char>& chunk,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
  for (;;) {
    // Looks at the bytes already held before receiving: one receive can bring several frames, and
    // waiting first would leave them lying until the hub sent more.
    if (auto frame = splitter.next_frame()) return frame;
    if (splitter.overflow()) {
      LOG4CPLUS_WARN(logger(), "Trade hub sent " << splitter.pending()
                                                 << " bytes without a frame end; connection "
                                                    "dropped");
      return std::nullopt;
    }
    BasicSocket::Error error;
    if (deadline) {
      // The time left is worked out anew on each pass, so a hub that sends a few bytes at a time
      // cannot stretch the deadline. Rounding up turns 0.4 ms left into a wait of 1 ms; rounding
      // down would give 0 and end the wait early.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !socket.wait_io_within(InetSocket::IO_READ, left, &error)) {
        return std::nullopt;
      }
    }
    const unsigned int received =
        socket.recv(chunk.data(), static_cast<unsigned int>(chunk.size()), &error);
    if (received == 0) return std::nullopt;
    splitter.append(std::string_view(chunk.data(), received));
  }
}

}  // namespace

// A heartbeat or reader worker of one logon: its loop runs on a thread of its
// own until the logon ends or the worker is stopped. Destroying it stops the
// loop and waits for it.
class CTradeSystemManager::Worker {
 public:
  // The kind picks the loop to run. It also decides whether Stop shuts the connection down, which
  // just the reader needs.
  enum class Kind { Heartbeat, Reader };

  Worker(CTradeSystemManager& owner, Kind kind, std::shared_ptr<InetSocket> socket,
         std::uint64_t logon, TradeFrameSplitter splitter)
      : owner_(owner),
        kind_(kind),
        socket_(std::move(socket)),
        logon_(logon),
        splitter_(std::move(splitter)) {
    // The thread starts in the constructor's body, when the members that the loop uses are all
    // built. The body must be set before Start.
    activity_.body = [this] { kind_ == Kind::Heartbeat ? HeartBeatLoop() : ReadLoop(); };
    activity_.Start();
  }

  // Stop wakes the loop, then the wait lasts until it has returned. For that reason a worker must
  // not be destroyed from its own thread.
  ~Worker() {
    Stop();
    activity_.RequestStop();
    activity_.WaitForEnd();
  }

  // Wakes the loop so that it looks at its state at once; a reader blocked in
  // a receive is woken by shutting its connection down.
  void Stop() {
    {
      // Changed under the lock that the heartbeat holds while it checks its condition. Otherwise
      // the change could fall between that check and the sleep, and the notify would be lost.
      std::lock_guard guard(wake_lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (kind_ == Kind::Reader) socket_->shutdown(true, nullptr_error());
  }

  void Wake() { wake_.notify_all(); }

 private:
  // The errors of these shutdowns are of no interest. One object per thread, because Stop and the
  // end of ReadLoop can shut the same socket down from different threads.
  static BasicSocket::Error* nullptr_error() {
    thread_local BasicSocket::Error ignored;
    return &ignored;
  }

  // A loop goes on while nobody stopped it, the client is logged in and the logon is still its
  // own. The logon number matters because a newer logon sets the state back to logged in.
  bool Running() const {
    return !stopping_ && activity_.state() == AsyncActivity::kRunning &&
           owner_.GetLoginState() == kLoggedIn && owner_.IsCurrentLogon(logon_);
  }

  void HeartBeatLoop() {
    int counter = 0;
    try {
      while (Running()) {
        // The first heartbeat goes out at once, and the bodies count "0", "1", "2" from the start
        // of each logon. The result is not looked at: a failed send shuts the socket down, which
        // makes the reader's receive end and the reader end the logon.
        owner_.SendOn(*socket_, build_trade_frame("0", std::to_string(counter++)));
        std::unique_lock guard(wake_lock_);
        // Sleeps for the interval, or less when a notify finds that the loop should end.
        wake_.wait_for(guard, owner_.timings_.heartbeat_interval, [this] { return !Running(); });
      }
    } catch (const std::exception& e) {
      LOG4CPLUS_WARN(logger(), "Trade hub heartbeat ended: " << e.what());
      owner_.EndLogon(logon_, "the heartbeat failed");
    }
  }

  // Handles one frame fully before reading the next, so replies take effect in the order they
  // came. No deadline is passed: silence is bounded by the socket's own timeout, set in
  // LogOnBlocking.
  void ReadLoop() {
    std::vector<char> chunk(kReceiveChunk);
    const char* reason = "the trade hub closed the connection or was silent too long";
    try {
      while (Running()) {
        const auto frame = read_frame(*socket_, splitter_, chunk);
        if (!frame) {
          if (splitter_.overflow()) reason = "the trade hub overflowed the receive buffer";
          break;
        }
        owner_.DispatchMessage(*frame);
      }
    } catch (const std::exception& e) {
      // An exception from a reply handler or a listener ends the logon here instead of leaving the
      // thread.
      LOG4CPLUS_WARN(logger(), "Trade hub reader ended: " << e.what());
      reason = "a reply could not be handled";
    }
    // After a logout or a newer logon there is nothing left to end. EndLogon checks the same again
    // under its lock, as the state can change in between.
    if (owner_.IsCurrentLogon(logon_) && owner_.GetLoginState() == kLoggedIn) {
      owner_.EndLogon(logon_, reason);
    }
    socket_->shutdown(true, nullptr_error());
  }

  CTradeSystemManager& owner_;
  const Kind kind_;
  std::shared_ptr<InetSocket> socket_;
  const std::uint64_t logon_;
  TradeFrameSplitter splitter_;
  std::mutex wake_lock_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
  // Last: destroyed first, so the loop has returned before the rest goes.
  AsyncActivity activity_;
};

CTradeSystemManager& CTradeSystemManager::instance() {
  static CTradeSystemManager client;
  return client;
}

CTradeSystemManager::CTradeSystemManager(TradeHubTimings timings, std::filesystem::path log_path)
    : timings_(timings), log_path_(std::move(log_path)) {}

CTradeSystemManager::~CTradeSystemManager() {
  // Jobs already posted to the user interface hold a weak pointer to this. Dropping it first makes
  // them return without touching the client.
  alive_.reset();
  // The logon thread is joined before the workers are stopped, since it may still be about to
  // create them.
  WaitForLogonThread();
  StopWorkers();
  std::lock_guard guard(send_lock_);
  if (socket_) socket_->shutdown(true, nullptr);
  socket_.reset();
}

void CTradeSystemManager::SetUserInterface(std::shared_ptr<TradeUserInterface> ui,
                                           std::shared_ptr<kit::UiDispatcher> dispatcher) {
  ui_ = std::move(ui);
  dispatcher_ = std::move(dispatcher);
}

void CTradeSystemManager::ExchangeSettings(kit::PropExchange& section) {
  // Exchanged through a copy, so that loaded values pass the check in SetOrderLimits before they
  // count.
  const OrderLimits defaults;
  OrderLimits limits = order_limits_;
  section.Exchange("MaxOrderQuantity", limits.max_quantity, defaults.max_quantity);
  section.Exchange("AskAgainOrderValue", limits.ask_again_value, defaults.ask_again_value);
  if (section.IsLoading()) SetOrderLimits(limits);
  if (section.IsLoading()) {
    std::string pass_phrase;
    section.Exchange("HubPassPhrase", pass_phrase);
    if (!pass_phrase.empty()) {
      SetPassPhrase(pass_phrase);
      wipe_secret(pass_phrase);
      // Remembers that the settings still hold the pass phrase. It stays there until FinishLogon
      // has stored it in the keyring, so a failed move does not lose it.
      pass_phrase_in_settings_ = true;
    }
    return;
  }
  // Once the keyring holds it, the settings' copy goes.
  if (!pass_phrase_in_settings_ && section.HasValue("HubPassPhrase")) {
    std::string none;
    section.Exchange("HubPassPhrase", none);
  }
}

OrderLimits CTradeSystemManager::GetOrderLimits() const { return order_limits_; }

void CTradeSystemManager::SetOrderLimits(const OrderLimits& limits) {
  // A limit that is no number above 0 (a hand-edited file) keeps the default.
  const OrderLimits defaults;
  // For example 250 is kept, while 0, -5, infinity and NaN give the default. Each limit is judged
  // by itself.
  const auto sane = [](double value, double fallback) {
    return std::isfinite(value) && value > 0 ? value : fallback;
  };
  order_limits_ = {sane(limits.max_quantity, defaults.max_quantity),
                   sane(limits.ask_again_value, defaults.ask_again_value)};
}

void CTradeSystemManager::SetKeyring(std::shared_ptr<kit::Keyring> keyring) {
  keyring_ = std::move(keyring);
}

kit::KeyringEntry CTradeSystemManager::PassPhraseEntry(const std::string& user_id,
                                                       const std::string& hub) {
  // The user and the hub address are both part of the key, so changing either looks up a different
  // entry.
  return {"trade hub pass phrase", user_id, hub};
}

void CTradeSystemManager::SetPassPhrase(std::string_view pass_phrase) {
  if (pass_phrase.empty()) {
    cipher_.reset();
    pass_phrase_.clear();
    return;
  }
  // The cipher is made first: if it rejects the pass phrase with an exception, pass_phrase_ is not
  // overwritten, and BeginLogon finds no cipher.
  cipher_.emplace(pass_phrase);
  pass_phrase_ = pass_phrase;
}

void CTradeSystemManager::SetHubAddress(std::string address) { hub_address_ = std::move(address); }

std::string CTradeSystemManager::GetHubAddress() const { return hub_address_; }

void CTradeSystemManager::Attach(CTradeSystemMsgListener* listener) {
  std::lock_guard guard(listeners_lock_);
  listeners_.push_back(listener);
}

void CTradeSystemManager::Detach(CTradeSystemMsgListener* listener) {
  std::lock_guard guard(listeners_lock_);
  std::erase(listeners_, listener);
}

void CTradeSystemManager::NotifyListeners(
    const std::function<void(CTradeSystemMsgListener&)>& call) {
  // Held during the calls, so a Detach from another thread waits for the round to end and its
  // listener is not called afterwards. A listener must therefore not wait for a thread that needs
  // this lock.
  std::lock_guard guard(listeners_lock_);
  // A copy: a listener may detach itself from its call.
  const std::vector<CTradeSystemMsgListener*> listeners = listeners_;
  for (CTradeSystemMsgListener* listener : listeners) {
    // Looks in the live list again, because an earlier call of this round may have detached a
    // listener that the copy still names.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
      call(*listener);
    }
  }
}

void CTradeSystemManager::PostToUi(std::function<void()> job) {
  std::shared_ptr<kit::UiDispatcher> dispatcher =
      dispatcher_ ? dispatcher_ : kit::UiDispatcher::Main();
  if (!dispatcher) {
    LOG4CPLUS_WARN(logger(), "No user-interface thread to show a trade hub reply on");
    return;
  }
  dispatcher->Post(std::move(job));
}

bool CTradeSystemManager::IsCurrentLogon(std::uint64_t logon) const {
  std::lock_guard guard(logon_lock_);
  return logon == logon_;
}

void CTradeSystemManager::EndLogon(std::uint64_t logon, const char* reason) {
  std::lock_guard guard(logon_lock_);
  // The number and the state are checked and changed under one lock. A worker of logon 3 that
  // fails when logon_ is already 4 changes nothing. Workers are not joined here, as this runs on
  // their own threads.
  if (logon != logon_ || login_state_ != kLoggedIn) return;
  login_state_ = kLoggedOut;
  LOG4CPLUS_INFO(logger(), "Trade hub logon ended: " << reason);
}

void CTradeSystemManager::SetLoginState(int state) {
  std::lock_guard guard(logon_lock_);
  login_state_ = state;
}

// Must not run on a worker's thread, which would then wait for its own end.
void CTradeSystemManager::StopWorkers() {
  // Stopping first, then releasing: both loops are woken before either is
  // waited for.
  if (heartbeat_) heartbeat_->Stop();
  if (reader_) reader_->Stop();
  heartbeat_.reset();
  reader_.reset();
}

bool CTradeSystemManager::SendOn(InetSocket& socket, std::string_view frame) {
  // Requests and heartbeats come from different threads. The lock is held for the whole frame so
  // that their bytes do not mix on the wire.
  std::lock_guard guard(send_lock_);
  if (frame.empty()) return true;
  BasicSocket::Error error;
  const unsigned int sent =
      socket.send_forcedly(frame.data(), static_cast<unsigned int>(frame.size()), &error);
  if (sent == frame.size()) return true;
  // Part of a frame is on the wire: the hub can no longer find the next one.
  LOG4CPLUS_WARN(logger(), "Trade hub send failed (" << error.what() << "); connection dropped");
  socket.shutdown(true, &error);
  return false;
}

bool CTradeSystemManager::Send(std::string_view frame) {
  std::shared_ptr<InetSocket> socket;
  {
    // Held just to copy the pointer, as SendOn takes the same lock itself. The copy keeps the
    // socket alive if a new logon replaces socket_ meanwhile.
    std::lock_guard guard(send_lock_);
    socket = socket_;
  }
  if (!socket) return false;
  return SendOn(*socket, frame);
}

// Does the whole logon on the caller's thread and returns once it is decided. An empty text means
// logged in, also when that was so before the call.
std::string CTradeSystemManager::Connect(const std::string& user_id, const std::string& password) {
  if (login_state_ == kLoggedIn) return {};
  WaitForLogonThread();
  if (std::string error = BeginLogon(user_id); !error.empty()) return error;
  std::string error = LogOnBlocking(password);
  FinishLogon(error);
  return error;
}

void CTradeSystemManager::ConnectInBackground(const std::string& user_id, std::string password,
                                              std::function<void(const std::string&)> done) {
  // An earlier background logon is waited for first: assigning to a std::thread that is still
  // joinable would end the program.
  WaitForLogonThread();
  std::string error;
  // The part that sets the user id and the cipher runs here, before the thread starts, so the
  // thread reads them without a lock.
  if (login_state_ != kLoggedIn) error = BeginLogon(user_id);
  if (login_state_ == kLoggedIn || !error.empty()) {
    wipe_secret(password);
    // Even when the outcome is known at once, the callback goes through the dispatcher, so callers
    // see one way of being told.
    PostToUi([done = std::move(done), error] { done(error); });
    return;
  }
  std::weak_ptr<int> alive = alive_;
  logon_thread_ = std::thread([this, alive, password = std::move(password),
                               done = std::move(done)]() mutable {
    std::string result = LogOnBlocking(password);
    wipe_secret(password);
    // FinishLogon runs in the posted job, not on the logon thread, and before the callback, which
    // then finds the keyring step done.
    PostToUi([this, alive, result, done = std::move(done)] {
      // A client that went meanwhile has nobody to tell.
      if (alive.expired()) return;
      FinishLogon(result);
      done(result);
    });
  });
}

bool CTradeSystemManager::IsConnecting() const { return connecting_.load(); }

void CTradeSystemManager::WaitForLogonThread() {
  if (logon_thread_.joinable()) logon_thread_.join();
}

std::string CTradeSystemManager::BeginLogon(const std::string& user_id) {
  user_id_ = user_id;
  // A pass phrase that is already set, for instance from the settings, comes before the keyring's.
  if (!cipher_ && keyring_) {
    if (auto kept = keyring_->Lookup(PassPhraseEntry(user_id, hub_address_))) {
      try {
        SetPassPhrase(*kept);
      } catch (const std::invalid_argument&) {
        // A damaged entry is no pass phrase.
      }
    }
  }
  if (!cipher_) return "The trade hub pass phrase is not configured";
  return {};
}

void CTradeSystemManager::FinishLogon(const std::string& error) {
  // The hub took the pass phrase: a copy still in the settings moves into
  // the keyring now.
  if (error.empty() && login_state_ == kLoggedIn && pass_phrase_in_settings_ && keyring_ &&
      keyring_->Store(PassPhraseEntry(user_id_, hub_address_), pass_phrase_).empty()) {
    pass_phrase_in_settings_ = false;
  }
}

// Returns an empty text on success, else the text for the user. The failures after the body is
// built leave the state logged out. It waits for the network, so ConnectInBackground gives it a
// thread.
std::string CTradeSystemManager::LogOnBlocking(const std::string& password) {
  connecting_ = true;
  // Clears the flag on each way out, early returns included, so IsConnecting cannot stay true.
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{connecting_};
  const std::string& user_id = user_id_;
  TradeBodyWriter body;
  std::string error;
  try {
    body.add("95", user_id).add("96", password).add("60", format_trade_time());
    // Checked before the old workers are stopped, so unusable input does not disturb an earlier
    // session.
    if (!body.ok()) return "The user id or password holds a character the trade hub cannot carry";

    // The workers of an earlier logon end before a new one can begin, so an
    // old reader never ends the new logon.
    StopWorkers();
    // Taken before the connect, so time spent connecting and sending is no longer available for
    // the wait for the reply.
    const auto deadline = std::chrono::steady_clock::now() + timings_.logon_timeout;
    auto socket = std::make_shared<InetSocket>(InetSocket::WAIT_SELECT);
    // Stays on the socket after the logon, where it limits how long the reader waits for a silent
    // hub.
    socket->set_opt(InetSocket::IO_TIMEOUT, static_cast<int>(timings_.io_timeout.count()), nullptr);
    BasicSocket::Error connect_error;
    if (hub_address_.empty() || !socket->connect(hub_address_, &connect_error)) {
      SetLoginState(kLoggedOut);
      return kCannotConnect;
    }
    {
      std::lock_guard guard(send_lock_);
      socket_ = socket;
    }
    if (!SendOn(*socket, BuildFrame("A", body.text(), true))) {
      SetLoginState(kLoggedOut);
      return kCannotConnect;
    }

    TradeFrameSplitter splitter(timings_.max_receive_bytes);
    std::vector<char> chunk(kReceiveChunk);
    const auto frame = read_frame(*socket, splitter, chunk, deadline);
    if (!frame) {
      socket->shutdown(true, &connect_error);
      SetLoginState(kLoggedOut);
      return "KX Trade-Hub did not answer the logon";
    }
    const TradeFieldList reply = parse_trade_body(unframe_logon_reply(*frame).value_or(""));
    const std::string* result = nullptr;
    // result points into reply, which must therefore outlive its use below. When a tag occurs
    // twice, the last one counts.
    for (const auto& field : reply) {
      if (field.tag == "3") result = &field.value;
      if (field.tag == "4") client_selection_ = field.value == "Y";
    }
    if (result == nullptr || *result != kTradeResultOk) {
      if (result == nullptr) {
        error = "KX Trade-Hub answered the logon without a result";
      } else {
        error = trade_error_text(*result);
        // A code that the table does not know has an empty text, which the caller would read as
        // success; the code itself is named instead.
        if (error.empty()) error = "KX Trade-Hub refused the logon (code " + *result + ")";
      }
      socket->shutdown(true, &connect_error);
      SetLoginState(kLoggedOut);
      return error;
    }

    std::uint64_t logon = 0;
    {
      std::lock_guard guard(logon_lock_);
      // The number and the state change together, and before the workers start: Running checks
      // both, so a worker started earlier would end at once.
      logon = ++logon_;
      login_state_ = kLoggedIn;
    }
    heartbeat_ = std::make_shared<Worker>(*this, Worker::Kind::Heartbeat, socket, logon,
                                          TradeFrameSplitter(timings_.max_receive_bytes));
    // Bytes that came after the logon reply belong to the reader.
    reader_ =
        std::make_shared<Worker>(*this, Worker::Kind::Reader, socket, logon, std::move(splitter));
    // These must follow the change of state, since SendRequest would otherwise ask for a logon.
    // Their replies come through the reader started above.
    RequestAccountList();
    RequestOrderList();
    return {};
  } catch (const std::exception& e) {
    LOG4CPLUS_WARN(logger(), "Trade hub logon failed: " << e.what());
    SetLoginState(kLoggedOut);
    return error.empty() ? std::string("The logon to KX Trade-Hub failed: ") + e.what() : error;
  }
}

bool CTradeSystemManager::Logout() {
  // A logon under way ends first: its workers are then in place to stop.
  WaitForLogonThread();
  // Already logged out counts as success, and nothing is sent.
  if (login_state_ == kLoggedOut) return true;
  TradeBodyWriter body;
  try {
    body.add("95", user_id_).add("60", format_trade_time());
    // A logout that cannot be sent does not stop the local one: the state changes below in either
    // case.
    Send(BuildFrame("5", body.text(), false));
  } catch (const std::exception& e) {
    LOG4CPLUS_WARN(logger(), "Trade hub logout not sent: " << e.what());
  }
  SetLoginState(kLoggedOut);
  // Just the heartbeat is woken from its sleep. The reader sees the new state when its current
  // receive returns, and StopWorkers later joins both.
  if (heartbeat_) heartbeat_->Wake();
  return true;
}

bool CTradeSystemManager::ShowLoginDialog() {
  // A session that is not logged out passes without a dialog. This is what lets requests on a live
  // logon go straight through.
  if (login_state_ != kLoggedOut) return true;
  if (!ui_) return false;
  // The dialog's answer alone is not enough: the logon may have ended again by the time it closes.
  return ui_->RunLoginDialog() && login_state_ == kLoggedIn;
}

void CTradeSystemManager::SetHideOrderConfirmation(bool hide) {
  if (hide_confirmation_ == hide) return;
  // Written when the setting really changes, so repeated calls with the same value leave no
  // entries.
  LogMessage(hide ? "Hide Confirmation Order Dialog" : "Show Confirmation Order Dialog");
  hide_confirmation_ = hide;
}

TradeAccount CTradeSystemManager::GetAccount(const std::string& account_code) const {
  std::lock_guard guard(data_lock_);
  const auto it = accounts_.find(account_code);
  return it == accounts_.end() ? TradeAccount{} : it->second;
}

TradeAccountMap CTradeSystemManager::GetAccounts() const {
  std::lock_guard guard(data_lock_);
  return accounts_;
}

// Both parts of the key must match. If no order does, the result is an order with empty texts,
// which a caller can tell by its empty cl_ord_id.
TradeOrder CTradeSystemManager::FindOrder(const std::string& cl_ord_id,
                                          const std::string& security_desc) const {
  std::lock_guard guard(data_lock_);
  for (const auto& order : orders_) {
    if (order.cl_ord_id == cl_ord_id && order.security_desc == security_desc) return order;
  }
  return {};
}

TradeOrderList CTradeSystemManager::GetOrders() const {
  // Returns a copy made under the lock, as the other getters of stored data do, so callers can use
  // it while the reader changes the original.
  std::lock_guard guard(data_lock_);
  return orders_;
}

TradeAccountSummary CTradeSystemManager::GetAccountSummary() const {
  std::lock_guard guard(data_lock_);
  return summary_;
}

TradePositionList CTradeSystemManager::GetClosedPositions() const {
  std::lock_guard guard(data_lock_);
  return closed_positions_;
}

TradePositionList CTradeSystemManager::GetActivePositions() const {
  std::lock_guard guard(data_lock_);
  return active_positions_;
}

TradeOrderRowMap CTradeSystemManager::GetOrderRows() const {
  std::lock_guard guard(data_lock_);
  return order_rows_;
}

std::string CTradeSystemManager::FormatSymbolCaption(const std::string& code,
                                                     const std::string& name) {
  return code + " - " + name;
}

const std::map<std::string, CTradeSystemManager::ReplyHandler, std::less<>>&
CTradeSystemManager::trade_reply_handlers() {
  // Keyed by the frame's type. The handlers have one signature and take the fields of a single
  // record, so a new reply type needs an entry here and, if listeners should hear of it, a case in
  // NotifyAfterFrame.
  static const std::map<std::string, ReplyHandler, std::less<>> table = {
      {"8", &CTradeSystemManager::OnExecutionReport},
      {"D", &CTradeSystemManager::OnNewOrderReply},
      {"G", &CTradeSystemManager::OnReplaceReply},
      {"F", &CTradeSystemManager::OnCancelReply},
      {"6", &CTradeSystemManager::OnChangePasswordReply},
      {"L", &CTradeSystemManager::OnAccountListReply},
      {"S", &CTradeSystemManager::OnAccountSummaryReply},
      {"T", &CTradeSystemManager::OnPositionsTReply},
      {"O", &CTradeSystemManager::OnPositionsOReply},
      {"P", &CTradeSystemManager::OnOrderListReply},
  };
  return table;
}

void CTradeSystemManager::DispatchMessage(std::string_view frame) {
  const auto unframed = unframe_trade_frame(frame);
  // The exception is caught in ReadLoop, which then ends the logon.
  if (!unframed) throw std::out_of_range("empty frame from the trade hub");
  // Heartbeat frames carry nothing to store or to tell the listeners.
  if (unframed->type == "0") return;
  const auto& handlers = trade_reply_handlers();
  const auto handler = handlers.find(unframed->type);
  for (std::string_view record : unframed->records) {
    const TradeFieldList fields = parse_trade_body(record);
    if (handler != handlers.end()) (this->*(handler->second))(fields);
  }
  // Once per frame, after its last record: a "T" frame of 50 positions gives one call with the
  // full list, not 50 calls with growing ones.
  NotifyAfterFrame(unframed->type);
}

void CTradeSystemManager::NotifyAfterFrame(std::string_view type) {
  // Keeps front() off an empty type, and keeps a longer type from being taken for its first
  // letter.
  if (type.size() != 1) return;
  switch (type.front()) {
    case 'S': {
      // The copy is made and data_lock_ released before the listeners are called, here and in the
      // cases below, so a listener can call the getters itself.
      const TradeAccountSummary summary = GetAccountSummary();
      NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnAccountSummary(summary); });
      break;
    }
    case 'T': {
      const TradePositionList positions = GetClosedPositions();
      NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnClosedPositions(positions); });
      break;
    }
    case 'O': {
      const TradePositionList positions = GetActivePositions();
      NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnActivePositions(positions); });
      break;
    }
    case 'P': {
      const TradeOrderRowMap rows = GetOrderRows();
      NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnOrderRows(rows); });
      break;
    }
    case '8': {
      const TradeOrderList orders = GetOrders();
      NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnOrderList(orders); });
      break;
    }
    default:
      break;
  }
}

std::string CTradeSystemManager::BuildFrame(std::string_view type, const std::string& body,
                                            bool encrypt) {
  // Logs new, cancel and replace bodies before encryption and before sending, so the log also
  // holds orders whose send then failed. Logon and password bodies are of other types and stay
  // out.
  if (type == "D" || type == "F" || type == "G") LogMessage(body);
  if (!encrypt) return build_trade_frame(type, body);
  // Refuses rather than sending the body in plain form. SendRequest and LogOnBlocking turn the
  // exception into an error text.
  if (!cipher_) throw std::logic_error("the trade hub pass phrase is not configured");
  return build_trade_frame(type, cipher_->Encrypt(body));
}

void CTradeSystemManager::LogMessage(std::string_view text) {
  std::shared_ptr<TradeLogFile> log;
  {
    std::lock_guard guard(log_lock_);
    // The log is made at the first entry. If that fails, log_ stays empty and the next entry tries
    // again.
    if (!log_) {
      try {
        log_ = std::make_shared<TradeLogFile>(log_path_.empty() ? TradeLogFile::DefaultPath()
                                                                : log_path_);
      } catch (const std::exception& e) {
        LOG4CPLUS_WARN(logger(), "No trade log: " << e.what());
        return;
      }
    }
    log = log_;
  }
  // Outside log_lock_, since Append has a lock of its own and file writing should not hold up the
  // lookup.
  log->Append(text);
}

// The common path of the requests: make sure of a logon, build the body, frame it, clear the old
// data, send. An empty return means sent; the reply comes separately on the reader thread.
std::string CTradeSystemManager::SendRequest(std::string_view type, bool encrypt,
                                             const std::function<void(TradeBodyWriter&)>& build,
                                             const std::function<void()>& clear) {
  if (!ShowLoginDialog()) return "Not logged in to KX Trade-Hub";
  std::string frame;
  try {
    TradeBodyWriter body;
    build(body);
    // A body the writer could not take ends the request here, before the log, the stored data or
    // the socket is touched.
    if (!body.ok()) return body.error();
    frame = BuildFrame(type, body.text(), encrypt);
  } catch (const std::exception& e) {
    return std::string("The request cannot be made: ") + e.what();
  }
  if (clear) {
    // After framing, so a request that cannot be built leaves the stored data alone, and before
    // sending, so a quick reply is not wiped. When the send itself fails, the old data is already
    // gone.
    std::lock_guard guard(data_lock_);
    clear();
  }
  if (!Send(frame)) return "The request could not be sent to KX Trade-Hub";
  return {};
}

}  // namespace trading
