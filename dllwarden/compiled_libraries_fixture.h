// Small shared libraries compiled by the tests into a temporary folder:
//   lib/libgood.so     loads
//   lib/libneedy.so    needs libabsent.so, libmid1.so and libmid2.so; both of
//                      those need libabsent.so too, which is not in lib/
//   lib/libcyca.so and lib/libcycb.so need each other; libcycb.so also needs
//                      libabsent.so
//   lib/libcorrupt.so  the first bytes of libgood.so
// Libraries in lib/ find each other through their DT_RUNPATH "$ORIGIN".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dllwarden::testing {

class CompiledLibraries {
 public:
  CompiledLibraries();
  ~CompiledLibraries();
  CompiledLibraries(const CompiledLibraries&) = delete;
  CompiledLibraries& operator=(const CompiledLibraries&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The folder the libraries are loaded from.
  std::filesystem::path lib() const { return root_ / "lib"; }
  std::string path(const std::string& file) const { return (lib() / file).string(); }

 private:
  void compile(const std::filesystem::path& out, const std::string& soname,
               const std::vector<std::string>& link);

  std::filesystem::path root_;
};

// Makes an empty temporary folder; removed by the caller.
std::filesystem::path make_temp_folder();

}  // namespace dllwarden::testing
