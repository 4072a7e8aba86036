// The display strips' windows: a strip (CDisplayContainer) scrolls its tape
// (qv_orbisk/desktop/display_strip.h) on its scroll clock, paints it
// buffered without erasing, and passes the mouse to it; its units (CDisplayUnit) draw
// an instrument's price or fundamentals, a headline, the program's icon or a
// picture's place. User-interface thread only.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/weakref.h>
#include <wx/control.h>

#include <vector>

#include <cstdint>
#include <memory>
#include <string>

#include "kit/wx/canvas.h"
#include "kit/wx/default_attributes.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/desktop/display_strip.h"

class wxMenu;


namespace qv2 {

class CDisplayUnit : public DisplayUnitBase, public CodeObserverAdapter<InstrumentMonitor> {
 public:
  // The picture's place while it has none (and where it stays so).
  static constexpr int kPictureWidth = 300;
  static constexpr int kPictureHeight = 27;
  static constexpr int kIconPicture = 50;

  CDisplayUnit(int kind, wxWindow& owner);
  ~CDisplayUnit() override;

  void AttachCode(const std::string& code) override;
  void SetDisplayMode(int mode) override;
  void SetHeight(int height) override;
  void SetText(const std::string& text) override;
  // A picture out of view hides its control.
  void SetVisible(bool visible) override;

  // 0x00BBGGRR, or -1 for the theme's text colour.
  void SetTextColor(std::int64_t colour);
  std::uint32_t GetTextColor() const;
  const wxFont& font() const { return font_; }

  // One record of the code (new, updated or a complete set) keeps its name,
  // price and change; the strip shows them at its next paint.
  void on_records(const_iterator first, const_iterator last, int kind) override;
  // What a record would set (tests and the fundamentals); false when it
  // changed nothing.
  bool SetQuote(const std::string& short_name, double price, double change);
  const std::string& short_name() const { return short_name_; }
  // What the unit reads: its name (the cached instrument's, else its code,
  // until a record names it) and its price ("-" until a record prices it).
  std::string ShownName() const;
  std::string ShownPrice() const;
  double price() const { return price_; }

  // Draws at the unit's rectangle; the width it used becomes the unit's.
  void Draw(kit::Canvas& canvas);
  // Shows the unit at its rectangle as Draw draws it over `background`,
  // from a picture of the unit that is drawn again only after what it
  // shows changed: a scrolling strip shows its units at a new place every
  // tick while few of them change.
  void Show(kit::Canvas& canvas, const wxColour& background);
  // Whether the next Show draws the unit again.
  bool picture_stale() const { return picture_stale_; }
  // The theme's colours changed: the next Show draws the unit again.
  void Restyle() { picture_stale_ = true; }

  // The fundamentals' texts: "PE:" with price / EPS when both are above 0,
  // "Price/NAV:" with price / NAV when NAV is not 0 and the price above 0,
  // else "-".
  static std::string PeText(double price, double eps);
  static std::string PriceNavText(double price, double nav);

  // The spacing of the texts: 4 pixels at 96 dots per inch.
  int spacing() const { return spacing_; }

  // A picture unit's picture: fetched once from its https address (at most
  // 2 MiB) off the paint, shown in its 300 x 27 control once it decodes; the
  // empty control stays while it comes and after a failure.
  static constexpr std::size_t kPictureLimit = std::size_t{2} << 20;
  wxWindow* picture_control() const { return picture_control_.get(); }
  // The mini chart of the "Chart" mode (null in the other modes).
  wxWindow* mini_chart() const { return mini_chart_.get(); }
  bool picture_fetching() const { return fetching_; }
  bool has_picture() const { return has_picture_; }
  // Why the picture did not come (empty while it comes or once it came).
  const std::string& picture_problem() const { return picture_problem_; }

 private:
  class PictureFetch;
  int DrawPicture();
  void StartPictureFetch();
  // The mini chart exists exactly in the "Chart" mode, shown while the unit is.
  void UpdateMiniChart();

