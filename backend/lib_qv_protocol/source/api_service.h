#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "lib_qv_protocol/bus/bus_service.h"
#include "lib_qv_protocol/source/streaming_source.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace qv {

// The records of a message as a query result; empty, never null, without records.
RecordsPtr make_query_result(const QVMsg& message);

// The bus service between the source's callers and the wire: translates each
// query, remembers its callback under the query id and sends it down the
// bus; matches every reply to its callback, on the service's worker thread.
class StreamingSource::QVAPIService : public BusService,
                                      public BaseVisitor,
                                      public Visitor<QVDataMsg>,
                                      public Visitor<QVQueryMsg>,
                                      public Visitor<QVAckYesMsg>,
                                      public Visitor<QVAckNoMsg> {
 public:
  static constexpr std::int32_t kLevel = 1002;

  // `last_data`, when given, takes the time (milliseconds since 1970 UTC) of
  // each data reply as it arrives.
  explicit QVAPIService(QVPacketBus& bus,
                        std::shared_ptr<std::atomic<std::int64_t>> last_data = nullptr);
  ~QVAPIService() override;

  // Throws QueryError "Empty query" for a query without nodes.
  void query(const Query& query, ResultCallback callback);

  // Forgets every pending query without calling its callback (the connection
  // is gone); their blocking waits end.
  void drop_pending();
  std::size_t pending_count() const;

  void visit(QVDataMsg& message) override;
  void visit(QVQueryMsg&) override {}
  void visit(QVAckYesMsg& message) override;
  void visit(QVAckNoMsg& message) override;

 protected:
  void process_packet(const QVPacketPtr& packet) override;
  void on_packet_rejected(const QVPacketPtr& packet) override;

 private:
  ResultCallback find(long long id, bool remove);
  void acknowledge(QVMsg& message, bool success);
  static void deliver_result(const ResultCallback& callback, AsyncQueryResult result);

  std::shared_ptr<std::atomic<std::int64_t>> last_data_;
  std::map<long long, ResultCallback> pending_queries_;
  mutable std::mutex lock_;
};

}  // namespace qv
