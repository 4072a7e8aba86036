/*
 * Serves a query protocol on loopback TCP from tables held in memory. A session answers the
 * version handshake, cuts the incoming bytes into frames and passes each to handle_frame, which
 * parses one statement and answers it with rows, an acknowledgement or a refusal. Writes by
 * clients and most of those made through the DataServer methods go through stream_change, which
 * tells the matching subscriptions and notes the records to be kept. Tables and sessions belong to
 * the network thread, so the public methods reach them through run; only the watched counters are
 * shared, under their own mutex.
 */
#include "peers/data_server/data_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio.hpp>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/msg_parser.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/market_scope.h"
#include "peers/data_server/owner_checks.h"
#include "peers/data_server/statement.h"
#include "peers/data_server/top_lists.h"
#include "peers/data_server/user_accounts.h"
#include "peers/loopback_server.h"

namespace peers {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Selects on this domain never reach the tables in domains_: they are either a login or a query of
// the account records.
constexpr int kUsersDomain = 9;
constexpr int kMarketTimeStampDomain = 100;
constexpr int kDateTimeField = 18;
constexpr long long kUnknownMarket = 2047;

// Record kinds of streamed changes.
constexpr int kKindNew = 0;
constexpr int kKindChanged = 1;
constexpr int kKindRemoved = 2;

// Appends the row's fields that the statement asks for, in the asked order
// (all of them, in row order, when it names none).
void add_projection(qv::QVMsg::Record& record, const DataRow& row, const std::vector<int>& fields) {
  // Without named fields the row goes out as stored. With them, a field the row lacks is simply
  // left out, so a record can hold fewer fields than were asked for.
  if (fields.empty()) {
    for (const auto& [field, value] : row) record.add(field, value);
    return;
  }
  for (int field : fields) {
    if (const qv::FieldValue* value = find_field(row, field)) record.add(field, *value);
  }
}

// What a change needs to be judged and sent without the original request: the fields to project,
// the condition, and the market and row filter fixed when the subscription was opened.
struct Subscription {
  int domain = 0;
  long long market = kUnknownMarket;
  std::vector<int> fields;
  qv::ExprPtr where;
  RowFilter scope;  // the rows the session may see (empty: all)
  // A ranked subscription (ordered or limited): each change that alters its
  // list answers the whole list again, the last one sent kept to compare.
  std::shared_ptr<const Statement> ranked;
  // Mutable because stream_ranked updates it through the const view that SessionSubscriptions
  // gives out.
  mutable std::string last_ranked;
  // The key text an unranked subscription names with an equality on its
  // domain's one key field, so that a change looks only at the
  // subscriptions of its own record.
  std::optional<std::string> key;
};

// A session's subscriptions by id, with those naming one key indexed by
// domain and key.
class SessionSubscriptions {
 public:
  using Map = std::map<long long, Subscription>;
  // Only const iterators are handed out: a domain or key changed in place would no longer agree
  // with the index, and erase would then miss its entry.
  Map::const_iterator begin() const { return all_.begin(); }
  Map::const_iterator end() const { return all_.end(); }
  Map::const_iterator find(long long id) const { return all_.find(id); }
  std::size_t count(long long id) const { return all_.count(id); }
  bool empty() const { return all_.empty(); }

  // The id must be free. The index is written first and map::emplace leaves an existing entry
  // alone, so a duplicate id would be indexed for a subscription that was not stored; handle_frame
  // checks count beforehand.
  void emplace(long long id, Subscription subscription) {
    if (subscription.key) {
      keyed_.emplace(std::pair{subscription.domain, *subscription.key}, id);
    } else {
      others_.insert(id);
    }
    all_.emplace(id, std::move(subscription));
  }
  Map::const_iterator erase(Map::const_iterator it) {
    if (it->second.key) {
      // Several subscriptions may name the same key, so the range is searched for the entry with
      // this id. The loop must end right after the erase, which invalidates the iterator it runs
      // on.
      auto [from, to] = keyed_.equal_range(std::pair{it->second.domain, *it->second.key});
      for (; from != to; ++from) {
        if (from->second == it->first) {
          keyed_.erase(from);
          break;
        }
      }
    } else {
      others_.erase(it->first);
    }
    // Comes last, as the index clean-up above still reads through the iterator. The returned
    // successor lets end_subscriptions erase while it loops.
    return all_.erase(it);
  }
  void clear() {
    all_.clear();
    keyed_.clear();
    others_.clear();
  }
  // In id order, the subscriptions a change of the domain may concern: those
  // naming no key, and those naming the key of either side of the change.
  void candidates(int domain, const std::string* before, const std::string* after,
                  std::vector<long long>& ids) const {
    // These ids belong to subscriptions of any domain, so the caller still has to compare the
    // domain. Assigning drops the previous result but keeps the vector's room.
    ids.assign(others_.begin(), others_.end());
    for (const std::string* key : {before, after}) {
      // A record changed under the same key has equal texts on both sides and is looked up once.
      // If its key goes from "A" to "B", both are looked up, so the subscription to "A" can report
      // the removal and the one to "B" the arrival.
      if (key == nullptr || (key == after && before != nullptr && *before == *after)) continue;
      auto [from, to] = keyed_.equal_range(std::pair{domain, *key});
      for (; from != to; ++from) ids.push_back(from->second);
    }
    // No id can occur twice: each is either in others_ or indexed under exactly one key, and equal
    // keys were skipped above.
    std::sort(ids.begin(), ids.end());
  }

 private:
  Map all_;
  std::multimap<std::pair<int, std::string>, long long> keyed_;
  std::set<long long> others_;
};

// The text key of one side of a change, or null.
const std::string* text_key(const std::optional<DataRow>& row, const DomainTable& table) {
  // Null means that no keyed subscription can be looked up for this side: the side is absent, the
  // domain has several key fields, or the key is not text. The result points into the row and
  // lasts only as long as the change does.
  if (!row || table.key_fields().size() != 1) return nullptr;
  const qv::FieldValue* value = find_field(*row, table.key_field());
  return value ? std::get_if<std::string>(value) : nullptr;
}

// The projected rows of a ranked list as one text, to tell whether it changed.
std::string ranked_signature(const std::vector<const DataRow*>& rows,
                             const std::vector<int>& fields) {
  std::string signature;
  for (const DataRow* row : rows) {
    for (int field : fields) {
      if (const qv::FieldValue* value = find_field(*row, field)) {
        signature += qv::field_value_to_string(*value);
      }
      // Written for a missing field too, so that a value moving between fields changes the text:
      // "1" in the first of two fields gives the value and two marks, in the second a mark, the
      // value and a mark.
      signature += '\x1f';
    }
    signature += '\x1e';
  }
  return signature;
}

}  // namespace

class DataServer::Impl {
 public:
  class Session;

