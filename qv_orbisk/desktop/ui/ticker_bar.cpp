/*
 * Runs the ticker bar: a row of four strips (an icon, the pinned stocks, the scrolling stocks, and
 * a hint that takes the scrolling strip's place) in a window that floats or docks at the screen's
 * top or bottom. The strips' tapes report to the bar through on_message, and commands from the
 * context menu, the tray and a road run meet in OnTickerCommand. The lists of stocks belong to
 * contents_, which works on the pinned and scrolling tapes it is handed. Whatever may change a
 * width calls LayoutStrips and then UpdateHintStrip, in that order, since the hint copies the
 * scrolling strip's place. Initialize has to follow the constructor: it loads the settings that
 * Destroy later writes back.
 */
#include "qv_orbisk/desktop/ui/ticker_bar.h"

#include <wx/display.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/file_replace.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/tray_icon.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/desktop/ui/display_container.h"

namespace qv2 {
namespace {

constexpr const char* kTrayTip = "Double-Click to Restore to FullScreen";
// The picture's key colour and how far from it a pixel still counts as it.
const wxColour kKeyColour(0, 255, 0);
constexpr int kKeyTolerance = 17;
// The picture's rounded ends, in its own pixels.
constexpr int kPictureEnds = 8;
// Indexed by size_, so the order has to match the sizes OnTickerCommand sets: 0 for small up to 3
// for super large.
constexpr const char* kSizeNames[4] = {"Small", "Medium", "Large", "Super Large"};

// A strip as a child window of the parent, or null. Once created it belongs to the parent, which
// destroys it with its other children; before that nobody owns it, so a failed one is deleted
// here.
CDisplayContainer* MakeStrip(wxWindow* parent, bool menu_items, const wxRect& rect) {
  auto* strip = new CDisplayContainer([menu_items](DisplayTape::UnitMaker maker) {
    return std::make_unique<DisplayTape>(menu_items, std::move(maker));
  });
  if (!strip->Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize())) {
    delete strip;
    return nullptr;
  }
  return strip;
}

}  // namespace

// The picture is optional: without a bundle or a readable picture the bar still works. BuildStrips
// comes last, when the caption handler is in place.
CTickerBar::CTickerBar(wxWindow* parent, kit::MessageTarget parent_messages)
    : CAppbar(parent), parent_messages_(std::move(parent_messages)), end_margin_(FromDIP(6)) {
  SetName("CTickerBar");
  SetTitle("Ticker");
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxImage picture = bundle->Picture(kBackgroundPicture);
    if (picture.IsOk()) SetPicture(picture, kKeyColour, kKeyTolerance, kPictureEnds);
  }
  tray_ = std::make_unique<kit::TrayIcon>(*this, kTrayMenu, kTrayPicture, kTrayTip,
                                          TickerContents::kRestore);
  Bind(wxEVT_MENU, &CTickerBar::OnMenuCommand, this);
  Bind(wxEVT_LEFT_DCLICK, &CTickerBar::OnLeftDoubleClick, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // Skipped, so the window's other size handlers still get the event.
    event.Skip();
    LayoutStrips();
    UpdateHintStrip();
  });
  contents_.on_caption = [this](const std::string& caption) {
    SetTitle(wxString::FromUTF8(caption));
  };
  BuildStrips();
}

// The strips are child windows and go only in the base window's destructor, after this class's
// members. So the bar first leaves their tapes, which could otherwise report to a half-destroyed
// bar, and contents_ gives up its pointers to two of them.
CTickerBar::~CTickerBar() {
  for (CDisplayContainer* strip : {icon_, pinned_, scrolling_, hint_})
    if (strip) strip->tape().detach(this);
  contents_.SetStrips(nullptr, nullptr);
}

// The strip's height with the top margin twice. For example, a strip height of 30 and a margin of
// 3 give a bar of 36.
int CTickerBar::bar_height() const { return FromDIP(kStripHeights[size_]) + 2 * top_margin_; }

