// The client of the broker's trade hub: one TCP connection per logon, the
// logon and logout, a heartbeat and a reader worker while logged on, the
// hub's answers (accounts, summary, positions, orders) kept in memory, the
// order and account requests, and the listeners told of new data.
//
// Threads: the user-interface thread calls Connect, Logout, the requests, the
// accessors and the flags; the heartbeat worker sends on the same connection;
// the reader worker runs the reply handlers and then the listeners. Whole
// frames are written under one lock, so frames of two threads never
// interleave. The containers are guarded by a lock of their own: accessors
// return copies, and listeners receive a snapshot taken after the frame, so
// nothing is ever read half-updated. Every logon has a number; workers carry
// the number of their logon and can end only that one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/keyring.h"
#include "qv_orbisk/trading/trade_crypto.h"
#include "qv_orbisk/trading/trade_records.h"
#include "qv_orbisk/trading/trade_user_interface.h"
#include "qv_orbisk/trading/trade_wire.h"

class InetSocket;

namespace kit {
class PropExchange;
class UiDispatcher;
}  // namespace kit

namespace trading {

class TradeLogFile;

// Told of new data on the reader thread, with a snapshot that stays valid for
// the call; a listener that changes windows posts that work to the
// user-interface thread.
class CTradeSystemMsgListener {
 public:
  virtual ~CTradeSystemMsgListener() = default;
  virtual void OnAccountSummary(const TradeAccountSummary& summary) = 0;
  virtual void OnClosedPositions(const TradePositionList& positions) = 0;
  virtual void OnActivePositions(const TradePositionList& positions) = 0;
  virtual void OnOrderRows(const TradeOrderRowMap& rows) = 0;
  virtual void OnOrderList(const TradeOrderList& orders) = 0;
  // The hub refused a new, replace or cancel order ("D", "G", "F"): the type
  // and the text of its error code.
  virtual void OnRequestRefused(const std::string& type, const std::string& text) {
    (void)type;
    (void)text;
  }
  // The hub answered a password change: the empty text when it was made,
  // else why not. True when the listener shows that answer itself (a dialog
  // waiting for it), so that no box repeats it.
  virtual bool OnPasswordChangeReply(const std::string& error) {
    (void)error;
    return false;
  }
};

// The trading options' guards against a fat finger (section "TradeSystem"):
// the most lots one order may hold, and the order value above which the
// dialog asks again, naming the value.
struct OrderLimits {
  double max_quantity = 10000;
  double ask_again_value = 1000000;
  bool operator==(const OrderLimits&) const = default;
};

// Time-outs and limits; tests shorten them.
struct TradeHubTimings {
  // Every receive and send waits at most this long; a reader that hears
  // nothing for this long ends the logon.
  std::chrono::milliseconds io_timeout{15000};
  // The whole logon (the request out, the reply in) ends within this, however
  // the hub spreads its bytes.
  std::chrono::milliseconds logon_timeout{15000};
  std::chrono::milliseconds heartbeat_interval{10000};
  // Bytes held without a frame end before the connection is dropped.
  std::size_t max_receive_bytes = 4 * 1024 * 1024;
};

// The values of a new or replaced order, as the order dialogs give them.
struct TradeOrderRequest {
  std::string account;
  std::string quantity;
  std::string order_type_code;  // tag "40"
  std::string price;
  std::string side_code;  // "1" buy, "2" sell
  std::string symbol;
  std::string time_in_force_text;  // a text of trade_time_in_force_codes()
  std::string stop_price;
  std::string security_desc;
  std::string min_quantity;  // sent for "Fill And Kill" only
  std::string security_type;
  std::string expiry_date;  // sent for "Good Till Date (GTD)" only
  int market_id = 0;
  bool force_sell = false;
};

// The order a cancel refers to, from the order list.
struct TradeCancelRequest {
  std::string cl_ord_id;
  std::string account;
  std::string order_id;
  std::string side_code;
  std::string symbol;
  std::string security_desc;
  std::string security_type;
};

class CTradeSystemManager {
 public:
  static constexpr int kLoggedIn = 1;
  static constexpr int kLoggedOut = 2;

  using ReplyHandler = void (CTradeSystemManager::*)(const TradeFieldList&);

  // The process-wide client, made on first use.
  static CTradeSystemManager& instance();

  // A log path that is empty means TradeLogFile::DefaultPath() at first use.
  explicit CTradeSystemManager(TradeHubTimings timings = {}, std::filesystem::path log_path = {});
  // Ends the workers (waiting for them) and closes the connection.
  ~CTradeSystemManager();
  CTradeSystemManager(const CTradeSystemManager&) = delete;
  CTradeSystemManager& operator=(const CTradeSystemManager&) = delete;

