// The road run of the docked stock frame and its templates: once a channel
// list is open, the frame is kept as a template and that template applied
// from the frame's "Template" menu, which gives the frame a caption of the
// template's own; then a row of the list is double-clicked as a user picks an
// instrument, and the frame must show that row's code, its price line and
// its trades; last another row's code is typed into the frame's caption as a
// user types it (a double click, the keys and Enter from the display), and
// the frame must show that code.
#pragma once

#include <chrono>
#include <memory>
#include <string>

class wxTimer;

class COrbiskMainFrame;
class GeneralStockFrame;

namespace qv2 {
class CChannelListView;
}

class SmokeDockedTemplate {
 public:
  enum class State { kWaiting, kFollowed, kFailed };
  static constexpr const char* kTemplateName = "Road docked frame";

  SmokeDockedTemplate(COrbiskMainFrame& frame, std::chrono::seconds limit);
  ~SmokeDockedTemplate();

  // One step a tick.
  State Check();
  // "docked stock frame: template ... applied, follows CODE from the list,
  // priced with its trades after N ms, then CODE2 typed into its caption".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kApply, kPick, kFollow, kFilled, kType, kTyped, kDone };
  State Fail(std::string problem);
  GeneralStockFrame* DockedFrame() const;
  // The first open channel list that shows rows.
  static qv2::CChannelListView* OpenList();

  COrbiskMainFrame& frame_;
  std::chrono::steady_clock::time_point deadline_;
  Step step_ = Step::kApply;
  std::string picked_;
  std::chrono::steady_clock::time_point followed_;
  std::string typed_;
  std::unique_ptr<wxTimer> typing_;
  int typing_pending_ = 0;
  std::string typing_fault_;
  std::string report_;
  std::string problem_;
};
