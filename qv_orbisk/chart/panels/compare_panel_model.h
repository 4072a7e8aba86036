// What the chart frame's "Compare Counters" panel decides, without its
// windows: the list of compared counters (the chart's own instrument fixed
// on top, a row a comparison, and the "Click to Choose ..." row that opens
// the instrument search), the style page of the selected comparison, the
// reference settings (automatic, or the price at a chosen date), and the
// panel joining them to the chart frame. User-interface thread only.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/panels/indicator_panel_model.h"

namespace chart_panels {

// ---- the comparison list -------------------------------------------------------

class CompInstanceListListener : public LinkableObject<0> {
 public:
  virtual ~CompInstanceListListener() = default;
  virtual void OnComparisonChecked(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                                   const PanePtr& nextPane) = 0;
  virtual void OnComparisonSelected(const PanePtr& pane, const FormulaPtr& formula,
                                    bool checked) = 0;
  virtual void OnCounterChosen(const std::string& code) = 0;
};

inline constexpr const char* kChooserRowText = "Dummy";
inline constexpr const char* kChooserCaption = "Click to Choose ...";

class CompInstanceRows : public SubjectSourceImpl<CompInstanceListListener> {
 public:
  // The chooser row has no formula.
  using Row = FormulaRow;

  explicit CompInstanceRows(OutputsOf outputs = pane_outputs) : outputsOf_(std::move(outputs)) {}

  // Every row, the chooser row (last, once anything was added) included.
  const std::vector<Row>& Rows() const { return rows_; }
  int ItemCount() const { return static_cast<int>(rows_.size()) - (rows_.empty() ? 0 : 1); }
  int GetSelection() const { return selection_; }
  bool IsValidIndex(int row) const { return row >= 0 && row < ItemCount(); }
  // Row 0, the chart's own instrument: no box, no delete square.
  static bool IsFixedItem(int row) { return row == 0; }
  bool IsChooserRow(int row) const {
    return !rows_.empty() && row == static_cast<int>(rows_.size()) - 1;
  }

  void AddFormula(const PanePtr& pane, const FormulaPtr& formula);
  int AppendComparison(const PanePtr& pane, const FormulaPtr& formula);
  void RemoveFormula(const PanePtr& pane, const FormulaPtr& formula);
  void RefreshFormula(const PanePtr& pane, const FormulaPtr& formula);
  void RefreshMainRow();
  void SelectFormula(const FormulaPtr& formula);
  int FindFormula(const FormulaPtr& formula) const;
  bool GetCheckedItem(int row, PanePtr& pane, FormulaPtr& formula) const;
  // No row of a "Compare" formula is left.
  bool HasNoComparison() const;
  void RemoveAllItems();
  void DeleteItem(int row);
  // The row text: the instrument name the first output carries, else the
  // formula's call text; empty while the pane has no output for it.
  std::string GetRowText(const PanePtr& pane, const FormulaPtr& formula) const;

  // The user's acts. A check on the main row, Space on it, a double click on
  // it and delete squares of the main and chooser rows do nothing.
  void OnCheckChange(int row, bool checked);
  void OnSelChange(int row);
  void OnDeleteRequest(int row);
  // A code chosen in the search box; codes of markets the user may not see
  // are dropped.
  void OnCounterChosen(const std::string& code, bool marketAllowed);

 private:
  void AnnounceSelection();

  OutputsOf outputsOf_;
  std::vector<Row> rows_;
  int selection_ = -1;
};

// ---- the comparison style page -------------------------------------------------

class CompPropertiesOwner {
 public:
  virtual ~CompPropertiesOwner() = default;
  virtual void OnComparisonChanged(const FormulaPtr& formula) = 0;
};

struct StockStyleChoice {
  const char* text;
  int value;
  int icon;
  const char* keyword;
};
// The drop-down's order: Candlestick, OHLC Bars, Line, Mountain,
// Heikin-Ashi, Hollow Solid Candlestick.
const std::vector<StockStyleChoice>& stock_style_choices();

class CompProperties : public FormulaPropertyPage {
 public:
  explicit CompProperties(CompPropertiesOwner& owner, OutputsOf outputs = pane_outputs)
      : FormulaPropertyPage(std::move(outputs)), owner_(owner) {}
  void RefreshValues() override;
  // A row the user changed, written to the output its block stands for.
  void OnItemChanged(PageItem& item);

