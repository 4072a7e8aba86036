/*
 * Shows criteria members as categories of a property grid and keeps the grid, the row descriptions
 * and the member objects in step. AddMember calls Build, which turns the rows of the member's
 * template into grid properties and records the pairs in Member::shown. A user's change goes
 * through RowChanged to Read, which copies the grid's texts into the rows, has the criterion read
 * from them, writes the rows back with Sync and then tells the listeners. Work put off with
 * CallAfter tests alive_ first, and where it concerns a member it looks that member up again by
 * its object, because panel or member may be gone by then.
 */
#include "qv_orbisk/scanner/ui/criteria_properties.h"

#include <algorithm>
#include <cstdlib>

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/scanner/screener_config.h"
#include "qv_orbisk/widgets/ui/property_items.h"

// One member's category: its rows as the templates built them, the grid row
// that shows each and the texts its rows were read into. Each member keeps
// its own texts: a member whose template lacks a row must never take what
// another member's row last held.
struct CCriteriaProperties::Member {
  std::shared_ptr<CriteriaObject> object;
  // Stays null when the template gave no category; loops over entries_ have to allow for that.
  wxPropertyCategory* category = nullptr;
  std::vector<CriterionRow> rows;
  CriterionWorkingTexts texts;
  // Holds pointers into rows and their nested children, so those vectors must not grow or be
  // replaced once Build has filled this list. Parents come before their children.
  std::vector<std::pair<wxPGProperty*, CriterionRow*>> shown;  // grid row -> its row
};

namespace {

// A category and an unspecified value both read as empty text.
std::string ValueText(wxPGProperty* property) {
  if (property->IsCategory() || property->IsValueUnspecified()) return {};
  return property->GetValueAsString().utf8_string();
}

// Brings a property to the row's text and leaves it alone where it already agrees.
void SetValueText(wxPGProperty* property, const CriterionRow& row) {
  if (property->IsCategory()) return;
  if (row.kind == CriterionRow::Kind::kChoice || row.kind == CriterionRow::Kind::kList) {
    const wxPGChoices& choices = property->GetChoices();
    // The row's text is matched against the labels, not the data behind them; with equal labels
    // the first one wins.
    for (unsigned i = 0; i < choices.GetCount(); ++i) {
      if (choices.GetLabel(i).utf8_string() == row.value) {
        if (property->GetChoiceSelection() != static_cast<int>(i)) property->SetChoiceSelection(i);
        return;
      }
    }
    // No label matches, as when the row was emptied, so the property shows no choice, and
    // ValueText reads that back as empty.
    if (!property->IsValueUnspecified()) property->SetValueToUnspecified();
    return;
  }
  if (ValueText(property) == row.value) return;
  if (row.kind == CriterionRow::Kind::kSpin) {
    // The cast is unchecked: it relies on MakeProperty creating a CCustomItemSpin for this kind.
    static_cast<CCustomItemSpin*>(property)->SetDouble(criterion_text_to_double(row.value));
  } else if (row.kind == CriterionRow::Kind::kDecimal) {
    property->SetValue(criterion_text_to_double(row.value));
  } else {
    property->SetValueFromString(wxString::FromUTF8(row.value));
  }
}

// The name must be unique in the grid. List and spin properties are created without it, so rows
// are found again by pointer through Member::shown, not by name.
wxPGProperty* MakeProperty(const CriterionRow& row, const wxString& name) {
  const wxString caption = wxString::FromUTF8(row.caption);
  switch (row.kind) {
    // Both kinds become grid categories, which is why ValueText and SetValueText pass over
    // categories.
    case CriterionRow::Kind::kCaptionLine:
    case CriterionRow::Kind::kGroup:
      return new wxPropertyCategory(caption, name);
    case CriterionRow::Kind::kChoice: {
      wxPGChoices choices;
      for (const auto& [text, data] : row.choices) choices.Add(wxString::FromUTF8(text), data);
      auto* property = new wxEnumProperty(caption, name, choices);
      // Nothing counts as chosen until SetValueText finds the row's text among the labels.
      property->SetValueToUnspecified();
      return property;
    }
    case CriterionRow::Kind::kList: {
      std::vector<std::string> options;
      for (const auto& choice : row.choices) options.push_back(choice.first);
      return new CStringItemsEnum(caption, 0, row.value, options);
    }
    case CriterionRow::Kind::kSpin:
      return new CCustomItemSpin(caption, criterion_text_to_double(row.value), 0, row.step,
                                 static_cast<int>(row.minimum), static_cast<int>(row.maximum));
    case CriterionRow::Kind::kDecimal:
      return new wxFloatProperty(caption, name, criterion_text_to_double(row.value));
    case CriterionRow::Kind::kText:
      break;
  }
  // Text rows end up here, as would a kind the switch does not list.
  return new wxStringProperty(caption, name, wxString::FromUTF8(row.value));
}

}  // namespace

