/*
 * Edits the shared appearance manager through one options page. Templates, table colours, fonts
 * and the water-mark colour go into the live look at once, while the switches, water-mark text and
 * transparency wait in the controls or in members until OnApply. The constructor takes a snapshot
 * of the look, and OnCancel loads it back to undo what was already live. MarkChanged sets the flag
 * that lets OnCancel, and most of OnApply, do their work, so a handler that alters the look must
 * call it. OnApply then takes a new snapshot, which moves the point Cancel returns to.
 */
#include "qv_orbisk/options/appearance_options_page.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "kit/wx/colour_picker.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/options/color_setting_dlg.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace qv2 {

namespace {

// The whole look as the appearance manager keeps it.
std::shared_ptr<kit::PropNode> save_look() {
  auto node = std::make_shared<kit::PropNode>();
  // False stores the manager's values into the node; OnCancel passes true to read them back
  // through the same DoPropExchange.
  kit::MemoryPropExchange px(node, false);
  CAppearanceManagerImpl::instance().DoPropExchange(px);
  return node;
}

// The appearance manager as a template's source and target.
SerializableUIAdapter& look_adapter() {
  // The lambda fetches the manager on each call and leaves the direction to px, so this one
  // adapter serves both loading and saving.
  static SerializableUIAdapter adapter(
      [](kit::PropExchange& px) { CAppearanceManagerImpl::instance().DoPropExchange(px); });
  return adapter;
}

struct LookSwitch {
  int id;
  bool (CAppearanceManagerImpl::*get)() const;
  void (CAppearanceManagerImpl::*set)(bool);
};

// Pairs a checkbox id with the manager's getter and setter. The constructor, ReadSwitches,
// OnSaveAs and OnApply all loop over this table, so a new switch needs just its id and a row here.
constexpr LookSwitch kLookSwitches[] = {
    {CAppearanceOptions::kHorizontalLines, &CAppearanceManagerImpl::IsReportHorizontalLine,
     &CAppearanceManagerImpl::SetReportHorizontalLine},
    {CAppearanceOptions::kVerticalLines, &CAppearanceManagerImpl::IsReportVerticalLine,
     &CAppearanceManagerImpl::SetReportVerticalLine},
    {CAppearanceOptions::kAlwaysHighlight, &CAppearanceManagerImpl::IsReportAlwayHighlight,
     &CAppearanceManagerImpl::SetReportAlwayHighlight},
    {CAppearanceOptions::kFreezeColumns, &CAppearanceManagerImpl::IsReportFreezeColumns,
     &CAppearanceManagerImpl::SetReportFreezeColumns},
    {CAppearanceOptions::kAdvanceDocking, &CAppearanceManagerImpl::IsAdvanceDocking,
     &CAppearanceManagerImpl::SetAdvanceDocking},
};

// The font dialog on a stored description; the choice's description, or
// nothing for Cancel.
std::optional<std::string> choose_font(const std::string& description, wxWindow* parent) {
  CAutoFont font;
  font.FromText(description);
  // The dialog opens whether or not the description could be read.
  if (!font.ChooseFont(nullptr, parent)) return std::nullopt;
  return font.ToText();
}

}  // namespace

void ApplyCustomReportFont() {
  std::string description;
  CAppearanceManagerImpl::instance().GetCustomFont(description);
  // The description every profile starts with names a face this system may
  // not have: the system's own font stands for it.
  if (description.empty() || description == CAppearanceManagerImpl::kDefaultCustomFont) {
    widget::ReportCtrl::SetReportFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return;
  }
  CAutoFont font;
  // A description that cannot be read leaves the grids with the font they already have.
  if (font.FromText(description)) widget::ReportCtrl::SetReportFont(font.Font());
}

const std::array<CAppearanceOptions::BuiltInTemplate, 7>& CAppearanceOptions::BuiltInTemplates() {
  // The order here is the order in the list. The 7 also stands in the header: with fewer entries
  // than that, the remaining ones would have a null name.
  static const std::array<BuiltInTemplate, 7> templates{{
      {"Default [no skin]", 1171},
      {"Apple Theme", 1175},
      {"Black Theme", 1174},
      {"Gray Theme", 1172},
      {"BrushMetal Theme", 1173},
      {"Office 2007 Theme", 1170},
      {"Office 2010 Theme", 1350},
  }};
  return templates;
}

