/*
 * Shows a balloon of text beside an owner window while the pointer rests there. The tooltip
 * listens to the owner's mouse and show events and decides from them when to call Show and Hide.
 * Show works out the target in screen coordinates and hands it with the content and style to a
 * single popup, made at the first showing and reused. The popup measures its texts first, places
 * itself by the resulting size, and paints later from the stored measurements.
 */
#include "kit/wx/super_tooltip.h"

#include <algorithm>
#include <vector>

#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "kit/wx/canvas.h"
#include "kit/wx/resource_bundle.h"

namespace kit {
namespace {

constexpr int kSide = 8;  // the texts from the balloon's sides
constexpr int kGap = 4;   // the balloon from its owner, the icon from the title

// What the balloon shows, measured for its font.
struct BalloonLayout {
  // The whole balloon, margins included.
  wxSize size;
  wxBitmap icon;
  std::string title;
  int header_height = 0;  // the icon's and the title's row; 0: none
  std::vector<std::string> lines;
  int line_height = 0;
  int margin = 0;  // above and below the texts
};

}  // namespace

// The balloon is a popup of its owner drawn here. It takes neither the
// pointer nor the keyboard: pointer events go to the windows under it, so the
// owner keeps seeing the pointer (and its leaving) and clicks reach what the
// user clicked. The toolkit's rich tooltip held the pointer while it showed,
// so it stood until its time ran out and ate the next click.
class SuperTooltip::Balloon : public wxPopupWindow {
 public:
  explicit Balloon(wxWindow* owner) : wxPopupWindow(owner, wxBORDER_NONE), timer_(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &Balloon::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Show(false); });
    if (auto* widget = static_cast<GtkWidget*>(GetHandle())) {
      // An empty region lets no pointer event in; a null one would instead remove the shape and
      // take them all. GTK keeps its own copy, so this one is freed at once.
      cairo_region_t* nothing = cairo_region_create();
      gtk_widget_input_shape_combine_region(widget, nothing);
      cairo_region_destroy(nothing);
    }
  }

  // Every way of hiding passes here, the timer's own included. Stopping the countdown keeps one
  // left over from this showing from closing a later one that has no time limit.
  bool Show(bool show = true) override {
    if (!show) timer_.Stop();
    return wxPopupWindow::Show(show);
  }

  // The order matters: Arrange reads the form and style just stored, and Place needs the size
  // Arrange finds. The refresh is for a balloon already on screen, whose new content may have the
  // same size.
  void Open(const SuperTooltipContent& content, SuperTooltipForm form, const SuperTooltipStyle& style,
            wxColour background, const wxRect& target) {
    form_ = form;
    style_ = style;
    background_ = background;
    Arrange(content);
    SetSize(Place(target, layout_.size));
    Refresh(false);
    Show(true);
    // With a display time of zero or less the balloon stays until it is hidden. Starting a running
    // timer begins its time afresh.
    if (style.display_time.count() > 0) timer_.StartOnce(static_cast<int>(style.display_time.count()));
  }

 private:
  // Measures on a 1 x 1 bitmap, since nothing is drawn here and no paint is under way.
  void Arrange(const SuperTooltipContent& content) {
    const bool titled = form_ == SuperTooltipForm::kTitled;
    BalloonLayout layout;
    layout.margin = std::max(style_.vertical_margin, 3);
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    Canvas canvas(dc);
    const wxFont font = GetFont();
    if (titled) {
      // An id of 0, no current bundle or an unreadable picture all leave the icon invalid, and the
      // header then has the title alone.
      if (content.icon_id != 0) {
        if (auto bundle = ResourceBundle::Current()) {
          const wxImage picture = bundle->Picture(content.icon_id);
          if (picture.IsOk()) layout.icon = wxBitmap(picture);
        }
      }
      layout.title = content.title;
      canvas.SetFont(font.Bold(), style_.text);
      const int title_height = layout.title.empty() ? 0 : canvas.TextExtent(layout.title).y;
      layout.header_height = std::max(title_height, layout.icon.IsOk() ? layout.icon.GetHeight() : 0);
    }
    canvas.SetFont(font, style_.text);
    // The width counts both sides: 200 leaves 184 for the text. Widths under 32 count as 32, so
    // wrapping has at least 16 to work with.
    const int room = std::max(style_.width, 4 * kSide) - 2 * kSide;
    if (!content.body.empty()) layout.lines = WrapText(canvas, content.body, room);
    // A capital and a descender give one height for all lines, whatever letters they hold.
    layout.line_height = canvas.TextExtent("Ag").y;
    int widest = 0;
    for (const std::string& line : layout.lines) widest = std::max(widest, canvas.TextExtent(line).x);
    const int texts = static_cast<int>(layout.lines.size()) * layout.line_height;
    // The extra margin separates header and body, so it is added only when both are there. With a
    // margin of 5, a header of 16 and two lines of 14 the height is 10 + 16 + 5 + 28 = 59.
    const int between = layout.header_height > 0 && !layout.lines.empty() ? layout.margin : 0;
    layout.size.y = 2 * layout.margin + layout.header_height + between + texts;
    // A titled balloon takes the style's full width, a plain one shrinks to its longest line: 90
    // wide gives 106.
    layout.size.x = titled ? room + 2 * kSide : widest + 2 * kSide;
    layout_ = std::move(layout);
  }

  // Under the target with the anchor's distance from the balloon's left edge
  // at the target's middle, above it when there is no room below, inside the
  // screen's work area.
  wxRect Place(const wxRect& target, const wxSize& size) const {
    // An owner on no known display falls back to the first one.
    const int index = wxDisplay::GetFromWindow(GetParent());
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    // For a target at (100, 50) of 40 x 20 and an anchor of 20 this gives (100, 74), leaving rows
    // 70 to 73 free.
    wxPoint at(target.x + target.width / 2 - style_.anchor.x, target.GetBottom() + 1 + kGap);
    if (at.y + size.y > area.GetBottom() + 1) at.y = target.y - kGap - size.y;
    // The inner max keeps the upper limit from falling below the lower, which clamp does not
    // allow; a balloon wider than the area then starts at its left edge.
    at.x = std::clamp(at.x, area.x, std::max(area.x, area.GetRight() + 1 - size.x));
    // Applied last, so a balloon that fits neither below nor above keeps its top visible, even if
    // it then covers the target.
    at.y = std::max(at.y, area.y);
    return {at, size};
  }

  // Covers the whole client area itself, as the paint background style requires, and walks down
  // the rows with the same distances Arrange added up; a change in one needs the same change in
  // the other.
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Canvas canvas(dc);
    const wxSize size = GetClientSize();
    const bool titled = form_ == SuperTooltipForm::kTitled;
    if (titled) {
      // Two gradients meet here in the middle colour. The lower one takes the remainder, so an odd
      // height leaves no gap: 59 splits into 29 and 30.
      const int middle = size.y / 2;
      canvas.SetNoPen();
      canvas.SetGradientBrush({0, 0}, {0, middle}, style_.gradient_top, style_.gradient_middle);
      canvas.Rectangle(wxRect(0, 0, size.x, middle));
      canvas.SetGradientBrush({0, middle}, {0, size.y}, style_.gradient_middle, style_.gradient_bottom);
      canvas.Rectangle(wxRect(0, middle, size.x, size.y - middle));
    } else {
      canvas.FillRect(wxRect(size), background_);
    }
    // The border is painted over the background inside the balloon's size; the texts are placed
    // from the outer edge whatever its thickness.
    const wxSize border(std::max(style_.border_size.x, 0), std::max(style_.border_size.y, 0));
    canvas.FillRect(wxRect(0, 0, size.x, border.y), style_.border);
    canvas.FillRect(wxRect(0, size.y - border.y, size.x, border.y), style_.border);
    canvas.FillRect(wxRect(0, 0, border.x, size.y), style_.border);
    canvas.FillRect(wxRect(size.x - border.x, 0, border.x, size.y), style_.border);

    // The plain form follows the desktop's tooltip text colour and ignores the style's.
    const wxColour text = titled ? style_.text : wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    int y = layout_.margin;
    if (layout_.header_height > 0) {
      int x = kSide;
      if (layout_.icon.IsOk()) {
        canvas.Picture(layout_.icon, x, y + (layout_.header_height - layout_.icon.GetHeight()) / 2);
        x += layout_.icon.GetWidth() + kGap;
      }
      if (!layout_.title.empty()) {
        canvas.SetFont(GetFont().Bold(), text);
        canvas.Text(layout_.title, x, y + (layout_.header_height - canvas.TextExtent(layout_.title).y) / 2);
      }
      // The same gap as `between` in Arrange.
      y += layout_.header_height + (layout_.lines.empty() ? 0 : layout_.margin);
    }
    canvas.SetFont(GetFont(), text);
    for (const std::string& line : layout_.lines) {
      canvas.Text(line, kSide, y);
      y += layout_.line_height;
    }
  }

  wxTimer timer_;
  SuperTooltipForm form_ = SuperTooltipForm::kTitled;
  SuperTooltipStyle style_;
  wxColour background_;
  BalloonLayout layout_;
};