CCriteriaProperties::CCriteriaProperties(wxWindow* parent, const ScreenerConfig& config,
                                         FormulaLibrary* formulas)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      config_(config),
      formulas_(formulas) {
  // Three display switches: a cropped caption or value shows whole as a
  // tooltip, the user's own entries stand out in bold, and drawing is double
  // buffered so that re-read rows do not flicker.
  grid_ = new CPropertyItemsGrid(this, kGridId, wxDefaultPosition, wxDefaultSize,
                                 wxPG_DEFAULT_STYLE | wxPG_TOOLTIPS | wxPG_BOLD_MODIFIED);
  grid_->SetExtraStyle(wxPG_EX_NATIVE_DOUBLE_BUFFERING);
  grid_->SetPaintTheme(kSheetTheme);
  // Errors the grid reports itself appear on the same line as the messages from Read.
  grid_->SetErrorHandler([this](const std::string& text) { ShowMessage(text); });
  message_ = new wxStaticText(this, wxID_ANY, "");
  message_->SetForegroundColour(*wxRED);
  message_->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid_, 1, wxEXPAND);
  sizer->Add(message_, 0, wxEXPAND | wxALL, 2);
  SetSizer(sizer);
  grid_->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) {
    RowChanged(event.GetProperty());
  });
  grid_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // The grid still needs the event for its own layout; the divider is placed afterwards, from
    // the new width.
    event.Skip();
    // The lambda holds its own reference to the flag, so the flag can be read even after the panel
    // is destroyed.
    CallAfter([alive = alive_, this] {
      if (*alive) PlaceDivider();
    });
  });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    // Buttons that belong to no category are passed on to other handlers.
    if (wxPGProperty* category = grid_->CategoryOfButton(event.GetEventObject()))
      return ButtonPressed(event.GetId(), category);
    event.Skip();
  });
}

// Calls still queued see the flag cleared and return before they touch the panel.
CCriteriaProperties::~CCriteriaProperties() { *alive_ = false; }

void CCriteriaProperties::AddMember(const std::shared_ptr<CriteriaObject>& member) {
  if (!member) {
    // Buttons and entries refer to grid categories, so they go before the grid is cleared.
    grid_->RemoveCategoryButtons(nullptr);
    entries_.clear();
    grid_->Clear();
    current_.reset();
    return;
  }
  if (member == current_) return RequestResize();
  // Suffixes add up until the caption is free. With "Price" taken it becomes "Price - 1"; if that
  // is taken too, "Price - 1 - 2". The member's own caption changes, because it is the key
  // ButtonPressed later erases by.
  for (int n = 1; members_.count(member->caption); ++n)
    member->caption += " - " + std::to_string(n);
  members_[member->caption] = member;
  current_ = member;
  auto entry = std::make_unique<Member>();
  entry->object = member;
  Build(*entry);
  entries_.push_back(std::move(entry));
  RequestResize();
}

std::shared_ptr<CriteriaObject> CCriteriaProperties::FindMember(const std::string& caption) const {
  const auto found = members_.find(caption);
  return found == members_.end() ? nullptr : found->second;
}

// Creates the member's category and its rows. Without a category the entry keeps a null category
// and no shown rows, and later lookups pass over it.
void CCriteriaProperties::Build(Member& entry) {
  CriterionBuild build{config_, *entry.object, entry.texts, formulas_};
  std::optional<CriterionCategory> category = BuildCriterionCategory(build);
  if (!category) return;
  // The rows move to their final place before their addresses are taken for shown.
  entry.rows = std::move(category->rows);
  // The counter also numbers the categories, so names differ between members: the first member
  // gets prefix "m1_", category "c2" and rows "m1_1", "m1_2"; the second gets "m3_" and "c4".
  const wxString base = wxString::Format("m%d_", ++serial_);
  entry.category = AddMemberCategory(category->caption, kMemberTheme, category->divider);
  int n = 0;
  // A std::function, because the lambda has to call itself for nested rows.
  const std::function<void(wxPGProperty*, std::vector<CriterionRow>&)> add =
      [&](wxPGProperty* parent, std::vector<CriterionRow>& rows) {
        for (auto& row : rows) {
          wxPGProperty* property =
              grid_->AppendIn(parent, MakeProperty(row, base + wxString::Format("%d", ++n)));
          SetValueText(property, row);
          if (row.kind == CriterionRow::Kind::kCaptionLine)
            property->SetFlagRecursively(wxPG_PROP_READONLY, true);
          entry.shown.emplace_back(property, &row);
          add(property, row.children);
          // Comes after the children are added, since hiding a property applies to the children it
          // has at that moment.
          if (!row.shown) grid_->HideProperty(property, true);
        }
      };
  add(entry.category, entry.rows);
  grid_->Expand(entry.category);
  if (category->plain) grid_->SetPlainCategory(entry.category);
  // The first reading waits until AddMember has put the entry into entries_. The lambda keeps the
  // object rather than the entry, which may be removed in the meantime.
  if (category->reread && !entry.shown.empty()) {
    CallAfter([alive = alive_, this, object = entry.object] {
      if (!*alive) return;
      for (auto& e : entries_)
        if (e->object == object && !e->shown.empty()) Read(*e, e->shown.front().first);
    });
  }
}

