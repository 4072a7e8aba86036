#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/screener_types.h"

// The criterion keys the user ticked on the "Criteria Options" sheet, in
// ticking order (a key unticked again leaves the list), and how many check
// boxes the sheet's pages made so far, so each page numbers its boxes after
// the pages before it. One for the process; the user-interface thread only.
class CriteriaOptions {
 public:
  static CriteriaOptions& instance();

  std::vector<std::string> GetChosen() const { return chosen_; }
  void SetChosen(std::vector<std::string> chosen) { chosen_ = std::move(chosen); }
  // Nothing chosen, numbering from the start.
  void Clear();
  int GetIdOffset() const { return idOffset_; }
  void SetIdOffset(int offset) { idOffset_ = offset; }
  // A click on the box of the key: ticked (true) appends it, unticked
  // removes its first occurrence. An empty key changes nothing.
  void Toggle(const std::string& key, bool ticked);

 private:
  std::vector<std::string> chosen_;
  int idOffset_ = 0;
};

// Where one page of the sheet puts its group labels and check boxes, in
// 96-dpi pixels: a label a group, two columns of boxes under it.
struct CriteriaPageLayout {
  static constexpr int kLeftX = 25;
  static constexpr int kRightX = 335;
  static constexpr int kLabelRight = 600;
  static constexpr int kMargin = 10;
  static constexpr int kRowHeight = 20;
  static constexpr int kFirstBoxId = 1001;
  static constexpr int kLastBoxId = 2000;
  static constexpr int kLabelId = 2001;

  struct Box {
    int id = 0;
    std::string caption;  // the criterion's title in the market
    std::string key;      // also the box's tooltip
    int x = 0;
    int y = 0;
  };
  struct Entry {
    std::string label;  // the group's title
    int labelY = 0;     // from x kMargin to kLabelRight, kRowHeight high
    std::vector<Box> boxes;
  };
  std::vector<Entry> entries;
  int boxCount = 0;
  int height = 0;  // the bottom of the last row (0: nothing shown)
};

// The page of the groups: a criterion whose title (for the market) is empty
// is left out, a group left with none takes no room. Box ids follow `idOffset`.
CriteriaPageLayout layout_criteria_page(
    const std::vector<ScreenerGroup>& groups,
    const std::function<std::string(const std::string& key)>& titleOf, int idOffset);

// The pages the sheet shows for a market, in order: fundamental, technical,
// consensus and price; two markets (3 and 5) have technical and price only.
enum class CriteriaPage { Fundamental, Technical, Consensus, Price };
std::vector<CriteriaPage> criteria_pages(int market);
// "Fundamental", "Technical", "Consensus Estimates", "Price".
const char* criteria_page_title(CriteriaPage page);
