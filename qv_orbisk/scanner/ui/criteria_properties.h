#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/scanner/criterion_templates.h"

class CPropertyItemsGrid;
class FormulaLibrary;
class ScreenerConfig;
class wxPGProperty;
class wxPropertyCategory;
class wxStaticText;

// What the criteria grid tells its owner.
class CriteriaPropertiesListener : public LinkableObject<0> {
 public:
  virtual ~CriteriaPropertiesListener() = default;
  // The grid wants this height (0: it has no rows).
  virtual void OnResizeRequest(int group, int height) = 0;
  // A member's rows now give a complete criterion with these values.
  virtual void OnValuesChanged(int member, int group, TemplateCriterion values) = 0;
  // The user removed a member with its button.
  virtual void OnMemberRemoved(int member, int group) = 0;
};

// Told when the screening market changes (0 Singapore, 1 Malaysia).
class MarketChangeListener : public LinkableObject<0> {
 public:
  virtual ~MarketChangeListener() = default;
  virtual void OnMarketChanged(int market) = 0;
};

// The property grid of one AND group of screener criteria: each OR member is
// one category whose rows its form template builds. A change in a row reads
// the member's rows back, writes its criterion XML into the member and tells
// the listeners its values. A refused entry empties its row only and its
// message shows under the grid. Its owner attaches itself as a listener;
// listeners are told in the order they were attached.
class CCriteriaProperties : public wxPanel,
                            public SubjectSourceImpl<CriteriaPropertiesListener>,
                            public MarketChangeListener {
 public:
  static constexpr int kGridId = 12306;
  static constexpr int kRemoveButtonId = 4154;
  static constexpr int kRemovePicture = 10194;
  static constexpr int kSheetTheme = 4;   // the grid's look until a member comes
  static constexpr int kMemberTheme = 7;  // the look the members' categories set

  CCriteriaProperties(wxWindow* parent, const ScreenerConfig& config,
                      FormulaLibrary* formulas = nullptr);
  ~CCriteriaProperties() override;

  // Adds a member's category (its caption made unique first); the current
  // member again only asks for the height; none empties the grid.
  void AddMember(const std::shared_ptr<CriteriaObject>& member);
  std::shared_ptr<CriteriaObject> FindMember(const std::string& caption) const;
  std::shared_ptr<CriteriaObject> Current() const { return current_; }
  // Remove buttons on every category while there are two or more (`show`),
  // or off the only one (`show` cleared); otherwise nothing changes.
  void ShowRemoveButtons(bool show);
  // Appends a category, paints the grid in that theme and starts the value
  // column at that fraction of the width.
  wxPropertyCategory* AddMemberCategory(const std::string& caption, int theme, double divider);
  void OnMarketChanged(int market) override;

  // The user's change of a row's value, as the grid reports it.
  void RowChanged(wxPGProperty* row);
  // A press of an in-place button of a category's row.
  void ButtonPressed(int id, wxPGProperty* row);

  CPropertyItemsGrid& Grid() { return *grid_; }
  // The message of the last refused entry (empty: none).
  std::string Message() const;
  // The category of a member (null: it has none).
  wxPropertyCategory* CategoryOf(const CriteriaObject& member) const;
  // The grid row of a member's row of that id (null: none).
  wxPGProperty* RowOf(const CriteriaObject& member, int id) const;
  int RemoveButtonCount() const;
  // The height asked for last.
  int WantedHeight() const { return wantedHeight_; }

 private:
  struct Member;

  void Build(Member& entry);
  void Read(Member& entry, wxPGProperty* changed);
  void Sync(Member& entry);
  Member* MemberOfRow(wxPGProperty* row);
  void RequestResize();
  void PlaceDivider();
  void ShowMessage(const std::string& text);

  const ScreenerConfig& config_;
  FormulaLibrary* formulas_;
  CPropertyItemsGrid* grid_ = nullptr;
  wxStaticText* message_ = nullptr;
  std::shared_ptr<CriteriaObject> current_;
  std::map<std::string, std::shared_ptr<CriteriaObject>> members_;
  std::vector<std::unique_ptr<Member>> entries_;  // in category order
  int wantedHeight_ = 0;
  double divider_ = 0.5;  // the value column's start, as a fraction of the width
  int serial_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