  explicit Impl(DataServerOptions options) : options_(std::move(options)) {
    // With 0 records per message send_rows would never advance and would loop for ever.
    if (options_.records_per_message == 0) options_.records_per_message = 1;
    if (!options_.users_file.empty()) users_ = UserTable::load(options_.users_file);
  }

  // The sessions hold a reference to this object, so they are closed and the network thread is
  // stopped while the members still exist.
  ~Impl() { stop(); }

  void start();
  void stop();

  // Runs `job` on the network thread and waits for it; runs it at once when
  // that thread is not running (before start, after stop) or is the caller.
  template <class F>
  auto run(F&& job) -> decltype(job()) {
    return net_.run(std::forward<F>(job));
  }

  void on_accept(tcp::socket socket);
  void on_session_closed(Session& session);
  void handle_frame(Session& session, std::string_view frame);
  void stream_change(int domain, const DomainTable::Change& change);
  // Notes a change of a kept domain for the keeper, which gets it once the
  // network thread is done with the work at hand.
  void note_kept(int domain, const DomainTable& table, const DomainTable::Change& change);
  void hand_over_kept();
  // While set, stream_change gathers each subscription's changes into one
  // message of this map instead of sending them one by one.
  struct Gathered {
    // Keeps the session alive until its gathered message has been sent.
    std::shared_ptr<Session> session;
    std::unique_ptr<qv::QVDataMsg> msg;
  };
  // Points at a local map of upsert_records_together and is null at all other times.
  std::map<std::pair<SessionId, long long>, Gathered>* gathering_ = nullptr;
  // Records per data message: a ranked list (ordered or limited) travels
  // whole in one message, as its readers take each message for the list.
  std::size_t per_message(const Statement& statement) const {
    // The largest size_t, so that the minimum taken in send_rows is always the number of remaining
    // rows.
    if (!statement.order_by.empty() || statement.limit) return static_cast<std::size_t>(-1);
    return options_.records_per_message;
  }
  void stream_ranked(Session& session, long long query_id, const Subscription& subscription,
                     const DomainTable& table);
  void answer_accounts(Session& session, const qv::QVMsg& msg, const Statement& statement);
  void end_subscriptions(int domain);
  void count_subscriptions(int domain, int delta);
  bool trigger_alert(long long alert_id, const std::string& date_time, const std::string& text);
  void notify(const std::function<void()>& update) {
    {
      // The value changes under the mutex that the waiters hold while they test it. Otherwise a
      // change could fall between a waiter's test and its sleep, and the wake-up would be missed.
      std::lock_guard lock(watch_mutex_);
      update();
    }
    watch_cv_.notify_all();
  }
  template <class Pred>
  bool wait(std::chrono::milliseconds limit, Pred pred) const {
    std::unique_lock lock(watch_mutex_);
    // Gives the predicate's result, so false means that the limit passed first. The predicate runs
    // with the mutex held and may read only the watched counters.
    return watch_cv_.wait_for(lock, limit, pred);
  }

  // Its io_context outlives every socket and timer below.
  LoopbackServer net_;
  DataServerOptions options_;
  UserTable users_;
  AccountTable accounts_;
  bool accounts_doubled_ = false;
  std::string account_refusal_;
  std::map<int, DomainTable> domains_;
  // stream_change fills this and loops over it by reference, so it must not be entered again from
  // within that loop.
  std::vector<long long> candidate_ids_;  // kept for its room
  // Atomic because conditions_evaluated reads it from the caller's thread without a job on the
  // network thread.
  std::atomic<std::size_t> conditions_evaluated_{0};
  std::map<int, std::string> refusals_;
  std::map<int, std::string> update_refusals_;
  // At most one break per domain, used up by the next write that reaches the table.
  std::map<int, DataServer::WriteBreak> write_breaks_;
  OwnerChecks owner_checks_;
  // The tables as the owner checks look folders up (network thread only).
  TableLookup tables() {
    return [this](int domain) -> const DomainTable* {
      const auto it = domains_.find(domain);
      return it == domains_.end() ? nullptr : &it->second;
    };
  }
  std::map<SessionId, std::shared_ptr<Session>> sessions_;
  SessionId next_session_ = 1;
  // The kept domains, their keeper and the records changed since the last
  // hand-over (network thread only).
  std::vector<int> kept_domains_;
  std::function<void(std::vector<KeptRecord>)> keep_;
  // One entry per record, so several changes before a hand-over leave only the last state; an
  // empty row stands for a removed record.
  std::map<std::pair<int, RowKey>, std::optional<DataRow>> kept_changes_;
  bool hand_over_posted_ = false;

  // What tests wait for, written on the network thread.
  mutable std::mutex watch_mutex_;
  mutable std::condition_variable watch_cv_;
  std::size_t session_count_ = 0;
  std::size_t frames_ = 0;
  std::map<int, std::size_t> subscription_counts_;
};

