// One filter keystroke in the formula manager over a library of 2,000
// definitions: the library's namespaces copied, every definition tested
// against the filter in its full name and name, the tree's items and the
// listed definitions built (the goal: 5 ms at most). The yardstick is the
// least such a keystroke must do: the same copy of the namespaces and the
// same case-blind search in a plain loop that only counts the matches.
//
// And one keystroke in the script editor's code pane over a script of 2,000
// lines (the goal: coloured again within 5 ms): a character typed in the
// middle of the script, then the editor styles what the screen shows, as it
// does before it paints. The yardstick is a plain loop that splits the same
// lines into words at the same separators and looks each word up in a hash
// set of the keywords, the least any colouring must do. The whole script
// coloured from nothing (a paste of all of it) is measured beside it.
#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/grid_bench_loop.h"
#include "kit/wx/syntax_edit.h"
#include "qv_orbisk/formula/editor/formula_tree_model.h"
#include "qv_orbisk/formula/function_catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<FormulaNamespace> Library() {
  std::vector<FormulaNamespace> spaces;
  for (int s = 0; s < 20; ++s) {
    FormulaNamespace space;
    space.name = "Group " + std::to_string(s);
    space.groupType = s % 4 == 3 ? 3 : 0;
    for (int i = 0; i < 100; ++i) {
      FormulaDefinition d;
      d.name = "IND" + std::to_string(s * 100 + i);
      d.fullName = (i % 3 ? "Moving Average of " : "Relative Strength over ") + std::to_string(i);
      d.description = "<p>" + d.fullName + ": a description of some length for the pane.</p>";
      d.code = "X : MA(C, N); Y : REF(X, 1);";
      d.params.emplace_back("N", FormulaParam::kInteger);
      space.definitions.push_back(std::move(d));
    }
    spaces.push_back(std::move(space));
  }
  return spaces;
}

