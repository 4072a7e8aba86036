// How chart panels follow each other, kept apart from their windows: a chart
// frame is an instrument-code observer whose code is the chart's symbol; a
// dynamic chart is also the source of the linked charts it opened, which show
// its symbol and follow every change of it. Each crosshair move the user makes
// in one chart goes to its owner (the stock frame it sits in, else the dynamic
// chart it was opened from, else itself), which moves the crosshairs of the
// charts that belong together.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "qv_orbisk/common/attachable_observer.h"
#include "qv_orbisk/panels/crosshair_target.h"

namespace qv2 {

// What the links ask of a chart window.
class ChartFrameSlots {
 public:
  virtual ~ChartFrameSlots() = default;
  // Shows the instrument (empty: shows none).
  virtual void SetSymbol(const std::string& code) = 0;
  // Whether the chart could show the code: a code it would refuse must not
  // leave the chart it shows first.
  virtual bool AcceptsCode(const std::string& code) const = 0;
  // Draws the crosshair at the data point.
  virtual void PlaceCrosshair(double time, double value) = 0;
  // Retitles the chart's pane with the code and a text to show after the
  // instrument's name (the loaded chart's period).
  virtual void RetitleWithLink(const std::string& /*code*/, const std::string& /*text*/) {}
};

// The feature masks and panel types of the chart panels.
inline constexpr std::uint32_t kIntradayChartFeatures = 8;
inline constexpr std::uint32_t kDynamicChartFeatures = 4095;
inline constexpr std::uint32_t kLinkedChartFeatures = 3819;
inline constexpr int kIntradayChartType = 7;
inline constexpr int kDynamicChartType = 30;
inline constexpr int kLinkedChartType = 31;

// The panelet flags of a linked chart: with advanced docking it may dock
// anywhere; otherwise 0x20 keeps its pane floating.
inline constexpr unsigned linked_chart_flags(bool advance_docking) {
  return advance_docking ? 0x2u : 0x22u;
}

class DynamicChartLinks;

// An intraday or a linked chart.
class ChartFrameLinks : public LinkableObserver, public CrosshairTarget {
 public:
  explicit ChartFrameLinks(ChartFrameSlots& slots) : slots_(slots) {}
  ~ChartFrameLinks() override;

  // Places the crosshair without reporting it again.
  void MoveCrosshairTo(double time, double value) override;
  // Moves the crosshairs of the charts this one owns: none but a dynamic
  // chart's.
  virtual void SyncCrosshair(double /*time*/, double /*value*/) {}
  // A symbol the user picked in the chart itself: an empty code, or one the
  // chart cannot show, leaves everything as it was.
  void ChangeSymbol(const std::string& code);
  void OnLinkEvent(const std::string& code, const std::string& text) { on_link_event(code, text); }
  void on_link_event(const std::string& code, const std::string& text) override {
    slots_.RetitleWithLink(code, text);
  }
  // Opens a chart linked to this one: none but a dynamic chart does.
  virtual ChartFrameLinks* OpenLinkedChart() { return nullptr; }

  // The stock frame that moves the crosshairs of its linked charts.
  void SetCrosshairOwner(CrosshairOwner* owner) override { frameOwner_ = owner; }
  CrosshairOwner* crosshair_owner() const { return frameOwner_; }
  // The dynamic chart this chart was opened from (null: none).
  DynamicChartLinks* owner_chart() const { return ownerChart_; }
  // The window the links work on.
  ChartFrameSlots& slots() const { return slots_; }

  // The window reports a crosshair move: the user's goes to the owner, one
  // that only echoes a move placed here goes nowhere.
  void OnCrosshairMoved(double time, double value);

 protected:
  void attach(const std::string& code) override { slots_.SetSymbol(code); }
  void detach() override { slots_.SetSymbol(std::string()); }

 private:
  friend class DynamicChartLinks;

  ChartFrameSlots& slots_;
  CrosshairOwner* frameOwner_ = nullptr;
  DynamicChartLinks* ownerChart_ = nullptr;
  // The point last placed here and not yet moved away from by the user; a
  // window may report it back while placing it or on its next paint.
  std::optional<std::pair<double, double>> placed_;
  bool placing_ = false;
};

// A dynamic chart: the source of the charts linked to it.
class DynamicChartLinks : public ChartFrameLinks, public AttachEventSource {
 public:
  // Makes the panel of a linked chart with these panelet flags and shows it;
  // its links (null: none was made).
  using LinkedChartMaker = std::function<ChartFrameLinks*(unsigned flags)>;

  DynamicChartLinks(ChartFrameSlots& slots, LinkedChartMaker maker = {})
      : ChartFrameLinks(slots), maker_(std::move(maker)) {}
  ~DynamicChartLinks() override;

  using AttachEventSource::attach;
  using AttachEventSource::detach;

  void set_linked_chart_maker(LinkedChartMaker maker) { maker_ = std::move(maker); }
  // Whether new linked charts may dock (advanced docking); asked at each
  // opening.
  void set_advance_docking(std::function<bool()> on) { advanceDocking_ = std::move(on); }
  // Whether the codes this chart is given go on to its linked charts from
  // here; off where the chart's panel hands them on to the linked charts'
  // panels, so that their captions and saved codes follow too. The
  // crosshair goes round the linked charts either way.
  void set_relays_codes(bool relays) { relaysCodes_ = relays; }

  // Itself, then every chart linked to it, in link order.
  void SyncCrosshair(double time, double value) override;
  // A linked chart with this chart's code, following it from now on.
  ChartFrameLinks* OpenLinkedChart() override;

 protected:
  void attach(const std::string& code) override;
  void detach() override;
  void on_attached(LinkableObserver* observer) override;
  void on_detached(LinkableObserver* observer) override;

 private:
  LinkedChartMaker maker_;
  std::function<bool()> advanceDocking_;
  bool relaysCodes_ = true;
};

}  // namespace qv2