 private:
  void Rebuild() override;
  void ClearIndex() override { blocks_.clear(); }
  void Apply(const std::string& output, const std::string& text);

  CompPropertiesOwner& owner_;
  // Per output its five rows: visibility, stock style, line colour,
  // up/down colours, line weight.
  std::vector<std::vector<PageItem*>> blocks_;
};

// ---- the reference settings -----------------------------------------------------

inline constexpr int kVerticalScaleItem = 500;
inline constexpr int kReferencePriceItem = 501;
inline constexpr int kReferenceDateItem = 502;
inline constexpr double kAutoReference = std::numeric_limits<double>::quiet_NaN();

class CompReferenceSettings {
 public:
  // Builds the page for a reference: NaN is "Auto" without the date row.
  void SetReferenceValue(double value);
  const PageTree& Page() const { return page_; }
  PageItem* FindItem(int id) const;
  // A row the user changed: the reference to report, none for a row that
  // reports nothing.
  std::optional<double> OnItemChanged(PageItem& item);

 private:
  PageTree page_;
};

// ---- the panel ------------------------------------------------------------------

class ComparePanelOwner {
 public:
  virtual ~ComparePanelOwner() = default;
  virtual void ShowIndicator(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                             const PanePtr& before) = 0;
  virtual void ResetRelativeScale() = 0;
  virtual void AddComparison(const std::string& code) = 0;
  virtual void OnFormulaAttributesChanged(const PanePtr& pane, const FormulaPtr& formula) = 0;
  virtual void RecalculatePanel(const PanePtr& pane) = 0;
  // Whether the user may see the market of an instrument code.
  virtual bool CanAccessMarketOf(const std::string& /*code*/) const { return true; }
};

class ComparePanelView {
 public:
  virtual ~ComparePanelView() = default;
  virtual void RequestGroupHeight(int group, int height) = 0;
  // The style page (group 1) or the reference page (group 2) has new rows
  // (true) or new values.
  virtual void ShowPage(int group, bool rebuilt) = 0;
};

inline constexpr int kCompareListGroup = 0;
inline constexpr int kComparePropertiesGroup = 1;
inline constexpr int kCompareReferenceGroup = 2;

class ComparePanelModel : public CompInstanceListListener, CompPropertiesOwner {
 public:
  ComparePanelModel(ComparePanelOwner& owner, ComparePanelView& view,
                    OutputsOf outputs = pane_outputs);
  ~ComparePanelModel() override;
  ComparePanelModel(const ComparePanelModel&) = delete;
  ComparePanelModel& operator=(const ComparePanelModel&) = delete;

  CompInstanceRows& Rows() { return rows_; }
  CompProperties& Properties() { return properties_; }
  CompReferenceSettings& Reference() { return reference_; }
  void SetPageRowHeight(int height) { pageRowHeight_ = height; }

  void ClearComparisons() { rows_.RemoveAllItems(); }
  void AddComparison(const PanePtr& pane, const FormulaPtr& formula);
  void RemoveComparison(const PanePtr& pane, const FormulaPtr& formula) {
    rows_.RemoveFormula(pane, formula);
  }
  void SelectComparison(const FormulaPtr& formula) { rows_.SelectFormula(formula); }
  // After the chart's formulas changed: the rows' texts (a comparison's
  // name comes with its first calculation) and the shown page.
  void Refresh();

  void OnStyleItemChanged(PageItem& item) { properties_.OnItemChanged(item); }
  void OnReferenceItemChanged(PageItem& item);
  void OnReferenceValueChanged(double value);

  // CompInstanceListListener
  void OnComparisonChecked(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                           const PanePtr& nextPane) override;
  void OnComparisonSelected(const PanePtr& pane, const FormulaPtr& formula, bool checked) override;
  void OnCounterChosen(const std::string& code) override { owner_.AddComparison(code); }
  // A code the chooser sent: compared when the user may see its market.
  void OnChooserCode(const std::string& code) {
    rows_.OnCounterChosen(code, owner_.CanAccessMarketOf(code));
  }

 private:
  void OnComparisonChanged(const FormulaPtr& formula) override;
  void ShowStyle(const FormulaPtr& formula, const PanePtr& pane);
  void ShowReference(const PanePtr& pane);

  ComparePanelOwner& owner_;
  ComparePanelView& view_;
  CompInstanceRows rows_;
  CompProperties properties_;
  CompReferenceSettings reference_;
  int pageRowHeight_ = 20;
};

}  // namespace chart_panels
