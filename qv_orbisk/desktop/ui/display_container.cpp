#include "qv_orbisk/desktop/ui/display_container.h"

#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "kit/wx/canvas.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/background_task.h"
#include "qv_orbisk/common/background_task_url_download.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/ui/change_arrow.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/ui/mini_chart.h"

namespace qv2 {
namespace {

// The theme entry of the strips' background ("bk_color_text").
constexpr int kThemeColorBackground = 2;

wxColour Theme(int entry) { return colorref_to_colour(get_theme_color(entry)); }

// The program's icon of the bundle, once.
const wxBitmap& IconPicture() {
  static const wxBitmap picture = [] {
    const auto bundle = kit::ResourceBundle::Current();
    const wxImage image = bundle ? bundle->Picture(CDisplayUnit::kIconPicture) : wxImage();
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
  }();
  return picture;
}

// The units' fonts of one size, made once: "Arial" at that many tenths of a
// point and its underlined twin, with where an underline goes below the
// text's top.
struct UnitFonts {
  wxFont plain;
  wxFont underlined;
  int underline_top = 0;
  int underline_thickness = 1;
};

const UnitFonts& FontsOfSize(int tenths) {
  static std::map<int, UnitFonts> made;
  auto [it, added] = made.try_emplace(tenths);
  if (!added) return it->second;
  UnitFonts& fonts = it->second;
  const double points = tenths / 10.0;
  fonts.plain = wxFont(wxFontInfo(points).FaceName("Arial"));
  fonts.underlined = wxFont(wxFontInfo(points).FaceName("Arial").Underlined());
  // The font's own underline sits about a tenth of its size below the
  // baseline and is about a fourteenth of it thick.
  wxMemoryDC dc;
  dc.SetFont(fonts.plain);
  wxCoord width = 0, height = 0, descent = 0;
  dc.GetTextExtent("0", &width, &height, &descent);
  const int ascent = std::max(1, height - descent);
  fonts.underline_top = ascent + std::max(1, (ascent + 5) / 10);
  fonts.underline_thickness = std::max(1, (ascent + 7) / 14);
  return fonts;
}

}  // namespace

// ---- Units ------------------------------------------------------------------

CDisplayUnit::CDisplayUnit(int kind, wxWindow& owner)
    : DisplayUnitBase(kind), owner_(owner), spacing_(owner.FromDIP(4)) {
  SetHeight(20);
}

// Hands a finished download back to its unit on the user-interface thread;
// going with the unit, it drops a download still on its way.
class CDisplayUnit::PictureFetch : public CAsyncRunner {
 public:
  explicit PictureFetch(std::function<void(CTaskUrlDownload&)> done) : done_(std::move(done)) {}

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override {
    if (auto* download = dynamic_cast<CTaskUrlDownload*>(task.get())) done_(*download);
  }

