/*
 * Paints a stock frame's title and turns several ways of picking an instrument into one request.
 * The recent menu, the search dialog, the in-place search and a listing's choice all end in
 * Attach, which changes nothing itself but asks the handler set by the panel. The panel checks the
 * market right and relays the code; show_code then makes it the current one, with its name and its
 * place among the recent codes. Buttons and in-place search take their places from the same slot
 * arithmetic, worked out anew from the client size.
 */
#include "qv_orbisk/listviews/stock_caption.h"

#include <cstdlib>

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/in_place_counter_search_combo.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace qv2 {

// --- the recent codes

void RecentCodes::Push(const std::string& code) {
  // Entries are unique, so at most one older copy exists, and the search starts behind the new
  // front to spare it. Pushing C onto A, B, C gives C, A, B, C and then C, A, B.
  codes_.push_front(code);
  auto again = std::find(codes_.begin() + 1, codes_.end(), code);
  if (again != codes_.end()) codes_.erase(again);
  while (codes_.size() > kLimit) codes_.pop_back();
}

void RecentCodes::Load(const std::vector<std::string>& stored,
                       const std::function<bool(const std::string&)>& allowed) {
  for (const std::string& code : stored) {
    // Codes already held count towards the limit: with one held, at most nine stored ones are
    // added.
    if (codes_.size() >= kLimit) break;
    if (code.empty() || (allowed && !allowed(code))) continue;
    if (std::find(codes_.begin(), codes_.end(), code) != codes_.end()) continue;
    codes_.push_back(code);
  }
}

// --- the caption

namespace {

// Any 16 x 16 picture serves a button: one the bundle lacks takes the
// recent button's.
wxBitmap Icon(int id) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle) return wxBitmap();
  wxBitmap icon = kit::CommandIcons::Load(id, *bundle);
  return icon.IsOk() ? icon : kit::CommandIcons::Load(CStockCaption::kRecentIcon, *bundle);
}

std::string ShortNameOf(const std::string& code) {
  return CDataMediator::instance().instrument_engine().get_instrument(code).short_name;
}

}  // namespace

CStockCaption::CStockCaption() = default;

CStockCaption::~CStockCaption() {
  // The weak reference is null if the search has already gone. Destroying it here happens while
  // the caption's members still exist; the base class would delete its children only after them.
  if (in_place_) in_place_->Destroy();
}

bool CStockCaption::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style) {
  if (!wxWindow::Create(parent, id, pos, size, style | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE))
    return false;
  // wxAutoBufferedPaintDC needs this style: OnPaint covers the whole client area, and no separate
  // background erase comes before it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(12);
  font.SetWeight(wxFONTWEIGHT_BOLD);
  font_ = font;
  const wxSize icon = IconSize();
  recent_button_ = new wxBitmapButton(this, kRecentButton, Icon(kRecentIcon), wxDefaultPosition,
                                      icon + wxSize(Margin(), Margin()), wxBORDER_NONE);
  toggle_button_ = new wxBitmapButton(this, kToggleButton, Icon(kToggleIcon), wxDefaultPosition,
                                      icon + wxSize(Margin(), Margin()), wxBORDER_NONE);
  toggle_button_->Hide();
  // Called once both buttons exist, so that they get their colours too, and before the first
  // paint, which uses the same colours.
  refresh();
  recent_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRecentButton(); });
  toggle_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (toggle_) toggle_();
  });
  Bind(wxEVT_PAINT, &CStockCaption::OnPaint, this);
  Bind(wxEVT_SIZE, &CStockCaption::OnSize, this);
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { OpenInPlaceSearch(); });
  // A press and a move past the toolkit's drag distance drag the code; a
  // press alone starts nothing, so that a double click on a caption that
  // shows a code still opens the search (a drag begun at the first press
  // took the second one).
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    event.Skip();
    press_ = event.GetPosition();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    event.Skip();
    press_.reset();
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    // A button no longer down means the release went elsewhere; the stale press is dropped, or a
    // later move would be measured from it.
    if (!press_ || !event.LeftIsDown()) {
      press_.reset();
      return;
    }
    const wxPoint moved = event.GetPosition() - *press_;
    if (std::abs(moved.x) <= wxSystemSettings::GetMetric(wxSYS_DRAG_X, this) &&
        std::abs(moved.y) <= wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this))
      return;
    // Cleared before the drag, so that further movement in the same press doesn't begin another.
    press_.reset();
    if (!code_.empty()) drag_instrument_code(this, code_);
  });
  Bind(wxEVT_CONTEXT_MENU, &CStockCaption::OnContextMenu, this);
  Bind(kit::EVT_GRID_COMBO_CHOICE, &CStockCaption::OnChoice, this);
  // The recent menu's entries sent as menu commands (a road run picks
  // "Search ..." so) do what the dropped menu's choice does.
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& event) { OnRecentCommand(event.GetId()); },
      kSearchCommand, kRecentCommandBase + static_cast<int>(RecentCodes::kLimit));
  return true;
}

