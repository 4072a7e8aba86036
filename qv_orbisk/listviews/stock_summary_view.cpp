/*
 * Draws the key figures of one instrument as labels, in one line where the width allows and in
 * several otherwise. Attaching a code rebuilds the labels for its market and then subscribes; an
 * accepted record fills the labels and asks for a repaint; painting measures, arranges and draws
 * them. The needed height is known only after such a layout, so it is painting that reports a new
 * height to the handler. Derived views differ in the lines that ArrangeLabels returns.
 */
#include "qv_orbisk/listviews/stock_summary_view.h"

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>

#include "kit/prop_exchange.h"
#include "kit/wx/canvas.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/session/appearance_manager.h"

namespace {

wxColour FaceColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

// The appearance's font, bold; the system's when the appearance names none.
wxFont SummaryFont() {
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  CAutoFont font;
  // A description that FromText rejects ends in the system font as well, and the weight is set
  // afterwards so that either font comes out bold.
  wxFont result = (!description.empty() && font.FromText(description))
                      ? font.Font()
                      : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  result.SetWeight(wxFONTWEIGHT_BOLD);
  return result;
}

}  // namespace

// A virtual call in a constructor runs this class's own BuildLabels; an override takes part only
// from the first attach. The labels exist from here on, so records and layouts work before a code
// is attached.
CStockSummaryViewBase::CStockSummaryViewBase() { BuildLabels(); }

bool CStockSummaryViewBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style) {
  if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxCLIP_CHILDREN))
    return false;
  // Needed by the buffered paint DC. The system no longer erases the background, so Render has to
  // fill all of it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CStockSummaryViewBase::OnPaint, this);
  // The width decides between one line and several, so each new size needs a new layout.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Refresh(false);
    event.Skip();
  });
  return true;
}

// Keeps labels_[i] as the label of summary index i, which on_records and LineLabels rely on.
// Labels are made anew because the decimals depend on the market.
void CStockSummaryViewBase::BuildLabels() {
  labels_.clear();
  const wxFont font = SummaryFont();
  const int decimals = widget::summary_price_decimals(market_);
  const auto& captions = widget::summary_captions();
  for (int i = 0; i < widget::kSummaryLabelCount; ++i) {
    std::shared_ptr<widget::TextLabel> label;
    if (i == widget::kSummaryChange)
      label = std::make_shared<widget::ArrowChangeLabel>(decimals);
    else
      label = std::make_shared<widget::TextLabel>(captions[static_cast<std::size_t>(i)]);
    label->SetFont(font);
    AddLabel(label);
  }
}

// The order matters: BuildLabels reads market_, and the subscription comes last so that its
// records meet the new labels and has_values_ is not cleared after one has arrived.
void CStockSummaryViewBase::attach(const std::string& code) {
  market_ = static_cast<int>(qv::market_of_instrument(code));
  has_values_ = false;
  BuildLabels();
  CodeObserverAdapter<InstrumentMonitor>::attach(code);
}

void CStockSummaryViewBase::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  widget::summary_values(*first, widget::summary_price_decimals(market_), values_);
  has_values_ = true;
  for (int i = 0; i < widget::kSummaryLabelCount; ++i) {
    // The cast is unchecked and holds because BuildLabels makes only TextLabels or classes derived
    // from them; an override has to keep to that.
    auto& label = static_cast<widget::TextLabel&>(*labels_[static_cast<std::size_t>(i)]);
    // The change label takes the bare number and formats it itself; the others take finished text.
    if (i == widget::kSummaryChange)
      label.change_value = values_.change;
    else
      label.value_text = values_.texts[static_cast<std::size_t>(i)];
  }
  // Records may come before Create, when there is no window to refresh.
  if (GetHandle()) Refresh(true);
}

widget::LabelList CStockSummaryViewBase::LineLabels(const std::vector<int>& line) const {
  widget::LabelList list;
  list.reserve(line.size());
  // at() throws on an index outside the labels, so a wrong line list fails here. The list shares
  // the labels and copies none.
  for (int index : line) list.push_back(labels_.at(static_cast<std::size_t>(index)));
  return list;
}