wxPropertyCategory* CCriteriaProperties::AddMemberCategory(const std::string& caption, int theme,
                                                           double divider) {
  auto* category =
      new wxPropertyCategory(wxString::FromUTF8(caption), wxString::Format("c%d", ++serial_));
  grid_->Append(category);
  // Theme and divider belong to the whole grid, so the category added last decides both.
  grid_->SetPaintTheme(theme);
  divider_ = divider;
  PlaceDivider();
  return category;
}

CCriteriaProperties::Member* CCriteriaProperties::MemberOfRow(wxPGProperty* row) {
  // The category is the row's top-level parent, whatever the rows between
  // are called (a criterion may itself be named like a nested group).
  while (row && row->GetParent() && !row->GetParent()->IsRoot()) row = row->GetParent();
  // The test for a null category keeps a null row from matching an entry that has none.
  for (auto& entry : entries_)
    if (entry->category && entry->category == row) return entry.get();
  return nullptr;
}

void CCriteriaProperties::RowChanged(wxPGProperty* row) {
  Member* entry = MemberOfRow(row);
  if (!entry || entry->shown.empty()) return;
  // The old message goes before the new reading, so what remains afterwards belongs to this
  // change.
  ShowMessage({});
  Read(*entry, row);
}

// Reads the whole member, not just the changed row. Caption lines and groups hold no value and are
// left out, and changedRow stays null when the property is not among the member's rows.
void CCriteriaProperties::Read(Member& entry, wxPGProperty* changed) {
  const CriterionRow* changedRow = nullptr;
  for (auto& [property, row] : entry.shown) {
    if (row->kind != CriterionRow::Kind::kCaptionLine && row->kind != CriterionRow::Kind::kGroup)
      row->value = ValueText(property);
    if (property == changed) changedRow = row;
  }
  // Holds the last message the reading reports; an empty one leaves the line under the grid as it
  // is.
  std::string message;
  const CriterionReadResult result = ReadCriterionCategory(
      config_, *entry.object, entry.rows, changedRow, entry.texts,
      [&message](const std::string& text) { message = text; },
      formulas_ ? library_script_lookup(*formulas_) : IndicatorScriptLookup{});
  if (!message.empty()) ShowMessage(message);
  // Runs before the listeners are told, so they find the grid already matching the rows.
  Sync(entry);
  if (result.resize) RequestResize();
  // Without values there is no criterion to pass on, so the listeners hear nothing of this change.
  if (!result.values) return;
  const auto object = entry.object;  // a listener may remove the member
  for_each([&](CriteriaPropertiesListener* listener) {
    listener->OnValuesChanged(object->memberIndex, object->groupIndex, *result.values);
  });
}

void CCriteriaProperties::Sync(Member& entry) {
  // Parents come first in shown. Showing a parent also shows its children, and a child whose own
  // row is hidden is then hidden again on its turn.
  for (auto& [property, row] : entry.shown) {
    SetValueText(property, *row);
    if (property->IsVisible() != row->shown) grid_->HideProperty(property, !row->shown);
  }
}

void CCriteriaProperties::ButtonPressed(int id, wxPGProperty* row) {
  if (id != kRemoveButtonId) return;
  Member* entry = MemberOfRow(row);
  if (!entry) return;
  // Keeps the object alive past the erase below, because the listeners still need its indices.
  const auto object = entry->object;
  members_.erase(object->caption);
  if (entry->category) {
    grid_->RemoveCategoryButtons(entry->category);
    grid_->DeleteProperty(entry->category);
  }
  // The entry pointer is dead after this; the rest of the method works from object.
  entries_.erase(std::find_if(entries_.begin(), entries_.end(),
                              [entry](const auto& e) { return e.get() == entry; }));
  RequestResize();
  for_each([&](CriteriaPropertiesListener* listener) {
    listener->OnMemberRemoved(object->memberIndex, object->groupIndex);
  });
}

