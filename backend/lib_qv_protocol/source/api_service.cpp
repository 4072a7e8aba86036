/*
 * Sends queries over the packet bus and routes the replies to the callbacks waiting for them.
 * query() files the callback in pending_queries_ under the query's id and posts the translated
 * message. process_packet() later passes an arriving message to the matching visit() overload,
 * which finds the callback by id and gives it the converted records. Data messages keep the entry
 * until the last part, while an acknowledgement of either kind ends it at once. lock_ guards the
 * map and is not held while a callback runs, so a callback may start another query.
 */
#include "lib_qv_protocol/source/api_service.h"

#include <chrono>
#include <exception>

#include "lib_qv_protocol/bus/packet_filter.h"
#include "lib_qv_protocol/query/query_translator.h"

namespace qv {

RecordsPtr make_query_result(const QVMsg& message) {
  auto records = std::make_shared<Records>();
  for (const QVMsg::Record& wire : message.records()) {
    Records::Record& record = records->items.emplace_back();
    record.kind = wire.kind();
    record.fields.reserve(wire.size());
    for (const RecordField& field : wire) {
      record.fields.emplace_back(static_cast<FieldID>(field.id()), field.value());
    }
  }
  return records;
}

StreamingSource::QVAPIService::QVAPIService(QVPacketBus& bus,
                                            std::shared_ptr<std::atomic<std::int64_t>> last_data)
    : BusService(bus), last_data_(std::move(last_data)) {
  setup("APIService", kLevel, std::make_shared<AcceptAllFilter>());
}

// shut_down() is called here, while this class's members and overrides still exist; from a base
// destructor, virtual calls would no longer reach them.
StreamingSource::QVAPIService::~QVAPIService() { shut_down(); }

void StreamingSource::QVAPIService::query(const Query& query, ResultCallback callback) {
  if (query.nodes().empty()) throw QueryError("Empty query");
  // Translated before the callback is filed, so an exception from the translation leaves no entry
  // behind.
  std::shared_ptr<QVQueryMsg> message = QueryTranslator().translate(query);
  ResultCallback cancelled;  // released after the lock
  {
    std::lock_guard guard(lock_);
    // Filed before the message is posted, because a quick reply could otherwise find no callback.
    // If the id is already pending, try_emplace keeps the earlier callback.
    pending_queries_.try_emplace(query.id(), std::move(callback));
    if (query.kind() == Query::kUnsubscribe) {
      if (const auto* node =
              dynamic_cast<const detail::UnsubscribeNode*>(query.nodes().front().get())) {
        // The node names the query to be cancelled, which is a different id from that of the
        // unsubscribe request filed above.
        auto it = pending_queries_.find(node->query_id);
        if (it != pending_queries_.end()) {
          cancelled = std::move(it->second);
          pending_queries_.erase(it);
        }
      }
    }
  }
  message->set_market(query.market());
  post_message(std::move(message));
}

void StreamingSource::QVAPIService::drop_pending() {
  // Declared outside the locked block, so the callbacks are destroyed, along with whatever they
  // captured, after lock_ is released.
  std::map<long long, ResultCallback> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(pending_queries_);
  }
}

std::size_t StreamingSource::QVAPIService::pending_count() const {
  std::lock_guard guard(lock_);
  return pending_queries_.size();
}

void StreamingSource::QVAPIService::process_packet(const QVPacketPtr& packet) {
  // Double dispatch: accept() calls back the visit() overload for the message's real type. A
  // packet without a message is ignored.
  if (packet->message) packet->message->accept(*this);
}

void StreamingSource::QVAPIService::on_packet_rejected(const QVPacketPtr& packet) {
  if (auto* query = dynamic_cast<QVQueryMsg*>(packet->message.get())) {
    // The returned callback is discarded, so the entry goes away without the caller being called.
    find(query->get_query_id(), true);
  }
}

StreamingSource::ResultCallback StreamingSource::QVAPIService::find(long long id, bool remove) {
  std::lock_guard guard(lock_);
  auto it = pending_queries_.find(id);
  if (it == pending_queries_.end()) return {};
  // A copy is returned while more parts are to come, so the caller can run it without the lock
  // even if the entry is erased meanwhile.
  if (!remove) return it->second;
  ResultCallback callback = std::move(it->second);
  pending_queries_.erase(it);
  return callback;
}

void StreamingSource::QVAPIService::visit(QVDataMsg& message) {
  // The time is stored before the lookup, so data for an unknown id counts too. Relaxed order is
  // enough because no other data is published through this value.
  if (last_data_) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    last_data_->store(now.count(), std::memory_order_relaxed);
  }
  const long long id = message.get_query_id();
  const bool last = message.is_last();
  ResultCallback callback = find(id, last);
  deliver_result(callback,
                 AsyncQueryResult(message.is_first(), last, true, make_query_result(message)));
}

void StreamingSource::QVAPIService::visit(QVAckYesMsg& message) { acknowledge(message, true); }

void StreamingSource::QVAPIService::visit(QVAckNoMsg& message) { acknowledge(message, false); }

void StreamingSource::QVAPIService::acknowledge(QVMsg& message, bool success) {
  ResultCallback callback = find(message.get_query_id(), true);
  // An acknowledgement is a complete answer in one part, hence both first and last are true.
  deliver_result(callback, AsyncQueryResult(true, true, success, make_query_result(message)));
}

void StreamingSource::QVAPIService::deliver_result(const ResultCallback& callback,
                                                   AsyncQueryResult result) {
  // find() gives an empty callback for an id no longer pending, such as a late reply to a
  // cancelled query.
  if (!callback) return;
  try {
    callback(std::move(result));
  } catch (...) {
    // A caller's fault must not stop the replies of other queries.
  }
}

}  // namespace qv