// One client connection: the handshake, then frames cut at their end byte.
class DataServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket, SessionId id)
      : server_(server), socket_(std::move(socket)), pause_(server.net_.io()), id_(id) {}

  SessionId id() const noexcept { return id_; }

  // Separate from the constructor because shared_from_this works only once a shared_ptr owns the
  // session, which on_accept sees to.
  void begin() {
    boost::system::error_code ignored;
    // Sends small writes at once instead of letting TCP collect them, which matters when a frame
    // is cut into pieces on purpose.
    socket_.set_option(tcp::no_delay(true), ignored);
    auto self = shared_from_this();
    // Completes only when both version bytes have arrived, in however many packets. The captured
    // self keeps the session alive while the read is pending, as it does in the handlers below.
    asio::async_read(socket_, asio::buffer(version_),
                     [this, self](const boost::system::error_code& error, std::size_t) {
                       if (error) return close();
                       answer_version();
                       read_more();
                     });
  }

  // Queues bytes; `pause_after` holds back the next chunk that long. Before
  // the version answer the bytes wait behind it: a client reads nothing
  // before the version (with a silent handshake, nothing at all).
  void write(std::string bytes, std::chrono::milliseconds pause_after = {}) {
    if (closed_) return;
    if (!answered_) {
      held_.push_back({std::move(bytes), pause_after});
      return;
    }
    queue(std::move(bytes), pause_after);
  }

  // Closes once everything queued has been written (at once when nothing is).
  void close_after_output() {
    // The chunk being written stays in out_ until its handler runs, so an empty queue also means
    // that no write is under way.
    if (out_.empty()) return close();
    close_when_written_ = true;
  }

  // True until the version answer is queued.
  bool in_handshake() const noexcept { return !answered_; }

  void send(const qv::QVMsg& msg) {
    std::string frame;
    qv::QVMsg::write(msg, frame);
    write(std::move(frame));
  }

  void close() {
    // Makes closing repeatable: closing the socket ends the pending reads and writes with an
    // error, and their handlers call close again.
    if (closed_) return;
    const auto keep_alive = shared_from_this();  // the server's map may hold the last owner
    closed_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    pause_.cancel();
    out_.clear();
    held_.clear();
    // Comes last because it removes the session from the server's map; from there on only
    // keep_alive and the pending handlers still own it.
    server_.on_session_closed(*this);
  }

  bool logged_in = false;
  std::int32_t user_number = 0;
  SessionSubscriptions subscriptions;

 private:
  struct Chunk {
    std::string bytes;
    std::chrono::milliseconds pause_after;
  };

  void queue(std::string bytes, std::chrono::milliseconds pause_after) {
    out_.push_back({std::move(bytes), pause_after});
    // A size of 1 means that nothing was being written. With more chunks a write or a pause is
    // already under way and its handler goes on with the queue, so two writes never overlap on the
    // socket.
    if (out_.size() == 1) write_front();
  }

  void answer_version() {
    const std::uint16_t version = server_.options_.version;
    // The high byte goes first: version 0x0102 is sent as 01, then 02.
    const std::string bytes{static_cast<char>(version >> 8), static_cast<char>(version & 0xFF)};
    switch (server_.options_.handshake) {
      case HandshakeMode::Answer:
        queue(bytes, {});
        break;
      case HandshakeMode::SplitAnswer:
        queue(bytes.substr(0, 1), server_.options_.split_pause);
        queue(bytes.substr(1), {});
        break;
      case HandshakeMode::Silent:
        // answered_ stays false, so everything written later remains in held_ and the client
        // receives nothing.
        return;
    }
    // Set once the version is in the queue, so the held chunks and all later writes follow it in
    // their original order.
    answered_ = true;
    for (Chunk& chunk : held_) queue(std::move(chunk.bytes), chunk.pause_after);
    held_.clear();
  }

  void read_more() {
    auto self = shared_from_this();
    socket_.async_read_some(
        asio::buffer(read_buffer_),
        [this, self](const boost::system::error_code& error, std::size_t size) {
          // A read can complete just before the session is closed and have its handler run
          // afterwards, hence the second test.
          if (error || closed_) return close();
          in_.append(read_buffer_.data(), size);
          // Only the new bytes are scanned for frame ends, so a long frame that
          // arrives in many reads costs linear time.
          std::size_t start = 0;
          for (std::size_t end = in_.find(static_cast<char>(qv::frame_end), scanned_);
               end != std::string::npos;
               end = in_.find(static_cast<char>(qv::frame_end), end + 1)) {
            // The view includes the end byte and points into in_, so it is valid only during the
            // call; in_ is cut after the loop.
            server_.handle_frame(*this, std::string_view(in_).substr(start, end + 1 - start));
            // A statement can close its own session, as a write break does; the frames behind it
            // must then not be handled.
            if (closed_) return;
            start = end + 1;
          }
          in_.erase(0, start);
          // What is left contains no end byte, so the next search starts behind it: with 5 bytes
          // left over and 3 new ones, it starts at index 5.
          scanned_ = in_.size();
          // The limit applies to the unfinished frame that remains once the complete ones have
          // been cut off.
          if (in_.size() > server_.options_.max_frame_bytes) return close();
          read_more();
        });
  }

  void write_front() {
    auto self = shared_from_this();
    // The buffer refers to the front chunk itself, so the chunk has to stay in the queue until the
    // handler runs. Chunks added meanwhile do not move it, since push_back on a deque keeps
    // references valid.
    asio::async_write(socket_, asio::buffer(out_.front().bytes),
                      [this, self](const boost::system::error_code& error, std::size_t) {
                        if (error || closed_) return close();
                        // Read before pop_front destroys the chunk. The pause starts when this
                        // chunk has been written, and only if another is already waiting.
                        const auto pause = out_.front().pause_after;
                        out_.pop_front();
                        if (out_.empty()) {
                          if (close_when_written_) close();
                          return;
                        }
                        if (pause.count() <= 0) return write_front();
                        // During the pause the next chunk stays in out_, so queue finds the queue
                        // occupied and does not start a write that would cut the pause short.
                        pause_.expires_after(pause);
                        pause_.async_wait([this, self](const boost::system::error_code& waited) {
                          if (!waited && !closed_) write_front();
                        });
                      });
  }

  Impl& server_;
  tcp::socket socket_;
  asio::steady_timer pause_;
  const SessionId id_;
  std::array<unsigned char, 2> version_{};
  std::array<char, 64 * 1024> read_buffer_{};
  std::string in_;
  std::size_t scanned_ = 0;
  std::deque<Chunk> out_;
  std::deque<Chunk> held_;  // written before the version answer
  bool answered_ = false;
  bool close_when_written_ = false;
  bool closed_ = false;
};

namespace {

using Session = DataServer::Impl::Session;

// An integer header field of a message from outside, when it is there.
std::optional<long long> header_int(const qv::QVMsg& msg, int field) {
  // A field of another type counts as absent, so a header from a client cannot make std::get
  // throw.
  const auto it = msg.header().find(field);
  if (it == msg.header().end() || !std::holds_alternative<long long>(it->value())) {
    return std::nullopt;
  }
  return std::get<long long>(it->value());
}

// The header of every answer: the request's market, domain and query id.
void copy_header(const qv::QVMsg& request, qv::QVMsg& answer, std::optional<int> domain) {
  // The query id is how the client matches an answer to its request, so it is always copied;
  // handle_frame has made sure that the request has one. The domain is set only when one is known.
  answer.set_market(
      static_cast<int>(header_int(request, qv::field::MarketID).value_or(kUnknownMarket)));
  if (domain) answer.set_domain(*domain);
  answer.set_query_id(request.get_query_id());
}

// A null reason acknowledges the request; otherwise the refusal carries the reason as the text of
// its one record.
void send_ack(Session& session, const qv::QVMsg& request, std::optional<int> domain,
              const std::string* reason) {
  if (reason == nullptr) {
    qv::QVAckYesMsg ack;
    copy_header(request, ack, domain);
    session.send(ack);
  } else {
    qv::QVAckNoMsg ack;
    copy_header(request, ack, domain);
    ack.add_record(0).add(qv::field::Text, *reason);
    session.send(ack);
  }
}

void refuse(Session& session, const qv::QVMsg& request, std::optional<int> domain,
            const std::string& reason) {
  send_ack(session, request, domain, &reason);
}

// Sends the rows as data messages of at most `per_message` records: 14 alone
// or 11, 13..., 12 for a closed answer; 11 then 13... for a snapshot that
// stays open (at least one 11, even without rows).
void send_rows(Session& session, const qv::QVMsg& request, int domain,
               const std::vector<const DataRow*>& rows, const std::vector<int>& fields,
               std::size_t per_message, bool stays_open) {
  // The loop runs at least once, so an empty result is still answered. For a closed answer of 5
  // rows at 2 per message it sends 2 rows marked first, 2 unmarked and 1 marked last. With 4 rows
  // the second message is already the last, so no empty one follows. The caller must pass a size
  // above 0.
  std::size_t sent = 0;
  do {
    const std::size_t count = std::min(per_message, rows.size() - sent);
    const bool first = sent == 0;
    const bool last = !stays_open && sent + count == rows.size();
    qv::QVDataMsg msg(first, last);
    copy_header(request, msg, domain);
    for (std::size_t i = sent; i < sent + count; ++i) {
      add_projection(msg.add_record(kKindNew), *rows[i], fields);
    }
    session.send(msg);
    sent += count;
  } while (sent < rows.size());
}

bool type_fits(qv::MessageType type, Statement::Kind kind) {
  switch (kind) {
    case Statement::Kind::Select:
      return type == qv::MT_SELECT;
    case Statement::Kind::Subscribe:
      return type == qv::MT_SUBSCRIBE;
    case Statement::Kind::Unsubscribe:
      return type == qv::MT_UNSUBSCRIBE;
    default:
      // The statement kinds not listed above are writes, and they share one message type.
      return type == qv::MT_UPDATE;
  }
}

}  // namespace