// Creates the strips from left to right on a bar as wide as the screen. It stops at the first that
// fails, which leaves later pointers unset and contents_ without tapes; this is why the other
// methods test the pointers.
void CTickerBar::BuildStrips() {
  const wxRect screen = ScreenRect();
  SetSize(screen.x, screen.y + screen.height / 3, screen.width, bar_height());
  const int height = bar_height() - top_margin_;
  const wxRect left(0, 0, screen.width / 2, height);
  // The right half takes what the division drops: a screen 1367 wide gives 683 and 684.
  const wxRect right(screen.width / 2, 0, screen.width - screen.width / 2, height);
  icon_ = MakeStrip(this, false, left);
  if (!icon_) return;
  icon_->tape().attach(this);
  icon_->tape().AddUnit({0, {}, kUnitIcon, {}});
  pinned_ = MakeStrip(this, true, left);
  if (!pinned_) return;
  pinned_->tape().attach(this);
  scrolling_ = MakeStrip(this, true, right);
  if (!scrolling_) return;
  scrolling_->tape().attach(this);
  scrolling_->tape().SetScrollDirection(kScrollToLeft);
  scrolling_->tape().SetScrollSpeed(DisplayTape::kMedium);
  hint_ = MakeStrip(this, false, right);
  if (!hint_) return;
  hint_->tape().attach(this);
  for (int i = 0; i < 3; ++i) hint_->tape().AddUnit({kDisplayPrice, {}, kUnitText, kHint});
  // Only these two hold stocks. The icon and hint tapes stay out of contents_, so its commands do
  // not touch them.
  contents_.SetStrips(&pinned_->tape(), &scrolling_->tape());
  LayoutStrips();
  UpdateHintStrip();
}

// Sets the starting state first (floating, on top, the current size) and loads the file after it,
// so that the file's values win. The path is kept for the save in Destroy.
void CTickerBar::Initialize(const std::string& settings_path) {
  settings_path_ = settings_path;
  InitAppbar(kEdgeFloating, false);
  SetAlwaysOnTop(true);
  SetTickerSize(size_);
  LoadSettings(settings_path);
  Show();
  Raise();
  if (tray_->Show()) tray_->ShowBalloon("Ticker", "Orbisk", 10);
  probe_ = AddRoadProbe({"ticker-bar",
                         [this] {
                           // The hint scrolls, or every unit shows its price
                           // and the first scrolling one stands whole in view.
                           if (!scrolling_ || !IsShown()) return false;
                           // With the hint up there are no prices to wait for.
                           if (contents_.HintShown()) return hint_ && hint_->IsShown();
                           for (CDisplayContainer* strip : {pinned_, scrolling_})
                             for (const auto& unit : strip->tape().units())
                               if (static_cast<const CDisplayUnit&>(*unit).price() <= 0)
                                 return false;
                           const DisplayTape& tape = scrolling_->tape();
                           // An empty scrolling list is ready at once; the pinned prices have been
                           // checked above.
                           if (tape.IsEmpty()) return true;
                           const DisplayTape::UnitPtr& first = tape.units().front();
                           // In a strip 400 wide, a first unit from -20 to 80 is not yet ready,
                           // and one from 5 to 105 is.
                           return first->IsVisible() && first->GetRect().left >= 0 &&
                                  first->GetRect().right <= scrolling_->GetClientSize().x;
                         },
                         [this] { return Describe(); }, this,
                         [this](int id) {
                           // From the event loop, as the menu sends it: "Add"
                           // runs its dialog's own loop.
                           if (!TakesCommand(id)) return false;
                           CallAfter([this, id] { OnTickerCommand(id); });
                           return true;
                         }});
}

// May be called more than once; written_ lets the save and the undocking happen on the first call
// only. The save needs the strips, whose speed and direction it reads, so it runs before the base
// class takes the window down.
bool CTickerBar::Destroy() {
  if (!written_) {
    written_ = true;
    // The file keeps the edge the bar had; then it leaves the screen edge.
    if (!settings_path_.empty() && !keeps_file_) WriteSettingsFile(settings_path_);
    SetEdge(kEdgeFloating);
    Hide();
    if (tray_) tray_->Hide();
    // An empty registration replaces the one whose callbacks hold this bar.
    probe_ = RoadProbeRegistration();
  }
  return CAppbar::Destroy();
}

