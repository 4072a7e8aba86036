/*
 * Builds the list of a grid's views with "Default" in front, and loads or clears views by way of
 * it. GetTemplateGroup enumerates the files, takes out the default one and puts a new item in its
 * place: a plain file item, or one that reads the old settings value while there is no default
 * file. Listing is therefore not a pure read, as it can remove that value. LoadTemplateView picks
 * an item by its position in the list, while ClearDefaultViews works by name and does not
 * enumerate.
 */
#include "qv_orbisk/widgets/report_views.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "kit/settings_store.h"

namespace widget {
namespace {

// Exchanges no field, so a trial load succeeds or fails on the view alone and has nothing to
// overwrite.
class DummySerializableUI : public SerializableUI {
 public:
  void DoPropExchange(kit::PropExchange&, int) override {}
};

// Whether the old value holds a view. A missing settings store or any error
// reading it means there is nothing to take over.
bool HasLegacyView(const std::string& settings_name) {
  try {
    auto px = kit::ApplicationSettings().OpenSection(kLegacyViewSection, true);
    std::vector<std::uint8_t> bytes;
    px->Exchange(LegacyViewEntry(settings_name), bytes);
    return !bytes.empty();
  } catch (const std::exception&) {
    return false;
  }
}

void DeleteLegacyView(const std::string& settings_name) {
  try {
    CRegBinaryValueTemplateItem(get_default_template_name(), kLegacyViewSection,
                                LegacyViewEntry(settings_name), kViewPermissions)
        .Delete();
  } catch (const std::exception&) {
    // Left for the next time the list is built.
  }
}

}  // namespace

std::string LegacyViewEntry(const std::string& settings_name) { return settings_name + "_0"; }

CMigrateRegistryBinary2FileItem::CMigrateRegistryBinary2FileItem(const std::string& name,
                                                                 const std::string& folder,
                                                                 const std::string& settings_name)
    : CTemplateItem(name, kViewPermissions),
      file_(name, folder, "", get_template_extension(), kViewPermissions),
      registry_(name, kLegacyViewSection, LegacyViewEntry(settings_name), kViewPermissions) {}

bool CMigrateRegistryBinary2FileItem::DoDelete() {
  // A save writes the file and leaves the value until the next listing, so both can exist here.
  // Removing just the file would bring the old view back as "Default".
  registry_.Delete();
  file_.Delete();
  return true;
}

void GetTemplateGroup(const std::string& settings_name, TemplateList& list) {
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  const std::string default_name = get_default_template_name();
  const auto found = list.Find(default_name);
  const bool has_default_file = found != list.items.end();
  // Taken out because a new "Default" goes to the front below; left in, it would be listed twice.
  if (has_default_file) list.items.erase(found);

  bool migrate = false;
  // The value is dropped only when a file has replaced it; until then it may be the sole copy of
  // the view.
  if (HasLegacyView(settings_name)) {
    if (has_default_file) {
      DeleteLegacyView(settings_name);
    } else {
      migrate = true;
    }
  }
  std::shared_ptr<CTemplateItem> first;
  if (migrate) {
    first = std::make_shared<CMigrateRegistryBinary2FileItem>(default_name, helper.GetKindFolder(),
                                                              settings_name);
  } else {
    first = helper.CreateNamedItem(default_name, kViewPermissions);
  }
  if (first) list.items.push_front(std::move(first));
}

bool LoadTemplateView(const std::string& settings_name, std::size_t n, SerializableUI& target,
                      const std::function<void()>& fallback) {
  TemplateList list(settings_name);
  GetTemplateGroup(settings_name, list);
  return LoadTemplateView(list, n, target, fallback);
}

bool LoadTemplateView(TemplateList& list, std::size_t n, SerializableUI& target,
                      const std::function<void()>& fallback) {
  bool loaded = false;
  // An index past the end is no error; it takes the same way out as a view that does not read.
  if (n < list.items.size()) {
    DummySerializableUI trial;
    loaded = list.items[n]->Load(&trial) && list.items[n]->Load(&target);
  }
  if (!loaded && fallback) fallback();
  return loaded;
}

bool ClearDefaultViews(const std::vector<std::string>& settings_names) {
  for (const std::string& name : settings_names) {
    TemplateList list(name);
    CTemplateGroupHelper helper(&list, "", get_template_extension());
    // Without a data folder there is no file; the path would be relative.
    if (helper.GetKindFolder().empty()) continue;
    // The result of the deletion is not used, so a grid that has no "Default" file does not make
    // the clearing fail.
    if (auto item = helper.CreateNamedItem(get_default_template_name(), kViewPermissions))
      item->Delete();
  }
  return CRegistryTemplateItem(get_default_template_name(), kLegacyViewSection, kViewPermissions)
      .Delete();
}

}  // namespace widget
