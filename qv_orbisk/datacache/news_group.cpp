#include "qv_orbisk/datacache/news_group.h"

#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {

namespace {

// News belongs to no one market: its times are in the home market's time,
// like the quotes beside them.
void read_news_time(NewsRecord& r, const qv::FieldValue& value, const NewsMonitorGroup&) {
  const std::int64_t time = qv::field_value_to_time(value);
  r.time = time;
  if (time != 0) shift_to_market_time(r.time, qv::UNKNOWN_MARKET);
}

void read_headline(NewsRecord& r, const qv::FieldValue& value, const NewsMonitorGroup&) {
  r.headline = XmlDocument::decode_text(qv::field_value_to_cstring(value));
}

// The related names come from the instrument cache the group holds.
void read_related_names(NewsRecord& r, const qv::FieldValue& value, const NewsMonitorGroup& group) {
  r.related_names = group.related_names(qv::field_value_to_string(value));
}

// Type and identity find the stored item; the other fields are read onto it.
constexpr auto kNewsIdentity = record_table<NewsRecord>(
    field<&NewsRecord::type>(wire::Type), field<&NewsRecord::identity>(wire::Identity));
constexpr auto kNewsFields = record_table<NewsRecord, const NewsMonitorGroup>(
    computed<read_news_time>(wire::DateTime), computed<read_headline>(wire::Headline),
    field<&NewsRecord::name>(wire::Name), computed<read_related_names>(wire::Content));
}  // namespace

qv::Query NewsMonitorGroup::make_query(const std::string&) {
  qv::Query query(qv::ALL_MARKETS);
  query
      .subscribe({qv::FieldID(wire::Type), qv::FieldID(wire::Identity), qv::FieldID(wire::Headline),
                  qv::FieldID(wire::DateTime), qv::FieldID(wire::TagList),
                  qv::FieldID(wire::Content), qv::FieldID(wire::Name)})
      .domain(domain::News)
      .where(qv::make_field_expr(wire::TagList) == qv::make_string_expr("1"));
  return query;
}

std::string NewsMonitorGroup::related_names(const std::string& content) const {
  // Pieces between ':' runs; a leading or trailing ':' still gives an empty piece.
  std::vector<std::string> pieces;
  std::string piece;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != ':') {
      piece += content[i];
      continue;
    }
    pieces.push_back(piece);
    piece.clear();
    while (i + 1 < content.size() && content[i + 1] == ':') ++i;
  }
  pieces.push_back(piece);
  if (content.empty()) pieces.clear();
  std::string names;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    names += instrument(*it).short_name;
    names += ", ";
  }
  const std::size_t first = names.find_first_not_of(", ");
  if (first == std::string::npos) return {};
  const std::size_t last = names.find_last_not_of(", ");
  return names.substr(first, last - first + 1);
}

NewsRecord NewsMonitorGroup::parse_record(const qv::Records::Record& wire) {
  NewsRecord r = read_record(kNewsIdentity, wire, NewsRecord());
  return read_record(kNewsFields, wire, stored_or_seed(store(), wire, std::move(r)), *this);
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<NewsMonitor, InMemoryStorePolicy<NewsRecord>, SaparateNotificationPolicy, 0>;
template class Engine<NewsMonitorGroup>;
template class MarketDataEngine<NewsMonitorGroup>;

}  // namespace data_module