// ---- Sizes and layout ------------------------------------------------------------

void CTickerBar::SetTickerSize(int index) {
  // An index out of range goes to the nearest size: 7 becomes 3 and -1 becomes 0. That also keeps
  // the look-ups by size_ inside their tables.
  size_ = std::clamp(index, 0, 3);
  const int height = bar_height();
  wxRect floating = GetFloatRect();
  floating.height = height;
  // Set for a docked bar as well, so it has the new height when it floats again.
  SetFloatRect(floating);
  SetSize(wxDefaultCoord, wxDefaultCoord, GetSize().x, height, wxSIZE_USE_EXISTING);
  // A docked bar keeps its edge at its new thickness.
  if (GetEdge() != kEdgeFloating) SetEdge(GetEdge());
  LayoutStrips();
  UpdateHintStrip();
}

// Places icon, pinned and scrolling side by side between the end margins, the scrolling strip
// taking the rest. With widths of 40, 100 and 300 and margins of 6, 452 is needed: a bar of 400
// grows to 452, and one of 800 gives the scrolling strip 648. It does nothing until the three
// strips exist.
void CTickerBar::LayoutStrips() {
  if (!icon_ || !pinned_ || !scrolling_) return;
  const double scale = GetDPIScaleFactor();
  const int w_icon = icon_->tape().GetPreferredWidth(scale);
  const int w_pinned = pinned_->tape().GetPreferredWidth(scale);
  const int w_scroll = scrolling_->tape().GetPreferredWidth(scale);
  const int m = end_margin_;
  const int needed = w_scroll + w_pinned + w_icon + 2 * m;
  const wxSize size = GetSize();
  SetWidthLimits(w_pinned + w_scroll + 2 * m, ScreenRect().width);
  // The size event from growing leads back here; by then the width is no longer below needed, so
  // it does not go on growing.
  if (size.x < needed) {
    SetSize(wxDefaultCoord, wxDefaultCoord, needed, size.y, wxSIZE_USE_EXISTING);
    // Only a floating bar records its new rectangle; a docked one keeps the rectangle it will
    // float back to.
    if (GetEdge() == kEdgeFloating) SetFloatRect(GetScreenRect());
  }
  // If the window did not get the full width, the strips are still laid out for it, so the
  // scrolling strip keeps at least its preferred width.
  const int width = std::max(GetSize().x, needed);
  const int height = FromDIP(kStripHeights[size_]) - top_margin_;
  icon_->SetSize(m, top_margin_, w_icon, height);
  pinned_->SetSize(m + w_icon, top_margin_, w_pinned, height);
  scrolling_->SetSize(m + w_icon + w_pinned, top_margin_,
                      std::max(0, width - 2 * m - w_icon - w_pinned), height);
}

// Shows either the hint or the scrolling strip, the hint in exactly the other's rectangle. The
// hidden hint is stopped, and set going again when it returns.
void CTickerBar::UpdateHintStrip() {
  if (!hint_ || !scrolling_) return;
  const wxRect rect = scrolling_->GetRect();
  if (contents_.HintShown()) {
    scrolling_->Hide();
    hint_->Show();
    hint_->tape().SetScrollDirection(kScrollToLeft);
  } else {
    scrolling_->Show();
    hint_->Hide();
    hint_->tape().SetScrollDirection(kScrollStopped);
  }
  hint_->SetSize(rect);
}

// ---- Events -----------------------------------------------------------------------

CDisplayContainer* CTickerBar::StripOf(CMessageSubject* subject) const {
  // The tape's address is compared as a CMessageSubject, because a base part need not start at the
  // same address as the whole object.
  for (CDisplayContainer* strip : {icon_, pinned_, scrolling_, hint_})
    if (strip && static_cast<CMessageSubject*>(&strip->tape()) == subject) return strip;
  return nullptr;
}

