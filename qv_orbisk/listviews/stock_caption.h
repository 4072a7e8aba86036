// The title bar of a stock frame (panel type 0, "Caption"): the name of the
// frame's instrument in bold, and the source of that instrument for the
// frame's other panels. A button at its left drops the recent codes (the last
// ten shown, kept in the layout as "RecentCode"); a double click opens an
// in-place search over it; a choice in a linked "Stock Listings" panel, a
// code dropped on it or the right-click menu's commands act on it; a press
// and a move drag its code; a second button does what the frame asks.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/widgets/ui/counter_list_listener.h"

class wxBitmapButton;

namespace kit {
class GridComboChoiceEvent;
class PropExchange;
}  // namespace kit

namespace qv2 {

class CInPlaceCounterSearchComob;

// The codes a caption showed last, the current one first: one entry a code,
// at most ten.
class RecentCodes {
 public:
  static constexpr std::size_t kLimit = 10;

  // The code goes to the front; an equal entry further on goes.
  void Push(const std::string& code);
  // Stored codes, appended in their order after those held: empty ones,
  // repeats and those `allowed` refuses are skipped, and no more than the
  // limit is kept.
  void Load(const std::vector<std::string>& stored,
            const std::function<bool(const std::string&)>& allowed);
  const std::deque<std::string>& codes() const { return codes_; }

 private:
  std::deque<std::string> codes_;
};

class CStockCaption : public wxWindow, public widget::CounterListListener, public RefreshableUI {
 public:
  static constexpr PanelLinkRole kLinkRole = PanelLinkRole::kRelayer;
  static constexpr int kRecentButton = 22;
  static constexpr int kToggleButton = 23;
  static constexpr int kSearchCombo = 24;
  static constexpr int kSearchCommand = 3837;
  static constexpr int kRecentCommandBase = 3838;
  static constexpr int kRecentIcon = 1229;
  static constexpr int kToggleIcon = 1222;

  // An entry of the recent menu; id 0 is a separator.
  struct MenuEntry {
    int id = 0;
    std::string text;
    bool enabled = true;
    bool operator==(const MenuEntry&) const = default;
  };

  CStockCaption();
  ~CStockCaption() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style = 0);

  // Whether the user may see the code's market: its own right, or for the
  // Singapore and Malaysia markets the base data bit of market 5.
  static bool MayShow(const std::string& code);

  // How the caption changes its instrument: through its panel, which relays
  // the code to the linked panels (`again`: also when it is the current one).
  void SetAttachHandler(std::function<void(const std::string& code, bool again)> handler) {
    attach_ = std::move(handler);
  }
  // The panel attached the code: its name as the text, the code first of the
  // recent ones.
  void show_code(const std::string& code);
  void clear_code() {}
  const std::string& current_code() const { return code_; }

  void SetCaptionText(const std::string& text);
  const std::string& GetCaptionText() const { return text_; }
  // Shows the second button; its click runs the callback.
  void SetToggleCallback(std::function<void()> callback);
  bool IsToggleShown() const;

  const RecentCodes& recent() const { return recent_; }
  std::vector<MenuEntry> RecentMenu() const;
  // A command of the recent menu.
  void OnRecentCommand(int id);

  // What "Search ..." runs: asks the user for a code over the caption's
  // window and returns it, empty when none was chosen. The stock search's
  // layer sets it; until then the entry is shown, not offered.
  using SearchDialog = std::function<std::string(wxWindow& parent)>;
  static void SetSearchDialog(SearchDialog dialog);
  static bool HasSearchDialog();
  // "Search ...": the chosen code attaches the caption.
  void OpenSearchDialog();

  // Button slot n (n >= 1 from the left, n <= -1 from the right) and the
  // in-place search's place between the buttons, in client coordinates.
  wxRect ButtonSlot(int n) const;
  wxRect ComboRect() const;
  // The double click: a new in-place search with the caption's text.
  void OpenInPlaceSearch();
  CInPlaceCounterSearchComob* in_place_search() const;

  // widget::CounterListListener: the listing's choice, shown again even when
  // it is the current code.
  void on_counter_selected(const std::string& code) override;

  void refresh() override;
  // "RecentCode": one section a code with "Val".
  void DoPropExchange(kit::PropExchange& px, int mode);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnRecentButton();
  void OnChoice(kit::GridComboChoiceEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void Attach(const std::string& code, bool again);
  int Margin() const;
  wxSize IconSize() const;

  wxBitmapButton* recent_button_ = nullptr;
  wxBitmapButton* toggle_button_ = nullptr;
  wxWeakRef<wxWindow> in_place_;
  wxColour border_, background_, text_colour_;
  wxFont font_;
  std::string text_;
  std::string code_;
  std::function<void()> toggle_;
  std::function<void(const std::string&, bool)> attach_;
  RecentCodes recent_;
  // Where the left button went down, until it is released or a drag begins.
  std::optional<wxPoint> press_;
};

// The caption's panel: refuses codes of markets the user may not see (the
// linked panels stay detached), and hands the panel layer's caption text on.
// In a stock frame it takes the frame's toggle handler and follows the
// frame's listing.
class CStockCaptionPanel : public CWndPanel<CStockCaption>, public FrameCaption {
 public:
  using CWndPanel<CStockCaption>::CWndPanel;
  void update_caption_text(const std::string& text) override;
  void set_toggle_handler(std::function<void()> handler) override;
  bool follow_listing(Panelet& listing) override;

 protected:
  void attach(const std::string& code) override;
  void on_window_created(CStockCaption& window) override;

 private:
  std::function<void()> toggle_;
};

}  // namespace qv2
