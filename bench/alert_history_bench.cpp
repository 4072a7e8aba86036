// The alert history's push: reading a news entry's detail (the pattern and
// the entity decoding) and the merge of a whole 1,000-entry history into
// rows (each entry's alert looked up, its detail read, its condition read
// from XML and written out for a person, its time moved into market time).
// A complete set arrives at the start of every session and when the list is
// opened, so it must stay well inside 5 ms.
//
// The detail's yardstick is a plain loop doing the least the same rows
// need: the detail split at its separators with std::string::find and
// copied into strings; "vs_plain" is the measured time over the
// yardstick's. The merge has none: the plainest way to the same rows reads
// each condition's XML and writes it out for a person, as the merge does,
// and a loop that only splits and copies does a small part of it; it prints
// its time against the 5 ms ("vs_budget"). The merge runs on 50 alerts
// (entries of one alert share a condition, as they do in use) and on 160,
// the most alerts a user may have, each with a condition of its own.
//
// Whether a condition is a news one is asked for every alert the list shows
// and every entry the merge writes out. It is timed on 160 conditions (news
// ones and price ones of twelve terms) against one structural comparison of
// each condition with an equal copy: a single walk over every node.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/alerts/alert_history.h"

namespace {

using Clock = std::chrono::steady_clock;
using data_module::Alert;
using data_module::AlertHistoryRecord;

std::string news_detail(int i) {
  return "id=N" + std::to_string(100000 + i) + ";source=sgxnet;headline=ALPHA: Quarterly results " +
         "&amp; outlook for the year " + std::to_string(2000 + i % 30);
}

// The least work the detail asks for: split at ";source=" and ";headline=".
std::vector<std::string> plain_split(const std::string& text) {
  const std::size_t source = text.find(";source=");
  const std::size_t headline = text.find(";headline=");
  if (text.compare(0, 3, "id=") != 0 || source == std::string::npos ||
      headline == std::string::npos)
    return {text, {}, {}};
  return {text.substr(headline + 10), text.substr(3, source - 3),
          text.substr(source + 8, headline - source - 8)};
}

class BenchSource : public alert_history::HistorySource {
 public:
  explicit BenchSource(int alerts) {
    for (int id = 1; id <= alerts; ++id) {
      Alert alert("C" + std::to_string(id) + ".SI");
      alert.id = id;
      alerts_.emplace(id, alert);
    }
  }
  const Alert* FindAlert(std::int64_t id) const override {
    const auto it = alerts_.find(id);
    return it == alerts_.end() ? nullptr : &it->second;
  }
  std::string ShortName(const std::string& code) const override { return "NAME " + code; }
  std::string ConditionText(const qv::ExprPtr& condition, std::int64_t folder_id,
                            const std::string& name) const override {
    return condition_display_text(condition, folder_id, name,
                                  [](std::int64_t) { return std::string("Core"); });
  }

 private:
  std::map<std::int64_t, Alert> alerts_;
};

std::deque<AlertHistoryRecord> history(int entries, int alerts) {
  std::deque<AlertHistoryRecord> records;
  for (int i = 0; i < entries; ++i) {
    const int id = 1 + i % alerts;
    const std::string code = "C" + std::to_string(id) + ".SI";
    const std::string condition =
        qv::expr_to_xml((qv::make_field_expr(41) >= qv::make_double_expr(1.0 + id / 100.0)) &&
                        (qv::make_field_expr(30) == qv::make_code_expr(code)));
    records.push_back(
        {id, i % 2 ? news_detail(i) : code + " triggered", condition, 1'766'000'000 + i * 60});
  }
  return records;
}

// A price condition of `terms` terms on the code, or a news one: the sources
// and keywords, the news-domain term and the code.
qv::ExprPtr condition(int i, int terms) {
  const qv::Term code = qv::make_field_expr(30) == qv::make_code_expr("C" + std::to_string(i) + ".SI");
  qv::Term own = qv::make_field_expr(41) >= qv::make_double_expr(1.0 + i / 100.0);
  for (int t = 1; t < terms; ++t)
    own = own && (qv::make_field_expr(40 + t) < qv::make_int64_expr(1000 * t + i));
  if (i % 2) return own && code;
  const qv::Term news = (qv::make_field_expr(106) == qv::make_string_expr("sgxnet")) ||
                        like(qv::make_field_expr(107), qv::make_string_expr("%gold%"));
  return (news && qv::Term(news_domain_term())) && code;
}

void BM_IsNewsCondition(benchmark::State& state) {
  std::vector<qv::ExprPtr> conditions, copies;
  for (int i = 0; i < 160; ++i) {
    conditions.push_back(condition(i, 12));
    copies.push_back(condition(i, 12));
  }
  Clock::duration asked{}, yardstick{};
  int news = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const qv::ExprPtr& c : conditions) news += IsNewsCondition(c) ? 1 : 0;
    const auto middle = Clock::now();
    for (std::size_t i = 0; i < conditions.size(); ++i)
      news += qv::same_expr(conditions[i], copies[i]) ? 1 : 0;
    yardstick += Clock::now() - middle;
    asked += middle - start;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  benchmark::DoNotOptimize(news);
  state.counters["us_per_160"] = std::chrono::duration<double, std::micro>(asked).count() /
                                 static_cast<double>(state.iterations());
  state.counters["vs_plain"] = std::chrono::duration<double>(asked).count() /
                               std::chrono::duration<double>(yardstick).count();
}
BENCHMARK(BM_IsNewsCondition)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ParseNewsDetail(benchmark::State& state) {
  std::vector<std::string> details;
  for (int i = 0; i < 1000; ++i) details.push_back(news_detail(i));
  Clock::duration parsed{}, yardstick{};
  std::size_t chars = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const std::string& text : details)
      chars += alert_history::ParseNewsDetail(text).detail.size();
    const auto middle = Clock::now();
    for (const std::string& text : details) chars += plain_split(text)[0].size();
    yardstick += Clock::now() - middle;
    parsed += middle - start;
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  benchmark::DoNotOptimize(chars);
  state.counters["ms_per_1000"] = std::chrono::duration<double, std::milli>(parsed).count() /
                                  static_cast<double>(state.iterations());
  state.counters["vs_plain"] = std::chrono::duration<double>(parsed).count() /
                               std::chrono::duration<double>(yardstick).count();
}
BENCHMARK(BM_ParseNewsDetail)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MergeCompleteSet(benchmark::State& state) {
  const int alerts = static_cast<int>(state.range(0));
  const BenchSource source(alerts);
  const std::deque<AlertHistoryRecord> records = history(1000, alerts);
  Clock::duration merged{};
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const alert_history::HistoryPush push = alert_history::MergeHistoryPush(
        source, records.cbegin(), records.cend(), data_module::kCompleteSet);
    rows += push.entries.size();
    const auto end = Clock::now();
    merged += end - start;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  benchmark::DoNotOptimize(rows);
  const double ms = std::chrono::duration<double, std::milli>(merged).count() /
                    static_cast<double>(state.iterations());
  state.counters["ms_per_push"] = ms;
  state.counters["vs_budget"] = ms / 5.0;
}
BENCHMARK(BM_MergeCompleteSet)->Arg(50)->Arg(160)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
