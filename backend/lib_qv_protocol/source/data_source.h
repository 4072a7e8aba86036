#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lib_qv_protocol/base/protocol_error.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/query/query_error.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace qv {

// The records of one reply, in wire order, shared between the producer and
// the callbacks.
class Records {
 public:
  using Field = std::pair<FieldID, FieldValue>;
  struct Record {
    std::vector<Field> fields;
    std::int32_t kind = 0;  // 0 insert, 1 update, 2 delete
  };
  using List = std::deque<Record>;

  List::const_iterator begin() const { return items.begin(); }
  List::const_iterator end() const { return items.end(); }
  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  const Record& front() const { return items.front(); }
  const Record& operator[](std::size_t i) const { return items[i]; }

  List items;
  // How many replies a blocking query merged into these records (each data
  // message counts, with or without records); 0 for the records of one reply.
  std::size_t replies = 0;
};
using RecordsPtr = std::shared_ptr<Records>;

// What a query callback receives for one reply.
struct AsyncQueryResult {
  AsyncQueryResult(bool first, bool last, bool success, RecordsPtr records)
      : records(std::move(records)), success(success), last(last), first(first) {}

  RecordsPtr records;
  bool success;  // false only for a negative acknowledgement
  bool last;     // the final reply of the query
  bool first;    // a data reply of type 11 or 14, or an acknowledgement
};

// The one interface through which the application talks to a market-data
// server. Every failure that is not thrown directly goes through
// report_error: to the installed handler, or thrown as a plain
// std::exception with the same text when there is none.
class DataSource {
 public:
  using ResultCallback = std::function<void(AsyncQueryResult)>;
  using ErrorHandler = std::function<bool(std::exception&)>;

  class ExceptionBase : public ProtocolError {
   public:
    explicit ExceptionBase(std::string text) : ProtocolError(std::move(text)) {}
    // A copy of the same class, so that a capturing handler keeps it intact.
    virtual std::unique_ptr<ExceptionBase> clone() const = 0;
  };

  template <class Derived>
  class ExceptionOf : public ExceptionBase {
   public:
    using ExceptionBase::ExceptionBase;
    std::unique_ptr<ExceptionBase> clone() const override {
      return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
  };

  class ConnectionError : public ExceptionOf<ConnectionError> {
    using ExceptionOf::ExceptionOf;
  };
  class ChangeUser : public ExceptionOf<ChangeUser> {
    using ExceptionOf::ExceptionOf;
  };
  class WrongProtocolVersion : public ExceptionOf<WrongProtocolVersion> {
    using ExceptionOf::ExceptionOf;
  };
  class WrongStatusError : public ExceptionOf<WrongStatusError> {
    using ExceptionOf::ExceptionOf;
  };
  class ControlError : public ExceptionOf<ControlError> {
   public:
    ControlError(std::int32_t code, std::string text) : ExceptionOf(std::move(text)), code(code) {}
    std::int32_t code;
  };

  // The longest wait of query_sync by default.
  static constexpr std::chrono::seconds kDefaultSyncTimeout{60};

  DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
  virtual ~DataSource() = default;

  // Sends the query; the callback (may be empty) runs once per reply on a
  // worker thread.
  virtual void query(const Query& query, ResultCallback callback) = 0;

  // Sends the query and waits for its last reply; returns the records of all
  // replies in arrival order. A negative acknowledgement, a query that ends
  // without a reply (refused, rejected on the bus, its connection replaced or
  // lost) and a wait past the time-out are reported as QueryError.
  virtual RecordsPtr query_sync(const Query& query);

  // Returns the handler it replaces (possibly empty).
  ErrorHandler set_connection_error_handler(ErrorHandler handler);
  // The handler's answer for this very object; without a handler, throws a
  // std::exception with the same text.
  bool report_error(std::exception& error);

  void set_sync_timeout(std::chrono::milliseconds timeout) { sync_timeout_ = timeout; }
  std::chrono::milliseconds sync_timeout() const { return sync_timeout_; }

 protected:
  // query_sync that also tells whether the last reply accepted the query
  // (false after a negative acknowledgement, a lost query or a time-out).
  RecordsPtr query_sync(const Query& query, bool& accepted);

 private:
  mutable std::mutex handler_lock_;  // handlers are swapped while others report
  ErrorHandler error_handler_;
  std::chrono::milliseconds sync_timeout_ = kDefaultSyncTimeout;
};

}  // namespace qv