CAppearanceOptions::CAppearanceOptions(COptionsPropShts& sheet)
    : COptionsPage(sheet, "Appearance", kLayout), look_(save_look()) {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  // The helper is handed the address of templates_, which is declared before group_ and therefore
  // outlives it.
  group_ = std::make_unique<CTemplateGroupHelper>(&templates_, "", get_template_extension());
  list_ = dynamic_cast<wxListBox*>(FindWindow(kTemplateList));
  if (list_) {
    // A look is the user's pick by a click or a key in the list only: the
    // list selects its first look by itself when it first takes the focus,
    // which would put that look's switches over the stored ones.
    list_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      user_pick_ = true;
      // Skip passes the event on to the list box, which still has to make the selection itself.
      e.Skip();
    });
    list_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      user_pick_ = true;
      e.Skip();
    });
    list_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      user_pick_ = false;
      e.Skip();
    });
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
      if (!user_pick_) {
        // SetSelection sends no wxEVT_LISTBOX, so clearing the unwanted selection does not come
        // back into this handler.
        list_->SetSelection(wxNOT_FOUND);
        return;
      }
      ChooseTemplate(e.GetSelection());
    });
  }
  FillTemplates();
  if (wxWindow* save = FindWindow(kSaveAsButton)) {
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveAs(); });
    save->Enable(HasTemplateDialog());
  }
  if (wxWindow* colours = FindWindow(kColorsButton))
    colours->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnColors(); });
  if (wxWindow* font = FindWindow(kFontButton))
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont(); });
  if (wxWindow* font = FindWindow(kWaterMarkFontButton))
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWaterMarkFont(); });
  if (auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kWaterMarkText))) {
    // text_ and transparency_ hold the last accepted entries: the edit handlers fall back to them
    // and OnApply writes them to the look. ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so
    // filling the edits does not mark the page changed.
    text_ = look.GetWaterMarkContent();
    text->ChangeValue(wxString::FromUTF8(text_));
    text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnWaterMarkText(); });
  }
  if (auto* alpha = dynamic_cast<wxTextCtrl*>(FindWindow(kTransparency))) {
    transparency_ = std::to_string(look.GetWaterMarkTransparency());
    alpha->ChangeValue(transparency_);
    alpha->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTransparency(); });
  }
  if (kit::ColourPicker* picker = PlaceColourPicker(
          kWaterMarkColour, colorref_to_colour(look.GetWaterMarkColor()),
          colorref_to_colour(CAppearanceManagerImpl::GetDefaultWaterMarkColor()))) {
    // Shown at once; Cancel puts the former colour back.
    picker->on_changed = [this](const wxColour& colour) {
      CAppearanceManagerImpl::instance().SetWaterMarkColor(colour_to_colorref(colour));
      CAppearanceManagerImpl::instance().RefreshAllWindows();
      MarkChanged();
    };
  }
  ReadSwitches();
  for (const LookSwitch& s : kLookSwitches) {
    if (wxWindow* box = FindWindow(s.id)) {
      box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        e.Skip();
        MarkChanged();
      });
    }
  }
  Layout();
}

// Keeps the list's rows and templates_.items in step, since ChooseTemplate uses the row number as
// an index into items. With seven built-in looks, the first saved one is row 7. Clearing first
// keeps a refill after Save As from doubling the entries.
void CAppearanceOptions::FillTemplates() {
  templates_.items.clear();
  for (const BuiltInTemplate& t : BuiltInTemplates())
    templates_.items.push_back(std::make_shared<CResourceTemplateItem>(t.name, t.resource));
  group_->Enumerate();
  if (!list_) return;
  list_->Clear();
  for (const auto& item : templates_.items) list_->Append(wxString::FromUTF8(item->GetName()));
}

void CAppearanceOptions::ReadSwitches() {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  for (const LookSwitch& s : kLookSwitches) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id))) box->SetValue((look.*s.get)());
  }
}

// Load writes the template straight into the manager; the rest brings the page and the windows
// into line with it. Switches clicked but not yet applied are overwritten by the template's
// values. With seven entries, index 99 or wxNOT_FOUND (-1) returns false before anything is
// touched.
bool CAppearanceOptions::ChooseTemplate(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= templates_.items.size()) return false;
  if (!templates_.items[static_cast<std::size_t>(index)]->Load(&look_adapter())) return false;
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  if (auto* picker = dynamic_cast<kit::ColourPicker*>(FindWindow(kWaterMarkColour)))
    picker->SetColour(colorref_to_colour(look.GetWaterMarkColor()));
  ApplyCustomReportFont();
  // Without this, OnCancel would return early and the chosen look would stay.
  MarkChanged();
  look.RefreshAllWindows();
  ReadSwitches();
  return true;
}

void CAppearanceOptions::OnSaveAs() {
  // The switches as the page shows them belong to the look saved.
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  // The adapter saves the manager, not the page, so the boxes must be copied over first. A box
  // that differs has already set changed_ by its click, so Cancel still undoes this.
  for (const LookSwitch& s : kLookSwitches) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id))) (look.*s.set)(box->GetValue());
  }
  if (!group_->SaveAsDialog(&look_adapter())) return;
  FillTemplates();
}