 private:
  std::function<void(CTaskUrlDownload&)> done_;
};

CDisplayUnit::~CDisplayUnit() {
  fetch_.reset();
  if (picture_control_) picture_control_->Destroy();
  if (mini_chart_) mini_chart_->Destroy();
}

int CDisplayUnit::DrawPicture() {
  if (!picture_control_) {
    auto* control = new wxStaticBitmap(&owner_, wxID_ANY, wxBitmap(), wxPoint(0, 0),
                                       wxSize(kPictureWidth, kPictureHeight));
    picture_control_ = control;
    StartPictureFetch();
  }
  return kPictureWidth;
}

void CDisplayUnit::PlaceControls() {
  const UnitRect& rect = GetRect();
  if (GetKind() == kUnitPicture && picture_control_) {
    picture_control_->Show();
    picture_control_->SetSize(rect.left, rect.top, kPictureWidth, height());
    picture_control_->Refresh();
  }
  if (GetKind() == kUnitInstrument && GetDisplayMode() == kDisplayChart && mini_chart_) {
    auto* chart = static_cast<CQvMiniChartCtrl*>(mini_chart_.get());
    if (!GetCode().empty() && chart->code() != GetCode()) chart->attach_code(GetCode());
    const int side = height() - 4;
    chart->SetSize(rect.left + chart_left_, rect.top + 1, 4 * side, side);
    chart->Refresh(false);
  }
}

void CDisplayUnit::StartPictureFetch() {
  const std::string& address = GetText();
  // Pictures come over https only; anything else leaves the place empty.
  if (address.rfind("https://", 0) != 0) {
    picture_problem_ = "not an https address: " + address;
    return;
  }
  fetch_ = std::make_unique<PictureFetch>([this](CTaskUrlDownload& download) {
    fetching_ = false;
    if (download.GetStatus() != CHttpSession::kSuccess) {
      picture_problem_ = download.GetError().empty()
                             ? "the download failed (" + std::to_string(download.GetStatus()) + ")"
                             : download.GetError();
      return;
    }
    wxMemoryInputStream bytes(download.GetResult().data(), download.GetResult().size());
    wxImage image;
    {
      wxLogNull quiet;  // a picture that does not decode is told below, not in a box
      image.LoadFile(bytes, wxBITMAP_TYPE_ANY);
    }
    if (!image.IsOk()) {
      picture_problem_ = "the picture does not decode";
      return;
    }
    if (auto* control = dynamic_cast<wxStaticBitmap*>(picture_control_.get())) {
      control->SetBitmap(wxBitmap(image));
      has_picture_ = true;
    }
  });
  auto task = std::make_unique<CTaskUrlDownload>();
  task->SetUrl(address);
  task->SetMaxBytes(kPictureLimit);
  try {
    fetching_ = fetch_->Run(std::move(task));
  } catch (const std::exception& error) {
    picture_problem_ = error.what();
  }
}

void CDisplayUnit::AttachCode(const std::string& code) {
  DisplayUnitBase::AttachCode(code);
  texts_stale_ = true;
  if (!code.empty()) attach_code(code);
}

void CDisplayUnit::SetDisplayMode(int mode) {
  if (mode == GetDisplayMode()) return;
  DisplayUnitBase::SetDisplayMode(mode);
  picture_stale_ = true;
  UpdateMiniChart();
  owner_.Refresh(true);
}

void CDisplayUnit::UpdateMiniChart() {
  if (GetDisplayMode() != kDisplayChart) {
    if (mini_chart_) mini_chart_->Destroy();
    mini_chart_ = nullptr;
    return;
  }
  if (!mini_chart_) {
    auto* chart = new CQvMiniChartCtrl();
    if (!chart->Create(&owner_, wxID_ANY, wxDefaultPosition, wxSize(0, 0))) {
      delete chart;
      return;
    }
    mini_chart_ = chart;
  }
  mini_chart_->Show(IsVisible());
}

void CDisplayUnit::SetHeight(int height) {
  DisplayUnitBase::SetHeight(height);
  // Half the strip's height in points, at 96 dots per inch.
  const UnitFonts& fonts = FontsOfSize(std::max(owner_.ToDIP(height), 2) * 5);
  font_ = fonts.plain;
  underlined_ = fonts.underlined;
  underline_top_ = fonts.underline_top;
  underline_thickness_ = fonts.underline_thickness;
  texts_stale_ = true;
  picture_stale_ = true;
}

void CDisplayUnit::SetText(const std::string& text) {
  DisplayUnitBase::SetText(text);
  texts_stale_ = true;
  Changed();
}

void CDisplayUnit::SetTextColor(std::int64_t colour) {
  if (colour == text_colour_) return;
  text_colour_ = colour;
  Changed();
}

void CDisplayUnit::Changed() {
  picture_stale_ = true;
  if (!IsVisible() || !owner_.IsShownOnScreen()) return;
  const UnitRect& rect = GetRect();
  owner_.RefreshRect(wxRect(rect.left, rect.top, rect.width(), rect.bottom - rect.top), false);
}

void CDisplayUnit::SetVisible(bool visible) {
  const bool changed = visible != IsVisible();
  DisplayUnitBase::SetVisible(visible);
  if (!visible && picture_control_) picture_control_->Hide();
  if (changed && mini_chart_) mini_chart_->Show(visible);
}

std::uint32_t CDisplayUnit::GetTextColor() const {
  return text_colour_ < 0 ? get_theme_color(kThemeColorText) : static_cast<std::uint32_t>(text_colour_);
}

void CDisplayUnit::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  // The fundamentals read the cached record, which the record may have
  // changed beyond the quote.
  if (!SetQuote(first->short_name, first->last_price, first->change) &&
      GetDisplayMode() == kDisplayFundamental)
    Changed();
}

