// The "Options" sheet with the pages this program has: the featured-broker
// page, the broker settings page and the appearance page (its colour
// table). Broker changes go to the broker manager when they are made;
// Cancel puts back each market's default broker as it was when the sheet
// opened, and the colours as they were.
#pragma once

#include <array>
#include <functional>

#include <wx/panel.h>

#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/listviews/broker_list_ctrl.h"

class COptionsPropShts;
class wxButton;

namespace qv2 {

// Page bits of the sheet, as callers ask for them.
namespace options_page {
inline constexpr unsigned kLogin = 0x1;
inline constexpr unsigned kAppearance = 0x20;
inline constexpr unsigned kBroker = 0x40;
inline constexpr unsigned kFeaturedBroker = 0x400;
// 0 asks for these: every page but the featured-broker one.
inline constexpr unsigned kDefaultMask = 0x39F9;
}  // namespace options_page

// One page: told when it is shown and when the sheet applies or cancels.
class COptionsPage : public wxPanel {
 public:
  COptionsPage(COptionsPropShts& sheet, const char* title);
  const char* GetTitle() const { return title_; }
  virtual void OnSetActive() {}
  virtual void OnApply() {}
  virtual void OnCancel() {}

 protected:
  // The page changed something: the sheet's Apply comes on.
  void SetModified();

 private:
  COptionsPropShts& sheet_;
  const char* title_;
};

// The broker list of either broker page, with the edit button both have.
class CBrokerListPage : public COptionsPage, public widget::ReportCellEventListener {
 public:
  static constexpr int kListId = 3160;
  static constexpr int kEditButton = 2235;

  CBrokerListPage(COptionsPropShts& sheet, const char* title, int mode, BrokerManager* manager);
  ~CBrokerListPage() override;

  widget::CBrokerListCtrl& List() { return list_; }
  // Each time the page shows: the boxes from the manager's brokers.
  void OnSetActive() override { list_.SyncDefaultFlags(); }
  void OnApply() override { list_.SyncDefaultFlags(); }
  // The defaults as the page found them.
  void OnCancel() override { list_.RestoreDefaultBroker(); }

  void on_cell_double_click(int row, int column) override;
  void on_cell_check(int row, int column) override;

 protected:
  wxBoxSizer* Buttons() const { return buttons_; }
  void Edit();

 private:
  widget::CBrokerListCtrl list_;
  wxBoxSizer* buttons_ = nullptr;
};

class CFeaturedBrokerOptions : public CBrokerListPage {
 public:
  CFeaturedBrokerOptions(COptionsPropShts& sheet, BrokerManager* manager = nullptr);
};

class CBrokerOptions : public CBrokerListPage, public widget::ReportFocusedRowListener {
 public:
  static constexpr int kAddButton = 2252;
  static constexpr int kRemoveButton = 2050;
  // The add menu's kinds.
  static constexpr int kAddSingaporeItem = 80000;
  static constexpr int kAddMalaysiaItem = 80001;
  static constexpr int kAddOverseasItem = 80002;

  CBrokerOptions(COptionsPropShts& sheet, BrokerManager* manager = nullptr);
  ~CBrokerOptions() override;

  void on_focused_row_changed(int row) override;
  // The add menu's choice (one of the three items).
  void OnAddChoice(int item);
  // Shows the add menu under the button; the choice is a test's where set.
  std::function<int(wxMenu& menu)> track_menu;

 private:
  void UpdateRemoveButton();
  wxButton* remove_ = nullptr;
};

// The appearance page's colour table: button 2233 opens the colour settings.
class CAppearanceOptions : public COptionsPage {
 public:
  static constexpr int kColorsButton = 2233;

  explicit CAppearanceOptions(COptionsPropShts& sheet);
  // The colour settings dialog, modal; on OK every window is redrawn.
  void OnColors();
  // Cancel of the sheet puts back the colours as they were when it opened.
  void OnCancel() override;
  void OnApply() override;

 private:
  std::array<ThemeColor, kThemeColorCount> snapshot_{};
  bool changed_ = false;
};

// Builds the sheet with the pages of the mask (0: the default mask) that
// exist here, in the sheet's order, and with `interactive` runs it
// modally: true when it ended with OK. Without interactive, or without a
// page to show, true without showing anything.
bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent,
                       BrokerManager* manager = nullptr);

}  // namespace qv2
