// A settings file of any bytes: every key that reads is kept by a save, and a
// file that does not read whole is never written over (its bytes stay where
// they are until they are kept aside, and then they are kept unchanged). The
// same bytes as the last good copy beside a damaged file are taken only when
// they read whole, and then as the file itself reads.
#include <stdlib.h>
#include <unistd.h>

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "kit/wx/profile_store.h"

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::pair<std::string, std::string>, std::string>;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every value the store gives through its own names, section by section (a
// name the store refuses to take is not one that reads).
void Collect(const kit::ProfileStore& store, const std::string& section, Values& values,
             int depth = 0) {
  if (depth > 64) return;
  try {
    for (const std::string& key : store.GetKeys(section)) {
      try {
        if (auto value = store.ReadString(section, key)) values[{section, key}] = *value;
      } catch (const std::invalid_argument&) {
      }
    }
    for (const std::string& group : store.GetSections(section))
      Collect(store, section.empty() ? group : section + "/" + group, values, depth + 1);
  } catch (const std::invalid_argument&) {
  }
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    // A toolkit assertion is a fault the fuzzer should see.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond,
                          const wxString& message) {
      std::fprintf(stderr, "wx assertion %s at %s:%d: %s\n", cond.utf8_str().data(),
                   file.utf8_str().data(), line, message.utf8_str().data());
      std::abort();
    });
    char name[] = "/tmp/profile_store_fuzz.XXXXXX";
    Check(::mkdtemp(name) != nullptr);
    return fs::path(name);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using State = kit::ProfileStore::ReadState;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const auto& entry : fs::directory_iterator(Folder())) fs::remove_all(entry.path());
  const fs::path file = Folder() / "settings.ini";
  std::ofstream(file, std::ios::binary) << input;

  Values before;
  bool whole = false;
  {
    kit::ProfileStore store(file);
    const State state = store.GetReadState();
    whole = state == State::kWhole;
    Collect(store, "", before);
    if (state == State::kWhole) {
      store.WriteString("Fuzz", "Saved", "yes");
      Check(store.Flush());
    } else {
      // Nothing of it is taken, and nothing is written over it.
      Check(state == State::kDamaged);
      Check(before.empty() && !store.SavesToFile() && !store.GetReadProblem().empty());
      store.WriteString("Fuzz", "Saved", "yes");
      Check(!store.Flush());
      Check(Bytes(file) == input);
      const fs::path aside = store.KeepDamagedAside();
      Check(!aside.empty() && Bytes(aside) == input);
      Check(store.Flush());
    }
  }
  kit::ProfileStore again(file);
  Check(again.GetReadState() == State::kWhole);
  Values after;
  Collect(again, "", after);
  for (const auto& [name, value] : before) {
    if (name.first == "Fuzz" && name.second == "Saved") continue;
    const auto kept = after.find(name);
    Check(kept != after.end() && kept->second == value);
  }
  Check(again.ReadString("Fuzz", "Saved") == "yes");

  for (const auto& entry : fs::directory_iterator(Folder())) fs::remove_all(entry.path());
  const std::string damaged = "[Login\n";
  std::ofstream(file, std::ios::binary) << damaged;
  kit::ProfileStore store(file);
  std::ofstream(store.GetBackupPath(), std::ios::binary) << input;
  Check(store.GetReadState() == State::kDamaged);
  const auto used = store.UseBackup();
  Check(used.has_value() == whole);
  Values copy;
  Collect(store, "", copy);
  Check(copy == (whole ? before : Values{}));
  Check(Bytes(file) == damaged && Bytes(store.GetBackupPath()) == input);
  return 0;
}