bool CDisplayUnit::SetQuote(const std::string& short_name, double price, double change) {
  if (quoted_ && short_name == short_name_ && price == price_ && change == change_) return false;
  quoted_ = true;
  short_name_ = short_name;
  price_ = price;
  change_ = change;
  texts_stale_ = true;
  // Drawn at the strip's next paint (the next tick while it scrolls).
  Changed();
  return true;
}

std::string CDisplayUnit::ShownName() const {
  if (!short_name_.empty() || GetCode().empty()) return short_name_;
  const std::string& cached =
      CDataMediator::instance().instrument_engine().find_instrument(GetCode()).short_name;
  return cached.empty() ? GetCode() : cached;
}

std::string CDisplayUnit::ShownPrice() const {
  return quoted_ ? format_number(price_, 3) : std::string("-");
}

void CDisplayUnit::UpdateTexts(kit::Canvas& canvas) {
  if (!texts_stale_) return;
  texts_stale_ = false;
  fundamentals_stale_ = true;
  canvas.SetFont(font_, *wxBLACK);
  if (GetKind() == kUnitText) {
    text_size_ = canvas.TextExtent(GetText());
    return;
  }
  name_text_ = ShownName();
  name_size_ = canvas.TextExtent(name_text_);
  price_text_ = ShownPrice();
  change_text_ = std::fabs(change_) < 1e-8 ? std::string() : format_signed_number(change_, 3);
  // The underline adds no width: the price measures as it does plain.
  price_size_ = canvas.TextExtent(price_text_);
  change_size_ = canvas.TextExtent(change_text_);
}

void CDisplayUnit::Draw(kit::Canvas& canvas) {
  const UnitRect& rect = GetRect();
  SetDrawnWidth(DrawAt(canvas, wxPoint(rect.left, rect.top)));
  PlaceControls();
}

void CDisplayUnit::Show(kit::Canvas& canvas, const wxColour& background) {
  // A picture's place holds a child window and nothing drawn.
  if (GetKind() == kUnitPicture) return Draw(canvas);
  if (GetKind() == kUnitInstrument && GetDisplayMode() == kDisplayFundamental) {
    const Instrument& cached =
        CDataMediator::instance().instrument_engine().find_instrument(GetCode());
    if (cached.eps != eps_ || cached.nav != nav_) picture_stale_ = true;
  }
  const int h = std::max(height(), 1);
  if (picture_stale_ || background != picture_background_ || picture_.Size().y != h ||
      !picture_.FitsTarget(canvas)) {
    picture_stale_ = false;
    picture_background_ = background;
    // Drawn at the width it had; a drawing that takes another width is
    // drawn once more on a picture of that width.
    int width = std::max(GetWidth(), 1);
    for (int pass = 0; pass < 2; ++pass) {
      int drawn = 0;
      picture_.Draw(canvas, wxSize(width, h), [&](kit::Canvas& on_picture) {
        on_picture.FillRect(wxRect(0, 0, width, h), background);
        drawn = DrawAt(on_picture, wxPoint(0, 0));
      });
      if (drawn == width || drawn <= 0) break;
      width = drawn;
    }
    SetDrawnWidth(width);
  }
  const UnitRect& rect = GetRect();
  canvas.Picture(picture_, rect.left, rect.top);
  PlaceControls();
}

int CDisplayUnit::DrawAt(kit::Canvas& canvas, wxPoint at) {
  switch (GetKind()) {
    case kUnitText:
      return DrawText(canvas, at);
    case kUnitIcon:
      return DrawIcon(canvas, at);
    case kUnitPicture:
      return DrawPicture();
    default:
      return DrawInstrument(canvas, at);
  }
}

int CDisplayUnit::DrawText(kit::Canvas& canvas, wxPoint at) {
  UpdateTexts(canvas);
  canvas.SetFont(font_, colorref_to_colour(GetTextColor()));
  canvas.Text(GetText(), at.x + spacing_, at.y + (height() - text_size_.y) / 2);
  return 2 * spacing_ + text_size_.x;
}

int CDisplayUnit::DrawIcon(kit::Canvas& canvas, wxPoint at) {
  const int side = height();
  if (IconPicture().IsOk()) canvas.Image(IconPicture(), wxRect(at.x, at.y, side, side));
  return side;
}