void DataServer::Impl::start() {
  net_.start(options_.port, [this](tcp::socket socket) { on_accept(std::move(socket)); });
}

void DataServer::Impl::stop() {
  // Each close removes its session from sessions_, so the loop takes the first entry anew each
  // time instead of keeping an iterator.
  net_.stop([this] {
    while (!sessions_.empty()) sessions_.begin()->second->close();
  });
  // The posted hand-over may not have run before the network thread ended, so the changes still
  // noted are delivered here.
  hand_over_kept();
}

void DataServer::Impl::note_kept(int domain, const DomainTable& table,
                                 const DomainTable::Change& change) {
  // A removed record has no row after the change, so its key comes from the row before it.
  const std::optional<DataRow>& row = change.after ? change.after : change.before;
  if (!row) return;
  std::optional<RowKey> key = table.key_of(*row);
  if (!key) return;
  // Replaces an earlier note of the same record: one inserted and then removed before the
  // hand-over is reported once, as removed.
  kept_changes_[{domain, std::move(*key)}] = change.after;
  if (hand_over_posted_) return;
  hand_over_posted_ = true;
  // Posted rather than called, so that it runs after the current job; all changes of one job then
  // reach the keeper as one batch. The flag keeps it to one posting at a time.
  boost::asio::post(net_.io(), [this] { hand_over_kept(); });
}

void DataServer::Impl::hand_over_kept() {
  // Cleared even when there is nothing to hand over, so that the next change posts again.
  hand_over_posted_ = false;
  if (kept_changes_.empty() || !keep_) return;
  std::vector<KeptRecord> records;
  records.reserve(kept_changes_.size());
  for (auto& [where, row] : kept_changes_)
    records.push_back({where.first, where.second.values, std::move(row)});
  // Emptied before the keeper is called, so that a change it causes itself is noted for the next
  // batch and not lost.
  kept_changes_.clear();
  keep_(std::move(records));
}

void DataServer::Impl::on_accept(tcp::socket socket) {
  auto session = std::make_shared<Session>(*this, std::move(socket), next_session_++);
  // Registered before begin, so that the session is already in the map when its first handler runs
  // or closes it.
  sessions_.emplace(session->id(), session);
  notify([this] { ++session_count_; });
  session->begin();
}

void DataServer::Impl::on_session_closed(Session& session) {
  // Each open subscription is taken off its domain's count before the list is cleared; otherwise a
  // dropped client would still be counted by subscription_count.
  for (const auto& [id, subscription] : session.subscriptions) {
    count_subscriptions(subscription.domain, -1);
  }
  session.subscriptions.clear();
  notify([this] { --session_count_; });
  sessions_.erase(session.id());  // may drop the last owner but for the running handler
}

void DataServer::Impl::count_subscriptions(int domain, int delta) {
  // A delta of -1 becomes the largest size_t, and unsigned addition wraps around: 3 plus that
  // value gives 2.
  notify([&] { subscription_counts_[domain] += static_cast<std::size_t>(delta); });
}