// Counts the entries that have a category, since the others have no row to carry a button.
void CCriteriaProperties::ShowRemoveButtons(bool show) {
  int categories = 0;
  for (const auto& entry : entries_) categories += entry->category != nullptr;
  if (categories >= 2 && show) {
    // Stays empty when there is no bundle or no usable picture; the button is added all the same.
    wxBitmap picture;
    if (const auto bundle = kit::ResourceBundle::Current()) {
      const wxImage image = bundle->Picture(kRemovePicture);
      if (image.IsOk()) picture = wxBitmap(image);
    }
    for (auto& entry : entries_) {
      // Categories that already have the button are skipped, so repeated calls add no second one.
      if (!entry->category || grid_->HasCategoryButton(entry->category, kRemoveButtonId)) continue;
      grid_->AddCategoryButton(entry->category, kRemoveButtonId, picture)->SetToolTip("Remove");
    }
  } else if (categories == 1 && !show) {
    for (auto& entry : entries_)
      if (entry->category) grid_->RemoveCategoryButtons(entry->category);
  }
}

int CCriteriaProperties::RemoveButtonCount() const {
  return static_cast<int>(grid_->CategoryButtonCount());
}

void CCriteriaProperties::PlaceDivider() {
  const int width = grid_->GetClientSize().x;
  // A width of 300 with a divider of 0.4 puts the value column at 120. Before the first layout the
  // width may be 0, and the splitter is then left alone.
  if (width > 0) grid_->SetSplitterPosition(static_cast<int>(width * divider_));
}

// Category rows count as well, and one spare row is added: 5 visible rows of 20 pixels ask for
// 120. A shown message of 15 pixels adds 19, its height plus the sizer's 2-pixel border above and
// below.
void CCriteriaProperties::RequestResize() {
  int rows = 0;
  for (auto it = grid_->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) ++rows;
  wantedHeight_ = rows ? static_cast<int>(grid_->GetRowHeight()) * (rows + 1) : 0;
  if (message_->IsShown()) wantedHeight_ += message_->GetBestSize().y + 4;
  grid_->PlaceCategoryButtons();
  // Without a current member there is no group to name, so the height is stored but nobody is
  // told.
  if (!current_) return;
  const int group = current_->groupIndex;
  for_each([&](CriteriaPropertiesListener* listener) {
    listener->OnResizeRequest(group, wantedHeight_);
  });
}

// Acts only while the current member uses the component category template, and then on the first
// entry.
void CCriteriaProperties::OnMarketChanged(int market) {
  if (!current_ || config_.GetCriterionFormTemplate(current_->key) != "tmpl_component_category")
    return;
  if (entries_.empty()) return;
  Member& first = *entries_.front();
  // The texts read under the previous market are dropped before the rows are read again.
  first.texts.value1.clear();
  first.texts.comparison.clear();
  for (auto& [property, row] : first.shown) {
    // Singapore hides the Bursa category row and Malaysia the SGX one, with the other rows shown.
    // Any other market leaves visibility as it is.
    if (market == ScreenerConfig::kSgx || market == ScreenerConfig::kBursa) {
      row->shown = row->id != (market == ScreenerConfig::kSgx ? CriterionRow::kBursaCategory
                                                              : CriterionRow::kSgxCategory);
      grid_->HideProperty(property, !row->shown);
    }
    // Queues one reading per row, so three rows give three, each with its own row as the changed
    // one. The property is captured by an explicit copy because C++17 does not let a lambda
    // capture a structured binding by name alone.
    CallAfter([alive = alive_, this, object = first.object, property = property] {
      if (!*alive) return;
      for (auto& e : entries_)
        if (e->object == object) Read(*e, property);
    });
  }
}

std::string CCriteriaProperties::Message() const { return message_->GetLabel().utf8_string(); }

void CCriteriaProperties::ShowMessage(const std::string& text) {
  message_->SetLabel(wxString::FromUTF8(text));
  // The panel is laid out again only when the line appears or disappears, not when one message
  // replaces another.
  if (message_->IsShown() != !text.empty()) {
    message_->Show(!text.empty());
    Layout();
  }
}

// Members are compared by address, so an equal copy of a member is not found.
wxPropertyCategory* CCriteriaProperties::CategoryOf(const CriteriaObject& member) const {
  for (const auto& entry : entries_)
    if (entry->object.get() == &member) return entry->category;
  return nullptr;
}

// If several rows share an id, the first in grid order is returned, whether it is hidden or not.
wxPGProperty* CCriteriaProperties::RowOf(const CriteriaObject& member, int id) const {
  for (const auto& entry : entries_)
    if (entry->object.get() == &member)
      for (const auto& [property, row] : entry->shown)
        if (row->id == id) return property;
  return nullptr;
}