// Each Bind in Create needs its Unbind here: the handlers are bound to this object, and an owner
// that outlives it would call into freed memory. Both pointers can be null, when nothing was ever
// shown or no owner was given.
SuperTooltip::~SuperTooltip() {
  if (balloon_) balloon_->Destroy();
  if (!owner_) return;
  owner_->Unbind(wxEVT_ENTER_WINDOW, &SuperTooltip::OnEnter, this);
  owner_->Unbind(wxEVT_LEAVE_WINDOW, &SuperTooltip::OnLeave, this);
  owner_->Unbind(wxEVT_MOTION, &SuperTooltip::OnMotion, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_MOUSEWHEEL})
    owner_->Unbind(type, &SuperTooltip::OnPress, this);
  owner_->Unbind(wxEVT_SHOW, &SuperTooltip::OnOwnerShown, this);
}

// Works once: a second call is refused, even for the same owner, so no handler is bound twice.
bool SuperTooltip::Create(wxWindow* owner) {
  if (!owner || owner_) return false;
  owner_ = owner;
  owner->Bind(wxEVT_ENTER_WINDOW, &SuperTooltip::OnEnter, this);
  owner->Bind(wxEVT_LEAVE_WINDOW, &SuperTooltip::OnLeave, this);
  owner->Bind(wxEVT_MOTION, &SuperTooltip::OnMotion, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_MOUSEWHEEL})
    owner->Bind(type, &SuperTooltip::OnPress, this);
  owner->Bind(wxEVT_SHOW, &SuperTooltip::OnOwnerShown, this);
  return true;
}