void DataServer::Impl::handle_frame(Session& session, std::string_view frame) {
  // Counted on arrival, before parsing, so malformed and ignored frames count too, and reaching a
  // count does not mean that the last frame has been answered.
  notify([this] { ++frames_; });
  const qv::QVMsgPtr msg = qv::MsgParser::parse(frame);
  // A malformed frame has no query id to answer under: it is skipped.
  if (!msg) return;
  const qv::MessageType type = msg->type();
  if (type != qv::MT_SELECT && type != qv::MT_SUBSCRIBE && type != qv::MT_UNSUBSCRIBE &&
      type != qv::MT_UPDATE) {
    return;  // answers and control messages from a client mean nothing here
  }
  const std::optional<long long> query_id = header_int(*msg, qv::field::QueryID);
  // Without a query id the client could not assign an answer to its request, so none is sent.
  if (!query_id) return;
  std::optional<int> domain;
  if (const auto header_domain = header_int(*msg, qv::field::DomainType)) {
    domain = static_cast<int>(*header_domain);
  }

  // Everything wrong with the statement itself is thrown as a StatementError and refused in one
  // place with its text: a record count other than 1, no statement text, a parse error, or a kind
  // that does not fit the message type.
  Statement statement;
  try {
    if (msg->records().size() != 1) throw StatementError("Malformed statement: no statement");
    const auto content = msg->records().front().find(qv::field::QueryStatment);
    if (content == msg->records().front().end() ||
        !std::holds_alternative<std::string>(content->value())) {
      throw StatementError("Malformed statement: no statement");
    }
    statement = Statement::parse(std::get<std::string>(content->value()));
    if (!type_fits(type, statement.kind)) {
      throw StatementError(std::string(statement_name(statement.kind)) +
                           " does not fit the message type");
    }
  } catch (const StatementError& e) {
    return refuse(session, *msg, domain, e.what());
  }
  // A domain named in the statement takes precedence over the one in the header.
  if (statement.domain) domain = statement.domain;
  // A refused domain refuses every query, the login on the users' domain too.
  if (domain) {
    if (const auto refusal = refusals_.find(*domain); refusal != refusals_.end()) {
      return refuse(session, *msg, domain, refusal->second);
    }
  }

  // An equality with a literal password makes a select on the users' domain a login; without it
  // the select reads account records.
  const std::string* password = equality_literal(statement.where, qv::field::Password);
  if (statement.kind == Statement::Kind::Select && domain == kUsersDomain && !password) {
    return answer_accounts(session, *msg, statement);
  }
  // The login is handled ahead of the require_login test, since it is what sets logged_in. A
  // number of 0 stands for a failed check and is answered with an empty result, not with a
  // refusal.
  if (statement.kind == Statement::Kind::Select && domain == kUsersDomain) {
    const std::string* user = equality_literal(statement.where, qv::field::ID);
    const std::int32_t number = user && password ? users_.check(*user, *password) : 0;
    DataRow row;
    if (number != 0) {
      session.logged_in = true;
      session.user_number = number;
      row = {{qv::field::UserID, static_cast<long long>(number)}, {qv::field::ID, *user}};
    }
    // Points at the local row, which is enough because send_rows writes each message out before it
    // returns.
    std::vector<const DataRow*> rows;
    if (number != 0) rows.push_back(&row);
    const std::vector<int> fields =
        statement.fields.empty() ? std::vector<int>{qv::field::UserID} : statement.fields;
    return send_rows(session, *msg, *domain, rows, fields, 1, false);
  }

  if (options_.require_login && !session.logged_in) {
    return refuse(session, *msg, domain, "Login first");
  }
  // Handled before the domain is required, as a subscription is found by its id alone. The domain
  // to count down is read from the entry before it is erased.
  if (statement.kind == Statement::Kind::Unsubscribe) {
    const auto it = session.subscriptions.find(statement.cancelled_id);
    if (it == session.subscriptions.end()) {
      return refuse(session, *msg, domain, "Unknown subscription");
    }
    count_subscriptions(it->second.domain, -1);
    session.subscriptions.erase(it);
    return send_ack(session, *msg, domain, nullptr);
  }
  if (!domain) return refuse(session, *msg, domain, "Malformed statement: no domain");
  const auto table = domains_.find(*domain);
  if (table == domains_.end()) {
    return refuse(session, *msg, domain, "Unknown domain " + std::to_string(*domain));
  }

  const long long market = header_int(*msg, qv::field::MarketID).value_or(kUnknownMarket);
  // One filter made of the owner checks for this user, the market scope and the top list rule.
  // Selects, subscriptions and writes below all use it.
  const RowFilter scope = top_list_filter(
      *domain, statement,
      market_scope_filter(*domain, market, statement.limit.has_value(),
                          owner_checks_.scope(*domain, session.user_number, tables())));
  const std::vector<int> answered = table->second.answer_fields(statement.fields);
  try {
    switch (statement.kind) {
      case Statement::Kind::Select:
        send_rows(session, *msg, *domain,
                  rows_in_market_scope(*domain, market, table->second.select(statement, scope)),
                  answered, per_message(statement), false);
        return;
      case Statement::Kind::Subscribe: {
        const long long id = *query_id;
        // Tested before any row goes out, so that a repeated id neither sends a second snapshot
        // nor disturbs the open subscription.
        if (session.subscriptions.count(id) != 0) {
          return refuse(session, *msg, domain, "Subscription already open");
        }
        // The snapshot itself is the answer; no acknowledgement follows. It is built and the
        // subscription registered within one job on the network thread, so no change can fall
        // between them and be missed or sent twice.
        send_rows(session, *msg, *domain,
                  rows_in_market_scope(*domain, market, table->second.select(statement, scope)),
                  answered, per_message(statement), true);
        Subscription subscription{*domain,
                                  header_int(*msg, qv::field::MarketID).value_or(kUnknownMarket),
                                  answered, statement.where, scope, {}, {}, {}};
        // A change to one row can move others in or out of a ranked list, so the whole statement
        // is kept to run it again. The signature starts with the list just sent, and a change that
        // leaves it equal sends nothing.
        if (!statement.order_by.empty() || statement.limit) {
          subscription.ranked = std::make_shared<const Statement>(statement);
          subscription.last_ranked = ranked_signature(
              rows_in_market_scope(*domain, market, table->second.select(statement, scope)),
              answered);
        } else if (table->second.key_fields().size() == 1) {
          // A condition that fixes the key to "A.SI", for example, can concern only that record,
          // so the subscription is indexed under it and is not looked at when other records
          // change.
          if (const std::string* key =
                  equality_literal(statement.where, table->second.key_field())) {
            subscription.key = *key;
          }
        }
        session.subscriptions.emplace(id, std::move(subscription));
        count_subscriptions(*domain, 1);
        return;
      }
      default: {
        // Only updates are refused here; other writes to the same domain still go through.
        if (statement.kind == Statement::Kind::Update) {
          if (const auto refusal = update_refusals_.find(*domain);
              refusal != update_refusals_.end()) {
            return refuse(session, *msg, domain, refusal->second);
          }
        }
        std::optional<DataServer::WriteBreak> broken;
        // Taken out of the map before it is used, so that it affects this write only.
        if (const auto it = write_breaks_.find(*domain); it != write_breaks_.end()) {
          broken = it->second;
          write_breaks_.erase(it);
        }
        // The table is left as it was and the client gets no answer, only a closed connection.
        if (broken == DataServer::WriteBreak::BeforeApplying) return session.close();
        // The scope limits the rows the statement can reach, and the row check judges them by
        // owner. A StatementError from here reaches the client as a refusal.
        const std::vector<DomainTable::Change> changes = table->second.apply(
            statement, scope, owner_checks_.row_check(*domain, session.user_number, tables()));
        // Streamed before the acknowledgement, so a client subscribed to what it writes receives
        // the change first and the acknowledgement after it.
        for (const auto& change : changes) stream_change(*domain, change);
        // For a break other than BeforeApplying the write is done and streamed, but the connection
        // closes without the acknowledgement.
        if (broken) return session.close();
        return send_ack(session, *msg, domain, nullptr);
      }
    }
  } catch (const StatementError& e) {
    return refuse(session, *msg, domain, e.what());
  }
}

// A select of the users' domain other than the login: answered from the
// account records the logged-in user may read, so nobody reads another
// user's record (or learns that a name exists) without the right to act for
// others.
void DataServer::Impl::answer_accounts(Session& session, const qv::QVMsg& msg,
                                       const Statement& statement) {
  // Needed here whatever require_login says, as the visible records depend on the user number.
  if (!session.logged_in) return refuse(session, msg, kUsersDomain, "Login first");
  if (!account_refusal_.empty()) return refuse(session, msg, kUsersDomain, account_refusal_);
  // A temporary table of the permitted records only, so the statement's condition can never reach
  // another one. The selected rows point into it, so it has to live until they are sent.
  DomainTable visible(qv::field::UserID);
  for (DataRow& row : accounts_.visible_to(session.user_number)) visible.upsert(std::move(row));
  try {
    std::vector<const DataRow*> rows = visible.select(statement);
    if (accounts_doubled_) {
      // The size is taken first because the loop makes the list longer. Rows A, B become A, B, A,
      // B.
      const std::size_t count = rows.size();
      for (std::size_t i = 0; i < count; ++i) rows.push_back(rows[i]);
    }
    send_rows(session, msg, kUsersDomain, rows, statement.fields, options_.records_per_message,
              false);
  } catch (const StatementError& e) {
    refuse(session, msg, kUsersDomain, e.what());
  }
}

