/*
 * Shows a PageTree as rows of a property grid and carries edits back into it. Show either rebuilds
 * all rows through Add or refreshes the existing ones through ShowValue; rows_ pairs each item
 * with its row and serves the lookups in both directions. A user's edit runs the other way:
 * Changed copies the row into its item with ReadValue, asks the handler, and then refreshes the
 * whole page, as one change can affect other rows. The grid stores plain pointers to the page and
 * its items, so the tree must outlive its display, and a tree whose items were replaced must be
 * shown with rebuilt set.
 */
#include "qv_orbisk/chart/ui/property_page_grid.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/widgets/property_values.h"
#include "qv_orbisk/widgets/ui/property_items.h"

using chart_panels::PageItem;
using chart_panels::PageItemKind;
using chart_panels::PageTree;

CPageItemsGrid::CPageItemsGrid(wxWindow* parent, wxWindowID id, int gridId, ChangeHandler onChange)
    : wxPanel(parent, id), onChange_(std::move(onChange)) {
  grid_ =
      new CPropertyItemsGrid(this, gridId, wxDefaultPosition, wxDefaultSize, wxPG_DEFAULT_STYLE);
  grid_->SetPaintTheme(4);
  grid_->Bind(wxEVT_PG_CHANGED, &CPageItemsGrid::OnChanged, this);
  // The panel has no sizer, so it stretches the grid over itself here.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    grid_->SetSize(event.GetSize());
    event.Skip();
  });
  // The grid moves its splitter in proportion to a width change when the
  // toolkit delivers its own size event, which on GTK comes after ours: the
  // splitter is placed once the grid has handled its resize.
  grid_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    CallAfter([this] { PlaceSplitter(); });
  });
}

void CPageItemsGrid::Show(const PageTree& page, bool rebuilt) {
  page_ = &page;
  if (rebuilt) {
    // Frozen while the rows are replaced, so that the half-built page is not painted.
    grid_->Freeze();
    // The pairs go first, because Clear destroys the rows they point to.
    rows_.clear();
    grid_->Clear();
    for (const auto& category : page.Categories()) Add(*category, nullptr);
    PlaceSplitter();
    grid_->Thaw();
    return;
  }
  // Label and value text are compared before and after ShowValue to find out whether a new
  // splitter position or a repaint is needed.
  bool changed = false;
  bool relabelled = false;
  for (auto& [item, row] : rows_) {
    const wxString before = row->GetValueAsString();
    const bool hidden = !row->IsVisible();
    const wxString label = row->GetLabel();
    ShowValue(*item, row);
    relabelled |= label != row->GetLabel();
    changed |= before != row->GetValueAsString() || hidden != item->hidden;
  }
  // A caption can grow ("Up/Down Color" of line styles becomes "Up/Down Bar
  // Color" of bars): the splitter follows.
  if (relabelled) PlaceSplitter();
  // A refresh that changed nothing repaints nothing.
  if (changed || relabelled) grid_->RefreshGrid();
}

// Adds a row and then, recursively, its children. The row must already be in the grid when the
// children are appended under it, and the grid owns it from then on.
void CPageItemsGrid::Add(PageItem& item, wxPGProperty* parent) {
  const wxString caption = wxString::FromUTF8(item.caption);
  wxPGProperty* row = nullptr;
  switch (item.kind) {
    case PageItemKind::kCategory:
      row = new wxPropertyCategory(caption);
      break;
    case PageItemKind::kSpin: {
      // With free entry the item's own minimum and maximum are not passed on; the two kSpinMissing
      // constants take their place.
      const bool free = item.freeEntry;
      row = new CCustomItemSpin(caption, item.number, item.decimals, item.step,
                                free ? widget::kSpinMissingLow : static_cast<int>(item.minimum),
                                free ? widget::kSpinMissingHigh : static_cast<int>(item.maximum));
      break;
    }
    case PageItemKind::kDouble:
    case PageItemKind::kText:
      row = new wxStringProperty(caption, wxPG_LABEL, wxString::FromUTF8(item.ValueText()));
      break;
    case PageItemKind::kChoice:
      row = new CStringItemsEnum(caption, 0, item.text, item.choices);
      break;
    case PageItemKind::kLineStyle:
      row = new CCustomItemLineStyle(caption, item.choice);
      break;
    case PageItemKind::kColor:
      row = new CCustomItemColor(caption, item.colors, item.defaultColors, item.swatchNames);
      break;
    case PageItemKind::kDate:
    case PageItemKind::kDateTime:
      row = new CCustomItemDateTime(caption, item.number);
      break;
  }
  // Captions repeat (each output has its "Line Color"): names stay apart.
  row->SetName(wxString::Format("row%zu", rows_.size()));
  if (parent)
    grid_->AppendIn(parent, row);
  else
    grid_->Append(row);
  // Recorded before the children are added: the names count rows_.size(), so this keeps them
  // unique ("row0", "row1" and so on) and puts parents before their children in rows_.
  rows_.emplace_back(&item, row);
  if (!item.description.empty()) row->SetHelpString(wxString::FromUTF8(item.description));
  for (const auto& child : item.children) Add(*child, row);
  // After the children, which would take the parent's look when added.
  if (item.bold) SetCaptionBold(*row);
  // Applies the hidden state too, which the constructors above do not receive.
  ShowValue(item, row);
  if (item.kind == PageItemKind::kCategory || !item.children.empty()) {
    if (item.expanded)
      grid_->Expand(row);
    else
      grid_->Collapse(row);
  }
}