wxSize CStockSummaryViewBase::draw_labels_default(kit::Canvas& canvas, const wxRect& rect) {
  const widget::SummaryLines lines = ArrangeLabels();
  // Every label is measured once; the one-line test and the lines use the
  // same sizes.
  flat_.clear();
  for (const auto& line : lines) flat_.insert(flat_.end(), line.begin(), line.end());
  const widget::LabelList all = LineLabels(flat_);
  measure_labels(all, rect, sizes_);
  bool one_line = lines.size() == 1;
  // With no lines at all one_line stays false, the loop below draws nothing and the height becomes
  // kLeastHeight.
  if (lines.size() > 1) {
    // The one-line test: would every label fit from the left edge?
    const widget::LabelBox box{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1,
                               rect.GetBottom() + 1};
    // A trial layout that draws nothing; one line is used only if every label fits.
    widget::lay_out_label_row(sizes_, box, widget::kLabelsLeft, test_);
    one_line = test_.drawn() == static_cast<int>(all.size());
  }
  int y = rect.GetTop();
  int width = 0;
  if (one_line) {
    const wxSize used = draw_measured(canvas, rect, all, sizes_, widget::kLabelsJustify);
    y = rect.GetTop() + used.GetHeight() + 1;
    width = used.GetWidth();
  } else {
    std::size_t first = 0;
    for (const auto& line : lines) {
      // sizes_ follows the order of flat_, so each line takes the next slice: lines of three and
      // two labels take sizes 0 to 2 and 3 to 4.
      line_sizes_.assign(sizes_.begin() + static_cast<std::ptrdiff_t>(first),
                         sizes_.begin() + static_cast<std::ptrdiff_t>(first + line.size()));
      first += line.size();
      const wxRect room(wxPoint(rect.GetLeft(), y), wxPoint(rect.GetRight(), rect.GetBottom()));
      const wxSize used =
          draw_measured(canvas, room, LineLabels(line), line_sizes_, widget::kLabelsJustify);
      y += used.GetHeight() + 1;
      width = std::max(width, used.GetWidth());
    }
  }
  // Each line adds its height and a one-pixel gap: two lines of 16 pixels need 34.
  const int height = std::max(y - rect.GetTop(), kLeastHeight);
  // Only a changed height is reported. The handler may resize the pane and so cause another paint,
  // which ends here once the height has settled. The value is stored before the call, so
  // needed_height() is already right inside the handler.
  if (height != needed_height_) {
    needed_height_ = height;
    OnLabelsChanged(height);
  }
  return {width, height};
}

void CStockSummaryViewBase::OnLabelsChanged(int height) {
  // Calling an empty std::function would throw, and a view need not have a handler.
  if (labels_changed_) labels_changed_(height);
}

void CStockSummaryViewBase::Render(kit::Canvas& canvas, const wxRect& rect) {
  canvas.FillRect(rect, FaceColour());
  draw_labels_default(canvas, rect);
}

void CStockSummaryViewBase::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Render(canvas, wxRect(GetClientSize()));
}

CStockSummaryQuickView::CStockSummaryQuickView() = default;

bool CStockSummaryQuickView::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                    const wxSize& size, long style) {
  if (!CStockSummaryViewBase::Create(parent, id, pos, size, style)) return false;
  Bind(wxEVT_CONTEXT_MENU, &CStockSummaryQuickView::OnContextMenu, this);
  return true;
}

void CStockSummaryQuickView::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  px.Exchange("LineMode", line_mode_, widget::kDefaultSummaryLineMode);
  // Storing changes nothing on screen, so only loading repaints, and only once there is a window.
  if (px.IsLoading() && GetHandle()) Refresh(true);
}

// The order must match kCaptions in OnContextMenu, which pairs captions with entries by position.
std::vector<std::pair<int, bool>> CStockSummaryQuickView::MenuState() const {
  return {{kBasicCommand, (line_mode_ & widget::kSummaryBasicLine) != 0},
          {kQueueCommand, (line_mode_ & widget::kSummaryQueueLine) != 0},
          {kFundamentalCommand, (line_mode_ & widget::kSummaryFundamentalLine) != 0}};
}

void CStockSummaryQuickView::OnLineCommand(int id) {
  // The bit follows from the id: 6822 flips 1, 6823 flips 2 and 6824 flips 4. From mode 3, the
  // queue command gives 1 and the fundamental command then gives 5. The ids must stay consecutive
  // and in the order of the bits.
  if (id >= kBasicCommand && id <= kFundamentalCommand) line_mode_ ^= 1 << (id - kBasicCommand);
  if (GetHandle()) Refresh(true);
}

void CStockSummaryQuickView::OnContextMenu(wxContextMenuEvent& event) {
  static constexpr const char* kCaptions[] = {"Basic", "First Level Buy/Sell Queue",
                                              "Fundamental"};
  wxMenu menu;
  int i = 0;
  for (const auto& [id, checked] : MenuState()) {
    menu.AppendCheckItem(id, kCaptions[i++]);
    menu.Check(id, checked);
  }
  wxPoint at = event.GetPosition();
  // A menu opened from the keyboard carries no position and drops at the view's corner; otherwise
  // the event gives screen coordinates.
  at = at == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(at);
  const int chosen = GetPopupMenuSelectionFromUser(menu, at);
  // A dismissed menu becomes 0, which lies outside the command range and flips no line.
  OnLineCommand(chosen == wxID_NONE ? 0 : chosen);
}
