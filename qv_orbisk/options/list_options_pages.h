// The pages of the options sheet whose rows are edited in place in a grid:
// the exchange rates, the markets and their unit sizes, and the
// volume-distribution thresholds and colours. Each page relays its grid's
// cells to its page model, which holds the rules; a refused entry shows the
// old value again and a red note under the grid says what is accepted.
#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/options/options_list_ctrl.h"
#include "qv_orbisk/options/options_pages.h"

class wxStaticText;

namespace kit {
class ColourPicker;
}

namespace qv2 {

// A page laid out around one grid (in place of the layout's placeholder)
// with the note under it.
class CGridOptionsPage : public COptionsPage {
 public:
  static constexpr int kNote = 2097;

  CGridOptionsPage(COptionsPropShts& sheet, const char* title, int layout);

  // What the note under the grid says now (empty: nothing refused).
  std::string GetNote() const;

 protected:
  // The grid in the placeholder's place; false when it could not be made.
  bool PlaceGrid(widget::COptionsListCtrl& grid, int placeholder);
  // The note under the grid; an empty text clears it.
  void ShowNote(const std::string& text);

 private:
  wxStaticText* note_ = nullptr;
};

// The exchange rates (page bit 0x80): an override is stored at once and
// holds until the server sends that currency's rate; OK and Cancel add
// nothing.
class CCurrencyOptions : public CGridOptionsPage {
 public:
  static constexpr int kLayout = 1292;
  static constexpr int kGrid = 2096;

  explicit CCurrencyOptions(COptionsPropShts& sheet,
                            CCurrencyManager& manager = CCurrencyManager::instance());

  CurrencyOptionsModel& Model() { return model_; }
  widget::CCurrencyListCtrl& List() { return list_; }

 private:
  CurrencyOptionsModel model_;
  widget::CCurrencyListCtrl list_{model_};
};

// The markets (page bit 0x1000; also at a first login): which are active
// and their unit sizes, on a copy of the market table handed back at OK.
class CMarketOptions : public CGridOptionsPage, public widget::ReportCellEventListener {
 public:
  static constexpr int kLayout = 1338;
  static constexpr int kGrid = 2096;
  static constexpr int kDefaultsButton = 3200;

  explicit CMarketOptions(COptionsPropShts& sheet,
                          MarketSettings& settings = MarketSettings::instance());
  ~CMarketOptions() override;

  MarketOptionsModel& Model() { return model_; }
  widget::CMarketListCtrl& List() { return list_; }
  // The built-in table in place of the edits (button 3200).
  void OnDefaults();
  void OnApply() override;
  void on_cell_check(int row, int column) override;

 private:
  MarketSettings& settings_;
  MarketOptionsModel model_;
  widget::CMarketListCtrl list_{model_};
};

// The volume-distribution settings (page bit 0x2000): each change is the
// manager's at once and its listeners are told; OK and Cancel add nothing.
class CVolumeDistributeOptions : public CGridOptionsPage {
 public:
  static constexpr int kLayout = 1347;
  static constexpr int kGrid = 3213;
  static constexpr int kAddButton = 3214;
  static constexpr int kRemoveButton = 3215;
  static constexpr int kRestoreButton = 3216;
  // The colour buttons: the session halves ("VolumeColors" 0..3), then the
  // value bands ("TradeSummaryColors" 0..3).
  static constexpr int kSessionColours[4] = {3209, 3210, 3211, 3212};
  static constexpr int kBandColours[4] = {3217, 3218, 3219, 3221};

  explicit CVolumeDistributeOptions(
      COptionsPropShts& sheet, CVolumeDistributeManager& manager = CVolumeDistributeManager::instance());

  VolumeDistributeOptionsModel& Model() { return model_; }
  widget::CVolumeDistributeListCtrl& List() { return list_; }
  kit::ColourPicker* Picker(int id) const;

  // A row for the next currency offered (button 3214).
  void OnAddCurrency();
  // The focused row's currency removed (button 3215).
  void OnRemoveCurrency();
  // The built-in currencies with their default thresholds (button 3216).
  void OnRestoreDefaults();

 private:
  // The message box or the note an action or an entry came to.
  void Show(const VolumeDistributeOptionsModel::Outcome& outcome);

  VolumeDistributeOptionsModel model_;
  widget::CVolumeDistributeListCtrl list_{model_};
};

// For a road run, over the pages of a sheet. Whether every grid page's grid
// shows its page's rows (the portfolio page's once its groups were read, or
// known unread).
bool GridPagesShown(const std::vector<COptionsPage*>& pages);
// What the grid pages hold that a user changes: "; markets off: ASX" and
// "; bands changed: USD 20,000/50,000/150,000" (those that differ from the
// built-in bands), each "none" when there is nothing to list; then the
// switches of the other pages that are off ("; boxes off: 2185, 2199").
std::string DescribeGridPages(const std::vector<COptionsPage*>& pages);
// Works the grid pages as a user does, by words of `text` separated by
// blanks: "NAME=off" or "NAME=on" ticks the market of that short name (its
// page shown first), "CODE=N" types N as Value1 of that currency's band,
// "ID=off" or "ID=on" (a number) clicks the switch of that id on its page.
// False when a word names no market or currency here, or its entry is
// refused.
bool WorkGridPages(COptionsPropShts& sheet, const std::vector<COptionsPage*>& pages,
                   const std::string& text);

}  // namespace qv2