int CDisplayUnit::DrawInstrument(kit::Canvas& canvas, wxPoint at) {
  const int h = height();
  UpdateTexts(canvas);
  // One font for every text: the canvas keeps its measures and laid-out
  // texts from unit to unit, and only the colour changes.
  const wxColour text = colorref_to_colour(GetTextColor());
  canvas.SetFont(font_, text);
  const int y = at.y + (h - name_size_.y) / 2;
  int x = at.x + spacing_;
  canvas.Text(name_text_, x, y);
  x += name_size_.x + spacing_;
  const int mode = GetDisplayMode();
  if (mode == kDisplayPrice || mode == kDisplayChart) {
    // The price underlined, as the underlined font draws it.
    canvas.Text(price_text_, x, y);
    canvas.FillRect(wxRect(x, y + underline_top_, price_size_.x, underline_thickness_), text);
    x += price_size_.x + spacing_;
    const int q = (2 * price_size_.y) / 3;
    const int s = q - q % 4;
    wxColour colour = Theme(kThemeColorText);
    if (change_ != 0) {
      const bool up = change_ > 0;
      const wxRect square(x, at.y + (h - s) / 2 - 1, s, s);
      ChangeArrow(square, up ? ChangeArrow::kFilledArrowUp : ChangeArrow::kFilledArrowDown).Draw(canvas);
      x += s + spacing_ / 2;
      colour = Theme(up ? kThemeColorPriceUp : kThemeColorPriceDown);
    }
    canvas.SetFont(font_, colour);
    canvas.Text(change_text_, x, y);
    x += change_size_.x + spacing_;
    if (mode == kDisplayChart && mini_chart_) {
      // The chart is a window of its own, placed by PlaceControls.
      chart_left_ = x - at.x;
      x += 4 * (h - 4) + spacing_;
    }
  } else if (mode == kDisplayFundamental) {
    // The cached record is read where it stands, not copied.
    const Instrument& cached =
        CDataMediator::instance().instrument_engine().find_instrument(GetCode());
    canvas.SetFont(font_, Theme(kThemeColorText));
    if (fundamentals_stale_ || cached.eps != eps_ || cached.nav != nav_) {
      fundamentals_stale_ = false;
      eps_ = cached.eps;
      nav_ = cached.nav;
      pe_text_ = PeText(price_, eps_);
      nav_text_ = PriceNavText(price_, nav_);
      pe_size_ = canvas.TextExtent(pe_text_);
      nav_size_ = canvas.TextExtent(nav_text_);
    }
    canvas.Text(pe_text_, x, y);
    x += pe_size_.x + spacing_;
    canvas.Text(nav_text_, x, y);
    x += nav_size_.x + spacing_;
  }
  return x - at.x;
}

std::string CDisplayUnit::PeText(double price, double eps) {
  return "PE:" + (eps > 0 && price > 0 ? format_number(price / eps, 3) : std::string("-"));
}

std::string CDisplayUnit::PriceNavText(double price, double nav) {
  return "Price/NAV:" + (nav != 0 && price > 0 ? format_number(price / nav, 3) : std::string("-"));
}

// ---- The strip window -------------------------------------------------------

// The strips that scroll at one interval move on one timer: their paints
// then fall in one frame of the program's window instead of a frame each,
// and the program wakes once a tick for all of them. It is the main loop's
// own timer, not the toolkit's: a toolkit timer's tick is followed by a
// round of idle processing through every window, while a step of the tape
// changes nothing that the idle processing shows (command states, windows
// waiting to be shown or destroyed), and its paint follows by itself.
class CDisplayContainer::ScrollClock {
 public:
  ScrollClock() = default;
  ScrollClock(const ScrollClock&) = delete;
  ScrollClock& operator=(const ScrollClock&) = delete;
  ~ScrollClock() { Stop(); }

  static void Join(CDisplayContainer& strip, int interval_ms) {
    Leave(strip);
    std::unique_ptr<ScrollClock>& clock = Clocks()[interval_ms];
    if (!clock) clock = std::make_unique<ScrollClock>();
    clock->strips_.push_back(&strip);
    if (!clock->IsRunning()) clock->Start(interval_ms);
  }
  static void Leave(CDisplayContainer& strip) {
    for (auto& [interval, clock] : Clocks()) {
      auto& strips = clock->strips_;
      const auto found = std::find(strips.begin(), strips.end(), &strip);
      if (found == strips.end()) continue;
      // A strip that leaves while the clock ticks is skipped, and the
      // emptied place goes once the tick is over.
      if (clock->ticking_)
        *found = nullptr;
      else
        strips.erase(found);
      if (std::none_of(strips.begin(), strips.end(), [](auto* s) { return s != nullptr; }))
        clock->Stop();
      return;
    }
  }
  static bool Holds(const CDisplayContainer& strip) {
    for (const auto& [interval, clock] : Clocks())
      if (clock->IsRunning() && std::find(clock->strips_.begin(), clock->strips_.end(), &strip) !=
                                    clock->strips_.end())
        return true;
    return false;
  }