bool Contains(const std::string& text, const std::string& upperFilter) {
  const auto it =
      std::search(text.begin(), text.end(), upperFilter.begin(), upperFilter.end(),
                  [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

void BM_FilterKeystroke(benchmark::State& state) {
  const std::vector<FormulaNamespace> library = Library();
  formula_editor::FormulaTreeServices services;
  services.namespaces = [&library] { return library; };
  services.customScriptPrivilege = [] { return true; };
  formula_editor::FormulaTreeModel model(formula_editor::kIndicatorKind, services);
  const std::vector<std::string> keystrokes{"s", "st", "str", "stre", "r", "", "ind1", "ave"};
  Clock::duration listed{}, plain{};
  std::size_t i = 0, matches = 0;
  for (auto _ : state) {
    const std::string& filter = keystrokes[i++ % keystrokes.size()];
    const auto t0 = Clock::now();
    model.SetFilter(filter);
    const auto t1 = Clock::now();
    std::string upper = filter;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::vector<FormulaNamespace> copy = services.namespaces();
    for (const FormulaNamespace& space : copy)
      for (const FormulaDefinition& d : space.definitions)
        matches += Contains(d.fullName, upper) || Contains(d.name, upper);
    const auto t2 = Clock::now();
    listed += t1 - t0;
    plain += t2 - t1;
    benchmark::DoNotOptimize(model.Items().size());
  }
  benchmark::DoNotOptimize(matches);
  const double n = static_cast<double>(state.iterations());
  state.counters["keystroke_ms"] = std::chrono::duration<double, std::milli>(listed).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["keystroke_vs_plain"] =
      std::chrono::duration<double>(listed).count() / std::chrono::duration<double>(plain).count();
  state.counters["keystroke_vs_budget"] =
      std::chrono::duration<double, std::milli>(listed).count() / n / 5.0;
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

// The program's catalogue when the bench runs from the source tree, else a
// few words of each class.
kit::SyntaxScheme Scheme() {
  FunctionCatalogue catalogue;
  std::ifstream file("orbisk_res/content/text/10072.xml");
  std::stringstream text;
  text << file.rdbuf();
  set_function_catalogue_warning([](const std::string&) {});
  read_function_catalogue(catalogue, text.str());
  if (catalogue.empty())
    catalogue = {{"Price", {{"HIGH", ""}, {"LOW", ""}, {"CLOSE", ""}}, 1},
                 {"Functions", {{"MA(X,N)", ""}, {"REF(X,N)", ""}, {"CROSS(A,B)", ""}}, 2},
                 {"Words", {{"COLORRED", ""}, {"LINETHICK2", ""}}, 3}};
  kit::SyntaxScheme scheme;
  scheme.separators = " \t:;=+/*-()&|,<>";
  scheme.quote = '\'';
  for (const KeywordClass& keywordClass : build_keyword_classes(catalogue))
    scheme.classes.push_back({keywordClass.colour, keywordClass.keywords});
  return scheme;
}

std::string Script(int lines) {
  static const char* const kLines[] = {
      "MID: (HIGH+LOW)/2, COLORRED;",
      "FAST := MA(CLOSE, N1); SLOW := MA(CLOSE, N2);",
      "UP: CROSS(FAST, SLOW), LINETHICK2; 'a cross upwards'",
      "X := IF(CLOSE > REF(CLOSE, 1), HIGH - LOW, 0) * VOL / 1000;",
      "",
  };
  std::string text;
  for (int i = 0; i < lines; ++i) (text += kLines[i % 5]) += '\n';
  return text;
}

// The editor in a shown frame with the script, scrolled to its middle.
struct EditorFixture {
  EditorFixture() {
    frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    editor = new kit::SyntaxEdit(frame, wxID_ANY);
    frame->GetSizer()->Add(editor, 1, wxEXPAND);
    frame->Show();
    frame->Layout();
    scheme = Scheme();
    editor->SetScheme(scheme);
    editor->SetText(Script(kLines));
    editor->ScrollToRow(kLines / 2 - 10);
    for (const auto& wordClass : scheme.classes)
      for (const std::string& word : wordClass.words) words.insert(word);
  }
  ~EditorFixture() { frame->Destroy(); }
  static constexpr int kLines = 2000;
  wxFrame* frame;
  kit::SyntaxEdit* editor;
  kit::SyntaxScheme scheme;
  std::unordered_set<std::string> words;
};
std::unique_ptr<EditorFixture> g_editor;

// Types one character in row 1000 (and takes it out again on every second
// call, so the text keeps its length) and styles what the screen shows.
[[gnu::noinline]] void ColourAfterKeystroke(kit::SyntaxEdit& editor, int i) {
  wxStyledTextCtrl& ctrl = editor.Control();
  const int row = EditorFixture::kLines / 2;
  const int at = ctrl.PositionFromLine(row - 1) + 6;
  if (i % 2 == 0)
    ctrl.InsertText(at, "S");
  else
    ctrl.DeleteRange(at, 1);
  const int last = ctrl.GetFirstVisibleLine() + ctrl.LinesOnScreen() + 1;
  ctrl.Colourise(ctrl.GetEndStyled(), ctrl.GetLineEndPosition(last));
}

// The yardstick over the same rows: words split at the separators, each
// looked up in a hash set.
[[gnu::noinline]] std::size_t PlainScan(const EditorFixture& fixture, int first, int last) {
  wxStyledTextCtrl& ctrl = fixture.editor->Control();
  bool separator[256] = {};
  for (unsigned char c : fixture.scheme.separators) separator[c] = true;
  separator[static_cast<unsigned char>('\n')] = true;
  std::size_t found = 0;
  std::string word;
  for (int line = first; line <= last; ++line) {
    const int from = ctrl.PositionFromLine(line);
    const int length = ctrl.GetLineEndPosition(line) - from;
    const char* text = ctrl.GetRangePointer(from, length);
    for (int k = 0; k <= length; ++k) {
      if (k < length && !separator[static_cast<unsigned char>(text[k])]) {
        word += text[k];
        continue;
      }
      found += !word.empty() && fixture.words.count(word);
      word.clear();
    }
  }
  return found;
}

void BM_ScriptKeystroke(benchmark::State& state) {
  if (!g_editor) g_editor = std::make_unique<EditorFixture>();
  kit::SyntaxEdit& editor = *g_editor->editor;
  wxStyledTextCtrl& ctrl = editor.Control();
  ctrl.Colourise(0, -1);
  Clock::duration coloured{}, plain{};
  std::size_t found = 0;
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ColourAfterKeystroke(editor, i++);
    const auto t1 = Clock::now();
    const int first = ctrl.GetFirstVisibleLine();
    found += PlainScan(*g_editor, first, first + ctrl.LinesOnScreen() + 1);
    const auto t2 = Clock::now();
    coloured += t1 - t0;
    plain += t2 - t1;
  }
  benchmark::DoNotOptimize(found);
  const double n = static_cast<double>(state.iterations());
  state.counters["keystroke_ms"] = std::chrono::duration<double, std::milli>(coloured).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["keystroke_vs_plain"] = std::chrono::duration<double>(coloured).count() /
                                         std::chrono::duration<double>(plain).count();
  state.counters["keystroke_vs_budget"] =
      std::chrono::duration<double, std::milli>(coloured).count() / n / 5.0;
}
BENCHMARK(BM_ScriptKeystroke)->Unit(benchmark::kMillisecond);

// All 2,000 lines coloured from nothing, against the plain loop over all.
[[gnu::noinline]] void ColourAll(kit::SyntaxEdit& editor) {
  wxStyledTextCtrl& ctrl = editor.Control();
  ctrl.StartStyling(0);
  ctrl.SetStyling(ctrl.GetLength(), 0);
  ctrl.StartStyling(0);  // everything is to be styled again
  ctrl.Colourise(0, -1);
}

void BM_ScriptColourAll(benchmark::State& state) {
  if (!g_editor) g_editor = std::make_unique<EditorFixture>();
  Clock::duration coloured{}, plain{};
  std::size_t found = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    ColourAll(*g_editor->editor);
    const auto t1 = Clock::now();
    found += PlainScan(*g_editor, 0, EditorFixture::kLines);
    const auto t2 = Clock::now();
    coloured += t1 - t0;
    plain += t2 - t1;
  }
  benchmark::DoNotOptimize(found);
  const double n = static_cast<double>(state.iterations());
  state.counters["all_ms"] = std::chrono::duration<double, std::milli>(coloured).count() / n;
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plain).count() / n;
  state.counters["all_vs_plain"] = std::chrono::duration<double>(coloured).count() /
                                   std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_ScriptColourAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInEventLoop(argc, argv, "formula_tree_bench", [] { g_editor.reset(); });
}
