/*
 * Paints a header, a page and a list of items to switch pages by. The first expanded_ items get
 * full rows, and the rest share one bottom row as small buttons. BottomRows and GetItemRect work
 * out these places for painting, hit testing and the page alike, so the three agree. The state is
 * items_ in display order, plus selected_ and hot_, which hold item ids with -1 for none; changes
 * to items, selection or size end in Relayout.
 */
#include "kit/wx/shortcut_bar.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace kit {

ShortcutBar::ShortcutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style) {
  Create(parent, id, pos, size, style);
}

bool ShortcutBar::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style) {
  // The buffered paint DC in OnPaint needs this style; the background is then drawn there alone,
  // without an erase before it that would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The items hang from the bottom and right edges, so a new size moves them and a partial repaint
  // would leave old ones behind.
  if (!wxPanel::Create(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE)) return false;
  Bind(wxEVT_PAINT, &ShortcutBar::OnPaint, this);
  Bind(wxEVT_SIZE, &ShortcutBar::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &ShortcutBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &ShortcutBar::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    if (hot_ != -1) {
      hot_ = -1;
      Refresh();
    }
  });
  return true;
}

const ShortcutBar::Item* ShortcutBar::Find(int id) const {
  const int i = Index(id);
  return i < 0 ? nullptr : &items_[static_cast<std::size_t>(i)];
}

int ShortcutBar::Index(int id) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return static_cast<int>(i);
  return -1;
}

bool ShortcutBar::AddItem(int id, const std::string& caption, wxWindow* page) {
  // The page must already be a child of the bar, which places it in its own client coordinates and
  // later destroys it. A second item with the same id could never be found.
  if (Find(id) || !page || page->GetParent() != this) return false;
  items_.push_back({id, caption, page});
  page->Hide();
  // The first item is selected at once. A later one may add a row at the bottom, so the shown page
  // has to shrink.
  if (selected_ == -1)
    SelectItem(id);
  else
    Relayout();
  return true;
}

bool ShortcutBar::RemoveItem(int id) {
  const int i = Index(id);
  if (i < 0) return false;
  // Taken before the erase, which destroys the record that holds it.
  wxWindow* page = items_[static_cast<std::size_t>(i)].page;
  items_.erase(items_.begin() + i);
  if (page) page->Destroy();
  if (hot_ == id) hot_ = -1;
  if (selected_ == id) {
    // Cleared first, so that removing the last item leaves nothing selected. Otherwise the first
    // remaining item takes over, and SelectItem does the layout itself.
    selected_ = -1;
    if (!items_.empty()) {
      SelectItem(items_.front().id);
      return true;
    }
  }
  Relayout();
  return true;
}

bool ShortcutBar::SelectItem(int id) {
  if (!Find(id)) return false;
  selected_ = id;
  for (const Item& item : items_) {
    if (item.id != id) item.page->Hide();
  }
  // Sizes the new page while it is still hidden, so that it appears in its final place.
  Relayout();
  Find(id)->page->Show();
  return true;
}

std::vector<int> ShortcutBar::GetItems() const {
  std::vector<int> ids;
  for (const Item& item : items_) ids.push_back(item.id);
  return ids;
}

wxWindow* ShortcutBar::GetPage(int id) const {
  const Item* item = Find(id);
  return item ? item->page : nullptr;
}

std::string ShortcutBar::GetCaption(int id) const {
  const Item* item = Find(id);
  return item ? item->caption : std::string();
}

void ShortcutBar::SetCaption(int id, const std::string& caption) {
  const int i = Index(id);
  if (i < 0) return;
  items_[static_cast<std::size_t>(i)].caption = caption;
  Refresh();
}

void ShortcutBar::SetExpandedLinesCount(int lines) {
  // A count above the number of items is kept and limited where it is used, so items added later
  // still get full rows.
  expanded_ = std::max(0, lines);
  Relayout();
}

int ShortcutBar::BottomRows() const {
  const int n = static_cast<int>(items_.size());
  const int expanded = std::min(expanded_, n);
  // Five items with three expanded take 4 rows, three full and one of small buttons; with five or
  // more expanded they take 5.
  return expanded + (n > expanded ? 1 : 0);
}