  void Notify() {
    ticking_ = true;
    for (std::size_t i = 0; i < strips_.size(); ++i)
      if (strips_[i]) strips_[i]->OnScrollTimer();
    ticking_ = false;
    std::erase(strips_, nullptr);
  }

 private:
  void Start(int interval_ms) {
    source_ = g_timeout_add(static_cast<guint>(interval_ms), &ScrollClock::Tick, this);
  }
  void Stop() {
    if (source_) g_source_remove(source_);
    source_ = 0;
  }
  bool IsRunning() const { return source_ != 0; }
  static gboolean Tick(gpointer data) {
    auto* clock = static_cast<ScrollClock*>(data);
    clock->Notify();
    // Stopped while it ticked: the source is gone already.
    return clock->IsRunning() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  guint source_ = 0;
  static std::map<int, std::unique_ptr<ScrollClock>>& Clocks() {
    static std::map<int, std::unique_ptr<ScrollClock>> clocks;
    return clocks;
  }
  std::vector<CDisplayContainer*> strips_;
  bool ticking_ = false;
};

CDisplayContainer::CDisplayContainer(const TapeMaker& make) {
  tape_ = make([this](int kind) { return std::make_shared<CDisplayUnit>(kind, *this); });
  tape_->SetTimerControl([this](int interval) { RunScrollClock(interval); });
}

CDisplayContainer::~CDisplayContainer() {
  ScrollClock::Leave(*this);
  tape_->SetTimerControl({});
}

void CDisplayContainer::RunScrollClock(int interval_ms) {
  // A direction set before the window existed starts the clock at Create.
  if (interval_ms > 0 && created_)
    ScrollClock::Join(*this, interval_ms);
  else
    ScrollClock::Leave(*this);
}

bool CDisplayContainer::ScrollClockRunning() const { return ScrollClock::Holds(*this); }

bool CDisplayContainer::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxCLIP_CHILDREN)) return false;
  created_ = true;
  Bind(wxEVT_PAINT, &CDisplayContainer::OnPaint, this);
  Bind(wxEVT_SIZE, &CDisplayContainer::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &CDisplayContainer::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CDisplayContainer::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &CDisplayContainer::OnMouse, this);
  Bind(wxEVT_MOTION, &CDisplayContainer::OnMouse, this);
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& event) {
    event.Skip();
    pointer_over_ = true;
  });
  Bind(wxEVT_CONTEXT_MENU, &CDisplayContainer::OnContextMenu, this);
  const wxSize client = GetClientSize();
  tape_->OnSize(client.x, client.y);
  if (tape_->GetScrollDirection() != kScrollStopped) RunScrollClock(tape_->GetScrollSpeed());
  return true;
}

void CDisplayContainer::Render(kit::Canvas& canvas, const wxSize& size) {
  tape_->LayoutUnits();
  // The units' pictures hold the theme's colours they were drawn in.
  const std::uint32_t text = get_theme_color(kThemeColorText);
  const std::uint32_t up = get_theme_color(kThemeColorPriceUp);
  const std::uint32_t down = get_theme_color(kThemeColorPriceDown);
  if (text != drawn_text_ || up != drawn_up_ || down != drawn_down_) {
    drawn_text_ = text;
    drawn_up_ = up;
    drawn_down_ = down;
    for (const DisplayTape::UnitPtr& unit : tape_->units()) static_cast<CDisplayUnit&>(*unit).Restyle();
  }
  const wxColour background = Theme(kThemeColorBackground);
  canvas.FillRect(wxRect(size), background);
  for (const DisplayTape::UnitPtr& unit : tape_->units()) {
    if (!unit->IsVisible()) continue;
    static_cast<CDisplayUnit&>(*unit).Show(canvas, background);
  }
  const wxColour bar = wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVEBORDER);
  tape_->ForEachSeparator(
      [&](int x, int width) { canvas.FillRect(wxRect(x, 0, width, size.y), bar); });
}

void CDisplayContainer::OnPaint(wxPaintEvent&) {
  kit::WindowPaint paint(*this);
  Render(paint.canvas(), GetClientSize());
}