void CAppearanceOptions::MarkChanged() {
  changed_ = true;
  SetModified();
}

void CAppearanceOptions::OnWaterMarkText() {
  auto* text = dynamic_cast<wxTextCtrl*>(FindWindow(kWaterMarkText));
  const std::string typed = text->GetValue().utf8_string();
  // Thirty characters pass and the thirty-first is refused. The whole edit is undone rather than
  // cut short, so a paste that is too long brings back the text from before it.
  if (text->GetValue().length() > static_cast<std::size_t>(CAppearanceManagerImpl::kWaterMarkMaximum)) {
    text->ChangeValue(wxString::FromUTF8(text_));
    text->SetInsertionPointEnd();
    kit::MessageBox("The content of water mark mores than the max number (30) of characters!",
                    kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    return;
  }
  text_ = typed;
  MarkChanged();
}

void CAppearanceOptions::OnTransparency() {
  auto* alpha = dynamic_cast<wxTextCtrl*>(FindWindow(kTransparency));
  const std::string typed = alpha->GetValue().Strip(wxString::both).utf8_string();
  // An empty entry is left while the user types the value.
  if (typed.empty()) return;
  long value = -1;
  // The digit test refuses signs, so "-1" fails here, and the three-character cap keeps ToLong far
  // from overflow. "256" passes this step but fails the range test below, and the former entry,
  // say "200", returns.
  const bool number = typed.find_first_not_of("0123456789") == std::string::npos && typed.size() <= 3 &&
                      wxString(typed).ToLong(&value);
  if (!number || value < 0 || value > 255) {
    alpha->ChangeValue(transparency_);
    alpha->SetInsertionPointEnd();
    kit::MessageBox("The number should be between 0 and 255", kit::kWarningCaption,
                    wxOK | wxICON_WARNING, this);
    return;
  }
  transparency_ = typed;
  MarkChanged();
}

void CAppearanceOptions::OnColors() {
  CColorSettingDlg dialog(this);
  if (dialog.ShowModal() != wxID_OK) return;
  CAppearanceManagerImpl::instance().RefreshAllWindows();
  // The snapshot includes the colour table, so marking the page is enough for Cancel to take the
  // confirmed colours back.
  MarkChanged();
}

void CAppearanceOptions::OnFont() {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  std::string description;
  look.GetCustomFont(description);
  const std::optional<std::string> chosen = choose_font(description, this);
  if (!chosen) return;
  // Must come before ApplyCustomReportFont, which reads the description back from the manager.
  look.SetCustomFont(*chosen);
  ApplyCustomReportFont();
  look.RefreshAllWindows();
  MarkChanged();
}

void CAppearanceOptions::OnWaterMarkFont() {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  std::string description;
  look.GetWaterMarkFont(description);
  const std::optional<std::string> chosen = choose_font(description, this);
  if (!chosen) return;
  // Shown at once, like the water-mark colour; Cancel puts the former one back.
  look.SetWaterMarkFont(*chosen);
  look.RefreshAllWindows();
  MarkChanged();
}

void CAppearanceOptions::OnApply() {
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  // The water mark's text and transparency as the edits hold them.
  if (FindWindow(kWaterMarkText)) look.SetWaterMarkContent(text_);
  long alpha = 0;
  // When the page has no such edit, transparency_ is empty and the look keeps its own value.
  if (FindWindow(kTransparency) && wxString(transparency_).ToLong(&alpha))
    look.SetWaterMarkTransparency(static_cast<int>(alpha));
  if (!changed_) return;
  for (const LookSwitch& s : kLookSwitches) {
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(s.id))) (look.*s.set)(box->GetValue());
  }
  look.RefreshAllWindows();
  // Kept at once: a later crash or kill loses no colour the user confirmed.
  look.Save();
  // Taken after the setters above, so that a Cancel following Apply returns to the applied look
  // and not to the one the page opened with.
  look_ = save_look();
  changed_ = false;
}

// Text, transparency and switches not yet applied need no undoing, as they go away with the page.
void CAppearanceOptions::OnCancel() {
  if (!changed_) return;
  CAppearanceManagerImpl& look = CAppearanceManagerImpl::instance();
  // The look as it was: the colour table, the lists' font and the water
  // mark's colour and font among it.
  kit::MemoryPropExchange px(look_, true);
  look.DoPropExchange(px);
  // The grids' shared font is set separately from the manager, so restoring the description alone
  // would leave the cancelled font on show.
  ApplyCustomReportFont();
  look.RefreshAllWindows();
  changed_ = false;
}

}  // namespace qv2
