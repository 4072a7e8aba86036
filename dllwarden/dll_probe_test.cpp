#include "dllwarden/dll_probe.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace dllwarden {
namespace {

// A library graph in memory: a name with an entry exists and fails to load
// unless marked as loading; a name without one is a missing file.
class FakeSystem : public LibrarySystem {
 public:
  struct Library {
    bool loads = false;
    std::vector<std::string> needed;
  };

  std::optional<std::string> load(const std::string& name, const SearchScope&) override {
    ++loads;
    auto found = libraries.find(name);
    if (found != libraries.end() && found->second.loads) return std::nullopt;
    return "cannot load " + name;
  }

  std::optional<LibraryFile> examine(const std::string& name, const SearchScope&) override {
    auto found = libraries.find(name);
    if (found == libraries.end()) return std::nullopt;
    return LibraryFile{name, found->second.needed, {}};
  }

  std::map<std::string, Library> libraries;
  int loads = 0;
};

std::string probe(FakeSystem& system, const std::string& name, bool& loaded) {
  std::ostringstream out;
  LogWriter log(out, false);
  ProbeState state;
  loaded = DllProbe(system, log).probe_dll(name, name, {}, 0, state);
  return out.str();
}

// l0 needs l1, ... l(n-1) needs ln; ln is missing.
FakeSystem chain(int n) {
  FakeSystem system;
  for (int i = 0; i < n; ++i)
    system.libraries["l" + std::to_string(i)] = {false, {"l" + std::to_string(i + 1)}};
  return system;
}

TEST(DllProbeTest, ChainsEndBelowTheDepthLimit) {
  struct Case {
    int missing_at;  // depth of the missing library
    bool reported;
  };
  for (const Case& c : {Case{DllProbe::kMaxDepth, true}, Case{DllProbe::kMaxDepth + 1, false}}) {
    SCOPED_TRACE(c.missing_at);
    FakeSystem system = chain(c.missing_at);
    bool loaded = true;
    const std::string log = probe(system, "l0", loaded);
    EXPECT_FALSE(loaded);
    const std::string name = "l" + std::to_string(c.missing_at);
    const std::string line = std::string(2 * (c.missing_at + 1), ' ') + name + " not found!\n";
    EXPECT_EQ(log.ends_with(line), c.reported) << log;
    EXPECT_EQ(system.loads, DllProbe::kMaxDepth + 1);
  }
}

TEST(DllProbeTest, WalksEachFailingFileOnceSoCrossCyclesEnd) {
  // Three failing libraries that all need each other and one missing library:
  // walked path by path, this graph has more paths than could ever be tried.
  FakeSystem system;
  system.libraries["a"] = {false, {"b", "c", "gone"}};
  system.libraries["b"] = {false, {"a", "c", "gone"}};
  system.libraries["c"] = {false, {"a", "b", "gone"}};
  system.libraries["libc"] = {true, {}};
  system.libraries["a"].needed.push_back("libc");
  bool loaded = true;
  const std::string log = probe(system, "a", loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(log,
            "\"a\" Loading... FAILED!\n"
            "  Error: cannot load a!\n"
            "        gone not found!\n");
  EXPECT_LT(system.loads, 20);
}

TEST(DllProbeTest, ListedLibraryThatLoadsIsNotExamined) {
  FakeSystem system;
  system.libraries["ok"] = {true, {"gone"}};
  bool loaded = false;
  EXPECT_EQ(probe(system, "ok", loaded), "\"ok\" Loading... Success!\n");
  EXPECT_TRUE(loaded);
  EXPECT_EQ(system.loads, 1);
}

}  // namespace
}  // namespace dllwarden
