// A shortcut bar: a stack of pages of which one is shown at a time, chosen by
// a row of item buttons below it. Items are known by their ids; each holds a
// page window, a child of the bar that the bar shows, hides and sizes. The
// selected item's caption heads its page; the first "expanded lines" items
// have a full-width button each, the others share one row of small buttons
// at the bottom (their captions as tooltips). Clicking a button selects its
// item and tells the owner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/panel.h>

namespace kit {

class ShortcutBar : public wxPanel {
 public:
  static constexpr int kHeaderHeight = 24;
  static constexpr int kLineHeight = 28;
  static constexpr int kSmallButtonWidth = 28;

  ShortcutBar() = default;
  ShortcutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
              long style);

  // Appends an item; false (nothing changed) for an id already there or a
  // page that is not a child of the bar. The page stays hidden until its item
  // is selected; the first item added is selected.
  bool AddItem(int id, const std::string& caption, wxWindow* page);
  // Removes the item and destroys its page; a removed selection passes to the
  // first item left.
  bool RemoveItem(int id);
  // Shows the item's page and hides the others; false for an unknown id.
  bool SelectItem(int id);
  int GetSelectedItem() const { return selected_; }  // -1: none
  std::vector<int> GetItems() const;
  std::size_t GetItemCount() const { return items_.size(); }
  wxWindow* GetPage(int id) const;
  std::string GetCaption(int id) const;
  void SetCaption(int id, const std::string& caption);

  // How many items have a full-width button; the rest share the bottom row.
  void SetExpandedLinesCount(int lines);
  int GetExpandedLinesCount() const { return expanded_; }

  // Called with the item's id when the user selects an item.
  void SetSelectionHandler(std::function<void(int id)> handler) { onSelect_ = std::move(handler); }

  // Where the item's button is (client coordinates; empty for an unknown id),
  // the item under a client point (-1: none) and the page's area.
  wxRect GetItemRect(int id) const;
  int HitTest(const wxPoint& point) const;
  wxRect GetPageRect() const;

 private:
  struct Item {
    int id = 0;
    std::string caption;
    wxWindow* page = nullptr;
  };

  const Item* Find(int id) const;
  int Index(int id) const;
  int BottomRows() const;
  void Relayout();
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);

  std::vector<Item> items_;
  int selected_ = -1;
  int expanded_ = 0;
  int hot_ = -1;
  std::function<void(int)> onSelect_;
};

}  // namespace kit