void CPageItemsGrid::PlaceSplitter() {
  // The splitter gives the captions what the widest asks and the values the
  // rest; where a narrow panel cannot hold both, each side gives up its share
  // of the shortfall. The grid's own fit measures captions short of where it
  // draws them (it leaves out the margin and the indent of nested rows), so
  // both sides are measured here.
  const int width = grid_->GetClientSize().x;
  // Before the first layout there is no width to divide; the grid's next size event calls this
  // again.
  if (width <= 0) return;
  // With a margin of 15, for example, a level is 20 wide, and a row at depth 2 starts its caption
  // at 2 * 20 + 3 = 43.
  const int step = grid_->GetMarginWidth() + 5;  // indent of one nesting level
  constexpr int kPad = 4;
  constexpr int kSwatches = 50;  // colour and line rows draw their values
  int captions = 0;
  int values = kSwatches;
  // Hidden rows are measured as well, so the widest caption counts even while its row is not
  // shown.
  for (const auto& [item, row] : rows_) {
    if (row->IsCategory()) continue;
    const int indent = step * static_cast<int>(row->GetDepth()) + 3;
    captions = std::max(captions, indent + grid_->GetTextExtent(row->GetLabel()).x + kPad);
    const bool drawn = item->kind == PageItemKind::kColor || item->kind == PageItemKind::kLineStyle;
    if (!drawn)
      values = std::max(values, grid_->GetTextExtent(row->GetValueAsString()).x + 2 * kPad);
  }
  // With a width of 300, captions asking 240 and values asking 160, the place is 300 * 240 / 400 =
  // 180: of the 100 missing, captions give up 60 and values 40. The product is formed in long long
  // so that it cannot overflow an int.
  const int place =
      captions + values <= width
          ? captions
          : static_cast<int>(static_cast<long long>(width) * captions / (captions + values));
  // Neither side gets too little: at a width of 300 the splitter stays between 120 and 225, so
  // captions that need only 60 still get 120.
  grid_->SetSplitterPosition(std::clamp(place, width * 2 / 5, width * 3 / 4));
}

// Brings a row in line with its item and writes only what differs, so a refresh leaves unchanged
// rows alone.
void CPageItemsGrid::ShowValue(const PageItem& item, wxPGProperty* row) {
  if (row->GetLabel() != wxString::FromUTF8(item.caption))
    row->SetLabel(wxString::FromUTF8(item.caption));
  // Equal values mean that row and item disagree, as one says visible and the other hidden.
  // Children are left out because each has its own item and state.
  if (row->IsVisible() == item.hidden) row->Hide(item.hidden, wxPG_DONT_RECURSE);
  switch (item.kind) {
    case PageItemKind::kSpin:
      if (auto* spin = dynamic_cast<CCustomItemSpin*>(row);
          spin && spin->GetNumber() != item.number)
        spin->SetDouble(item.number);
      break;
    case PageItemKind::kDouble:
    case PageItemKind::kText:
      if (row->GetValueAsString().utf8_string() != item.ValueText())
        row->SetValueFromString(wxString::FromUTF8(item.ValueText()));
      break;
    case PageItemKind::kChoice:
    case PageItemKind::kLineStyle:
      // An empty text leaves the row's present choice standing.
      if (row->GetValueAsString().utf8_string() != item.text && !item.text.empty())
        row->SetValueFromString(wxString::FromUTF8(item.text));
      break;
    case PageItemKind::kColor:
      if (auto* colour = dynamic_cast<CCustomItemColor*>(row))
        for (std::size_t i = 0; i < item.colors.size() && i < colour->GetCount(); ++i)
          if (colour->GetColorAt(static_cast<int>(i)) != item.colors[i])
            colour->SetColorAt(item.colors[i], static_cast<int>(i));
      break;
    case PageItemKind::kDate:
    case PageItemKind::kDateTime:
      if (auto* date = dynamic_cast<CCustomItemDateTime*>(row)) {
        const double shown = date->GetDateTimeValue();
        // NaN never equals itself, so two NaN dates are matched explicitly; otherwise such a row
        // would be written again at every refresh.
        if (!(shown == item.number || (std::isnan(shown) && std::isnan(item.number))))
          date->SetDateTimeValue(item.number);
      }
      break;
    case PageItemKind::kCategory:
      break;
  }
}

