// The saved views of a report grid: one ".xml" template per view in the
// template-store folder named after the grid's settings name, "Default"
// always first. Older installations kept the default view as one binary
// settings value ("ReportControl", "<name>_0"); until a "Default" file
// exists that value is what "Default" loads, and once the file exists the
// value is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/session/template_store.h"

namespace widget {

inline constexpr const char* kLegacyViewSection = "ReportControl";
// Load, save and delete; a view's name is fixed.
inline constexpr int kViewPermissions =
    CTemplateItem::kLoad | CTemplateItem::kSave | CTemplateItem::kDelete;

// The binary value's name of the grid's old default view.
std::string LegacyViewEntry(const std::string& settings_name);

// "Default" of a grid whose view still lives in the old binary value: loads
// from the value, saves into the file, deletes both, cannot be renamed.
class CMigrateRegistryBinary2FileItem : public CTemplateItem {
 public:
  CMigrateRegistryBinary2FileItem(const std::string& name, const std::string& folder,
                                  const std::string& settings_name);

 protected:
  bool DoSave(SerializableUI* source) override { return file_.Save(source); }
  bool DoLoad(SerializableUI* target) override { return registry_.Load(target); }
  bool DoRename(const std::string&, const std::string&) override { return false; }
  bool DoDelete() override;

 private:
  CFileTemplateItem file_;
  CRegBinaryValueTemplateItem registry_;
};

// Fills the list (kind = settings name) with the grid's views, "Default"
// first, and removes the old binary value once a "Default" file exists.
void GetTemplateGroup(const std::string& settings_name, TemplateList& list);

// Loads view n into the target when the view exists and reads (tried on a
// dummy first, so a bad file leaves the target as it was). When nothing was
// loaded, runs the fallback if one is given. True when the view loaded.
bool LoadTemplateView(const std::string& settings_name, std::size_t n, SerializableUI& target,
                      const std::function<void()>& fallback = {});
// The same over a list already built.
bool LoadTemplateView(TemplateList& list, std::size_t n, SerializableUI& target,
                      const std::function<void()>& fallback = {});

// Forgets the default view of every grid: the whole old settings section
// (kLegacyViewSection, every grid's binary value) and the "Default" file of
// each grid named. The grids' other saved views stay. False when the section
// could not be removed (no settings store, or it would not write).
bool ClearDefaultViews(const std::vector<std::string>& settings_names);

}  // namespace widget
