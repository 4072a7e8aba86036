// The stand-in of a feature the user has no right to: one entry captioned
// with the feature's name (or "No Access") that opens the no-access dialog
// with its subscribe link. Every feature text has its own command id, the
// same for the whole run, so that a bar can hold several such entries.
#pragma once

#include <functional>
#include <string>

class wxCommandEvent;
class wxMenu;
class wxMenuItem;

namespace qv2 {

class CQvNoAccessControlButton {
 public:
  static constexpr int kIcon = 1243;
  static constexpr const char* kNoAccessText = "No Access";
  // The command ids given out to feature texts, in the order first asked.
  static constexpr int kFirstId = 32300;
  static constexpr int kLastId = 32399;

  // Shows the no-access dialog for the feature; the program's opens a modal
  // CUserSubscribeDlg of type 0 without parent.
  using DialogFunction = std::function<void(const std::string& feature)>;

  // Replaces the item `placeholder` of `menu` (appends when it is null or
  // not in the menu) with the feature's entry.
  CQvNoAccessControlButton(wxMenu& menu, wxMenuItem* placeholder, std::string feature);
  ~CQvNoAccessControlButton();
  CQvNoAccessControlButton(const CQvNoAccessControlButton&) = delete;
  CQvNoAccessControlButton& operator=(const CQvNoAccessControlButton&) = delete;

  const std::string& feature() const noexcept { return feature_; }
  int GetId() const noexcept { return id_; }
  // The feature text, "No Access" when it is empty.
  std::string GetCaption() const;
  wxMenuItem* item() const noexcept { return item_; }
  // What choosing the entry does: the no-access dialog.
  void Execute() const;

  // The id of "CQvNoAccessControlButton-<feature>": the same text gets the
  // same id for the whole run. Past the range every further text shares
  // kLastId.
  static int CommandIdOf(const std::string& feature);
  // Tests put their own dialog in; returns the function it replaces (an
  // empty function restores the program's).
  static DialogFunction SetDialog(DialogFunction dialog);

 private:
  void OnMenuCommand(wxCommandEvent& event);

  wxMenu& menu_;
  std::string feature_;
  int id_;
  wxMenuItem* item_ = nullptr;
};

}  // namespace qv2