wxRect ShortcutBar::GetItemRect(int id) const {
  const int i = Index(id);
  if (i < 0) return {};
  const wxSize client = GetClientSize();
  const int n = static_cast<int>(items_.size());
  const int expanded = std::min(expanded_, n);
  const int top = client.y - BottomRows() * kLineHeight;
  if (i < expanded) return {0, top + i * kLineHeight, client.x, kLineHeight};
  // The small buttons line up from the right edge, in item order.
  const int small = n - expanded;
  // With five items and three expanded, small is 2: item 3 starts two button widths from the right
  // edge and item 4 one.
  return {client.x - (small - (i - expanded)) * kSmallButtonWidth, client.y - kLineHeight,
          kSmallButtonWidth, kLineHeight};
}

int ShortcutBar::HitTest(const wxPoint& point) const {
  for (const Item& item : items_)
    if (GetItemRect(item.id).Contains(point)) return item.id;
  return -1;
}

wxRect ShortcutBar::GetPageRect() const {
  const wxSize client = GetClientSize();
  const int height = client.y - kHeaderHeight - BottomRows() * kLineHeight;
  // A bar too low for its header and rows gives the page no height instead of a negative one.
  return {0, kHeaderHeight, client.x, std::max(0, height)};
}

void ShortcutBar::Relayout() {
  // The other pages keep their old size until they are selected. With nothing selected, only the
  // repaint is left.
  if (const Item* item = Find(selected_)) item->page->SetSize(GetPageRect());
  Refresh();
}

void ShortcutBar::OnSize(wxSizeEvent& event) {
  Relayout();
  // Lets the panel's own handling of the event go on.
  event.Skip();
}

void ShortcutBar::OnLeftDown(wxMouseEvent& event) {
  const int id = HitTest(event.GetPosition());
  if (id == -1) return;
  // The callback runs only for a click that changes the selection; a call of SelectItem from code
  // does not trigger it.
  if (id != selected_) {
    SelectItem(id);
    if (onSelect_) onSelect_(id);
  }
}

void ShortcutBar::OnMotion(wxMouseEvent& event) {
  const int id = HitTest(event.GetPosition());
  // Most movements stay on one item, and leaving here spares a repaint for each.
  if (id == hot_) return;
  hot_ = id;
  const int i = Index(id);
  // Only the small buttons lack a caption of their own on screen.
  const bool small = i >= std::min(expanded_, static_cast<int>(items_.size()));
  // Over a full row or no item the tip is cleared, or the last small button's tip would stay.
  SetToolTip(i >= 0 && small ? wxString::FromUTF8(GetCaption(id)) : wxString());
  Refresh();
}

void ShortcutBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  dc.SetBackground(wxBrush(face));
  dc.Clear();

  // The selected item's caption over its page.
  wxFont bold = GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  dc.SetPen(wxPen(shadow));
  dc.SetBrush(wxBrush(shadow));
  dc.DrawRectangle(0, 0, client.x, kHeaderHeight);
  dc.SetFont(bold);
  dc.SetTextForeground(highlightText);
  // With nothing selected the caption is empty and the header stays blank.
  const wxString header = wxString::FromUTF8(GetCaption(selected_));
  dc.DrawText(header, 6, (kHeaderHeight - dc.GetCharHeight()) / 2);

  const int n = static_cast<int>(items_.size());
  const int expanded = std::min(expanded_, n);
  for (int i = 0; i < n; ++i) {
    const Item& item = items_[static_cast<std::size_t>(i)];
    const wxRect r = GetItemRect(item.id);
    const bool selected = item.id == selected_;
    wxColour fill = selected ? highlight : face;
    // The hover tint is for unselected items, so the selected one keeps its highlight under the
    // pointer.
    if (!selected && item.id == hot_) fill = face.ChangeLightness(110);
    dc.SetPen(wxPen(shadow));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(r);
    // Set before the text is measured below, since bold text is wider.
    dc.SetFont(selected ? bold : GetFont());
    dc.SetTextForeground(selected ? highlightText : text);
    wxString label = wxString::FromUTF8(item.caption);
    // A small button shows the caption's first letter.
    if (i >= expanded) label = label.Left(1);
    const wxSize extent = dc.GetTextExtent(label);
    // The letter of a small button is centred; a full row's caption starts 8 pixels in.
    const int x = i >= expanded ? r.x + (r.width - extent.x) / 2 : r.x + 8;
    dc.DrawText(label, x, r.y + (r.height - extent.y) / 2);
  }
}

}  // namespace kit
