/*
 * Keeps the crosshairs and codes of linked charts in step. A user's crosshair move goes up to one
 * owner and comes back down through MoveCrosshairTo, which remembers the point so that the
 * window's echo ends in OnCrosshairMoved. Codes run down from a dynamic chart to its observers.
 * The observer list and each chart's ownerChart_ must agree, so the attach and detach hooks and
 * both destructors maintain them.
 */
#include "qv_orbisk/panels/linked_charts.h"

namespace qv2 {

ChartFrameLinks::~ChartFrameLinks() {
  if (ownerChart_) ownerChart_->unlink(this);
}

void ChartFrameLinks::MoveCrosshairTo(double time, double value) {
  placed_.emplace(time, value);
  // Stops whatever the window reports during the call, even a point that differs from the one
  // placed; placed_ catches an echo that comes later.
  placing_ = true;
  slots_.PlaceCrosshair(time, value);
  placing_ = false;
}

void ChartFrameLinks::ChangeSymbol(const std::string& code) {
  // attach_code would leave the shown code before the window refuses the new
  // one: check first.
  if (code.empty() || code == this->code() || !slots_.AcceptsCode(code)) return;
  attach_code(code);
}

void ChartFrameLinks::OnCrosshairMoved(double time, double value) {
  if (placing_) return;
  if (placed_ && placed_->first == time && placed_->second == value) return;
  // Once the user has moved away, coming back to the old point is a move to report, not an echo.
  placed_.reset();
  if (frameOwner_)
    frameOwner_->UpdateLinkedDynamicCharts(time, value);
  else if (ownerChart_)
    ownerChart_->SyncCrosshair(time, value);
  else
    SyncCrosshair(time, value);
}

DynamicChartLinks::~DynamicChartLinks() {
  // Linked charts may outlive this one and would otherwise report to a destroyed owner.
  for_each([](LinkableObserver* observer) {
    if (auto* chart = dynamic_cast<ChartFrameLinks*>(observer)) chart->ownerChart_ = nullptr;
  });
}

void DynamicChartLinks::SyncCrosshair(double time, double value) {
  MoveCrosshairTo(time, value);
  for_each([&](LinkableObserver* observer) {
    if (auto* chart = dynamic_cast<ChartFrameLinks*>(observer)) chart->MoveCrosshairTo(time, value);
  });
}

ChartFrameLinks* DynamicChartLinks::OpenLinkedChart() {
  if (!maker_) return nullptr;
  ChartFrameLinks* chart = maker_(linked_chart_flags(advanceDocking_ && advanceDocking_()));
  if (!chart || chart == this) return nullptr;
  attach(static_cast<LinkableObserver*>(chart));
  chart->attach_code(code());
  return chart;
}

void DynamicChartLinks::attach(const std::string& code) {
  ChartFrameLinks::attach(code);
  if (!relaysCodes_) return;
  for_each([&](LinkableObserver* observer) { observer->attach_code(code); });
}

void DynamicChartLinks::detach() {
  ChartFrameLinks::detach();
  if (!relaysCodes_) return;
  for_each([](LinkableObserver* observer) { observer->detach_code(); });
}

void DynamicChartLinks::on_attached(LinkableObserver* observer) {
  if (auto* chart = dynamic_cast<ChartFrameLinks*>(observer); chart && chart != this) {
    // A chart has one owner at a time, so it leaves the former one before the new one is recorded.
    if (chart->ownerChart_ && chart->ownerChart_ != this) chart->ownerChart_->unlink(chart);
    chart->ownerChart_ = this;
  }
}

void DynamicChartLinks::on_detached(LinkableObserver* observer) {
  // Only the current owner is cleared, so a former owner letting go cannot erase its successor.
  if (auto* chart = dynamic_cast<ChartFrameLinks*>(observer); chart && chart->ownerChart_ == this)
    chart->ownerChart_ = nullptr;
}

}  // namespace qv2
