#pragma once
// The market-data server stand-in: it listens on 127.0.0.1, answers the
// two-byte version handshake and the login from its user table, and answers
// select, subscribe, unsubscribe and update/insert/delete statements from
// in-memory tables of domains and records. Tests start it in-process on port
// 0; the program in main.cpp serves it for the demo and for trying by hand.
//
// Every connection is one session. The server runs all sessions and its
// tables on one network thread of its own; the public calls below may come
// from any thread and return after the network thread has done their work
// (frames queued for sending in call order), so a test that changes a table
// and then reads its socket sees the update.
//
// Answers, all under the query id (header field 201) of the statement:
// - select: data messages with the matching records (type 14 alone, or 11,
//   13..., 12 when there are more than `records_per_message`);
// - subscribe: the snapshot as type 11 (possibly without records; 11, 13...
//   when larger than `records_per_message`), then one
//   type 13 per change of a matching record until end_subscriptions() sends
//   type 12; records travel with kind 0 (new to the subscription), 1 (changed)
//   or 2 (removed, or no longer matching the where-clause);
// - unsubscribe: 40 under its own id (41 "Unknown subscription" when the
//   cancelled id is not open on that session); the cancelled subscription
//   gets nothing more;
// - update, insert, delete: applied to the table, then 40; 41 with the reason
//   in field 11 of its one record when the statement cannot be applied.
// Other failures also give 41 with a reason: "Login first" (a query other
// than the login before a successful login), "Unknown domain N", a malformed
// statement, an expression that cannot be evaluated. A frame that does not
// parse, or has no query id, is skipped: there is nothing to answer it under.
//
// Login: a select from domain 9 whose where-clause holds field 210 (user id)
// and field 211 (password) equal to text literals. A match answers one
// record with the user's number in field 209; anything else answers a data
// message without records. Passwords are compared in constant time and are
// never logged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib_qv_protocol/wire/field_value.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "peers/data_server/user_table.h"

namespace peers {

struct UserAccount;

// One record of a domain: (field id, value) in the order the fields were
// given; each field id at most once.
using DataRow = std::vector<std::pair<int, qv::FieldValue>>;

// A record of a kept domain as a change left it: the values of the domain's
// key fields in their order, and the record (none: removed).
struct KeptRecord {
  int domain = 0;
  std::vector<qv::FieldValue> key;
  std::optional<DataRow> row;
};

// The reply to the client's 2-byte version.
enum class HandshakeMode {
  Answer,       // send the configured version at once
  SplitAnswer,  // send the version's two bytes in two writes, a pause apart
  Silent,       // read the client's version and send nothing
};

struct DataServerOptions {
  std::uint16_t port = 0;  // 0: the system picks a free port (see port())
  HandshakeMode handshake = HandshakeMode::Answer;
  std::uint16_t version = 36;  // the version answered; 37 or more is refused by the client
  // Users for the login; an empty path means none but those added with add_user().
  std::filesystem::path users_file;
  // Queries other than the login are refused with 41 "Login first" before a
  // session has logged in.
  bool require_login = true;
  // Records per data message in a select reply or a snapshot (at least 1).
  std::size_t records_per_message = 500;
  // Pause between the chunks of a split write (send_message with a chunk size,
  // SplitAnswer), so that the client's reads see the chunks one by one.
  std::chrono::milliseconds split_pause{5};
  // A session whose unfinished incoming frame grows past this is dropped.
  std::size_t max_frame_bytes = 16 * 1024 * 1024;
};

class DataServer {
 public:
  using SessionId = std::uint64_t;

  // Loads the users file (std::runtime_error naming the line of a bad entry);
  // does not listen yet.
  explicit DataServer(DataServerOptions options = {});
  // Stops the server (see stop()).
  ~DataServer();

  DataServer(const DataServer&) = delete;
  DataServer& operator=(const DataServer&) = delete;

  // Listens on 127.0.0.1 at the configured port and starts the network
  // thread; std::runtime_error when the port cannot be bound. Once only.
  void start();
  // Closes every session and the listener and joins the network thread.
  // Idempotent; not to be called while another thread is inside another call.
  void stop();
  // The port listened on (the system's pick for port 0); 0 before start().
  std::uint16_t port() const;

  // ---- Users ----------------------------------------------------------
  void add_user(std::string user_id, std::string password, std::int32_t number);
  // A user with an account record (user_accounts.h): the login takes the
  // digest as the password, and selects of the users' domain other than the
  // login answer from the accounts the session may read.
  void add_account(UserAccount account);
  // Test hooks: every account record answered twice; a refusal of every
  // account select (the login still passes). An empty reason answers again.
  void set_account_records_doubled(bool doubled);
  void refuse_account_query(std::string reason);
  // Domain 100 holds one record whose DateTime (18) is the time stamp of 14
  // digits, year to second ("20201220040000").
  void set_market_time_stamp(std::string stamp);

