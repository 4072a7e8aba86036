/*
 * Holds the screener criteria a user has ticked, shared through one instance, and works out how a
 * page of them is laid out. The layout turns groups of keys into labelled blocks of boxes in two
 * columns, with positions, ids and a total height. It reads nothing from the shared choice; the
 * caller passes the id offset in.
 */
#include "qv_orbisk/scanner/criteria_options.h"

#include <algorithm>

CriteriaOptions& CriteriaOptions::instance() {
  static CriteriaOptions options;
  return options;
}

void CriteriaOptions::Clear() {
  chosen_.clear();
  idOffset_ = 0;
}

// Keys stay in the order they were ticked. A key ticked twice is held twice, and unticking takes
// out the first one; unticking an absent key does nothing.
void CriteriaOptions::Toggle(const std::string& key, bool ticked) {
  if (key.empty()) return;
  if (ticked) {
    chosen_.push_back(key);
    return;
  }
  const auto found = std::find(chosen_.begin(), chosen_.end(), key);
  if (found != chosen_.end()) chosen_.erase(found);
}

CriteriaPageLayout layout_criteria_page(
    const std::vector<ScreenerGroup>& groups,
    const std::function<std::string(const std::string& key)>& titleOf, int idOffset) {
  using L = CriteriaPageLayout;
  L layout;
  int labelY = L::kMargin;
  int rowY = labelY + L::kRowHeight;
  // Ids run on across the groups without gaps, so they span boxCount values from this one.
  int id = idOffset + L::kFirstBoxId;
  for (const auto& group : groups) {
    L::Entry entry;
    entry.label = group.title;
    entry.labelY = labelY;
    for (const auto& key : group.criteria) {
      std::string title = titleOf(key);
      // A key without a title takes neither an id nor a place, so the next box moves up into its
      // slot.
      if (title.empty()) continue;
      const bool right = entry.boxes.size() % 2 == 1;
      entry.boxes.push_back(
          L::Box{id++, std::move(title), key, right ? L::kRightX : L::kLeftX, rowY});
      // Only a right-hand box ends a row. Of three boxes, two share the first row and the third
      // stands alone on the left of the second.
      if (right) rowY += L::kRowHeight;
    }
    // A group left without boxes drops its label too, and the next group takes its position
    // because labelY and rowY have not moved.
    if (entry.boxes.empty()) continue;
    // The last row's bottom, whether it is full (rowY has moved on) or holds one box.
    const int bottom = entry.boxes.size() % 2 == 0 ? rowY : rowY + L::kRowHeight;
    layout.height = bottom;
    labelY = bottom + L::kMargin;
    rowY = labelY + L::kRowHeight;
    layout.boxCount += static_cast<int>(entry.boxes.size());
    layout.entries.push_back(std::move(entry));
  }
  return layout;
}

std::vector<CriteriaPage> criteria_pages(int market) {
  if (market == 3 || market == 5) return {CriteriaPage::Technical, CriteriaPage::Price};
  return {CriteriaPage::Fundamental, CriteriaPage::Technical, CriteriaPage::Consensus,
          CriteriaPage::Price};
}

const char* criteria_page_title(CriteriaPage page) {
  switch (page) {
    case CriteriaPage::Fundamental:
      return "Fundamental";
    case CriteriaPage::Technical:
      return "Technical";
    case CriteriaPage::Consensus:
      return "Consensus Estimates";
    case CriteriaPage::Price:
      return "Price";
  }
  // Reached only by a value outside the enumeration; the caller still gets a valid string.
  return "";
}