void SuperTooltip::OnEnter(wxMouseEvent& event) {
  event.Skip();  // the owner sees the pointer too
  pressed_ = false;
  // The bounds are in the owner's client coordinates, as is the event's position. Without bounds
  // the whole owner counts.
  if (!bounds_ || bounds_->Contains(event.GetPosition())) Show();
}

void SuperTooltip::OnLeave(wxMouseEvent& event) {
  event.Skip();
  pressed_ = false;
  Hide();
}

void SuperTooltip::OnMotion(wxMouseEvent& event) {
  event.Skip();
  // Without bounds, entering and leaving the owner say all there is to know.
  if (!bounds_) return;
  if (!bounds_->Contains(event.GetPosition())) {
    // Leaving the bounds counts as leaving the owner, so a press is forgotten here too.
    pressed_ = false;
    Hide();
  } else if (!pressed_ && !IsShown()) {
    // Also brings back a balloon whose time ran out, at the next movement inside the bounds.
    Show();
  }
}

void SuperTooltip::OnPress(wxMouseEvent& event) {
  event.Skip();
  // Until the pointer leaves and comes back, the user is busy with the owner.
  pressed_ = true;
  Hide();
}

void SuperTooltip::OnOwnerShown(wxShowEvent& event) {
  event.Skip();
  // The balloon is a window of its own and is hidden explicitly along with its owner.
  if (!event.IsShown()) Hide();
}

wxColour SuperTooltip::PlainBackground() const {
  return style_.plain_background.IsOk() ? style_.plain_background
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
}

// The target is the given rectangle, else the bounds, else the whole owner; the first two are in
// client coordinates. On false, a balloon already standing is left as it was.
bool SuperTooltip::Show(const wxRect* rect) {
  if (!owner_ || content_.empty() || !owner_->IsShownOnScreen()) return false;
  // The plain form draws no title, so without a body it would be an empty box.
  if (form_ == SuperTooltipForm::kPlain && content_.body.empty()) return false;
  if (!rect && bounds_) rect = &*bounds_;
  const wxRect target = rect ? wxRect(owner_->ClientToScreen(rect->GetPosition()), rect->GetSize())
                             : owner_->GetScreenRect();
  if (!balloon_) balloon_ = new Balloon(owner_);
  balloon_->Open(content_, form_, style_, PlainBackground(), target);
  // Counts reopening a balloon that is still up as well.
  ++shows_;
  return true;
}

void SuperTooltip::Hide() {
  if (balloon_ && balloon_->IsShown()) balloon_->Show(false);
}

// Asks the popup itself, so it also turns false when the timer has hidden it.
bool SuperTooltip::IsShown() const { return balloon_ && balloon_->IsShown(); }

wxRect SuperTooltip::GetBalloonRect() const { return IsShown() ? balloon_->GetScreenRect() : wxRect(); }

}  // namespace kit