  // ---- Tables -----------------------------------------------------------
  // Declares a domain and the field that identifies its records. A domain not
  // declared is created by its first record, keyed on that record's first
  // field. Redeclaring keeps the records.
  void define_domain(int domain, int key_field);
  // Adds the record, or replaces the one with the same key, and streams the
  // change to every open subscription of the domain that it concerns.
  // std::invalid_argument when the record lacks the domain's key field.
  void upsert_record(int domain, DataRow row);
  // The same for each record in turn, in one visit to the network thread:
  // the changes leave back to back, as a burst of trades does.
  void upsert_records(int domain, std::vector<DataRow> rows);
  // The same, each open subscription getting the changes that concern it in
  // one data message, as a server sends the levels of an order book that
  // moved together: its reader sees them all at once.
  void upsert_records_together(int domain, std::vector<DataRow> rows);
  // Sets these fields of the stored record with this key, keeping its
  // others as they are at that moment, and streams the change; false when
  // there is no such record.
  bool update_record_fields(int domain, const qv::FieldValue& key, const DataRow& fields);
  // Removes the record with this key and streams the removal; false when
  // there is none.
  bool remove_record(int domain, const qv::FieldValue& key);
  // A copy of the domain's records in key order (empty for an unknown domain).
  std::vector<DataRow> records(int domain) const;
  // Ends every open subscription of the domain with a type-12 message.
  void end_subscriptions(int domain);
  // Every query on this domain is answered 41 with this reason from now on;
  // an empty reason lifts the refusal.
  void refuse_domain(int domain, std::string reason);
  // Every update statement on this domain is answered 41 with this reason
  // and changes nothing, while selects and subscriptions go on (a server
  // that will not take a change of a user's alert); an empty reason lifts it.
  void refuse_updates(int domain, std::string reason);

  // Where the next insert, update or delete of a domain breaks its
  // connection: before it is applied, or once it is applied and before its
  // answer is written (the answer lost with the connection).
  enum class WriteBreak { BeforeApplying, AfterApplying };
  // The next change of the domain, from any session, closes that session at
  // this point (once; later changes are answered again).
  void break_at_next_write(int domain, WriteBreak when);

  // Replaces every record of the domain by these (a restart from a kept
  // copy), streaming the changes; the domain keeps its declaration.
  void replace_records(int domain, std::vector<DataRow> rows);
  // Hands every change of these domains to `keep` on the network thread,
  // after the work that made it (a client's statement, an alert's trigger, a
  // call here): each record changed since the last hand-over once, as it now
  // stands. Changes still waiting when the server stops are handed over
  // then. One keeper; a later call replaces it.
  void keep_domains(std::vector<int> domains, std::function<void(std::vector<KeptRecord>)> keep);
  // Hands over at once what waits for the keeper.
  void hand_over_kept();

  // ---- The user's own domains ---------------------------------------------
  // Declares a domain keyed on several fields together (a history entry's id
  // and time), and the only fields its inserts and updates may assign (empty:
  // any). Such a domain answers its key with every record; keyed on one
  // field, it numbers inserts that come without a key (or with "NULL").
  // Redeclaring keeps the records.
  void define_domain(int domain, std::vector<int> key_fields, std::vector<int> fields);
  // Guards the domain by the owner in its UserID (209) field, or by the owner
  // of the folder its `folder_field` names (a row of `folder_domain` whose
  // UserID is the session's user); see owner_checks.h.
  void guard_by_user(int domain);
  void guard_by_folder(int domain, int folder_field, int folder_domain);
  // Test hooks: switch the two kinds of owner check off (both are on).
  void set_user_owner_checks(bool on);
  void set_folder_owner_checks(bool on);
  // What the server's trigger does when an alert of domain 11 fires: adds
  // the entry (alert id, time) to domain 12 with the alert's owner and
  // condition, the text and AlertStatus 1 (not yet acknowledged), and
  // streams it. False when there is no such alert or the entry exists.
  bool trigger_alert(long long alert_id, std::string date_time, std::string text);

  // ---- Sessions and test hooks -------------------------------------------
  // Sessions in connection order (those past their handshake and those in it).
  std::vector<SessionId> sessions() const;
  // Waits until at least `count` sessions are open; false at the time limit.
  bool wait_for_sessions(std::size_t count, std::chrono::milliseconds limit) const;
  // Open subscriptions of the domain, over all sessions.
  std::size_t subscription_count(int domain) const;
  bool wait_for_subscriptions(int domain, std::size_t count, std::chrono::milliseconds limit) const;
  // Frames received from clients (well-formed or not), over all sessions.
  std::size_t frames_received() const;
  // Subscription conditions evaluated against changed records so far: a
  // change of one record looks at the subscriptions that name its key and
  // those that name none, not at every subscription of the domain.
  std::size_t conditions_evaluated() const;
  bool wait_for_frames(std::size_t count, std::chrono::milliseconds limit) const;

  // Applies to connections accepted from now on.
  void set_handshake(HandshakeMode mode, std::uint16_t version);
  // Sends a control message (type 42, code in header field 10, text in field
  // 11) to one session, or to all past their handshake when none is named;
  // returns the number of sessions it went to. Whatever is written to a
  // session before its version answer waits behind that answer.
  std::size_t send_control(int code, const std::string& text,
                           std::optional<SessionId> session = std::nullopt);
  // Closes the connection of one session / of every session; `after_output`
  // first writes what was already sent to them, as a server that says its
  // last words and hangs up.
  bool drop(SessionId session);
  void drop_all(bool after_output = false);
  // Writes the bytes as they are (for malformed frames); false for an unknown session.
  bool send_raw(SessionId session, std::string bytes);
  // Writes the frame of `msg`; a chunk size above 0 writes it in chunks of
  // that many bytes, split_pause apart.
  bool send_message(SessionId session, const qv::QVMsg& msg, std::size_t chunk_size = 0);
  // Writes the frames of all the messages in one write.
  bool send_batch(SessionId session, const std::vector<qv::QVMsgPtr>& messages);

  // The server's inner working, defined in data_server.cpp only.
  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
