// The caption context menu of a pane, as a list of entries that the window
// layer turns into a popup menu.
#pragma once

#include <string>
#include <vector>

struct CaptionMenu {
  struct Entry {
    int id = 0;  // 0: a separator
    std::string text;
    bool checked = false;
    bool operator==(const Entry&) const = default;
  };

  void append(int id, std::string text) { entries.push_back({id, std::move(text)}); }
  void append_separator() { entries.push_back({0, {}}); }
  bool empty() const { return entries.empty(); }

  std::vector<Entry> entries;
};

// Whatever offers entries on a pane caption's context menu.
class CaptionMenuOwner {
 public:
  virtual ~CaptionMenuOwner() = default;
  virtual void append_caption_menu(CaptionMenu& menu) = 0;
  // True when the command was this owner's.
  virtual bool on_caption_menu_command(int id) = 0;
};