  // ---- Wiring (user-interface thread, before the first logon) -----------------
  // The windows behind the dialogs, and the dispatcher of their thread (the
  // main dispatcher when none is given).
  void SetUserInterface(std::shared_ptr<TradeUserInterface> ui,
                        std::shared_ptr<kit::UiDispatcher> dispatcher = nullptr);
  // Loads or stores the trading settings in their section, "TradeSystem"
  // (trade_system_name), which the caller opens. The hub's
  // pass phrase (no built-in value: without one no logon is made) is kept in
  // the keyring, under the trading user and the hub's address; a
  // "HubPassPhrase" of the settings (a deployment's, or an older file's) is
  // read, moved into the keyring at the next accepted logon, and emptied in
  // the settings at the next store after that. Storing never writes it.
  void ExchangeSettings(kit::PropExchange& section);
  void SetPassPhrase(std::string_view pass_phrase);
  // The keyring the pass phrase is kept in (none: only the settings' one).
  void SetKeyring(std::shared_ptr<kit::Keyring> keyring);
  static kit::KeyringEntry PassPhraseEntry(const std::string& user_id, const std::string& hub);
  // Host and port joined by a colon: the one the data-server login gave.
  void SetHubAddress(std::string address);
  std::string GetHubAddress() const;

  void Attach(CTradeSystemMsgListener* listener);
  // Returns after a notification in progress has ended, so that the listener
  // may be destroyed then (not to be called from a listener on another one).
  void Detach(CTradeSystemMsgListener* listener);

  // ---- Logon ------------------------------------------------------------------
  // Connects and logs on; blocks for the connection and the logon reply. The
  // empty text exactly when logged on afterwards, else what went wrong.
  std::string Connect(const std::string& user_id, const std::string& password);
  // Connect for a window that keeps painting meanwhile: the keyring is asked
  // here, the connection and the logon reply are awaited on a worker thread,
  // and `done` gets Connect's text on the user-interface thread (through the
  // dispatcher of SetUserInterface). A logon still in progress is waited for
  // first. The password is wiped once sent.
  void ConnectInBackground(const std::string& user_id, std::string password,
                           std::function<void(const std::string&)> done);
  // True while a logon waits for the hub.
  bool IsConnecting() const;
  // Sends the logout when logged on and marks the client logged out; the
  // workers end at their next turn. Always true.
  bool Logout();
  // True at once when logged on; otherwise runs the login dialog and is true
  // only when it ended with a logon.
  bool ShowLoginDialog();
  int GetLoginState() const { return login_state_.load(); }
  void SetLoginState(int state);
  bool CanSelectClient() const { return client_selection_.load(); }
  const std::string& GetUserId() const { return user_id_; }

  // Sends one whole frame under the write lock: false without a connection or
  // when not every byte went out (the connection is then dropped, as the hub
  // would see half a frame); true for an empty frame.
  bool Send(std::string_view frame);

  // ---- Flags and accessors ------------------------------------------------------
  bool IsOrderConfirmationHidden() const { return hide_confirmation_.load(); }
  // A change is written to the trade log first; the same value writes nothing.
  void SetHideOrderConfirmation(bool hide);
  // The order dialogs' guards, loaded and stored by ExchangeSettings
  // ("MaxOrderQuantity", "AskAgainOrderValue"); a stored value of 0 or below,
  // or none, keeps the default. User-interface thread.
  OrderLimits GetOrderLimits() const;
  void SetOrderLimits(const OrderLimits& limits);

  TradeAccount GetAccount(const std::string& account_code) const;
  TradeAccountMap GetAccounts() const;
  // The first order with both identifiers, or an empty order.
  TradeOrder FindOrder(const std::string& cl_ord_id, const std::string& security_desc) const;
  TradeOrderList GetOrders() const;
  TradeAccountSummary GetAccountSummary() const;
  TradePositionList GetClosedPositions() const;
  TradePositionList GetActivePositions() const;
  TradeOrderRowMap GetOrderRows() const;
  static std::string FormatSymbolCaption(const std::string& code, const std::string& name);

  // Unframes one received frame, runs the reply handlers of its records and
  // tells the listeners. std::out_of_range for an empty frame.
  void DispatchMessage(std::string_view frame);
  // Appends one entry to the trade log.
  void LogMessage(std::string_view text);

  // ---- Orders (user-interface thread) -------------------------------------------
  // Each returns the empty text when the request was sent, else why not.
  std::string PlaceOrder(const TradeOrderRequest& order);
  // Replaces the order (cl_ord_id, order_id) of the order list.
  std::string ReplaceOrder(const std::string& cl_ord_id, const std::string& order_id,
                           const TradeOrderRequest& order);
  std::string CancelOrder(const TradeCancelRequest& order);
  // Opens the new-order dialog when logged on, else offers to open the
  // trading window (which logs on).
  void ShowNewOrderDialog(const std::string& instrument_code, const std::string& side_text,
                          double price, double quantity, int order_type_index);
  // The same with every initial value, the client among them.
  void ShowNewOrderDialog(const NewOrderDialogValues& values);