// Messages from a tape that is not one of the four strips are dropped. The context menu's x and y
// are used as screen coordinates, while those of a button press are the strip's own and are
// converted.
void CTickerBar::on_message(CMessageSubject* subject, int code, int x, int y) {
  CDisplayContainer* strip = StripOf(subject);
  if (!strip) return;
  switch (code) {
    case kContextMenuEvent: {
      // The hint only stands in for the scrolling strip, so a menu opened on it acts on the
      // scrolling one.
      CDisplayContainer* current = strip == hint_ ? scrolling_ : strip;
      contents_.SetCurrentStrip(&current->tape());
      // The menu runs its own event loop, in which the tape would scroll on; the pause lasts until
      // the menu and the command chosen from it are done.
      if (scrolling_) scrolling_->tape().SetScrollPaused(1);
      TrackContextMenu(wxPoint(x, y));
      if (scrolling_) scrolling_->tape().SetScrollPaused(0);
      break;
    }
    case kLayoutChanged:
      // A new pinned or icon width moves the strips to its right, so all are placed again. For the
      // other two only the hint is checked.
      if (strip == pinned_ || strip == icon_) LayoutStrips();
      UpdateHintStrip();
      break;
    case kLButtonDown:
      BeginGesture(strip->ClientToScreen(wxPoint(x, y)));
      break;
    case kLButtonDblClk:
      LeaveTickerMode();
      break;
    case kMouseMove:
      OnPointerMoved();
      break;
    default:
      break;
  }
}

void CTickerBar::OnLeftDoubleClick(wxMouseEvent&) { LeaveTickerMode(); }

// Only tells the parent; the bar neither hides nor closes itself here.
void CTickerBar::LeaveTickerMode() { parent_messages_.PostMessage(kLeaveTickerMode); }

void CTickerBar::OnMenuCommand(wxCommandEvent& event) {
  // The tray's menu: its "Exit" is the bar's.
  const int id = event.GetId() == wxID_EXIT ? TickerContents::kExit : event.GetId();
  // An id that is not the bar's goes on to other handlers.
  if (!OnTickerCommand(id)) event.Skip();
}

std::vector<StripMenuEntry> CTickerBar::ContextMenu() const {
  return contents_.BuildMenu({size_, GetEdge(), GetAutohide(), GetAlwaysOnTop()});
}

void CTickerBar::TrackContextMenu(const wxPoint& screen) {
  std::unique_ptr<wxMenu> menu(BuildStripMenu(ContextMenu()));
  // The pointer leaves the bar for the menu: an autohiding bar stays for it.
  SetMenuOpen(true);
  // Returns the chosen id instead of sending a menu event, so the command is run from here, once
  // the bar knows that the menu is closed. A menu left without a choice gives wxID_NONE.
  const int id = GetPopupMenuSelectionFromUser(*menu, ScreenToClient(screen));
  SetMenuOpen(false);
  if (id != wxID_NONE) OnTickerCommand(id);
}

// Judges by the id alone and runs nothing, so the road run gets its answer before the command is
// queued. It has to keep step with OnTickerCommand: a new command outside these ranges would be
// refused here.
bool CTickerBar::TakesCommand(int id) {
  using C = TickerContents;
  if (id >= C::kTickerList && id <= C::kLastList) return true;
  if (id >= C::kSuperLarge && id <= DisplayTape::kAdd) return true;
  return id == C::kRestore;
}