void DataServer::Impl::stream_change(int domain, const DomainTable::Change& change) {
  // Noted ahead of any subscription work, so a record is kept whether or not somebody is
  // subscribed.
  if (!kept_domains_.empty() &&
      std::find(kept_domains_.begin(), kept_domains_.end(), domain) != kept_domains_.end()) {
    note_kept(domain, domains_.at(domain), change);
  }
  // Each side of the change becomes an evaluation context once, whatever the
  // number of subscriptions.
  std::optional<qv::FieldRecord> before_context;
  std::optional<qv::FieldRecord> after_context;
  if (change.before) before_context = row_context(*change.before);
  if (change.after) after_context = row_context(*change.after);
  const DomainTable& table = domains_.at(domain);
  const std::string* before_key = text_key(change.before, table);
  const std::string* after_key = text_key(change.after, table);
  std::vector<long long>& ids = candidate_ids_;
  for (const auto& [session_id, session] : sessions_) {
    session->subscriptions.candidates(domain, before_key, after_key, ids);
    for (const long long query_id : ids) {
      const auto found = session->subscriptions.find(query_id);
      if (found == session->subscriptions.end()) continue;
      const Subscription& subscription = found->second;
      // The subscriptions without a key are listed across all domains, so those of other domains
      // are dropped here, before anything is evaluated.
      if (subscription.domain != domain) continue;
      if (!change_in_market_scope(domain, change, subscription.market)) continue;
      // A condition that cannot be evaluated for a record (a LIKE pattern
      // that is no regular expression included) does not hold for it. Each
      // side is seen only in its own market: a row whose code moves to
      // another market leaves the old market's lists and enters the new's.
      const auto holds = [&](const std::optional<qv::FieldRecord>& context,
                             const std::optional<DataRow>& row) {
        if (row && !row_in_market_scope(domain, *row, subscription.market)) return false;
        // Counts sides, not changes: an insert that passes the market test adds 2 for a
        // subscription, since the absent side is counted too.
        conditions_evaluated_.fetch_add(1, std::memory_order_relaxed);
        if (subscription.scope && row && !subscription.scope(*row)) return false;
        try {
          // An absent side never holds. This is how an insert comes out as new and a removal as
          // removed.
          return context && context_matches(subscription.where, *context);
        } catch (const qv::InvalidExpr&) {
          return false;
        } catch (const std::runtime_error&) {
          return false;
        }
      };
      const bool before = holds(before_context, change.before);
      const bool after = holds(after_context, change.after);
      if (!before && !after) continue;
      // A ranked list is compared and sent as a whole, so it goes out at once even while other
      // changes are being gathered.
      if (subscription.ranked) {
        stream_ranked(*session, query_id, subscription, domains_.at(domain));
        continue;
      }
      // The kind tells how the row moved relative to the condition, not what happened to the
      // table. With "price above 5", a change from 4 to 6 is new, 6 to 7 is changed, and 7 to 3 is
      // removed although the record still exists; a removal carries the row as it was before.
      const int kind = after ? (before ? kKindChanged : kKindNew) : kKindRemoved;
      const auto make_msg = [&] {
        auto msg = std::make_unique<qv::QVDataMsg>(false, false);
        msg->set_market(static_cast<int>(subscription.market));
        msg->set_domain(domain);
        msg->set_query_id(query_id);
        return msg;
      };
      if (gathering_) {
        // One slot per session and query id. The first change creates the message and later ones
        // add their records to it, in the order they were applied.
        Gathered& slot = (*gathering_)[{session_id, query_id}];
        if (!slot.msg) {
          slot.session = session;
          slot.msg = make_msg();
        }
        add_projection(slot.msg->add_record(kind), after ? *change.after : *change.before,
                       subscription.fields);
        continue;
      }
      const auto msg = make_msg();
      add_projection(msg->add_record(kind), after ? *change.after : *change.before,
                     subscription.fields);
      session->send(*msg);
    }
  }
}

void DataServer::Impl::stream_ranked(Session& session, long long query_id,
                                     const Subscription& subscription, const DomainTable& table) {
  std::vector<const DataRow*> rows;
  try {
    rows = rows_in_market_scope(subscription.domain, subscription.market,
                                table.select(*subscription.ranked, subscription.scope));
  } catch (const StatementError&) {
    return;  // a key that cannot be evaluated for some row: the list stays as sent
  }
  // Covers only the projected fields, so a change in a field the client did not ask for, with the
  // order unaffected, sends nothing.
  std::string signature = ranked_signature(rows, subscription.fields);
  if (signature == subscription.last_ranked) return;
  subscription.last_ranked = std::move(signature);
  qv::QVDataMsg msg(false, false);
  msg.set_market(static_cast<int>(subscription.market));
  msg.set_domain(subscription.domain);
  msg.set_query_id(query_id);
  // The rows are all marked new because the message replaces the previous list. A list that became
  // empty is sent as a message without records.
  for (const DataRow* row : rows) add_projection(msg.add_record(kKindNew), *row, subscription.fields);
  session.send(msg);
}

void DataServer::Impl::end_subscriptions(int domain) {
  for (const auto& [session_id, session] : sessions_) {
    for (auto it = session->subscriptions.begin(); it != session->subscriptions.end();) {
      if (it->second.domain != domain) {
        ++it;
        continue;
      }
      // Marked last and without records, it ends the subscription for the client; the connection
      // itself stays open.
      qv::QVDataMsg msg(false, true);
      msg.set_market(static_cast<int>(it->second.market));
      msg.set_domain(domain);
      msg.set_query_id(it->first);
      session->send(msg);
      count_subscriptions(domain, -1);
      it = session->subscriptions.erase(it);
    }
  }
}

// Adds the history entry for a stored alert and streams it; the alert record is not changed here.
// False means that nothing was added: one of the two domains or the alert is missing, or an entry
// with this id and time exists already.
bool DataServer::Impl::trigger_alert(long long alert_id, const std::string& date_time,
                                     const std::string& text) {
  constexpr int kObjectID = 20;
  constexpr int kObjectDesc = 21;
  constexpr int kExpressContent = 241;
  constexpr int kAlertStatus = 244;
  const auto alerts = domains_.find(kAlertDomain);
  const auto history = domains_.find(kAlertHistoryDomain);
  if (alerts == domains_.end() || history == domains_.end()) return false;
  const auto alert = alerts->second.rows().find(RowKey(alert_id));
  if (alert == alerts->second.rows().end()) return false;
  DataRow entry{{kObjectID, alert_id}, {kDateTimeField, date_time}};
  // Copied from the alert so that the entry remains readable after the alert is edited or deleted.
  // A field the alert lacks is left out.
  for (int field : {static_cast<int>(qv::field::UserID), kExpressContent, kObjectDesc}) {
    if (const qv::FieldValue* value = find_field(alert->second, field)) {
      entry.emplace_back(field, *value);
    }
  }
  entry.emplace_back(qv::field::Text, text);
  entry.emplace_back(kAlertStatus, 1LL);
  // The id and the time together identify an entry. A second firing with the same time text would
  // replace the first through upsert, so it is turned down instead.
  if (history->second.rows().count(
          RowKey(std::vector<qv::FieldValue>{alert_id, date_time}))) {
    return false;
  }
  stream_change(kAlertHistoryDomain, history->second.upsert(std::move(entry)));
  return true;
}