bool CStockCaption::MayShow(const std::string& code) {
  const int market = static_cast<int>(qv::market_of_instrument(code));
  const UserPrivileges& rights = UserPrivileges::instance();
  return rights.CanAccessMarket(market) ||
         ((market == qv::SI || market == qv::MY) && rights.HasMarketBit0(qv::MD));
}

void CStockCaption::Attach(const std::string& code, bool again) {
  if (code.empty()) return;
  // The current code stays untouched here: it is set in show_code alone, so a request the panel
  // refuses leaves the caption as it was.
  if (attach_) attach_(code, again);
}

void CStockCaption::show_code(const std::string& code) {
  if (code.empty()) return;
  code_ = code;
  // An instrument without a short name keeps the old text, yet its code still becomes the current
  // and most recent one.
  if (const std::string name = ShortNameOf(code); !name.empty()) SetCaptionText(name);
  recent_.Push(code);
}

void CStockCaption::SetCaptionText(const std::string& text) {
  text_ = text;
  Refresh();
}

void CStockCaption::SetToggleCallback(std::function<void()> callback) {
  toggle_ = std::move(callback);
  if (toggle_button_) toggle_button_->Show();
  // Showing the button resizes nothing, so the size handler is run by hand to put it in its slot.
  wxSizeEvent size(GetSize());
  OnSize(size);
}

bool CStockCaption::IsToggleShown() const { return toggle_button_ && toggle_button_->IsShown(); }

std::vector<CStockCaption::MenuEntry> CStockCaption::RecentMenu() const {
  std::vector<MenuEntry> menu;
  const auto& codes = recent_.codes();
  // Index 0 is the current code and is left out. Codes A, B, C give "&1  B" with id 3839 and "&2
  // C" with id 3840, then a separator and the search entry; the id less the base is again the
  // index.
  for (std::size_t i = 1; i < codes.size(); ++i) {
    std::string name = ShortNameOf(codes[i]);
    if (name.empty()) name = codes[i];
    menu.push_back({kRecentCommandBase + static_cast<int>(i), "&" + std::to_string(i) + "  " + name});
  }
  if (codes.size() > 1) menu.push_back({});
  menu.push_back({kSearchCommand, "Search ...", HasSearchDialog()});
  return menu;
}

namespace {
CStockCaption::SearchDialog& search_dialog() {
  // One dialog shared by all captions, built on first use, so it can be set before any caption
  // exists.
  static CStockCaption::SearchDialog dialog;
  return dialog;
}
}  // namespace

void CStockCaption::SetSearchDialog(SearchDialog dialog) { search_dialog() = std::move(dialog); }

bool CStockCaption::HasSearchDialog() { return static_cast<bool>(search_dialog()); }

void CStockCaption::OpenSearchDialog() {
  // A copy: the dialog runs modally, and whatever it does may set another.
  const SearchDialog dialog = search_dialog();
  if (!dialog) return;
  // A cancelled dialog returns an empty code, which Attach ignores.
  Attach(dialog(*this), false);
}

void CStockCaption::OnRecentCommand(int id) {
  if (id == kSearchCommand) {
    OpenSearchDialog();
    return;
  }
  const int i = id - kRecentCommandBase;
  const auto& codes = recent_.codes();
  // The bound command range is wider than the valid entries: 3838 gives 0, the current code, and
  // 3848 gives 10, past the end of a full list.
  if (i < 1 || static_cast<std::size_t>(i) >= codes.size()) return;
  // Passed as a copy, because attaching can reorder the recent codes and so invalidate a reference
  // into them.
  Attach(std::string(codes[static_cast<std::size_t>(i)]), false);
}

