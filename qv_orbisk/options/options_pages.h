// The "Options" sheet with the pages this program has: the featured-broker
// page, the broker settings page and the appearance page (its colour
// table). Broker changes go to the broker manager when they are made;
// Cancel puts back each market's default broker as it was when the sheet
// opened, and the colours as they were.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/ui/options_prop_shts.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/options/broker_list_ctrl.h"

class wxButton;
class wxColour;

namespace kit {
class ColourPicker;
}

namespace qv2 {

// Page bits of the sheet, as callers ask for them.
namespace options_page {
inline constexpr unsigned kLogin = 0x1;
inline constexpr unsigned kGeneral = 0x8;
inline constexpr unsigned kAlert = 0x10;
inline constexpr unsigned kAppearance = 0x20;
inline constexpr unsigned kBroker = 0x40;
inline constexpr unsigned kCurrency = 0x80;
inline constexpr unsigned kChart = 0x100;
inline constexpr unsigned kFeaturedBroker = 0x400;
inline constexpr unsigned kPortfolio = 0x800;
inline constexpr unsigned kMarket = 0x1000;
inline constexpr unsigned kVolumeDistribution = 0x2000;
// 0 asks for these: every page but the featured-broker one.
inline constexpr unsigned kDefaultMask = 0x39F9;
}  // namespace options_page

// One page of the "Options" sheet, with the title of its tab; the sheet
// tells it when it is shown, applied or cancelled (COptionsPropPage).
class COptionsPage : public COptionsPropPage {
 public:
  COptionsPage(COptionsPropShts& sheet, const char* title);
  // A page laid out by the resource bundle's page layout `layout` (an empty
  // page where the bundle has none).
  COptionsPage(COptionsPropShts& sheet, const char* title, int layout);
  const char* GetTitle() const { return title_; }

 protected:
  // A colour picker of id `id` in the place the layout keeps for it (its
  // "<id>_container"); null when the layout keeps none.
  kit::ColourPicker* PlaceColourPicker(int id, const wxColour& colour,
                                       const wxColour& default_colour);

 private:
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

// What a page is made with.
struct OptionsPageContext {
  BrokerManager* brokers = nullptr;
  // Why no keyring keeps passwords here; empty when one does.
  std::string no_keyring;
};

// One row of the sheet's pages: its bit, its name, and its maker (none for a
// page this program does not have yet: the row is skipped).
struct OptionsPageRow {
  unsigned bit;
  const char* name;
  COptionsPage* (*make)(COptionsPropShts& sheet, const OptionsPageContext& context);
  // A page the user's account may be refused (the currency page); none: always.
  bool (*allowed)();
};

// The eleven pages in the order the sheet shows them.
const std::array<OptionsPageRow, 11>& OptionsPageTable();

// The rows of the mask (0: the default mask) the sheet would hold, in order:
// those with a maker whose right the account has.
std::vector<const OptionsPageRow*> OptionsPagesOf(unsigned mask);

// Builds the sheet with the pages of the mask (0: the default mask) that
// exist here, in the sheet's order, and with `interactive` runs it
// modally: true when it ended with OK. Without interactive, or without a
// page to show, true without showing anything.
bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent,
                       BrokerManager* manager = nullptr);
bool ShowOptionsDialog(unsigned mask, bool interactive, wxWindow* parent,
                       const OptionsPageContext& context);

}  // namespace qv2