// The reverse of ShowValue: copies what the row holds into the item, without judging it.
void CPageItemsGrid::ReadValue(wxPGProperty* row, PageItem& item) const {
  switch (item.kind) {
    case PageItemKind::kSpin:
      if (auto* spin = dynamic_cast<CCustomItemSpin*>(row)) item.number = spin->GetNumber();
      break;
    case PageItemKind::kDouble:
      // Only the text is taken over; item.number keeps its old value at this point.
      item.text = row->GetValueAsString().utf8_string();
      break;
    case PageItemKind::kText:
      item.text = row->GetValueAsString().utf8_string();
      break;
    case PageItemKind::kChoice:
      item.SetChoiceText(row->GetValueAsString().utf8_string());
      break;
    case PageItemKind::kLineStyle:
      if (auto* style = dynamic_cast<CCustomItemLineStyle*>(row)) {
        item.choice = CCustomItemLineStyle::GetLineStyleValue(*style);
        // The name is looked up only for choices 0 to 4; for any other the item keeps its previous
        // text.
        if (item.choice >= 0 && item.choice < 5) item.text = widget::kLineStyleNames[item.choice];
      }
      break;
    case PageItemKind::kColor:
      if (auto* colour = dynamic_cast<CCustomItemColor*>(row)) {
        // The item takes the row's number of colours, whereas ShowValue stops at the shorter of
        // the two.
        item.colors.resize(colour->GetCount());
        for (std::size_t i = 0; i < item.colors.size(); ++i)
          item.colors[i] = colour->GetColorAt(static_cast<int>(i));
      }
      break;
    case PageItemKind::kDate:
    case PageItemKind::kDateTime:
      if (auto* date = dynamic_cast<CCustomItemDateTime*>(row))
        item.number = date->GetDateTimeValue();
      break;
    case PageItemKind::kCategory:
      break;
  }
}

wxPGProperty* CPageItemsGrid::RowOf(const PageItem* item) const {
  for (const auto& [shown, row] : rows_)
    if (shown == item) return row;
  return nullptr;
}

// Captions may repeat; rows_ is in tree order with parents before children, so the topmost match
// wins.
wxPGProperty* CPageItemsGrid::Row(const std::string& caption) const {
  for (const auto& [item, row] : rows_)
    if (item->caption == caption) return row;
  return nullptr;
}

PageItem* CPageItemsGrid::ItemOf(const wxPGProperty* row) const {
  for (const auto& [item, shown] : rows_)
    if (shown == row) return item;
  return nullptr;
}

int CPageItemsGrid::ContentHeight() const {
  if (rows_.empty()) return 0;
  int count = 0;
  for (wxPropertyGridIterator it = grid_->GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it)
    ++count;
  // Four shown rows of height 20 give (4 + 1) * 20 = 100.
  return (count + 1) * grid_->GetRowHeight();
}

void CPageItemsGrid::Changed(wxPGProperty* row) {
  PageItem* item = ItemOf(row);
  // Without a handler the item stays untouched, even though the row already shows the new value.
  if (!item || !onChange_) return;
  // The item holds the new value before the handler judges it. A handler that refuses must
  // therefore put the old value back into the item, since ShowValue below displays whatever the
  // item holds. It must not rebuild the rows in that case, because item and row are used again.
  ReadValue(row, *item);
  const std::optional<std::string> refused = onChange_(*item);
  if (refused) {
    ShowValue(*item, row);
    grid_->ShowEntryError(row, wxString::FromUTF8(*refused));
  }
  // The rules may show or hide rows (the reference dates, the colours of a
  // colour script).
  if (page_) Show(*page_, false);
}

void CPageItemsGrid::OnChanged(wxPropertyGridEvent& event) { Changed(event.GetProperty()); }
