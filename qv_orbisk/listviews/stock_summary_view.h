// The stock summary views: the live key figures of one instrument as lines
// of labels (price with change and arrow, volume, best bid and ask with
// sizes, PE and price to NAV). The base view shows all of them in one line
// (the fact sheet's toolbar strip); the Quick View (panel type 1) shows the
// lines the user picks from its menu, the Quick Info Line (panel type 2) the
// price and queue lines. Each view tells the height it needs, which its
// pane takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/control.h>

#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/summary_labels.h"
#include "qv_orbisk/widgets/ui/labels.h"

class wxPaintEvent;

namespace kit {
class Canvas;
}

class CStockSummaryViewBase : public wxControl,
                              public widget::LabelContainer,
                              public CodeObserverAdapter<InstrumentMonitor> {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kObserver;
  // The height before the first layout, and the least it reports.
  static constexpr int kInitialHeight = 20;
  static constexpr int kLeastHeight = 5;

  CStockSummaryViewBase();
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style);

  // The panel's code: attached (the labels rebuilt, the record subscribed).
  void show_code(const std::string& code) { attach_code(code); }
  void clear_code() { detach_code(); }

  // Told each time the needed height changes.
  void set_labels_changed_handler(std::function<void(int height)> handler) {
    labels_changed_ = std::move(handler);
  }
  int needed_height() const { return needed_height_; }
  int market() const { return market_; }
  // Whether a record of the attached code has arrived.
  bool has_values() const { return has_values_; }

  // One record of the instrument (kind 0, 1 or 3) refreshes every value; a
  // removal and a delivery of several records change nothing.
  void on_records(const_iterator first, const_iterator last, int kind) override;

  // Lays the lines out in the rectangle and draws them; the needed height
  // follows. Painting goes through here.
  wxSize draw_labels_default(kit::Canvas& canvas, const wxRect& rect) override;
  // The view's picture as it paints it, for an image of the view.
  void Render(kit::Canvas& canvas, const wxRect& rect);

 protected:
  void attach(const std::string& code) override;
  virtual void OnLabelsChanged(int height);
  // Makes the seven labels afresh, in the appearance's font made bold.
  virtual void BuildLabels();
  // The lines, each a list of label indices.
  virtual widget::SummaryLines ArrangeLabels() const { return widget::summary_strip_lines(); }

 private:
  void OnPaint(wxPaintEvent& event);
  widget::LabelList LineLabels(const std::vector<int>& line) const;

  int market_ = 0;
  bool has_values_ = false;
  int needed_height_ = kInitialHeight;
  std::function<void(int)> labels_changed_;
  widget::SummaryValues values_;
  // Kept between layouts, so that a layout on every record allocates little.
  std::vector<int> flat_;
  std::vector<widget::LabelExtent> sizes_;
  std::vector<widget::LabelExtent> line_sizes_;
  widget::LabelRowLayout test_;
};

// Panel type 1: the lines chosen in its menu (basic, queue, fundamental),
// kept as "LineMode".
class CStockSummaryQuickView : public CStockSummaryViewBase, public SerializableUI {
 public:
  static constexpr int kBasicCommand = 6822;
  static constexpr int kQueueCommand = 6823;
  static constexpr int kFundamentalCommand = 6824;

  CStockSummaryQuickView();
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style);

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  int line_mode() const { return line_mode_; }
  // A menu command flips its line; the view is repainted in any case.
  void OnLineCommand(int id);
  // The menu as it would drop: (command, checked) in order.
  std::vector<std::pair<int, bool>> MenuState() const;

 protected:
  widget::SummaryLines ArrangeLabels() const override {
    return widget::summary_quick_lines(line_mode_);
  }

 private:
  void OnContextMenu(wxContextMenuEvent& event);
  int line_mode_ = widget::kDefaultSummaryLineMode;
};

// Panel type 2: the price and the queue lines.
class CStockSummaryShortLineView : public CStockSummaryViewBase {
 protected:
  widget::SummaryLines ArrangeLabels() const override { return widget::summary_short_lines(); }
};