// True means that the id is known, not that something changed: autohide on a floating bar is
// ignored and still returns true. Only an unknown id gives false, and then the layout is left
// alone.
bool CTickerBar::OnTickerCommand(int id) {
  using C = TickerContents;
  DisplayTape* scrolling = scrolling_ ? &scrolling_->tape() : nullptr;
  if (id >= C::kTickerList && id <= C::kLastList) {
    // The menu's list entries are consecutive, so kTickerList itself is list 0 and the next id is
    // list 1.
    contents_.ChooseList(id - C::kTickerList);
    if (!contents_.following())
      SetTitle("Ticker");
    else if (contents_.followed())
      SetTitle(wxString::FromUTF8(contents_.followed()->caption()));
  } else {
    switch (id) {
      case C::kSuperLarge:
        SetTickerSize(3);
        break;
      case C::kSmall:
        SetTickerSize(0);
        break;
      case C::kMediumSize:
        SetTickerSize(1);
        break;
      case C::kLarge:
        SetTickerSize(2);
        break;
      case DisplayTape::kSpeedSlow:
      case DisplayTape::kSpeedMedium:
      case DisplayTape::kSpeedFast:
        if (scrolling)
          scrolling->SetScrollSpeed(id == DisplayTape::kSpeedSlow     ? DisplayTape::kSlow
                                    : id == DisplayTape::kSpeedMedium ? DisplayTape::kMedium
                                                                      : DisplayTape::kFast);
        break;
      case DisplayTape::kToRight:
      case DisplayTape::kToLeft:
        if (scrolling)
          scrolling->SetScrollDirection(id == DisplayTape::kToRight ? kScrollToRight
                                                                    : kScrollToLeft);
        break;
      case DisplayTape::kRemove:
        // Stocks are removed, and added further below, only in the bar's own list, not while it
        // follows another.
        if (!contents_.following()) contents_.RemoveSelected();
        break;
      case C::kFloating:
        SetEdge(kEdgeFloating);
        // A floating bar does not autohide; the autohide command below refuses to turn it on for
        // one.
        SetAutohide(false);
        break;
      case C::kExit:
        // Closed from the event loop, after this call has returned, because closing the parent may
        // take the bar with it while the layout below is still to run.
        if (wxWindow* parent = GetParent()) parent->CallAfter([parent] { parent->Close(); });
        break;
      case C::kDockTop:
        SetEdge(kEdgeTop);
        break;
      case C::kDockBottom:
        SetEdge(kEdgeBottom);
        break;
      case DisplayTape::kModePrice:
      case DisplayTape::kModeFundamental:
      case DisplayTape::kModeChart:
        // Relies on the mode commands and the display modes being numbered in the same order:
        // kModePrice gives kDisplayPrice, and an id one higher gives the next mode.
        if (DisplayTape* strip = contents_.current_strip())
          strip->SetDisplayModeAll(id - DisplayTape::kModePrice + kDisplayPrice);
        break;
      case DisplayTape::kPin:
        contents_.TogglePin();
        if (scrolling) scrolling->SetScrollPaused(0);
        break;
      case C::kAutohide:
        if (GetEdge() == kEdgeFloating) break;
        SetAutohide(!GetAutohide());
        // An autohiding bar is kept on top, and the always-on-top command below does nothing while
        // autohide is on.
        if (GetAutohide()) SetAlwaysOnTop(true);
        break;
      case C::kAlwaysOnTop:
        if (!GetAutohide()) SetAlwaysOnTop(!GetAlwaysOnTop());
        break;
      case DisplayTape::kAdd:
        if (!contents_.following()) AddStocks();
        break;
      case C::kRestore:
        LeaveTickerMode();
        break;
      default:
        return false;
    }
  }
  LayoutStrips();
  UpdateHintStrip();
  return true;
}

// DoModal returns only when the dialog is closed; until then each "Add" reaches on_search_result.
// The tape is looked up once, so the one that was paused is the one that runs again, and the inner
// block destroys the dialog before that.
void CTickerBar::AddStocks() {
  DisplayTape* strip = contents_.current_strip();
  if (strip) strip->SetScrollPaused(1);
  {
    CStockSearchDlg dialog(kSearchTitle, true, nullptr);
    dialog.attach(static_cast<CStockSearchObserver*>(this));
    dialog.DoModal();
  }
  if (strip) strip->SetScrollPaused(0);
}

// Comes once for each choice while the search dialog is still open, so the bar grows with the list
// as the user adds.
void CTickerBar::on_search_result(const std::deque<std::string>& codes) {
  contents_.AddCodes(codes);
  LayoutStrips();
  UpdateHintStrip();
}

// ---- The file -------------------------------------------------------------------