  // Draws what the unit shows with its top-left corner at `at` and
  // returns the width it used; the child windows are placed apart
  // (PlaceControls), at the unit's rectangle in the strip.
  int DrawAt(kit::Canvas& canvas, wxPoint at);
  int DrawInstrument(kit::Canvas& canvas, wxPoint at);
  int DrawText(kit::Canvas& canvas, wxPoint at);
  int DrawIcon(kit::Canvas& canvas, wxPoint at);
  // The picture place and the mini chart at the unit's rectangle.
  void PlaceControls();
  // What the unit shows changed: its picture is drawn again, and a unit in
  // view asks its strip to paint its own area (a scrolling strip paints
  // all of it at its next tick anyway).
  void Changed();
  // The texts a draw shows and their sizes, formatted and measured again
  // only after the figures, the text or the font changed: a strip paints
  // every unit each tick while few of them change.
  void UpdateTexts(kit::Canvas& canvas);

  wxWindow& owner_;
  // Shared by the units of one height, so that the canvas sees one font
  // from unit to unit and keeps its measures.
  wxFont font_;
  wxFont underlined_;
  std::string short_name_;
  double price_ = 0;
  double change_ = 0;
  bool quoted_ = false;
  bool texts_stale_ = true;
  std::string name_text_;
  std::string price_text_;
  std::string change_text_;
  wxSize name_size_, price_size_, change_size_, text_size_;
  // The fundamentals' texts, made again when the price or the cached
  // record's EPS or NAV moved.
  bool fundamentals_stale_ = true;
  double eps_ = 0, nav_ = 0;
  std::string pe_text_, nav_text_;
  wxSize pe_size_, nav_size_;
  // The price's underline below its baseline: offset from the text's top
  // and thickness, from the font's measures.
  int underline_top_ = 0;
  int underline_thickness_ = 1;
  std::int64_t text_colour_ = -1;
  int spacing_;
  // Where the mini chart starts right of the unit's left edge.
  int chart_left_ = 0;
  // What Show shows: the unit drawn over the background it was drawn on.
  kit::HeldPicture picture_;
  wxColour picture_background_;
  bool picture_stale_ = true;
  wxWeakRef<wxWindow> picture_control_;
  wxWeakRef<wxWindow> mini_chart_;
  std::unique_ptr<PictureFetch> fetch_;
  bool fetching_ = false;
  bool has_picture_ = false;
  std::string picture_problem_;
};

class CDisplayContainer : public kit::CachedDefaultAttributes<wxControl> {
 public:
  // The tape (a plain strip, a channel or an announcement strip) is made by
  // `make` with the unit maker of this window.
  using TapeMaker = std::function<std::unique_ptr<DisplayTape>(DisplayTape::UnitMaker)>;
  explicit CDisplayContainer(const TapeMaker& make);
  ~CDisplayContainer() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  DisplayTape& tape() { return *tape_; }
  template <class T>
  T* tape_as() {
    return dynamic_cast<T*>(tape_.get());
  }
  // Paints into the canvas as the window paints (pictures, tests).
  void Render(kit::Canvas& canvas, const wxSize& size);

  // Whether the strip moves on its scroll clock: exactly while it scrolls
  // (and its window exists). The strips that scroll at one speed share one
  // clock, so that they move together and paint in one frame.
  bool ScrollClockRunning() const;

 private:
  class ScrollClock;
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnScrollTimer();
  // Joins the clock of the interval, or with 0 leaves its clock.
  void RunScrollClock(int interval_ms);

  std::unique_ptr<DisplayTape> tape_;
  bool created_ = false;
  // The pointer came over the strip and has not been seen to leave it.
  bool pointer_over_ = false;
  // The theme's colours the units' pictures were drawn in.
  std::uint32_t drawn_text_ = 0, drawn_up_ = 0, drawn_down_ = 0;
};

// A strip owner's context menu from its entries (checked entries as check
// items, greyed ones disabled); the caller owns it.
wxMenu* BuildStripMenu(const std::vector<StripMenuEntry>& entries);

// The main frame's strips: the channel strip following `channel_code` and
// the announcement strip subscribed to the announcements, both scrolling left
// at 20 ms.
CDisplayContainer* CreateChannelStrip(wxWindow* parent, wxWindowID id, const wxSize& size,
                                      const std::string& channel_code);
CDisplayContainer* CreateAnnouncementStrip(wxWindow* parent, wxWindowID id, const wxSize& size);

}  // namespace qv2
