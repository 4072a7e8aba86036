// Feeds arbitrary bytes as a saved chart: a document whose root holds the
// chart window's section "QvChartWin" (panes, their heights and formulas,
// the marks' settings) and its figures, "QvObjects". Saved charts come
// through the template web service, so no damaged or hostile section may
// crash, hang, or leave a pane of an absurd or non-finite height. What
// loads is laid out, hit, dragged, zoomed, saved and loaded again, and its
// panes removed with their figures and undo records. Themes and fonts need
// the toolkit started on a display (scripts/fuzz gives it a virtual one).

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/root_exchange_document.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/formula/formula_library.h"

namespace {

// 120 bars of a swinging price.
class SwingProvider : public DataProvider {
 public:
  SwingProvider() {
    for (int i = 0; i < 120; ++i) {
      const double close = 40 + 5 * std::sin(i * 0.2);
      series_[kClose].push_back(close);
      series_[kOpen].push_back(close - 0.5);
      series_[kHigh].push_back(close + 1);
      series_[kLow].push_back(close - 1);
      series_[kVolume].push_back(1000 + i);
      series_[kBarTime].push_back(40000 + i);
    }
  }
  std::vector<double> GetSeries(int field) override { return series_[field]; }
  const std::vector<double>* FindSeries(int field) override {
    const auto it = series_.find(field);
    return it == series_.end() ? nullptr : &it->second;
  }
  std::string GetText(int key) override { return key == kCode ? "FUZZ.SI" : "Fuzz"; }

 private:
  std::map<int, std::vector<double>> series_;
};

// Panes must keep finite, non-negative heights whatever was stored.
void CheckLayout(const ChartWindow& window) {
  for (const auto& pane : window.GetPanels()) {
    const auto* layout = window.GetPaneLayout(pane);
    if (!layout) continue;
    if (!std::isfinite(layout->rect.Height) || layout->rect.Height < 0 ||
        !std::isfinite(layout->share))
      __builtin_trap();
  }
}

class FuzzApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

// The toolkit's and the font libraries' caches live until the process ends:
// they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\n"
         "leak:libpango\nleak:libfontconfig\nleak:libcairo\nleak:libharfbuzz\n"
         "leak:libwx_\nleak:libX11\nleak:libgio-2.0\nleak:libfreetype\nleak:libdbus-1\n"
         "leak:libatk\nleak:libatspi\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  wxApp::SetInstance(new FuzzApp);
  if (!wxEntryStart(*argc, *argv)) {
    std::fprintf(stderr, "chart_window_fuzz: the toolkit could not start (is DISPLAY set?)\n");
    std::exit(1);
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr);
  FormulaLibrary::instance().ReadNamespaces(
      "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Fuzz\" GroupType=\"5\">"
      "<Program Name=\"MA\"><Code>M1 : MA(CLOSE, N);</Code><Params><FormulaParam Name=\"N\" "
      "DefaultValue=\"5\" MinValue=\"1\" MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>"
      "<Program Name=\"MAIN\"><Code>MAIN : STOCK;</Code></Program>"
      "</Namespace></Namespaces>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RootExchangeDocument input({reinterpret_cast<const char*>(data), size}, true);
  XmlPropExchange* px = input.Exchange();
  if (!px) return 0;

  ChartWindow window;
  window.OnSize(640, 360);
  window.SetDataProvider(std::make_shared<SwingProvider>());
  try {
    window.DoPropExchange(*px, 0);
  } catch (const std::runtime_error&) {
    // "no panels" and "no formula in first panel": the caller's default
    // layout takes over; what loaded so far stays.
  }
  CheckLayout(window);
  window.SerializeDrawingObjects(*px, true);

  // The mouse over every pane, a drag in the plot and across a gap (a press
  // may close a pane: the walk goes over the panes as they were).
  for (const auto& pane : ChartWindow::Panes(window.GetPanels())) {
    const auto* layout = window.GetPaneLayout(pane);
    if (!layout) continue;
    const float y = layout->rect.Y + layout->rect.Height / 2;
    window.HitTest(100, y);
    window.OnMouseMove(100, y, 0);
    window.OnLeftDown(100, y, kChartLeftButton);
    window.OnMouseMove(160, y + 7, kChartLeftButton);
    window.OnLeftUp(160, y + 7, 0);
    window.OnLeftDown(100, layout->rect.Y - 1, kChartLeftButton);
    window.OnMouseMove(100, 3, kChartLeftButton);
    window.OnLeftUp(100, 3, 0);
    CheckLayout(window);
  }
  window.OnMouseWheel(-120);
  window.Zoom(1.5);
  window.Zoom(0.8);

  RootExchangeDocument output("<Chart/>", false);
  window.DoPropExchange(*output.Exchange(), 0);
  window.SerializeDrawingObjects(*output.Exchange(), false);

  while (window.CanUndo()) window.Undo();
  for (const auto& pane : ChartWindow::Panes(window.GetPanels())) window.RemovePanel(pane);
  window.Redo();
  if (window.DrawingObjects().CountObjects() != 0) __builtin_trap();

  // What was saved loads again.
  RootExchangeDocument again(output.Document().text(), true);
  if (XmlPropExchange* back = again.Exchange()) {
    try {
      window.DoPropExchange(*back, 0);
    } catch (const std::runtime_error&) {
    }
    CheckLayout(window);
  }
  return 0;
}
