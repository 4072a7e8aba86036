/*
 * Walks the tree of shown windows under a given one and compares the space each control of a known
 * kind has with the space its text needs. FindCutTexts starts the recursive walk; CheckForCutText
 * chooses the measure by the control's class and appends each shortfall to one shared vector, so
 * results follow the order of the children. Needs come from GTK's size requests, wx text extents
 * or the grid's own figures, so the windows must be laid out before the call.
 */
#include "kit/wx/cut_texts.h"

#include <algorithm>

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include "kit/wx/report_control.h"

namespace kit {

namespace {

std::string CutWhere(wxWindow& window, const char* kind) {
  const wxWindow* top = wxGetTopLevelParent(&window);
  const wxString title = top ? top->GetLabel() : wxString();
  return (title.empty() ? std::string("(untitled)") : title.utf8_string()) + ": " + kind;
}

// What the toolkit's own widget needs across to show its label (and the
// box, arrow or margins round it) whole.
int NaturalLabelWidth(wxWindow& window) {
  GtkWidget* widget = window.GetHandle();
  // A need of 0 is below any real width, so a control without a GTK widget is never reported.
  if (!widget) return 0;
  int least = 0, natural = 0;
  gtk_widget_get_preferred_width(widget, &least, &natural);
  return natural;
}

// Searches depth first and returns the first label found, or null. The list from GTK is a fresh
// one and is freed here, while the widgets in it stay the container's.
GtkWidget* LabelIn(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c && !found; c = c->next) found = LabelIn(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// A push button's label reads whole once the button holds it inside its
// border: the padding round it may give way.
int ButtonLabelWidth(wxWindow& button) {
  GtkWidget* widget = button.GetHandle();
  GtkWidget* label = widget ? LabelIn(widget) : nullptr;
  if (!label) return NaturalLabelWidth(button);
  int least = 0, natural = 0;
  gtk_widget_get_preferred_width(label, &least, &natural);
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  GtkBorder border{};
  gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
  // With a label of 80 px and borders of 1 px on both sides the button needs 82 px. Without a
  // label widget the whole button's natural width is used instead.
  return natural + border.left + border.right;
}

void CheckForCutText(wxWindow& window, std::vector<CutText>& cut) {
  // Room equal to the need counts as whole: 95 of 95 px adds nothing, 94 of 95 px does.
  auto add = [&cut, &window](const char* kind, const wxString& text, int room, int needs) {
    if (room < needs) cut.push_back({CutWhere(window, kind), text.utf8_string(), room, needs});
  };
  const wxSize size = window.GetSize();
  if (auto* grid = dynamic_cast<ReportControl*>(&window)) {
    for (int item : grid->GetCutCaptionColumns())
      add("grid column", wxString::FromUTF8(grid->FindColumn(item)->caption),
          grid->GetColumnScreenWidth(item), grid->FromDIP(grid->GetCaptionWidth(item)));
  } else if (auto* text = dynamic_cast<wxStaticText*>(&window)) {
    const wxString label = text->GetLabelText();
    if (label.empty()) return;
    wxClientDC dc(text);
    dc.SetFont(text->GetFont());
    const wxSize needs = dc.GetMultiLineTextExtent(label);
    add("text", label, size.x, needs.x);
    // Height is looked at only when the width suffices, so one static text gives at most one
    // entry.
    if (size.x >= needs.x) add("text (height)", label, size.y, needs.y);
  } else if (auto* button = dynamic_cast<wxAnyButton*>(&window)) {
    if (!button->GetLabelText().empty())
      add("button", button->GetLabelText(), size.x, ButtonLabelWidth(*button));
  } else if (auto* box = dynamic_cast<wxCheckBox*>(&window)) {
    if (!box->GetLabelText().empty())
      add("check box", box->GetLabelText(), size.x, NaturalLabelWidth(*box));
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(&window)) {
    if (!radio->GetLabelText().empty())
      add("radio button", radio->GetLabelText(), size.x, NaturalLabelWidth(*radio));
  } else if (auto* items = dynamic_cast<wxItemContainerImmutable*>(&window)) {
    // A drop-down's items: the box holds its longest one whole. A combo box
    // the user types into holds what is typed, not only its items.
    auto* combo = dynamic_cast<wxComboBox*>(&window);
    auto* choice = dynamic_cast<wxChoice*>(&window);
    // Other item containers, such as list boxes, also match the cast above and are left out here.
    if ((!combo && !choice) || (combo && !combo->HasFlag(wxCB_READONLY))) return;
    wxString widest;
    int widest_width = 0;
    // The widest item is found by pixels, not by characters. On a tie the first one stays.
    for (unsigned i = 0; i < items->GetCount(); ++i) {
      const int width = window.GetTextExtent(items->GetString(i)).x;
      if (width > widest_width) widest = items->GetString(i), widest_width = width;
    }
    if (widest.empty()) return;
    // Both ways give the width of the whole control, arrow included, to match size.x.
    const int needs = combo ? combo->GetSizeFromTextSize(widest_width).x : NaturalLabelWidth(window);
    add("drop-down", widest, size.x, needs);
  }
}

void WalkForCutTexts(wxWindow& window, std::vector<CutText>& cut) {
  if (!window.IsShown()) return;
  CheckForCutText(window, cut);
  // A grid's header and body are its own; a drop-down's parts draw its item.
  if (dynamic_cast<ReportControl*>(&window) || dynamic_cast<wxComboBox*>(&window)) return;
  // Dialogs and frames owned by this window are skipped, as they are windows of their own with
  // their own title.
  for (wxWindow* child : window.GetChildren())
    if (child && !child->IsTopLevel()) WalkForCutTexts(*child, cut);
}

}  // namespace

std::vector<CutText> FindCutTexts(wxWindow& top) {
  std::vector<CutText> cut;
  WalkForCutTexts(top, cut);
  return cut;
}

std::string DescribeCutTexts(const std::vector<CutText>& cut) {
  std::string lines;
  for (const CutText& c : cut)
    lines += (lines.empty() ? "" : "; ") + c.where + ": \"" + c.text + "\" has " +
             std::to_string(c.room) + " of " + std::to_string(c.needs) + " px";
  return lines;
}

}  // namespace kit
