// Any text, and the text after its first line, as a template document (what a
// file, the resource bundle or the user-data service holds) loaded into an object that reads values
// of every kind, sections and lists; what loads is stored and loaded again to the same values. The
// text's first line is also taken as a file name of a kind folder: a name read from it is a valid
// template name whose file is that file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/prop_exchange.h"
#include "qv_orbisk/session/template_store.h"

namespace {

// The values a panel's exchange typically holds.
struct Values {
  std::string name;
  int count = 0;
  long long big = 0;
  double ratio = 0;
  float width = 0;
  bool shown = false;
  std::uint32_t colour = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> columns;

  void Exchange(kit::PropExchange& px) {
    px.Exchange("Name", name);
    px.Exchange("Count", count, 7);
    px.Exchange("Big", big);
    px.Exchange("Ratio", ratio, 0.5);
    px.Exchange("Width", width, 1.5f);
    px.Exchange("Shown", shown, true);
    px.Exchange("Colour", colour);
    px.Exchange("Bytes", bytes);
    if (auto inner = px.GetSection("Inner")) inner->Exchange("Name", name);
    kit::PropEnumerator list = px.GetEnumerator("Column");
    if (px.IsLoading()) {
      columns.resize(list.Begin());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (auto item = list.Item(i)) item->Exchange("Caption", columns[i]);
      }
    } else {
      list.Begin(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        if (auto item = list.Item(i)) item->Exchange("Caption", columns[i]);
      }
    }
  }
  bool operator==(const Values&) const = default;
};

class Panel : public SerializableUI {
 public:
  void DoPropExchange(kit::PropExchange& px, int) override { values.Exchange(px); }
  Values values;
};

class FileNames : public CTemplateGroupHelper {
 public:
  explicit FileNames(std::string prefix)
      : CTemplateGroupHelper(&list_, std::move(prefix), ".xml") {}

 private:
  TemplateList list_{"fuzz"};
};

}  // namespace

namespace {

void LoadAndStore(const std::string& text) {
  Panel read;
  if (load_template_text(text, read)) {
    CMemoryTempalteItem item("Default", CTemplateItem::kAll);
    Panel again;
    if (!item.Save(&read) || !item.Load(&again)) std::abort();
    // NaN is no value equal to itself; such a value is left out of the check.
    if (read.values.ratio == read.values.ratio && read.values.width == read.values.width &&
        !(again.values == read.values)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = text.find('\n');
  LoadAndStore(text);
  if (line_end != std::string::npos) LoadAndStore(text.substr(line_end + 1));

  const std::string file = text.substr(0, line_end);
  if (file.ends_with(".xml")) {
    for (const char* prefix : {"", "Chart"}) {
      std::string name = file;
      if (!FileNames(prefix).ParseFileName(name)) continue;
      const CFileTemplateItem made(name, {}, prefix, ".xml", CTemplateItem::kAll);
      if (!is_valid_template_name(name) || made.MakeFileName(name) != file) std::abort();
    }
  }
  return 0;
}
