/*
 * Runs a loopback trade server whose clients log on, send order, account and position requests as
 * frames, and get replies and execution reports back. A Session cuts incoming bytes into frames
 * and passes each to Impl::handle_frame, which decrypts and records it, picks the answer by type
 * and queues the bytes on the session. Orders, positions, users and sessions sit in Impl without a
 * lock of their own, so the public methods reach them through run() on the server. The session
 * count and the recorded requests are the exception: watch_lock_ guards them so that callers can
 * wait on them. Changes to the book are passed on to the keep callback.
 */
#include "peers/trade_hub/trade_hub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/asio.hpp>

#include "peers/loopback_server.h"
#include "peers/trade_hub/hub_wire.h"
#include "peers/trade_hub/trade_hub_users.h"

namespace peers {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TradeBodyWriter = hub_wire::Body;
using TradeFieldList = hub_wire::Fields;

// The hub's clock runs 8 hours ahead of UTC: "YYYYMMDD-HH:MM:SS.mmm".
std::string hub_time() {
  // The shift is added before a UTC conversion, so the machine's own time zone plays no part:
  // 20:00:00 UTC on 7 March 2025 becomes "20250308-04:00:00.000". The clock is read in whole
  // seconds, which is why the milliseconds are a fixed ".000".
  const std::time_t now = std::time(nullptr) + 8 * 3600;
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H:%M:%S.000", &utc);
  return text;
}

std::string field(const TradeFieldList& fields, std::string_view tag) {
  return hub_wire::value_of(fields, tag);
}

// A positive whole quantity ("100" or "100.00"), or nothing.
std::optional<long long> quantity_of(const std::string& text) {
  // stod stops at the first character it can't use, so the count of used characters is compared
  // with the length: "100x" uses 3 of 4 and is refused. "100.5" fails the comparison with its
  // truncated value, "0" and "-5" fail the sign test, and an empty text makes stod throw.
  std::size_t used = 0;
  try {
    const double value = std::stod(text, &used);
    if (used != text.size() || value <= 0 ||
        value != static_cast<double>(static_cast<long long>(value))) {
      return std::nullopt;
    }
    return static_cast<long long>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Request types whose body arrives as ciphertext; the others are read as they come. It applies to
// requests only: the replies under these same types are framed in plain text.
bool is_encrypted(std::string_view type) {
  return type == "A" || type == "D" || type == "G" || type == "F" || type == "6";
}

// An order can be filled, replaced or cancelled only in these states, which the hub sets for an
// accepted, a partly filled and a replaced order. Every other status, including those only the
// demo book uses, is final here and leaves no remaining quantity in the reports.
bool is_open(const TradeHubOrder& order) {
  return order.status == "0" || order.status == "1" || order.status == "5";
}

// Buys and sells of one instrument of one account.
using Position = TradeHubPosition;

std::string amount(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

// Holds the hub's whole state and the answers to the requests. Sessions keep a plain reference to
// it, so they must all be closed before its members go.
class TradeHub::Impl {
 public:
  class Session;

  explicit Impl(TradeHubOptions options) : options_(std::move(options)), cipher_(check(options_)) {
    if (!options_.users_file.empty()) users_ = TradeHubUsers::load(options_.users_file);
  }
  // Sessions are closed while the members still exist, because Session::close() calls back into
  // closed(), which uses the map, the mutex and the condition variable.
  ~Impl() { stop(); }

  // Runs within the initialiser list, so an empty pass phrase throws before the cipher is built.
  // The view it returns points into options_, not into the constructor's argument, which has been
  // moved from by then.
  static std::string_view check(const TradeHubOptions& options) {
    if (options.pass_phrase.empty())
      throw std::invalid_argument("the trade hub needs a pass phrase");
    return options.pass_phrase;
  }

  // The way in for the public methods: the job is handed to the server, and its result becomes the
  // result of the call.
  template <class F>
  auto run(F&& job) -> decltype(job()) {
    return server_.run(std::forward<F>(job));
  }

  // Returns what the predicate says at the end, so false means the limit passed first. The
  // predicate runs with watch_lock_ held and may therefore read only session_count_ and received_,
  // the two members that lock guards.
  template <class Pred>
  bool wait(std::chrono::milliseconds limit, Pred pred) const {
    std::unique_lock lock(watch_lock_);
    return watch_.wait_for(lock, limit, pred);
  }

  void start();
  void stop();
  void handle_frame(Session& session, std::string_view frame);
  void closed(Session& session);
  // Keeps the request for received() and wakes those waiting in wait(). The body is already
  // decrypted here, and empty if it could not be.
  void record(std::string type, std::string body) {
    {
      std::lock_guard lock(watch_lock_);
      received_.push_back({std::move(type), std::move(body)});
    }
    watch_.notify_all();
  }

  // Frames of one reply: the records in frames of records_per_frame.
  std::string frames(std::string_view type, const std::vector<std::string>& records) const {
    // A limit of 0 means no limit. With a limit of 2, five records go out as frames of 2, 2 and 1,
    // all of the same type and joined in one string, so nothing else can be queued between them.
    if (records_per_frame_ == 0 || records.size() <= records_per_frame_) {
      return hub_wire::frame(type, records);
    }
    std::string out;
    for (std::size_t at = 0; at < records.size(); at += records_per_frame_) {
      const auto end = records.begin() + std::min(records.size(), at + records_per_frame_);
      out += hub_wire::frame(type, std::vector<std::string>(records.begin() + at, end));
    }
    return out;
  }

  // Not const, since each report takes the next execution number, even one that only repeats the
  // state of an order.
  std::string execution_report(const TradeHubOrder& order, std::string_view exec_type,
                               long long last_qty, const std::string& last_price);
  void send_to_user(const std::string& user_id, const std::string& bytes);
  void apply_fill(TradeHubOrder& order, long long quantity, const std::string& price);
  // Adds a fill to the position of (account, symbol).
  void add_to_position(const std::string& account, const std::string& symbol,
                       const std::string& security_desc, const std::string& side,
                       long long quantity, const std::string& price);

  // Answers of the request types; each returns the bytes to write.
  std::string on_logon(Session& session, const TradeFieldList& fields);
  std::string on_new_order(Session& session, const TradeFieldList& fields);
  std::string on_replace(Session& session, const TradeFieldList& fields);
  std::string on_cancel(Session& session, const TradeFieldList& fields);
  std::string on_password(Session& session, const TradeFieldList& fields);
  std::string on_accounts(Session& session);
  std::string on_order_rows(Session& session);
  std::string on_summary(Session& session, const TradeFieldList& fields);
  std::string on_positions(Session& session, bool active, const TradeFieldList& fields);
  bool owns_account(const Session& session, const std::string& account) const;
  void add_order(TradeHubOrder order);
  TradeHubBook book() const;
  // Passes a fresh copy of the whole book, not just the change, and does nothing until keep_book()
  // has set a callback.
  void changed() {
    if (keep_) keep_(book());
  }
  std::function<void(const TradeHubBook&)> keep_;

  // First: the sessions' sockets and timers live on its context.
  LoopbackServer server_;
  // Must stay ahead of cipher_: members are initialised in the order of declaration, and the
  // cipher is built from the pass phrase held here.
  TradeHubOptions options_;
  hub_wire::BodyCipher cipher_;
  TradeHubUsers users_;
  std::vector<TradeHubOrder> orders_;
  // The passwords users set at the hub, by user.
  std::map<std::string, std::string> changed_passwords_;
  // Contracts that share a symbol share an entry. The key is what counts for account and symbol,
  // as add_to_position() does not set those two fields in the value.
  std::map<std::pair<std::string, std::string>, Position> positions_;  // (account, symbol)
  // Figures of the account summary given by set_summary, by account and tag.
  std::map<std::string, std::map<std::string, std::string>> summaries_;
  // Owns the sessions together with the handlers still pending, each of which holds a shared
  // pointer of its own.
  std::map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  std::uint64_t next_session_ = 1;
  std::uint64_t next_order_ = 1;
  std::uint64_t next_exec_ = 1;
  bool silent_ = false;
  // Bytes per write, or 0 to send each answer whole.
  std::size_t split_ = 0;
  std::size_t records_per_frame_ = 0;
  std::string logon_reply_;

  mutable std::mutex watch_lock_;
  mutable std::condition_variable watch_;
  // Kept beside sessions_ so that it can be read under watch_lock_ alone, without a job on the
  // server.
  std::size_t session_count_ = 0;
  std::vector<TradeHubRequest> received_;
};

// One client connection: frames cut at their end byte, answers queued in order.
class TradeHub::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& hub, tcp::socket socket, std::uint64_t id)
      : hub_(hub),
        socket_(std::move(socket)),
        pause_(hub.server_.io()),
        heartbeat_(hub.server_.io()),
        id_(id),
        splitter_(hub.options_.max_frame_bytes) {}

  std::uint64_t id() const { return id_; }

  void begin() {
    boost::system::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    read_more();
  }

  // Starts the hub's heartbeats once the session has logged on.
  void start_heartbeats() {
    // An interval of zero or less turns the heartbeats off. Otherwise the first one goes out a
    // full interval after the logon.
    if (hub_.options_.heartbeat_interval.count() <= 0) return;
    // Setting the expiry cancels a wait that is still pending, and its handler then returns on the
    // error. A second logon on the same session thus restarts the interval instead of running two
    // chains side by side.
    heartbeat_.expires_after(hub_.options_.heartbeat_interval);
    auto self = shared_from_this();
    heartbeat_.async_wait([this, self](const boost::system::error_code& error) {
      if (error || closed_) return;
      // While the hub is silent the timer keeps running but nothing is sent and the counter stands
      // still, so the numbers the client sees have no gap.
      if (!hub_.silent_) write(hub_wire::frame("0", std::to_string(heartbeats_++)));
      start_heartbeats();
    });
  }

  void write(std::string bytes) {
    // Empty answers must stop here: write_front() takes the front of the queue, and with nothing
    // pushed there might be none.
    if (closed_ || bytes.empty()) return;
    // With a split of 3, an answer of 8 bytes is queued as pieces of 3, 3 and 2.
    const std::size_t chunk = hub_.split_ == 0 ? bytes.size() : hub_.split_;
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
      out_.push_back(bytes.substr(at, chunk));
    // Only one write may be under way on the socket. If one is, its handler goes on to the pieces
    // just queued.
    if (!writing_) write_front();
  }

  // May be called repeatedly, from a request, a failed read or write, or the hub; only the first
  // call acts. The flag is set before anything is cancelled, so handlers that complete afterwards
  // see it and leave the session alone.
  void close() {
    if (closed_) return;
    // hub_.closed() erases the map's pointer to this session, which could be the last one; this
    // copy keeps the object alive until the method returns.
    const auto keep_alive = shared_from_this();
    closed_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    pause_.cancel();
    heartbeat_.cancel();
    out_.clear();
    hub_.closed(*this);
  }

  std::string user_id;  // set by an accepted logon

 private:
  void read_more() {
    // The pointer captured by the handler keeps the session, and the buffer being read into, alive
    // until the read completes.
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(buffer_),
                            [this, self](const boost::system::error_code& error, std::size_t size) {
                              // An end of stream arrives as an error too, so a client that hangs
                              // up is removed by the same path.
                              if (error || closed_) return close();
                              splitter_.append(std::string_view(buffer_.data(), size));
                              while (auto frame = splitter_.next()) {
                                hub_.handle_frame(*this, *frame);
                                // A request can close the session, for instance one sent before
                                // the logon. The frames left in the reader are then dropped.
                                if (closed_) return;
                              }
                              // Checked after the complete frames have been handled, so good
                              // frames that came ahead of an overlong one are still answered.
                              if (splitter_.overflow()) return close();
                              read_more();
                            });
  }

  void write_front() {
    // Stays true through the pause between two pieces as well; otherwise a write() during the
    // pause would start a second chain and mix up the order.
    writing_ = true;
    auto self = shared_from_this();
    // The buffer refers to the string at the front of the queue, so that string is removed only
    // once the write has completed. Pushing more pieces at the back of a deque leaves it where it
    // is.
    asio::async_write(socket_, asio::buffer(out_.front()),
                      [this, self](const boost::system::error_code& error, std::size_t) {
                        if (error || closed_) return close();
                        out_.pop_front();
                        if (out_.empty()) {
                          writing_ = false;
                          return;
                        }
                        if (hub_.split_ == 0) return write_front();
                        // Chunks go out apart, so that the client's reads see them one by one.
                        pause_.expires_after(hub_.options_.split_pause);
                        pause_.async_wait([this, self](const boost::system::error_code& waited) {
                          if (!waited && !closed_) write_front();
                        });
                      });
  }

  Impl& hub_;
  tcp::socket socket_;
  asio::steady_timer pause_;
  asio::steady_timer heartbeat_;
  const std::uint64_t id_;
  hub_wire::FrameReader splitter_;
  std::array<char, 64 * 1024> buffer_{};
  std::deque<std::string> out_;
  bool writing_ = false;
  bool closed_ = false;
  long long heartbeats_ = 0;
};

void TradeHub::Impl::start() {
  // The handler runs for each accepted connection. The session is entered in the map and counted
  // before it begins to read, because closing it undoes both.
  server_.start(options_.port, [this](tcp::socket socket) {
    auto session = std::make_shared<Session>(*this, std::move(socket), next_session_++);
    sessions_.emplace(session->id(), session);
    {
      std::lock_guard lock(watch_lock_);
      ++session_count_;
    }
    watch_.notify_all();
    session->begin();
  });
}

void TradeHub::Impl::stop() {
  // Each close() erases its session from the map, so the loop takes the first one until none is
  // left; an iterator kept across the call would be invalid.
  server_.stop([this] {
    while (!sessions_.empty()) sessions_.begin()->second->close();
  });
}

// Called once per session, from its close(), which holds the pointer that keeps the session valid
// past the erase below.
void TradeHub::Impl::closed(Session& session) {
  {
    std::lock_guard lock(watch_lock_);
    --session_count_;
  }
  watch_.notify_all();
  sessions_.erase(session.id());
}

void TradeHub::Impl::handle_frame(Session& session, std::string_view frame) {
  const auto unframed = hub_wire::unframe(frame);
  if (!unframed) return;
  const std::string type(unframed->type);
  // Only the first record counts as the request's body; further records of the frame are ignored.
  std::string body =
      unframed->records.empty() ? std::string() : std::string(unframed->records.front());
  if (is_encrypted(type)) {
    // A body that does not decrypt is treated as an empty one. Its fields are then all empty, so
    // an order gets the usual refusal for want of a quantity.
    auto plain = cipher_.decrypt(body);
    body = plain ? std::move(*plain) : std::string();
  }
  // Recorded ahead of the silent check, so requests to a silent hub can still be waited for. Even
  // a logout goes unheeded while the hub is silent.
  record(type, body);
  if (silent_) return;
  const TradeFieldList fields = hub_wire::parse_record(body);
  // Handled before the test for a logged-on session, as this is the request that makes it one.
  if (type == "A") return session.write(on_logon(session, fields));
  if (type == "0") return;
  // Anything but a logon or a heartbeat needs a logged-on session.
  if (session.user_id.empty()) return session.close();
  if (type == "5") return session.close();
  std::string answer;
  if (type == "D" || type == "G" || type == "F" || type == "6") {
    answer = type == "D"   ? on_new_order(session, fields)
             : type == "G" ? on_replace(session, fields)
             : type == "F" ? on_cancel(session, fields)
                           : on_password(session, fields);
    // Runs after each of these four types, also when the request was refused, and before the
    // answer is queued. The keep callback thus has the new book before the client is told of the
    // change.
    changed();
  } else if (type == "L")
    answer = on_accounts(session);
  else if (type == "P")
    answer = on_order_rows(session);
  else if (type == "S")
    answer = on_summary(session, fields);
  else if (type == "T")
    answer = on_positions(session, false, fields);
  else if (type == "O")
    answer = on_positions(session, true, fields);
  else
    answer = hub_wire::frame(type, "3=105");
  // Types not known to the hub are answered under their own type with "3=105", and the session
  // stays open.
  session.write(std::move(answer));
}

std::string TradeHub::Impl::on_logon(Session& session, const TradeFieldList& fields) {
  const TradeHubUser* user = users_.check(field(fields, "95"), field(fields, "96"));
  // A refusal leaves the session open and without a user, so the client may try again on the same
  // connection.
  if (user == nullptr) return hub_wire::frame("A", "3=KX1000");
  session.user_id = field(fields, "95");
  session.start_heartbeats();
  // A reply set by set_logon_reply() changes only what the client is told: the session is logged
  // on by now whatever that text says. Without one, the flag in tag 4 is Y for a user with more
  // than one account.
  std::string out = hub_wire::frame("A", !logon_reply_.empty()       ? logon_reply_
                                         : user->accounts.size() > 1 ? "3=1|4=Y"
                                                                     : "3=1|4=N");
  // The day's book follows the logon reply.
  for (const auto& order : orders_) {
    // These reports carry the order's present status as their execution type and no new fill, with
    // a last quantity of 0.
    if (order.user_id == session.user_id) out += execution_report(order, order.status, 0, {});
  }
  return out;
}

TradeHubBook TradeHub::Impl::book() const {
  TradeHubBook book;
  book.orders = orders_;
  // Account and symbol are written from the map's key, since positions built up from fills leave
  // those fields unset.
  for (const auto& [key, position] : positions_) {
    book.positions.push_back(position);
    book.positions.back().account = key.first;
    book.positions.back().symbol = key.second;
  }
  for (const auto& [user, password] : changed_passwords_) book.passwords.emplace_back(user, password);
  book.next_order = next_order_;
  book.next_exec = next_exec_;
  return book;
}

// Takes an order as it stands, with its status and filled quantity. It adds nothing to the
// positions and does not call the keep callback, so a caller adding a partly filled order must
// book the position itself, as the demo does.
void TradeHub::Impl::add_order(TradeHubOrder order) {
  const TradeHubUser* user = users_.find(order.user_id);
  if (user == nullptr) throw std::invalid_argument("the trade hub has no user " + order.user_id);
  if (std::find(user->accounts.begin(), user->accounts.end(), order.account) ==
      user->accounts.end()) {
    throw std::invalid_argument("account " + order.account + " is not " + order.user_id + "'s");
  }
  // Client order ids are unique across all users, not per user, because fill() looks an order up
  // by that id alone.
  if (order.cl_ord_id.empty() ||
      std::any_of(orders_.begin(), orders_.end(),
                  [&](const TradeHubOrder& o) { return o.cl_ord_id == order.cl_ord_id; })) {
    throw std::invalid_argument("the order needs a client order id of its own");
  }
  // An order id given by the caller is kept and takes no number.
  if (order.order_id.empty()) order.order_id = "H" + std::to_string(next_order_++);
  orders_.push_back(std::move(order));
}

bool TradeHub::Impl::owns_account(const Session& session, const std::string& account) const {
  const TradeHubUser* user = users_.find(session.user_id);
  return user != nullptr &&
         std::find(user->accounts.begin(), user->accounts.end(), account) != user->accounts.end();
}

std::string TradeHub::Impl::execution_report(const TradeHubOrder& order, std::string_view exec_type,
                                             long long last_qty, const std::string& last_price) {
  TradeBodyWriter body;
  // Tag 60 is the time of the report, not of the order. Tag 151 is what can still be filled: 3 for
  // an open order of 5 with 2 filled, but 0 once the order is cancelled, however little was
  // filled.
  body.add("11", order.cl_ord_id)
      .add("37", order.order_id)
      .add("17", "E" + std::to_string(next_exec_++))
      .add("1", order.account)
      .add("54", order.side)
      .add("55", order.symbol)
      .add("107", order.security_desc)
      .add("38", std::to_string(order.quantity))
      .add("40", order.type)
      .add("44", order.price)
      .add("59", order.time_in_force)
      .add("39", order.status)
      .add("150", exec_type)
      .add("14", std::to_string(order.filled))
      .add("151", std::to_string(is_open(order) ? order.quantity - order.filled : 0))
      .add("60", hub_time())
      .add("5009", order.user_id);
  if (!order.security_id.empty()) body.add("48", order.security_id);
  // A report without a fill of its own (the book at a logon, a replace)
  // still says what the order's last fill matched.
  if (last_qty > 0) {
    body.add("32", std::to_string(last_qty)).add("31", last_price);
  } else if (order.last_quantity > 0) {
    body.add("32", std::to_string(order.last_quantity)).add("31", order.last_price);
  }
  return hub_wire::frame("8", body.text());
}

void TradeHub::Impl::send_to_user(const std::string& user_id, const std::string& bytes) {
  // Every session of the user gets the bytes. write() only queues and starts a write whose handler
  // runs later, so no session can leave the map during the loop.
  for (const auto& [id, session] : sessions_) {
    if (session->user_id == user_id) session->write(bytes);
  }
}

// The quantity must not exceed what remains, which both callers see to: the status becomes "2"
// only when the filled total equals the order's quantity exactly. Telling the client and the keep
// callback is left to the caller.
void TradeHub::Impl::apply_fill(TradeHubOrder& order, long long quantity,
                                const std::string& price) {
  order.filled += quantity;
  order.status = order.filled == order.quantity ? "2" : "1";
  order.last_quantity = quantity;
  order.last_price = price;
  add_to_position(order.account, order.symbol, order.security_desc, order.side, quantity, price);
}

void TradeHub::Impl::add_to_position(const std::string& account, const std::string& symbol,
                                     const std::string& security_desc, const std::string& side,
                                     long long quantity, const std::string& price) {
  // The first fill creates a zeroed entry. Description and last price follow the latest fill, also
  // when it is of another contract of the same symbol.
  Position& position = positions_[{account, symbol}];
  position.security_desc = security_desc;
  position.last_price = price;
  // Values are price times quantity with no contract multiplier: 2 at 1570.5 add 3141. Averages
  // are worked out later from these sums.
  const double value = std::atof(price.c_str()) * static_cast<double>(quantity);
  if (side == "1") {
    position.bought += quantity;
    position.bought_value += value;
  } else {
    position.sold += quantity;
    position.sold_value += value;
  }
}

std::string TradeHub::Impl::on_new_order(Session& session, const TradeFieldList& fields) {
  TradeHubOrder order;
  order.user_id = session.user_id;
  order.account = field(fields, "1");
  order.cl_ord_id = field(fields, "11");
  order.symbol = field(fields, "55");
  order.security_id = field(fields, "48");
  order.security_desc = field(fields, "107");
  order.side = field(fields, "54");
  order.type = field(fields, "40");
  order.time_in_force = field(fields, "59");
  order.price = field(fields, "44");
  const auto quantity = quantity_of(field(fields, "38"));
  const bool duplicate = std::any_of(orders_.begin(), orders_.end(), [&](const TradeHubOrder& o) {
    return o.cl_ord_id == order.cl_ord_id;
  });
  const bool known_type = order.type == "1" || order.type == "2" || order.type == "3" ||
                          order.type == "4" || order.type == "K";
  // All refusals give the same answer, and they come before an order number is taken, so a refused
  // order leaves no trace in the book.
  if (!quantity || order.cl_ord_id.empty() || duplicate || order.symbol.empty() || !known_type ||
      (order.side != "1" && order.side != "2") || !owns_account(session, order.account)) {
    return hub_wire::frame("D", "3=107");
  }
  order.quantity = *quantity;
  order.order_id = "H" + std::to_string(next_order_++);
  order.status = "0";
  std::string out = hub_wire::frame("D", "3=1");
  // Written before the fill below, so the client first sees the order accepted with nothing
  // filled, and then a second report with the whole quantity.
  out += execution_report(order, "0", 0, {});
  // Orders of these two types fill at once and in full, at their own price or at "1.000" if they
  // have none. The others stay open until fill() is called.
  if (order.type == "1" || order.type == "K") {
    const std::string price = order.price.empty() ? "1.000" : order.price;
    apply_fill(order, order.quantity, price);
    out += execution_report(order, "2", order.quantity, price);
  }
  orders_.push_back(std::move(order));
  return out;
}

std::string TradeHub::Impl::on_replace(Session& session, const TradeFieldList& fields) {
  const std::string cl_ord_id = field(fields, "11");
  const auto quantity = quantity_of(field(fields, "38"));
  const auto it = std::find_if(orders_.begin(), orders_.end(), [&](const TradeHubOrder& o) {
    // The user is part of the search, so another user's order is answered just like one that does
    // not exist.
    return o.cl_ord_id == cl_ord_id && o.user_id == session.user_id;
  });
  // The new quantity is the order's total, not the remainder, so it can't go below what is already
  // filled.
  if (it == orders_.end() || !is_open(*it) || it->order_id != field(fields, "37") || !quantity ||
      *quantity < it->filled) {
    return hub_wire::frame("G", "3=107");
  }
  it->quantity = *quantity;
  it->price = field(fields, "44");
  it->type = field(fields, "40");
  it->time_in_force = field(fields, "59");
  // Cutting an order of 5 with 2 filled down to 2 completes it, status "2"; down to 3 leaves it
  // open as "5". The report has execution type "5" in both cases.
  it->status = it->filled == it->quantity ? "2" : "5";
  std::string out = hub_wire::frame("G", "3=1");
  out += execution_report(*it, "5", 0, {});
  return out;
}

std::string TradeHub::Impl::on_cancel(Session& session, const TradeFieldList& fields) {
  const std::string cl_ord_id = field(fields, "11");
  const auto it = std::find_if(orders_.begin(), orders_.end(), [&](const TradeHubOrder& o) {
    return o.cl_ord_id == cl_ord_id && o.user_id == session.user_id;
  });
  if (it == orders_.end() || !is_open(*it) || it->order_id != field(fields, "37")) {
    return hub_wire::frame("F", "3=107");
  }
  // What was filled before stays in the order and in the positions; only the remainder is given
  // up.
  it->status = "4";
  std::string out = hub_wire::frame("F", "3=1");
  out += execution_report(*it, "4", 0, {});
  return out;
}

std::string TradeHub::Impl::on_password(Session& session, const TradeFieldList& fields) {
  // The order of the tests matters: set_password() changes the user, so it runs last, after the
  // user id and the old password have been found right.
  const bool ok = field(fields, "95") == session.user_id &&
                  users_.check(session.user_id, field(fields, "96")) != nullptr &&
                  users_.set_password(session.user_id, field(fields, "196"));
  // Noted apart from the users so that book() can hand on the changed passwords alone.
  if (ok) changed_passwords_[session.user_id] = field(fields, "196");
  return hub_wire::frame("6", ok ? "3=1" : "3=KX8");
}

std::string TradeHub::Impl::on_accounts(Session& session) {
  std::vector<std::string> records;
  // The lookup is used unchecked because handle_frame() lets only logged-on sessions get this far.
  for (const auto& account : users_.find(session.user_id)->accounts) {
    TradeBodyWriter body;
    body.add("5007", account)
        .add("1", account)
        .add("5003", "Client " + account)
        .add("5000", "C")
        .add("5004", "MYR");
    records.push_back(body.text());
  }
  return frames("L", records);
}

std::string TradeHub::Impl::on_order_rows(Session& session) {
  std::vector<std::string> records;
  for (const auto& order : orders_) {
    if (order.user_id != session.user_id) continue;
    TradeBodyWriter body;
    body.add("1", order.account)
        .add("11", order.cl_ord_id)
        .add("37", order.order_id)
        .add("55", order.symbol)
        .add("38", std::to_string(order.quantity))
        .add("44", order.price)
        .add("54", order.side)
        .add("60", hub_time())
        .add("15", "MYR");
    records.push_back(body.text());
  }
  if (records.empty()) return hub_wire::frame("P", std::vector<std::string>{});
  return frames("P", records);
}

std::string TradeHub::Impl::on_summary(Session& session, const TradeFieldList& fields) {
  const std::string account = field(fields, "1");
  if (!owns_account(session, account)) return hub_wire::frame("S", "58=Unknown account");
  // Realised profit of the matched part of each instrument's buys and sells.
  double realised = 0;
  for (const auto& [key, position] : positions_) {
    // Instruments with only buys or only sells have nothing matched, and skipping them also avoids
    // a division by zero.
    if (key.first != account || position.bought == 0 || position.sold == 0) continue;
    const auto matched = static_cast<double>(std::min(position.bought, position.sold));
    // Matched quantity times the difference of the average prices: 2 bought at 1570.5 and 2 sold
    // at 1582.0 give 2 * 11.5 = 23.00.
    realised += matched * (position.sold_value / static_cast<double>(position.sold) -
                           position.bought_value / static_cast<double>(position.bought));
  }
  std::map<std::string, std::string> figures;
  // Placeholder figures, from 100000.00 for tag 5011 up to 900000.00 for tag 5019.
  for (int tag = 5011; tag <= 5019; ++tag)
    figures[std::to_string(tag)] = amount(100000.0 * (tag - 5010));
  figures["5020"] = amount(realised);
  figures["5021"] = amount(0);
  figures["5022"] = amount(0);
  // Given figures go in last, so they replace the defaults and even the computed profit, and may
  // bring tags of their own.
  if (const auto given = summaries_.find(account); given != summaries_.end()) {
    for (const auto& [tag, value] : given->second) figures[tag] = value;
  }
  TradeBodyWriter body;
  body.add("5007", account).add("5003", "Client " + account);
  for (const auto& [tag, value] : figures) body.add(tag, value);
  return hub_wire::frame("S", body.text());
}

std::string TradeHub::Impl::on_positions(Session& session, bool active,
                                         const TradeFieldList& fields) {
  const std::string type = active ? "O" : "T";
  const std::string account = field(fields, "1");
  std::vector<std::string> records;
  if (owns_account(session, account)) {
    for (const auto& [key, position] : positions_) {
      const long long net = position.bought - position.sold;
      // The net quantity divides the entries between the two requests: "O" lists those still held,
      // "T" those bought and sold in equal amounts.
      if (key.first != account || (net != 0) != active) continue;
      TradeBodyWriter body;
      body.add("55", key.second)
          .add("107", position.security_desc)
          .add("5023", std::to_string(net))
          .add("5024", std::to_string(position.bought))
          .add("5025", std::to_string(position.sold))
          .add("5026", std::to_string(position.bought))
          .add("5027", std::to_string(position.sold))
          .add("5028", std::to_string(net > 0 ? net : 0))
          .add("5029", std::to_string(net < 0 ? -net : 0));
      const double avg_buy = position.bought ? position.bought_value / position.bought : 0;
      const double avg_sell = position.sold ? position.sold_value / position.sold : 0;
      // A held position shows the average price of the side it is on. For a closed one the
      // difference of the two sums is the profit: 3 bought at 309.5 and 3 sold at 311.0 give 933.0
      // - 928.5 = 4.50.
      if (active) {
        body.add("5030", amount(net > 0 ? avg_buy : avg_sell))
            .add("5031", position.last_price)
            .add("5021", amount(0));
      } else {
        body.add("5032", amount(avg_buy))
            .add("5033", amount(avg_sell))
            .add("5020", amount(position.sold_value - position.bought_value));
      }
      records.push_back(body.text());
    }
  }
  // An account that is not the user's gets the same answer as one without positions.
  if (records.empty()) records.push_back("58=No position");
  return frames(type, records);
}

// ---- TradeHub -----------------------------------------------------------------

TradeHub::TradeHub(TradeHubOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
// Defaulted here because Impl is a complete type only in this file; destroying it stops the
// server.
TradeHub::~TradeHub() = default;

void TradeHub::start() { impl_->start(); }
void TradeHub::stop() { impl_->stop(); }
std::uint16_t TradeHub::port() const { return impl_->server_.port(); }
std::string TradeHub::address() const { return "127.0.0.1:" + std::to_string(port()); }

void TradeHub::add_user(std::string user_id, std::string password,
                        std::vector<std::string> accounts) {
  impl_->run(
      [&] { impl_->users_.add(std::move(user_id), std::move(password), std::move(accounts)); });
}

// Gives an empty string for an unknown user.
std::string TradeHub::password_of(const std::string& user_id) const {
  return impl_->run([&] {
    const TradeHubUser* user = impl_->users_.find(user_id);
    return user ? user->password : std::string();
  });
}

void TradeHub::add_order(TradeHubOrder order) {
  impl_->run([&] { impl_->add_order(std::move(order)); });
}

void TradeHub::add_demo_orders(const std::string& user_id) {
  impl_->run([&] {
    const TradeHubUser* user = impl_->users_.find(user_id);
    if (user == nullptr) throw std::invalid_argument("the trade hub has no user " + user_id);
    struct Demo {
      const char* symbol;
      const char* code;  // the data server's contract code
      const char* contract;
      const char* side;
      const char* type;
      const char* price;
      long long quantity;
      long long filled;
      const char* status;
    };
    static const Demo kBook[] = {
        {"FKLI", "FKLIH7", "FKLI 0327", "1", "2", "1580.0", 2, 0, "0"},
        {"FCPO", "FCPOF7", "FCPO 0127", "2", "2", "3900", 5, 2, "1"},
        {"FGLD", "FGLDG7", "FGLD 0227", "1", "2", "310.0", 1, 1, "2"},
        {"FKLI", "FKLIM7", "FKLI 0627", "1", "2", "1575.0", 3, 0, "4"},
        {"FCPO", "FCPOG7", "FCPO 0227", "1", "2", "3880", 4, 0, "5"},
        {"FKLI", "FKLIH7-FKLIM7", "FKLI 0327-0627", "1", "2", "5.0", 1, 0, "8"},
        {"FKLI", "FKLIU7", "FKLI 0927", "2", "2", "1570.0", 2, 0, "C"},
        {"FCPO", "FCPOF7", "FCPO 0127", "1", "2", "3895", 3, 0, "A"},
        {"FKLI", "FKLIH7", "FKLI 0327", "2", "2", "1585.0", 1, 0, "6"},
        {"FGLD", "FGLDG7", "FGLD 0227", "2", "2", "311.5", 2, 0, "E"},
    };
    std::size_t n = 0;
    for (const Demo& demo : kBook) {
      TradeHubOrder order;
      order.user_id = user_id;
      // The book is spread over the user's accounts.
      order.account = user->accounts[n % user->accounts.size()];
      order.cl_ord_id = "DEMO-" + user_id + "-" + std::to_string(++n);
      order.symbol = demo.symbol;
      order.security_id = demo.code;
      order.security_desc = demo.contract;
      order.side = demo.side;
      order.type = demo.type;
      order.time_in_force = "0";
      order.price = demo.price;
      order.quantity = demo.quantity;
      order.filled = demo.filled;
      order.status = demo.status;
      if (order.filled > 0) {
        order.last_quantity = order.filled;
        order.last_price = order.price;
      }
      // What was filled of the book is held.
      if (order.filled > 0) {
        // add_order() leaves the positions alone, so the filled part is booked here, before the
        // order is moved away.
        impl_->add_to_position(order.account, order.symbol, order.security_desc, order.side,
                               order.filled, order.price);
      }
      impl_->add_order(std::move(order));
    }
    // Earlier trades of the day: a position each account closed, one more
    // it holds, and each account's own figures.
    struct Trade {
      std::size_t account;
      const char* symbol;
      const char* contract;
      const char* side;
      long long quantity;
      const char* price;
    };
    static const Trade kTrades[] = {
        {0, "FKLI", "FKLI 0327", "1", 2, "1570.5"}, {0, "FKLI", "FKLI 0327", "2", 2, "1582.0"},
        {0, "FCPO", "FCPO 0327", "1", 4, "3890"},   {1, "FGLD", "FGLD 0227", "1", 3, "309.5"},
        {1, "FGLD", "FGLD 0227", "2", 3, "311.0"},  {1, "FKLI", "FKLI 0627", "2", 1, "1574.0"},
    };
    for (const Trade& trade : kTrades) {
      // A user with a single account gets only the trades meant for the first one.
      if (trade.account >= user->accounts.size()) continue;
      impl_->add_to_position(user->accounts[trade.account], trade.symbol, trade.contract,
                             trade.side, trade.quantity, trade.price);
    }
    for (std::size_t a = 0; a < user->accounts.size(); ++a) {
      // Each account's figures are a multiple of the first one's, so that accounts can be told
      // apart: tag 5012 is 50000.00 for the first and 100000.00 for the second. Tag 5020 is left
      // out, so on_summary() still computes it from the positions.
      const double base = 250000.0 * static_cast<double>(a + 1);
      auto& figures = impl_->summaries_[user->accounts[a]];
      figures["5011"] = amount(base);
      figures["5012"] = amount(base * 0.2);
      figures["5013"] = amount(base * 1.2);
      figures["5014"] = amount(base * 0.1);
      figures["5015"] = amount(base * 0.08);
      figures["5016"] = amount(0);
      figures["5017"] = amount(base * 1.1);
      figures["5018"] = amount(base * 1.25);
      // Given as text because amount() would round it to 0.08.
      figures["5019"] = "0.083333";
      figures["5021"] = amount(1250.0 * static_cast<double>(a + 1));
      figures["5022"] = amount(base * 1.27);
    }
  });
}

// Adds to the figures given before: tags not named keep their value. The account is not checked
// against the users.
void TradeHub::set_summary(const std::string& account,
                           std::vector<std::pair<std::string, std::string>> figures) {
  impl_->run([&] {
    auto& held = impl_->summaries_[account];
    for (auto& [tag, value] : figures) held[tag] = std::move(value);
  });
}

// Returns copies in the order of entry, which later fills do not change.
std::vector<TradeHubOrder> TradeHub::orders(const std::string& user_id) const {
  return impl_->run([&] {
    std::vector<TradeHubOrder> found;
    for (const auto& order : impl_->orders_) {
      if (order.user_id == user_id) found.push_back(order);
    }
    return found;
  });
}

// Plays the market's part for an open order. An order of 5 with 2 filled takes at most 3 more;
// anything beyond that, or not positive, returns false and changes nothing.
bool TradeHub::fill(const std::string& cl_ord_id, long long quantity, const std::string& price) {
  return impl_->run([&] {
    const auto it = std::find_if(impl_->orders_.begin(), impl_->orders_.end(),
                                 [&](const TradeHubOrder& o) { return o.cl_ord_id == cl_ord_id; });
    if (it == impl_->orders_.end() || !is_open(*it) || quantity <= 0 ||
        quantity > it->quantity - it->filled) {
      return false;
    }
    impl_->apply_fill(*it, quantity, price);
    // Sent after apply_fill(), so the report carries the new status and totals. The fill counts
    // even if the user has no session; the next logon then brings the order's state.
    impl_->send_to_user(it->user_id, impl_->execution_report(*it, it->status, quantity, price));
    impl_->changed();
    return true;
  });
}

TradeHubBook TradeHub::book() const {
  return impl_->run([&] { return impl_->book(); });
}

// Replaces orders and positions outright, while account figures stay as they are. Sessions already
// logged on are sent nothing.
void TradeHub::restore(TradeHubBook book) {
  impl_->run([&] {
    impl_->orders_ = std::move(book.orders);
    impl_->positions_.clear();
    for (TradeHubPosition& position : book.positions) {
      // The key is copied out first, since the position is moved from in the next statement.
      const std::pair<std::string, std::string> key{position.account, position.symbol};
      impl_->positions_[key] = std::move(position);
    }
    for (auto& [user, password] : book.passwords) {
      // A password is noted as changed only if the users accept it, so one that is refused also
      // drops out of the next book.
      if (impl_->users_.set_password(user, password))
        impl_->changed_passwords_[user] = std::move(password);
    }
    // The counters never go back: order and execution numbers given since the start, or in the
    // kept book, are not given out again.
    impl_->next_order_ = std::max(impl_->next_order_, book.next_order);
    impl_->next_exec_ = std::max(impl_->next_exec_, book.next_exec);
  });
}

// Only sets the callback; it is first called at the next change.
void TradeHub::keep_book(std::function<void(const TradeHubBook&)> keep) {
  impl_->run([&] { impl_->keep_ = std::move(keep); });
}

// A silent hub still reads and records requests but sends neither answers nor heartbeats. Reports
// from fill() and bytes from send_raw() still go out.
void TradeHub::set_silent(bool silent) {
  impl_->run([&] { impl_->silent_ = silent; });
}

// Applies to bytes queued from now on; pieces already in a queue keep their size.
void TradeHub::set_split(std::size_t chunk_bytes) {
  impl_->run([&] { impl_->split_ = chunk_bytes; });
}

void TradeHub::set_records_per_frame(std::size_t records) {
  impl_->run([&] { impl_->records_per_frame_ = records; });
}

// An empty text brings back the usual reply.
void TradeHub::set_logon_reply(std::string body) {
  impl_->run([&] { impl_->logon_reply_ = std::move(body); });
}

// Closes the connections but leaves the server listening, and clients may connect again.
void TradeHub::drop_all() {
  impl_->run([&] {
    while (!impl_->sessions_.empty()) impl_->sessions_.begin()->second->close();
  });
}

// The bytes go out as given, without framing, to logged-on sessions only. They are still cut into
// pieces if a split is set.
void TradeHub::send_raw(std::string bytes) {
  impl_->run([&] {
    for (const auto& [id, session] : impl_->sessions_) {
      if (!session->user_id.empty()) session->write(bytes);
    }
  });
}

std::size_t TradeHub::session_count() const {
  std::lock_guard lock(impl_->watch_lock_);
  return impl_->session_count_;
}

// Waits for exactly this count, not at least this many. Connections count from the moment they are
// accepted, before any logon.
bool TradeHub::wait_for_sessions(std::size_t count, std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] { return impl_->session_count_ == count; });
}

std::vector<TradeHubRequest> TradeHub::received() const {
  std::lock_guard lock(impl_->watch_lock_);
  return impl_->received_;
}

// Counts all requests of the type since the hub was made, as the list is never cleared. A request
// is recorded before it is answered, so a return of true does not mean that its effect on the book
// can be seen yet.
bool TradeHub::wait_for_requests(const std::string& type, std::size_t count,
                                 std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] {
    return static_cast<std::size_t>(
               std::count_if(impl_->received_.begin(), impl_->received_.end(),
                             [&](const TradeHubRequest& r) { return r.type == type; })) >= count;
  });
}

}  // namespace peers
