#pragma once
// What the source tests share: an error handler that keeps every report
// with its class, and a callback that keeps every query result; both are
// filled on the library's threads and waited for with a time limit.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "lib_qv_protocol/source/data_source.h"
#include "testing/collector.h"

namespace qv::testing {

struct Report {
  std::string kind;  // "ConnectionError", "ControlError", ...
  std::string text;
  int code = -1;  // ControlError only
};

class ErrorLog : public Collector<Report> {
 public:
  DataSource::ErrorHandler handler() {
    return [this](std::exception& e) {
      Report report{kind_of(e), e.what()};
      if (auto* control = dynamic_cast<DataSource::ControlError*>(&e)) report.code = control->code;
      push(report);
      return true;
    };
  }
  std::vector<Report> reports() const { return items(); }

 private:
  static std::string kind_of(std::exception& e) {
    if (dynamic_cast<DataSource::ConnectionError*>(&e)) return "ConnectionError";
    if (dynamic_cast<DataSource::WrongProtocolVersion*>(&e)) return "WrongProtocolVersion";
    if (dynamic_cast<DataSource::WrongStatusError*>(&e)) return "WrongStatusError";
    if (dynamic_cast<DataSource::ControlError*>(&e)) return "ControlError";
    if (dynamic_cast<QueryError*>(&e)) return "QueryError";
    return "other";
  }
};

class ResultLog : public Collector<AsyncQueryResult> {
 public:
  DataSource::ResultCallback callback() {
    return [this](AsyncQueryResult result) { push(std::move(result)); };
  }
  std::vector<AsyncQueryResult> results() const { return items(); }
};

}  // namespace qv::testing
