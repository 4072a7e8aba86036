// The road run of the docked stock frame and its templates: once a channel
// list is open, the frame is kept as a template and that template applied
// from the frame's "Template" menu, which gives the frame a caption of the
// template's own; then a row of the list is double-clicked as a user picks an
// instrument, and the frame must show that row's code, its price line and
// its trades.
#pragma once

#include <chrono>
#include <string>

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

  // One step a tick.
  State Check();
  // "docked stock frame: template ... applied, follows CODE from the list,
  // priced with its trades after N ms".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kApply, kPick, kFollow, kFilled, kDone };
  State Fail(std::string problem);
  GeneralStockFrame* DockedFrame() const;
  // The first open channel list that shows rows.
  static qv2::CChannelListView* OpenList();

  COrbiskMainFrame& frame_;
  std::chrono::steady_clock::time_point deadline_;
  Step step_ = Step::kApply;
  std::string picked_;
  std::chrono::steady_clock::time_point followed_;
  std::string report_;
  std::string problem_;
};