void CTickerBar::LoadSettings(const std::string& path) {
  if (path.empty()) return;
  // What a kill between a write and its rename left is of no use.
  kit::RemoveLeftoverTemporaries(path);
  // A file that does not read whole goes aside, one that cannot be read is
  // kept from the save at the close; the user is told once, here.
  const kit::KeptFileRead read = kit::ReadKeptFile(path, TickerFileProblem);
  keeps_file_ = read.state == kit::KeptFileRead::State::kUnreadable;
  if (const std::string text = read.Message("The ticker bar's settings", path); !text.empty()) {
    LogTickerFileProblem(text);
    kit::MessageBox(text, kit::kWarningCaption, wxOK | wxICON_WARNING, GetParent());
  }
  // In any other state nothing is applied, and the bar stays as Initialize set it up.
  if (read.state != kit::KeptFileRead::State::kWhole) return;
  const TickerFile file = ParseTickerFile(read.content);
  for (const std::string& problem : file.ignored) LogTickerFileProblem(path + ": " + problem);
  if (file.ticker) {
    const TickerSection& ticker = *file.ticker;
    // Each setting is applied only if the file has it; a missing one leaves the present value.
    if (scrolling_ && ticker.speed) scrolling_->tape().SetScrollSpeed(*ticker.speed);
    if (scrolling_ && ticker.direction) scrolling_->tape().SetScrollDirection(*ticker.direction);
    if (ticker.size) SetTickerSize(*ticker.size);
    contents_.Load(ticker);
    if (contents_.following() && contents_.followed())
      SetTitle(wxString::FromUTF8(contents_.followed()->caption()));
  }
  // Comes after the size, because SetTickerSize rewrites the bar's height and floating rectangle;
  // this way the file's own placement has the last word.
  if (file.appbar) ApplySettings(*file.appbar);
  LayoutStrips();
  UpdateHintStrip();
}

// Returns the problem, or an empty text when the file was written. A failure is both logged and
// shown, since the bar is usually closing by then.
std::string CTickerBar::WriteSettingsFile(const std::string& path) {
  // Brings the list on view into lists() first; without this the text built below would lack its
  // latest changes.
  contents_.StoreCurrentList(contents_.last_viewed());
  TickerSetting setting;
  if (scrolling_) {
    setting.speed = scrolling_->tape().GetScrollSpeed();
    setting.direction = scrolling_->tape().GetScrollDirection();
  }
  setting.size = size_;
  setting.last_viewed = contents_.last_viewed();
  const std::string problem =
      WriteTickerFile(path, TickerFileText(State(), setting, contents_.lists()));
  if (!problem.empty()) {
    LogTickerFileProblem("The ticker bar's settings were not saved to " + path + ": " + problem);
    kit::MessageBox("The ticker bar's settings could not be saved to " + path + ":\n" + problem,
                    kit::kWarningCaption, wxOK | wxICON_WARNING, GetParent());
  }
  return problem;
}

// One line for a road run. With D05.SI pinned and ABC.SI and Q1.SI scrolling, it has "pinned
// [D05.SI], scrolling [ABC.SI Q1.SI]" and then the prices.
std::string CTickerBar::Describe() const {
  std::string line = "ticker bar: ";
  line += kSizeNames[size_];
  line += GetEdge() == kEdgeTop      ? ", docked at the top"
          : GetEdge() == kEdgeBottom ? ", docked at the bottom"
                                     : ", floating";
  if (contents_.following()) {
    line += ", following \"" +
            (contents_.followed() ? contents_.followed()->caption() : std::string()) + "\"";
  } else {
    line += ", own list";
  }
  // While the hint is up the line ends here, without lists or prices.
  if (contents_.HintShown()) return line + ", the hint scrolling";
  std::string prices;
  for (auto [name, strip] : {std::pair{"pinned", pinned_}, std::pair{"scrolling", scrolling_}}) {
    line += std::string(", ") + name + " [";
    bool first = true;
    for (const auto& unit : strip->tape().units()) {
      line += (first ? "" : " ") + unit->GetCode();
      first = false;
      // Gathered apart, so that the prices of both strips follow after both lists.
      prices += " " + unit->GetCode() + " " +
                format_number(static_cast<const CDisplayUnit&>(*unit).price(), 3);
    }
    line += "]";
  }
  return line + ", prices" + prices;
}

}  // namespace qv2