void CStockCaption::OnRecentButton() {
  wxMenu menu;
  for (const MenuEntry& entry : RecentMenu()) {
    if (entry.id == 0) {
      menu.AppendSeparator();
      continue;
    }
    // Names are shown as they are; the "&" before the number is the mnemonic.
    wxString text = wxString::FromUTF8(entry.text);
    // Only the code entries are above the base. "&1  A&B" loses its first "&", becomes "1  A&&B"
    // and gets the mnemonic back as "&1  A&&B", so the name's own "&" is drawn.
    if (entry.id > kRecentCommandBase) {
      text = text.Mid(1);
      text.Replace("&", "&&");
      text = "&" + text;
    }
    menu.Append(entry.id, text)->Enable(entry.enabled);
  }
  const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(0, GetClientSize().y));
  if (chosen != wxID_NONE) OnRecentCommand(chosen);
}

int CStockCaption::Margin() const { return FromDIP(2); }

wxSize CStockCaption::IconSize() const { return FromDIP(wxSize(16, 16)); }

// Slots are one icon and one margin wide. At 100 % scale in a 300 x 24 client, slot 1 covers x 2
// to 19 and slot -1 x 280 to 297, both y 4 to 19. The right edges are computed as exclusive, hence
// the -1 when the rectangle is built from its corner points.
wxRect CStockCaption::ButtonSlot(int n) const {
  const wxRect client(GetClientSize());
  const int margin = Margin();
  const wxSize icon = IconSize();
  const int step = icon.x + margin;
  int left = 0, right = 0;
  if (n >= 1) {
    left = client.GetLeft() + margin + (n - 1) * step;
    right = client.GetLeft() + margin + n * step;
  } else {
    const int r = client.GetRight() + 1;
    left = r - margin + n * step;
    right = r - margin - (n + 1) * step;
  }
  const int h = (client.GetHeight() - icon.y) / 2;
  return wxRect(wxPoint(left, client.GetTop() + h),
                wxPoint(right - 1, client.GetBottom() - h));
}

wxRect CStockCaption::ComboRect() const {
  const wxRect client(GetClientSize());
  const int left = ButtonSlot(1).GetRight() + 1;
  // The toggle's slot is kept free only while that button is shown. In a 300 wide client the
  // search spans x 20 to 279 with it, and 20 to 299 without.
  const int right = IsToggleShown() ? ButtonSlot(-1).GetLeft() : client.GetRight() + 1;
  return wxRect(wxPoint(left, client.GetTop() + 1), wxPoint(right - 1, client.GetBottom()));
}

void CStockCaption::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (recent_button_) recent_button_->SetSize(ButtonSlot(1));
  if (toggle_button_) toggle_button_->SetSize(ButtonSlot(-1));
  Refresh();
}

void CStockCaption::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  wxRect rect(GetClientSize());
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(border_));
  dc.DrawRectangle(rect);
  rect.Deflate(Margin());
  dc.SetBrush(wxBrush(background_));
  dc.DrawRectangle(rect);
  wxRect text = rect;
  // Starts the text to the right of the recent button: at 100 % scale x is 2 + 22 = 24, while slot
  // 1 ends at 19. A caption too narrow for that shows no text.
  const int indent = FromDIP(22);
  text.x += indent;
  text.width -= indent;
  if (text.width <= 0 || text_.empty()) return;
  dc.SetFont(font_);
  dc.SetTextForeground(text_colour_);
  dc.SetClippingRegion(text);
  const wxString shown = wxControl::Ellipsize(wxString::FromUTF8(text_), dc, wxELLIPSIZE_END,
                                              text.width, wxELLIPSIZE_FLAGS_NONE);
  const wxSize extent = dc.GetTextExtent(shown);
  dc.DrawText(shown, text.x, text.y + (text.height - extent.y) / 2);
}

void CStockCaption::refresh() {
  border_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  // Border and fill share one colour, so the two rectangles OnPaint draws look like one.
  background_ = border_;
  text_colour_ = widget::ThemeColour(get_theme_color(1));
  for (wxBitmapButton* button : {recent_button_, toggle_button_}) {
    if (!button) continue;
    button->SetBackgroundColour(background_);
    button->SetForegroundColour(text_colour_);
  }
  Refresh();
}