void CDisplayContainer::OnSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  tape_->OnSize(client.x, client.y);
  Refresh(false);
}

void CDisplayContainer::OnScrollTimer() {
  // Where the pointer is takes round trips to the display server; it is
  // asked only after the pointer came over the strip, until it has left.
  if (pointer_over_) pointer_over_ = GetScreenRect().Contains(wxGetMousePosition());
  if (tape_->OnTimer(pointer_over_)) Refresh(false);
}

void CDisplayContainer::OnMouse(wxMouseEvent& event) {
  event.Skip();
  pointer_over_ = true;
  const int x = event.GetX(), y = event.GetY();
  if (event.GetEventType() == wxEVT_LEFT_DOWN) {
    tape_->OnLButtonDown(x, y);
  } else if (event.GetEventType() == wxEVT_LEFT_UP) {
    tape_->OnLButtonUp(x, y);
  } else if (event.GetEventType() == wxEVT_LEFT_DCLICK) {
    tape_->OnLButtonDblClk(x, y);
  } else {
    const bool modifier = event.GetModifiers() != wxMOD_NONE;
    const bool left = event.LeftIsDown(), others = event.MiddleIsDown() || event.RightIsDown();
    tape_->OnMouseMove(x, y, !left && !others && !modifier, left && !others && !modifier);
  }
}

void CDisplayContainer::OnContextMenu(wxContextMenuEvent& event) {
  wxPoint screen = event.GetPosition();
  if (screen == wxDefaultPosition) screen = ClientToScreen(wxPoint(0, 0));
  const wxPoint client = ScreenToClient(screen);
  tape_->OnContextMenu(screen.x, screen.y, client.x, client.y);
}

wxMenu* BuildStripMenu(const std::vector<StripMenuEntry>& entries) {
  auto* menu = new wxMenu;
  for (const StripMenuEntry& entry : entries) {
    const wxString label = wxString::FromUTF8(entry.label);
    if (!entry.items.empty()) {
      wxMenuItem* item = menu->AppendSubMenu(BuildStripMenu(entry.items), label);
      item->Enable(entry.enabled);
    } else if (entry.id == 0) {
      if (menu->GetMenuItemCount() > 0) menu->AppendSeparator();
    } else {
      wxMenuItem* item =
          menu->Append(entry.id, label, wxString(), entry.checked ? wxITEM_CHECK : wxITEM_NORMAL);
      if (entry.checked) item->Check(true);
      item->Enable(entry.enabled);
    }
  }
  return menu;
}

// ---- The main frame's strips --------------------------------------------------

namespace {

CDisplayContainer* CreateStrip(wxWindow* parent, wxWindowID id, const wxSize& size,
                               const CDisplayContainer::TapeMaker& make) {
  auto* strip = new CDisplayContainer(make);
  if (!strip->Create(parent, id, wxDefaultPosition, size)) {
    delete strip;
    return nullptr;
  }
  strip->tape().SetScrollDirection(kScrollToLeft);
  strip->tape().SetScrollSpeed(DisplayTape::kMedium);
  return strip;
}

}  // namespace

CDisplayContainer* CreateChannelStrip(wxWindow* parent, wxWindowID id, const wxSize& size,
                                      const std::string& channel_code) {
  CDisplayContainer* strip = CreateStrip(parent, id, size, [](DisplayTape::UnitMaker maker) {
    return std::make_unique<ChannelUnits>(std::move(maker));
  });
  if (!strip) return nullptr;
  auto channel = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(
      qv::channels::ChannelRepository::instance().find_channel(channel_code));
  // Attaching hands the strip the channel's codes at once.
  if (channel) channel->attach(strip->tape_as<ChannelUnits>());
  return strip;
}

CDisplayContainer* CreateAnnouncementStrip(wxWindow* parent, wxWindowID id, const wxSize& size) {
  CDisplayContainer* strip = CreateStrip(parent, id, size, [](DisplayTape::UnitMaker maker) {
    auto units = std::make_unique<AnnouncementUnits>(std::move(maker));
    units->set_text_colour = [](DisplayUnitBase& unit, std::uint32_t colour) {
      static_cast<CDisplayUnit&>(unit).SetTextColor(colour);
    };
    return units;
  });
  if (strip) strip->tape_as<AnnouncementUnits>()->Subscribe();
  return strip;
}

}  // namespace qv2
