// The road run's search: a text typed into the main frame's toolbar search
// box as a user types it, then Enter; what the box hands the frame (the code
// it relays to the quick search channel) is what the run reports, once the
// quick search list shows that code's row with its price.
#pragma once

#include <chrono>
#include <string>

class COrbiskMainFrame;

namespace qv2 {
class CPopupReportCtrl;
}

namespace kit {
class GridComboChoiceEvent;
}

class SmokeSearch {
 public:
  enum class State { kWaiting, kChosen, kFailed };

  SmokeSearch(COrbiskMainFrame& frame, std::string text, std::chrono::seconds limit);
  ~SmokeSearch();
  SmokeSearch(const SmokeSearch&) = delete;
  SmokeSearch& operator=(const SmokeSearch&) = delete;

  // One step a tick: waits for the box's instruments, types the text, waits
  // for the drop-down's best match, presses Enter, waits for the choice and
  // for the quick search list's row of the chosen code, priced.
  State Check();
  const std::string& text() const { return text_; }
  // The code the box relayed; empty before the choice.
  const std::string& code() const { return code_; }
  // Why the run failed.
  const std::string& problem() const { return problem_; }
  // The drop-down's first rows as Enter found them: "SGX RAVEN RV4.SI; ...".
  const std::string& rows() const { return rows_; }

 private:
  enum class Step { kWaitForList, kTyped, kEntered, kListed, kDone };
  void OnChoice(kit::GridComboChoiceEvent& event);
  State Fail(std::string problem);
  // The codes of the rows the quick search list shows, by spaces, each
  // followed by " (no price)" while its last done price is not there; empty
  // while the list is not open or shows none.
  std::string QuickSearchRows() const;
  // What a trader checks in the drop-down before Enter: every row names its
  // market, and a name the home market lists is taken from it.
  std::string CheckRows(const qv2::CPopupReportCtrl& list);

  COrbiskMainFrame& frame_;
  std::string text_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point typed_at_;
  Step step_ = Step::kWaitForList;
  std::string code_;
  std::string problem_;
  std::string rows_;
};