// ---- DataServer -------------------------------------------------------------

DataServer::DataServer(DataServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
DataServer::~DataServer() = default;

void DataServer::start() { impl_->start(); }
void DataServer::stop() { impl_->stop(); }
std::uint16_t DataServer::port() const { return impl_->net_.port(); }

void DataServer::add_user(std::string user_id, std::string password, std::int32_t number) {
  // The job may capture the arguments by reference, here and in the methods below, because run
  // returns only when it is done.
  impl_->run([&] { impl_->users_.add(std::move(user_id), std::move(password), number); });
}

void DataServer::add_account(UserAccount account) {
  impl_->run([&] {
    // The login table gets its values before set takes the account by move.
    impl_->users_.add(account.id, account.password_digest, account.number);
    impl_->accounts_.set(std::move(account));
  });
}

void DataServer::set_account_records_doubled(bool doubled) {
  impl_->run([&] { impl_->accounts_doubled_ = doubled; });
}

void DataServer::refuse_account_query(std::string reason) {
  impl_->run([&] { impl_->account_refusal_ = std::move(reason); });
}

void DataServer::set_market_time_stamp(std::string stamp) {
  impl_->run([&] {
    auto [it, added] = impl_->domains_.try_emplace(kMarketTimeStampDomain, kDateTimeField);
    // Loops over a copy of the rows, as remove changes the table underneath. The table then holds
    // just the new stamp. None of this passes through stream_change, so open subscriptions are not
    // told.
    for (auto rows = it->second.rows(); const auto& [key, row] : rows) it->second.remove(key);
    it->second.upsert({{kDateTimeField, std::move(stamp)}});
  });
}

void DataServer::define_domain(int domain, int key_field) {
  impl_->run([&] {
    auto [it, added] = impl_->domains_.try_emplace(domain, key_field);
    // An existing domain keeps its table and only has its key field changed.
    if (!added) it->second.set_key_field(key_field);
  });
}

void DataServer::upsert_record(int domain, DataRow row) {
  std::vector<DataRow> one;
  one.push_back(std::move(row));
  upsert_records(domain, std::move(one));
}

void DataServer::upsert_records(int domain, std::vector<DataRow> rows) {
  impl_->run([&] {
    for (DataRow& row : rows) {
      if (row.empty()) throw std::invalid_argument("a record needs at least its key field");
      // An unknown domain is created on its first record, with that record's first field as its
      // key, so callers put the key field first.
      auto it = impl_->domains_.try_emplace(domain, row.front().first).first;
      impl_->stream_change(domain, it->second.upsert(std::move(row)));
    }
  });
}

void DataServer::upsert_records_together(int domain, std::vector<DataRow> rows) {
  impl_->run([&] {
    std::map<std::pair<SessionId, long long>, Impl::Gathered> gathered;
    // The changes applied go out also when a later record is refused.
    struct Flush {
      // The destructor sends the messages, so they also go out when an empty record throws
      // halfway. It is declared after the map it reads and is therefore destroyed before it; the
      // pointer is reset first so that later changes are sent directly again.
      Impl& impl;
      std::map<std::pair<SessionId, long long>, Impl::Gathered>& gathered;
      ~Flush() {
        impl.gathering_ = nullptr;
        for (auto& [key, slot] : gathered) slot.session->send(*slot.msg);
      }
    } flush{*impl_, gathered};
    impl_->gathering_ = &gathered;
    for (DataRow& row : rows) {
      if (row.empty()) throw std::invalid_argument("a record needs at least its key field");
      auto it = impl_->domains_.try_emplace(domain, row.front().first).first;
      impl_->stream_change(domain, it->second.upsert(std::move(row)));
    }
  });
}

bool DataServer::update_record_fields(int domain, const qv::FieldValue& key,
                                      const DataRow& fields) {
  return impl_->run([&] {
    const auto it = impl_->domains_.find(domain);
    if (it == impl_->domains_.end()) return false;
    const auto row = it->second.rows().find(RowKey(key));
    if (row == it->second.rows().end()) return false;
    // Works on a copy of the current row, so upsert still finds the old one and can report both
    // sides of the change. Reading and writing are one job on the network thread, so no other
    // write can come between them.
    DataRow updated = row->second;
    for (const auto& [field, value] : fields) set_field(updated, field, value);
    impl_->stream_change(domain, it->second.upsert(std::move(updated)));
    return true;
  });
}

bool DataServer::remove_record(int domain, const qv::FieldValue& key) {
  return impl_->run([&] {
    const auto it = impl_->domains_.find(domain);
    if (it == impl_->domains_.end()) return false;
    // The removed row is handed to stream_change as the side before, since subscriptions need its
    // values to tell whether it was in their result.
    std::optional<DataRow> removed = it->second.remove(key);
    if (!removed) return false;
    impl_->stream_change(domain, {std::move(removed), std::nullopt});
    return true;
  });
}

// Returns copies, so the caller can use them on its own thread while the table goes on changing.
std::vector<DataRow> DataServer::records(int domain) const {
  return impl_->run([&] {
    std::vector<DataRow> rows;
    if (const auto it = impl_->domains_.find(domain); it != impl_->domains_.end()) {
      for (const auto& entry : it->second.rows()) rows.push_back(entry.second);
    }
    return rows;
  });
}

void DataServer::replace_records(int domain, std::vector<DataRow> rows) {
  impl_->run([&] {
    auto table = impl_->domains_.find(domain);
    if (table == impl_->domains_.end()) {
      // With no table and no first field there is nothing to take a key from, and no domain is
      // created.
      if (rows.empty() || rows.front().empty()) return;
      table = impl_->domains_.try_emplace(domain, rows.front().front().first).first;
    }
    // The keys are copied first because removing rows while looping over them would invalidate the
    // iterators. Subscribers see each old row removed and then each new one added, even when both
    // are equal.
    std::vector<RowKey> gone;
    for (const auto& [key, row] : table->second.rows()) gone.push_back(key);
    for (const RowKey& key : gone) {
      std::optional<DataRow> removed = table->second.remove(key);
      if (removed) impl_->stream_change(domain, {std::move(removed), std::nullopt});
    }
    for (DataRow& row : rows) {
      if (row.empty()) throw std::invalid_argument("a record needs at least its key field");
      impl_->stream_change(domain, table->second.upsert(std::move(row)));
    }
  });
}

void DataServer::keep_domains(std::vector<int> domains,
                              std::function<void(std::vector<KeptRecord>)> keep) {
  impl_->run([&] {
    impl_->kept_domains_ = std::move(domains);
    impl_->keep_ = std::move(keep);
  });
}

void DataServer::hand_over_kept() {
  // Delivers at once what has been noted. A hand-over still posted then finds nothing left and
  // returns.
  impl_->run([&] { impl_->hand_over_kept(); });
}

void DataServer::end_subscriptions(int domain) {
  impl_->run([&] { impl_->end_subscriptions(domain); });
}

void DataServer::break_at_next_write(int domain, WriteBreak when) {
  impl_->run([&] { impl_->write_breaks_[domain] = when; });
}

void DataServer::refuse_updates(int domain, std::string reason) {
  impl_->run([&] {
    // An empty reason lifts the refusal, here and in refuse_domain.
    if (reason.empty()) {
      impl_->update_refusals_.erase(domain);
    } else {
      impl_->update_refusals_[domain] = std::move(reason);
    }
  });
}

void DataServer::refuse_domain(int domain, std::string reason) {
  impl_->run([&] {
    if (reason.empty()) {
      impl_->refusals_.erase(domain);
    } else {
      impl_->refusals_[domain] = std::move(reason);
    }
  });
}

void DataServer::define_domain(int domain, std::vector<int> key_fields, std::vector<int> fields) {
  impl_->run([&] {
    auto [it, added] = impl_->domains_.try_emplace(domain, key_fields);
    // try_emplace ignores the key fields when the domain exists, so they are set separately; the
    // records already stored stay in the table.
    if (!added) it->second.set_key_fields(key_fields);
    it->second.set_fields(std::move(fields));
    // Only a domain with a single key field lets the table assign keys.
    it->second.set_assigns_keys(key_fields.size() == 1);
  });
}

void DataServer::guard_by_user(int domain) {
  impl_->run([&] { impl_->owner_checks_.guard_by_user(domain); });
}

void DataServer::guard_by_folder(int domain, int folder_field, int folder_domain) {
  impl_->run([&] { impl_->owner_checks_.guard_by_folder(domain, folder_field, folder_domain); });
}

void DataServer::set_user_owner_checks(bool on) {
  impl_->run([&] { impl_->owner_checks_.set_user_checks(on); });
}

void DataServer::set_folder_owner_checks(bool on) {
  impl_->run([&] { impl_->owner_checks_.set_folder_checks(on); });
}

bool DataServer::trigger_alert(long long alert_id, std::string date_time, std::string text) {
  return impl_->run([&] { return impl_->trigger_alert(alert_id, date_time, text); });
}

std::vector<DataServer::SessionId> DataServer::sessions() const {
  return impl_->run([&] {
    std::vector<SessionId> ids;
    // Ids are handed out in rising order and the map is sorted by them, so the list is in order of
    // connection.
    for (const auto& entry : impl_->sessions_) ids.push_back(entry.first);
    return ids;
  });
}

bool DataServer::wait_for_sessions(std::size_t count, std::chrono::milliseconds limit) const {
  // Counts the sessions open at the moment, not those ever accepted, since closing one lowers the
  // number.
  return impl_->wait(limit, [&] { return impl_->session_count_ >= count; });
}

std::size_t DataServer::conditions_evaluated() const {
  // Relaxed order is enough for a mere count; it says nothing about the state of other data.
  return impl_->conditions_evaluated_.load(std::memory_order_relaxed);
}

std::size_t DataServer::subscription_count(int domain) const {
  // The watched counters are read under their mutex, without waiting for a turn on the network
  // thread.
  std::lock_guard lock(impl_->watch_mutex_);
  const auto it = impl_->subscription_counts_.find(domain);
  return it == impl_->subscription_counts_.end() ? 0 : it->second;
}

bool DataServer::wait_for_subscriptions(int domain, std::size_t count,
                                        std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] {
    const auto it = impl_->subscription_counts_.find(domain);
    return it != impl_->subscription_counts_.end() && it->second >= count;
  });
}

