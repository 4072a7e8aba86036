// Runs a program's benchmarks and keeps the times of the measured one and
// of its yardstick, for the ratio a benchmark prints after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct YardstickTimes {
  double measured = 0;   // adjusted real time, in the run's own unit
  double yardstick = 0;  // 0 when that run did not run (filtered out)
};

inline YardstickTimes RunWithYardstick(std::string measured, std::string yardstick) {
  struct Reporter : benchmark::ConsoleReporter {
    Reporter(std::string m, std::string y) : measured(std::move(m)), yardstick(std::move(y)) {}
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& r : runs) {
        if (r.benchmark_name() == measured) times.measured = r.GetAdjustedRealTime();
        if (r.benchmark_name() == yardstick) times.yardstick = r.GetAdjustedRealTime();
      }
      ConsoleReporter::ReportRuns(runs);
    }
    std::string measured, yardstick;
    YardstickTimes times;
  } reporter(std::move(measured), std::move(yardstick));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.times;
}

}  // namespace bench
