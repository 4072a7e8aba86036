// The rules of the template dialog, apart from its window: the rows it shows
// over a template list, what the OK button, the warning label and the delete
// button do after each change, and the organise apply. The dialog in
// session/ui only mirrors this state onto its controls.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CTemplateItem;
class TemplateList;

class TemplateConfig {
 public:
  enum class Mode { kOrganize, kSaveAs };
  // A row's data is the index of its item + kRowDataBase; rows keep it when
  // others go, so a row finds its template by data, never by position.
  static constexpr int kRowDataBase = 32;

  struct Row {
    std::string text;
    int data = 0;
  };
  // What the dialog's controls show after the checks.
  struct State {
    bool ok_enabled = false;
    bool warning_shown = false;
    std::string ok_label;  // save-as: "Save" or "Overwrite"; organise: "OK"
    bool delete_enabled = false;
  };
  // A change the store refused at OK; an empty new_name is a deletion.
  struct Refusal {
    std::string name;
    std::string new_name;
  };

  // The list must outlive the object.
  TemplateConfig(TemplateList* list, Mode mode);

  Mode GetMode() const { return mode_; }
  const char* Caption() const;
  const std::vector<Row>& Rows() const { return rows_; }
  // The item a row stands for; null for a row of no item.
  CTemplateItem* ItemOf(std::size_t row) const;
  // A click selects only rows whose template may be saved; a double click
  // edits only rows whose template may be renamed.
  bool CanSelect(std::size_t row) const;
  bool CanEdit(std::size_t row) const;
  bool CanDelete(std::size_t row) const;

  // Organise edits, kept in the rows until OK.
  void SetRowText(std::size_t row, std::string text);
  void DeleteRow(std::size_t row);

  // The checks of the mode, with the selected row and the name box's text.
  State Check(std::optional<std::size_t> selected, const std::string& name_box) const;

  // Organise OK: every rename in row order, then every deletion of a row
  // the user removed. A rename onto the name of another template, in any
  // case of its letters, is refused: "Gold" and "gold" would be two files
  // here but one name to the user.
  std::vector<Refusal> ApplyOrganize();
  // The text of the one "Warning" box that names the refused changes.
  static std::string RefusalText(const std::vector<Refusal>& refusals);

 private:
  TemplateList* list_;
  Mode mode_;
  std::vector<Row> rows_;
};

// Leading and trailing blanks off.
std::string trim_template_name(const std::string& text);
bool same_template_name(const std::string& a, const std::string& b);  // ignoring case