void CStockCaption::OpenInPlaceSearch() {
  // At most one search is open at a time. The reference is set again only after Create succeeds,
  // so a failed window is never remembered.
  if (in_place_) in_place_->Destroy();
  auto* combo = new CInPlaceCounterSearchComob();
  const wxRect place = ComboRect();
  if (!combo->Create(this, kSearchCombo, place.GetPosition(), place.GetSize())) {
    combo->Destroy();
    return;
  }
  in_place_ = combo;
  combo->SetText(text_);
  combo->Open();
  combo->GetTextCtrl()->SetFocus();
  // Selected last, when text and focus are in place, so that typing replaces the name.
  combo->SelectAllText();
}

CInPlaceCounterSearchComob* CStockCaption::in_place_search() const {
  // The cast holds because OpenInPlaceSearch is the one place that sets the reference, and it
  // stores this class. Null when no search is open.
  return static_cast<CInPlaceCounterSearchComob*>(in_place_.get());
}

void CStockCaption::OnChoice(kit::GridComboChoiceEvent& event) {
  // The in-place search's choice (its "StockSearch" message): the current
  // code chosen again changes nothing.
  Attach(event.GetValue(), false);
}

// The true makes the panel detach first, so that choosing the current code again still reaches the
// linked panels.
void CStockCaption::on_counter_selected(const std::string& code) { Attach(code, true); }

void CStockCaption::OnContextMenu(wxContextMenuEvent&) {
  if (code_.empty()) return;
  RunInstrumentMenu(*this, nullptr, qv::channels::CodeList{code_});
}

void CStockCaption::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  kit::PropEnumerator list = px.GetEnumerator("RecentCode");
  if (px.IsStoring()) {
    const auto& codes = recent_.codes();
    list.Begin(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // Exchange works through a variable it can also write to, so storing hands it a copy of the
      // held code.
      std::string code = codes[i];
      if (auto item = list.Item(i)) item->Exchange("Val", code);
    }
    return;
  }
  std::vector<std::string> stored;
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    std::string code;
    if (auto item = list.Item(i)) item->Exchange("Val", code);
    // An item that can't be read leaves an empty code, which Load skips.
    stored.push_back(code);
  }
  // Loaded as the system stored them, but a list that grew past ten, or
  // held a code twice, is cut to the codes a caption keeps.
  recent_.Load(stored, [](const std::string& code) {
    return UserPrivileges::instance().CanAccessMarket(
        static_cast<int>(qv::market_of_instrument(code)));
  });
}

// --- the panel

void CStockCaptionPanel::attach(const std::string& code) {
  // A refused code leaves the linked panels detached and the text as it was.
  if (!CStockCaption::MayShow(code)) return;
  CWndPanel<CStockCaption>::attach(code);
}

void CStockCaptionPanel::update_caption_text(const std::string& text) {
  if (CStockCaption* caption = window()) caption->SetCaptionText(text);
}

void CStockCaptionPanel::on_window_created(CStockCaption& window) {
  window.SetAttachHandler([this](const std::string& code, bool again) {
    // Attaching the code already attached would change nothing; detaching first makes it count as
    // new. The handler holds a pointer to this panel, so it must not be called after the panel has
    // gone.
    if (again && !is_detached()) detach_code();
    attach_code(code);
  });
  // A window made again gets the frame's button back.
  if (toggle_) window.SetToggleCallback(toggle_);
}

void CStockCaptionPanel::set_toggle_handler(std::function<void()> handler) {
  // A copy stays with the panel, so a handler set before the window exists, or before it is made
  // again, is not lost.
  toggle_ = std::move(handler);
  if (CStockCaption* caption = window()) caption->SetToggleCallback(toggle_);
}

bool CStockCaptionPanel::follow_listing(Panelet& listing) {
  auto* list = dynamic_cast<SubjectSourceImpl<widget::CounterListListener>*>(listing.get_wnd());
  CStockCaption* caption = window();
  // Both windows must exist by now, and the listing's must be a source for this listener type.
  // False tells the caller that nothing was linked.
  if (!list || !caption) return false;
  list->attach(caption);
  return true;
}

}  // namespace qv2
