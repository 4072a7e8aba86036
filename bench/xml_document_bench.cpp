// Parsing speed of the XML document class on a settings-like document of
// about 1 MB: sections of entries with attributes, texts and references.
#include "qv_orbisk/common/xml_document.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Sections are appended whole until the text reaches target_size, so the result ends somewhat past
// it. Entry numbers run on across sections: entry 3 of section 2 gets 2 * 20 + 3 = 43.
std::string settings_document(std::size_t target_size) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Settings version=\"3\">\r\n";
  for (int section = 0; out.size() < target_size; ++section) {
    out += "<Section name=\"Panel" + std::to_string(section) + "\" visible=\"1\">\r\n";
    for (int entry = 0; entry < 20; ++entry) {
      out += "<Entry key=\"Column" + std::to_string(entry) + "\" width='" +
             std::to_string(40 + entry) + "' align=\"right\">Last &amp; change " +
             std::to_string(section * 20 + entry) + "</Entry>\r\n";
    }
    out += "<!-- colours -->\r\n<Colour r=\"12\" g=\"200\" b=\"7\"/>\r\n</Section>\r\n";
  }
  out += "</Settings>\r\n";
  return out;
}

void BM_ParseSettings(benchmark::State& state) {
  // Built before the loop, so that making the text is not timed.
  const std::string text = settings_document(1 << 20);
  XmlDocument doc;
  for (auto _ : state) {
    // The result is handed to DoNotOptimize so that the compiler cannot drop the parse.
    benchmark::DoNotOptimize(doc.set_document(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSettings)->Unit(benchmark::kMillisecond);

void BM_ReadSettings(benchmark::State& state) {
  const std::string text = settings_document(1 << 20);
  XmlDocument doc;
  doc.set_document(text);
  for (auto _ : state) {
    // The searches below move the document's position, so every pass must start from the beginning
    // again.
    doc.reset_position();
    doc.find_element("Settings");
    doc.enter_element();
    std::size_t total = 0;
    while (doc.find_element("Section")) {
      while (doc.find_child_element("Entry"))
        total += doc.get_attribute(doc.child(), "width").size();
    }
    // The sum gives the attribute reads a visible use, which keeps them from being optimised away.
    benchmark::DoNotOptimize(total);
  }
  // Counts the whole text for each pass, although only the widths are read, so the rate uses the
  // same base as BM_ParseSettings.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
