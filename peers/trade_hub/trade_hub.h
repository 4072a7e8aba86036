#pragma once
// The trade-hub stand-in: it listens on 127.0.0.1 and speaks the hub's
// framing, tag=value bodies and encryption. It decrypts logons and checks
// them against its users, and answers every request type of the client: new,
// replace and cancel orders with their replies and execution reports, the
// account list, the order list, the account summary, closed and active
// positions and the password change. It keeps an order book per user, and
// positions per account from the fills.
//
// Orders: market orders ("1", "K") fill at once; the others rest until fill()
// fills them wholly or in part. Every fill sends an execution report. An
// accepted logon is followed by an execution report of each of the user's
// orders, so that a new session starts from the day's book.
//
// Each answer to one request goes out in one write, so the client reads a
// reply and its execution report as two frames in one read. Replies with
// several records (accounts, order rows, positions) carry them all in one
// frame unless records_per_frame says otherwise. On request the hub stays
// silent, drops connections, or writes frames in small chunks.
//
// All sessions run on one network thread; the public calls may come from
// any thread and return once the network thread has done their work.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peers {

struct TradeHubOptions {
  std::uint16_t port = 0;            // 0: the system picks a free port (see port())
  std::string pass_phrase;           // the body key; required
  std::filesystem::path users_file;  // empty: only users added with add_user()
  // The hub's own heartbeats, which keep a logon alive; 0 sends none.
  std::chrono::milliseconds heartbeat_interval{5000};
  // A session whose unfinished incoming frame grows past this is dropped.
  std::size_t max_frame_bytes = 1024 * 1024;
  // Pause between the chunks of a split write.
  std::chrono::milliseconds split_pause{2};
};

// A request the hub received, its body decrypted when it was encrypted.
struct TradeHubRequest {
  std::string type;
  std::string body;
};

// One order of the hub's book.
struct TradeHubOrder {
  std::string user_id;
  std::string account;
  std::string cl_ord_id;
  std::string order_id;
  std::string symbol;
  std::string security_id;  // tag "48": the contract's code, as the data server names it
  std::string security_desc;
  std::string side;  // "1" buy, "2" sell
  std::string type;  // tag "40"
  std::string time_in_force;
  std::string price;
  long long quantity = 0;
  long long filled = 0;
  std::string status;  // tag "39"
  // The last fill: its quantity and price (tags "32" and "31" of every
  // report of the order once it has one).
  long long last_quantity = 0;
  std::string last_price;
};

// What the hub's fills hold of one contract in one account.
struct TradeHubPosition {
  std::string account;
  std::string symbol;
  std::string security_desc;
  long long bought = 0;
  long long sold = 0;
  double bought_value = 0;
  double sold_value = 0;
  std::string last_price;
};

// Everything a trader's day changes at the hub: the orders, the positions
// their fills made, and each user's password as the user last set it.
struct TradeHubBook {
  std::vector<TradeHubOrder> orders;
  std::vector<TradeHubPosition> positions;
  std::vector<std::pair<std::string, std::string>> passwords;  // (user, password)
  std::uint64_t next_order = 1;
  std::uint64_t next_exec = 1;
};

class TradeHub {
 public:
  // Loads the users file (std::runtime_error naming a bad line);
  // std::invalid_argument without a pass phrase. Does not listen yet.
  explicit TradeHub(TradeHubOptions options);
  ~TradeHub();
  TradeHub(const TradeHub&) = delete;
  TradeHub& operator=(const TradeHub&) = delete;

  // Listens on 127.0.0.1 and starts the network thread; std::runtime_error
  // when the port cannot be bound.
  void start();
  // Closes every session and joins the network thread. Idempotent.
  void stop();
  std::uint16_t port() const;
  // "127.0.0.1:<port>"
  std::string address() const;

  void add_user(std::string user_id, std::string password, std::vector<std::string> accounts);
  // The user's current password (after password changes); empty when unknown.
  std::string password_of(const std::string& user_id) const;

  // ---- Orders ---------------------------------------------------------------
  // Puts an order into the book as it stands (its status, its filled part);
  // an empty order id is given one. The user's sessions learn of it at their
  // next logon. std::invalid_argument for an unknown user, an account that is
  // not the user's, or a client order id already in the book.
  void add_order(TradeHubOrder order);
  // A day's book for the user across their accounts: market-5 futures
  // orders, one of each status the trading window tells apart (new,
  // partly filled, filled, cancelled, replaced, rejected, expired, pending
  // new, pending cancel, pending replace). std::invalid_argument for an
  // unknown user.
  // The demo also gives each account positions (open and closed) and
  // figures of its own.
  void add_demo_orders(const std::string& user_id);
  // Figures of the account's summary "S" by tag ("5011" to "5022"), sent as
  // given in place of the computed ones.
  void set_summary(const std::string& account,
                   std::vector<std::pair<std::string, std::string>> figures);
  std::vector<TradeHubOrder> orders(const std::string& user_id) const;
  // Fills `quantity` more of a resting order at `price` and sends its
  // execution report ("1" partly, "2" wholly filled) to the user's sessions.
  // False for an unknown or closed order or a quantity beyond what is left.
  bool fill(const std::string& cl_ord_id, long long quantity, const std::string& price);

  // ---- Kept across restarts --------------------------------------------------
  TradeHubBook book() const;
  // Puts the book in place of the hub's orders and positions, and gives its
  // users their passwords (users the hub does not know are passed over).
  void restore(TradeHubBook book);
  // `keep` gets the whole book on the network thread after each change of it
  // (an order placed, replaced, cancelled or filled, a password changed).
  void keep_book(std::function<void(const TradeHubBook&)> keep);

  // ---- Behaviour on request -------------------------------------------------
  // Silent: reads everything, answers nothing, sends no heartbeats.
  void set_silent(bool silent);
  // Writes every frame in chunks of this many bytes (0: whole writes).
  void set_split(std::size_t chunk_bytes);
  // Records per frame in replies of several records (0: all in one frame).
  void set_records_per_frame(std::size_t records);
  // Replaces the body of the logon reply for accepted logons (empty: normal).
  void set_logon_reply(std::string body);
  // Closes every connection.
  void drop_all();
  // Writes the bytes as they are to every logged-on session.
  void send_raw(std::string bytes);

  // ---- What tests wait for --------------------------------------------------
  std::size_t session_count() const;
  bool wait_for_sessions(std::size_t count, std::chrono::milliseconds limit) const;
  std::vector<TradeHubRequest> received() const;
  // Waits until `count` requests of the type arrived in all.
  bool wait_for_requests(const std::string& type, std::size_t count,
                         std::chrono::milliseconds limit) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
