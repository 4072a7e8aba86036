// The road run's portfolio: a watchlist picked by its name from the main
// toolbar's watchlist button, as a user picks it, opens as a portfolio; the
// run waits until a quote cell moved and a row's "P/L, Unrealized" followed,
// then reports the rows and the summary's "P/L, Unrealized".
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

class COrbiskMainFrame;

namespace qv2 {
class CPortfolioFolderView;
}

class SmokePortfolio {
 public:
  enum class State { kWaiting, kReady, kFailed };

  SmokePortfolio(COrbiskMainFrame& frame, std::string name, std::chrono::seconds limit);
  ~SmokePortfolio();
  SmokePortfolio(const SmokePortfolio&) = delete;
  SmokePortfolio& operator=(const SmokePortfolio&) = delete;

  // One step a tick: waits for the watchlist in the button's menu, picks it,
  // then waits for the moves.
  State Check();
  const std::string& name() const { return name_; }
  const std::string& problem() const { return problem_; }
  qv2::CPortfolioFolderView* view() const { return view_; }
  // "portfolio NAME: N rows, M quote changes, K P/L changes", one line per
  // row ("row CODE NAME: last L, shares S, P/L, Unrealized G"), and
  // "summary P/L, Unrealized: G" of the summary row.
  std::string Report() const;

 private:
  enum class Step { kFindEntry, kWatching };
  State Fail(std::string problem);
  bool OpenFromButton();

  COrbiskMainFrame& frame_;
  std::string name_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point moved_at_;
  Step step_ = Step::kFindEntry;
  qv2::CPortfolioFolderView* view_ = nullptr;
  std::set<std::size_t> filled_rows_;
  std::uint64_t quote_changes_ = 0;
  std::uint64_t gain_changes_ = 0;
  std::string problem_;
};
