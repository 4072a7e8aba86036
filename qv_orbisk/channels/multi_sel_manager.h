// The grid sizes of the multiple-pane frames ("2 x 2", "3 x 4" ...) that the
// instrument context menu offers for a selection of several codes: one list,
// kept as the template "MultiplePane" of the template kind "MultiplePane" and
// read again from there each time it is offered, so the store is the
// reference. A size is two whole numbers from 1 up whose product fits under
// the grid's cap; the display texts are unique.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/panels/singleton.h"

class wxWindow;

namespace qv::channels {

class MultiSelManager : public SerializableUI, public Singleton<MultiSelManager> {
 public:
  static constexpr const char* kKind = "MultiplePane";
  static constexpr const char* kTemplateName = "MultiplePane";
  // A stored list is read up to this many entries.
  static constexpr std::size_t kMaxStoredLayouts = 1000;

  MultiSelManager() = default;
  // The process-wide list, made on first use.
  static MultiSelManager& instance();

  // Replaces the list by the stored one, or by 2 x 2 when none is stored or
  // it cannot be read. Stored entries that are refused are named, with the
  // reason, in one "Warning" box, and the list is stored again without them.
  void load();
  // Stores the list; false when it could not be written.
  bool save();
  // Trims the texts and appends the size; false, after a "Warning" box owned
  // by `owner` (may be null), for a text that is no whole number from 1 up
  // ("Invalid entry!"), a size past the cap, or one already listed
  // ("Template already exists!").
  bool add_layout(wxWindow* owner, const std::string& rows, const std::string& columns);
  // Removes the size of that display text; false when none has it.
  bool remove_layout(const std::string& text);
  // The rows and columns of the size at the position; -1, -1 past the end
  // or for a negative position.
  std::pair<int, int> get_layout(int position) const;
  void clear();
  // The display texts, in list order.
  std::vector<std::string> copy_entries() const { return entries_; }

  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // What is wrong with a size as typed (after trimming); nothing when it
  // may be added to a list that does not hold it yet.
  static std::optional<std::string> check_size(const std::string& rows,
                                               const std::string& columns);
  // "rows x columns".
  static std::string display_text(const std::string& rows, const std::string& columns);

 private:
  // Appends when acceptable; else the refusal's text.
  std::optional<std::string> try_add(const std::string& rows, const std::string& columns);

  std::vector<std::string> rows_;
  std::vector<std::string> columns_;
  std::vector<std::string> entries_;
  // While a stored list loads: each entry refused, with its reason.
  std::vector<std::string>* refusals_ = nullptr;
};

}  // namespace qv::channels