  // ---- Accounts and positions (user-interface thread) -----------------------------
  std::string RequestAccountList();
  std::string RequestOrderList();
  std::string RequestAccountSummary(const std::string& account_code);
  std::string RequestPositionsT(const std::string& account_code);
  std::string RequestPositionsO(const std::string& account_code);
  std::string ChangePassword(const std::string& old_password, const std::string& new_password);

  // ---- Reply handlers (reader thread), one record each ---------------------------
  void OnExecutionReport(const TradeFieldList& fields);
  void OnNewOrderReply(const TradeFieldList& fields);
  void OnReplaceReply(const TradeFieldList& fields);
  void OnCancelReply(const TradeFieldList& fields);
  void OnChangePasswordReply(const TradeFieldList& fields);
  void OnAccountListReply(const TradeFieldList& fields);
  void OnAccountSummaryReply(const TradeFieldList& fields);
  void OnPositionsTReply(const TradeFieldList& fields);
  void OnPositionsOReply(const TradeFieldList& fields);
  void OnOrderListReply(const TradeFieldList& fields);

  // Message type -> reply handler.
  static const std::map<std::string, ReplyHandler, std::less<>>& trade_reply_handlers();

  class Worker;

 private:
  // Frames a body, encrypted when asked; order bodies are logged first.
  std::string BuildFrame(std::string_view type, const std::string& body, bool encrypt);
  // The common road of every request: the logon check (which may run the
  // login dialog), the body, the frame, emptying the request's container and
  // the send. The empty text when it was sent.
  std::string SendRequest(std::string_view type, bool encrypt,
                          const std::function<void(TradeBodyWriter&)>& build,
                          const std::function<void()>& clear = {});
  bool SendOn(InetSocket& socket, std::string_view frame);
  // Ends the workers of earlier logons, waiting for them.
  void StopWorkers();
  // The halves of Connect: the user id and the pass phrase (user-interface
  // thread), the connection and the logon (any thread, blocking), and the
  // pass phrase kept once the hub took it (user-interface thread).
  std::string BeginLogon(const std::string& user_id);
  std::string LogOnBlocking(const std::string& password);
  void FinishLogon(const std::string& error);
  void WaitForLogonThread();
  // The logon with this number ends, unless a later one has begun.
  void EndLogon(std::uint64_t logon, const char* reason);
  bool IsCurrentLogon(std::uint64_t logon) const;
  void OnOrderReply(std::string_view type, const TradeFieldList& fields);
  void NotifyAfterFrame(std::string_view type);
  void NotifyListeners(const std::function<void(CTradeSystemMsgListener&)>& call);
  void PostToUi(std::function<void()> job);

  friend class Worker;

  const TradeHubTimings timings_;
  std::filesystem::path log_path_;
  std::shared_ptr<TradeLogFile> log_;  // made at first use
  std::mutex log_lock_;

  // Owner thread only.
  std::string user_id_;
  std::string hub_address_;
  std::optional<TradeCipher> cipher_;
  std::string pass_phrase_;
  // The pass phrase came from the settings and is not in the keyring yet.
  bool pass_phrase_in_settings_ = false;
  std::shared_ptr<kit::Keyring> keyring_;
  std::shared_ptr<TradeUserInterface> ui_;
  std::shared_ptr<kit::UiDispatcher> dispatcher_;

  std::atomic<int> login_state_{kLoggedOut};
  std::atomic<bool> client_selection_{false};
  std::atomic<bool> hide_confirmation_{false};
  OrderLimits order_limits_;

  // The logon number and its state change together under this lock.
  mutable std::mutex logon_lock_;
  std::uint64_t logon_ = 0;

  // Guards the socket of the last logon and every write on a connection.
  std::mutex send_lock_;
  std::shared_ptr<InetSocket> socket_;

  std::shared_ptr<Worker> heartbeat_;
  std::shared_ptr<Worker> reader_;

  // The hub's answers.
  mutable std::mutex data_lock_;
  TradeAccountSummary summary_;
  TradePositionList active_positions_;
  TradePositionList closed_positions_;
  TradeOrderList orders_;
  TradeOrderRowMap order_rows_;
  TradeAccountMap accounts_;

  std::recursive_mutex listeners_lock_;
  std::vector<CTradeSystemMsgListener*> listeners_;

  // The logon of ConnectInBackground; its answer is posted only while the
  // client is alive.
  std::atomic<bool> connecting_{false};
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::thread logon_thread_;
};

}  // namespace trading
