/*
 * Fills a tree grid with the catalogue of conditions and hands copies of the focused one to the
 * listeners. Opening the dialog builds the tree once: AddConditionRecords walks the catalogue,
 * appending conditions to conditions_ and giving their rows the matching index as data. A double
 * click or the Add button ends in OnSelectCondition, which goes back from the focused row through
 * that index to the condition. Rows and conditions_ must therefore be rebuilt together, and the
 * volume scale has to be set before the build that should use it.
 */
#include "qv_orbisk/scanner/ui/conditions_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "kit/wx/report_control.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/scanner/filter_conditions.h"

namespace qv2 {

namespace {

// A row of the picker: a condition's name and description, and where the
// condition stands in the dialog's list (kCategoryData for a category).
class CConditionRecord : public kit::ReportRecord {
 public:
  CConditionRecord(std::string name, std::string description, int data)
      : name_(std::move(name)), description_(std::move(description)), data_(data) {}
  // Any column other than the condition column gives the description, which is empty for a
  // category.
  std::string GetCaption(int item) const override {
    return item == CConditionsDialog::kConditionColumn ? name_ : description_;
  }
  int data() const { return data_; }

 private:
  std::string name_;
  std::string description_;
  int data_;
};

}  // namespace

CConditionsDialog::CConditionsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add Conditions", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  grid_ = new kit::ReportControl(this, kGridId, wxDefaultPosition, FromDIP(wxSize(900, 380)),
                                 wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
  SetupColumns();
  auto* add = new wxButton(this, kSelectButton, "&Add");
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(add, 0, wxRIGHT, FromDIP(6));
  buttons->Add(ok);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The grid grows with the dialog; the buttons keep to the right edge.
  sizer->Add(grid_, 1, wxEXPAND | wxALL, FromDIP(8));
  sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
  SetSizerAndFit(sizer);
  // There is no Cancel button, so Escape closes the dialog the way OK does.
  SetEscapeId(wxID_OK);
  add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectCondition(); });
  grid_->on_double_click = [this](int, int) { OnSelectCondition(); };
  // The catalogue is built as the dialog opens, with the volume scale then set.
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
    // The built_ flag keeps the tree through later openings of the same dialog; a scale set after
    // the first build reaches the rows only when BuildConditionTree is called again.
    if (!built_) BuildConditionTree();
    // Skipping lets wxWidgets carry on with its own handling of the event.
    event.Skip();
    RoadProbe probe;
    probe.name = "conditions-picker";
    probe.window = this;
    probe.ready = [this] { return grid_->GetRowCount() > 0; };
    probe.report = [this] {
      std::string categories;
      // Top-level records are the categories, so this joins their names: "Basic" and "Warrant"
      // give "Basic, Warrant".
      for (int i = 0; i < grid_->GetRecordCount(); ++i)
        categories += (categories.empty() ? "" : ", ") + grid_->GetRecord(i).GetCaption(0);
      return "conditions picker: " + std::to_string(conditions_.size()) + " conditions in " +
             categories + "; Volume in units of " + std::to_string(volume_scale_);
    };
    probe_ = AddRoadProbe(std::move(probe));
  });
}

CConditionsDialog::~CConditionsDialog() { this->unlink_all(); }

void CConditionsDialog::SetupColumns() {
  const auto column = [](int item, const char* caption, int width) {
    kit::ReportColumnInfo info;
    info.item = item;
    info.caption = caption;
    info.width = width;
    // With sorting off, the rows stay in catalogue order, the order conditions_ is filled in.
    info.sortable = false;
    info.in_menu = false;
    return info;
  };
  grid_->AddColumn(column(kConditionColumn, "Condition", 170));
  grid_->AddColumn(column(kDescriptionColumn, "Description", 480));
  grid_->SetTreeColumn(kConditionColumn);
  // The descriptions take the width the dialog has beyond the names.
  grid_->SetFitIntoView(true);
  kit::ReportHeaderPermissions permissions;
  permissions.remove = permissions.reorder = permissions.sort = false;
  grid_->SetHeaderPermissions(permissions);
  kit::ReportColours colours = grid_->GetColours();
  // The grid reads as the program's other lists of texts (the news).
  colours.background = colours.alternate = colorref_to_colour(get_theme_color(18));
  colours.text = colorref_to_colour(get_theme_color(kThemeColorText));
  grid_->SetColours(colours);
}

// Can be called again for a fresh tree. The old rows go before conditions_ is cleared, so that no
// row is left with an index into an emptied list.
void CConditionsDialog::BuildConditionTree() {
  built_ = true;
  grid_->RemoveAllRecords();
  conditions_.clear();
  const std::shared_ptr<CCompositeFilter> root = BuildConditionCatalogue(volume_scale_);
  // The root gets no row of its own; a null parent puts its children at the top level.
  AddConditionRecords(*root, nullptr);
  grid_->Populate();
  grid_->ExpandAll(true);
}

// Goes depth first, so indices run on across categories: if the first category holds two
// conditions they get 0 and 1, and the first condition of the next category gets 2. Category rows
// carry kCategoryData and take no index.
void CConditionsDialog::AddConditionRecords(const CCompositeFilter& composite, void* parent) {
  // The pointer must have been passed as a kit::ReportRecord*, since a cast back from void* is
  // valid only to the type it came from.
  auto* under = static_cast<kit::ReportRecord*>(parent);
  for (const FilterPtr& child : composite) {
    if (!child) continue;
    std::unique_ptr<kit::ReportRecord> record;
    if (const auto* category = dynamic_cast<const CCompositeFilter*>(child.get())) {
      record = std::make_unique<CConditionRecord>(child->GetName(), std::string(), kCategoryData);
      // The children are added while this function still owns the record. Moving the unique_ptr
      // further down leaves the record at the same address.
      AddConditionRecords(*category, record.get());
    } else {
      // The size is read before the push_back below, so it is the index the condition is about to
      // take.
      record = std::make_unique<CConditionRecord>(child->GetName(), child->GetDescription(),
                                                  static_cast<int>(conditions_.size()));
      conditions_.push_back(child);
    }
    if (under)
      under->AddChild(std::move(record));
    else
      grid_->InsertRecord(grid_->GetRecordCount(), std::move(record));
  }
}

void CConditionsDialog::OnSelectCondition() {
  const auto* record = dynamic_cast<const CConditionRecord*>(grid_->GetFocusedRecord());
  // A category without conditions has no children, so its data is tested too. With no focused row
  // the cast gives null and nothing is sent.
  if (!record || record->HasChildren() || record->data() == kCategoryData) return;
  // A negative number would turn into a huge one here and fail the range test that follows.
  const auto n = static_cast<std::size_t>(record->data());
  if (n >= conditions_.size()) return;
  // Each listener gets a copy of its own: the catalogue's entry is never
  // handed out.
  this->for_each([&](ConditionListener* listener) {
    listener->on_condition_selected(conditions_[n]->Clone());
  });
}

}  // namespace qv2