std::size_t DataServer::frames_received() const {
  std::lock_guard lock(impl_->watch_mutex_);
  return impl_->frames_;
}

bool DataServer::wait_for_frames(std::size_t count, std::chrono::milliseconds limit) const {
  return impl_->wait(limit, [&] { return impl_->frames_ >= count; });
}

void DataServer::set_handshake(HandshakeMode mode, std::uint16_t version) {
  impl_->run([&] {
    // Read when a client's version bytes arrive, so a new mode also applies to connections that
    // are open but not yet answered.
    impl_->options_.handshake = mode;
    impl_->options_.version = version;
  });
}

std::size_t DataServer::send_control(int code, const std::string& text,
                                     std::optional<SessionId> session) {
  qv::QVControlMsg msg(code);
  msg.set_text(text);
  return impl_->run([&] {
    std::size_t sent = 0;
    for (const auto& [id, open] : impl_->sessions_) {
      // A session named by id gets the message even during its handshake, where write holds it
      // back until the version answer.
      if (session && *session != id) continue;
      // A broadcast goes to the sessions past their handshake only.
      if (!session && open->in_handshake()) continue;
      open->send(msg);
      ++sent;
    }
    return sent;
  });
}

bool DataServer::drop(SessionId session) {
  return impl_->run([&] {
    const auto it = impl_->sessions_.find(session);
    if (it == impl_->sessions_.end()) return false;
    it->second->close();
    return true;
  });
}

void DataServer::drop_all(bool after_output) {
  impl_->run([&] {
    if (after_output) {
      // Copied first because close_after_output may close a session at once, which erases it from
      // the map being read.
      std::vector<std::shared_ptr<Impl::Session>> open;
      for (const auto& entry : impl_->sessions_) open.push_back(entry.second);
      for (const auto& session : open) session->close_after_output();
      return;
    }
    while (!impl_->sessions_.empty()) impl_->sessions_.begin()->second->close();
  });
}

bool DataServer::send_raw(SessionId session, std::string bytes) {
  return impl_->run([&] {
    const auto it = impl_->sessions_.find(session);
    if (it == impl_->sessions_.end()) return false;
    it->second->write(std::move(bytes));
    return true;
  });
}

bool DataServer::send_message(SessionId session, const qv::QVMsg& msg, std::size_t chunk_size) {
  std::string frame;
  qv::QVMsg::write(msg, frame);
  return impl_->run([&] {
    const auto it = impl_->sessions_.find(session);
    if (it == impl_->sessions_.end()) return false;
    if (chunk_size == 0) chunk_size = frame.size();
    // A frame of 10 bytes with a chunk size of 4 goes out as 4, 4 and 2 bytes, with the pause
    // after the first two only. A chunk size of 0 means the whole frame in one piece.
    for (std::size_t at = 0; at < frame.size(); at += chunk_size) {
      const bool last = at + chunk_size >= frame.size();
      it->second->write(frame.substr(at, chunk_size),
                        last ? std::chrono::milliseconds{} : impl_->options_.split_pause);
    }
    return true;
  });
}

bool DataServer::send_batch(SessionId session, const std::vector<qv::QVMsgPtr>& messages) {
  std::string frames;
  // Each write appends to the same string, so the frames are queued as one chunk and can reach the
  // client in a single read.
  for (const auto& msg : messages) qv::QVMsg::write(*msg, frames);
  return send_raw(session, std::move(frames));
}

}  // namespace peers
