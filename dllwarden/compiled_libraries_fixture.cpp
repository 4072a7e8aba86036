#include "dllwarden/compiled_libraries_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace dllwarden::testing {
namespace {

namespace fs = std::filesystem;

// args must not be empty. The pointers in argv lead into args, which outlives the call.
void run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; _exit skips the exit handlers and buffers copied from the
    // parent, which then sees status 127.
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("fixture command failed: " + args.front() + " ... " + args.back());
}

}  // namespace

fs::path make_temp_folder() { return fs::canonical(qv::testing::MakeTempFolder("dllwarden")); }

CompiledLibraries::CompiledLibraries() : root_(make_temp_folder()) {
  const fs::path stubs = root_ / "stubs";
  fs::create_directories(stubs);
  fs::create_directories(lib());
  std::ofstream(root_ / "f.c") << "int fixture_function(void) { return 1; }\n";

  // Link-time stand-ins: libabsent.so never reaches lib/, and the first
  // libcyca.so only lets libcycb.so be linked before the real one exists.
  compile(stubs / "libabsent.so", "libabsent.so", {});
  compile(stubs / "libcyca.so", "libcyca.so", {});
  const std::string from_stubs = "-L" + stubs.string();
  const std::string from_lib = "-L" + lib().string();

  compile(lib() / "libgood.so", "libgood.so", {});
  compile(lib() / "libmid1.so", "libmid1.so", {from_stubs, "-labsent"});
  compile(lib() / "libmid2.so", "libmid2.so", {from_stubs, "-labsent"});
  compile(lib() / "libneedy.so", "libneedy.so",
          {from_lib, from_stubs, "-labsent", "-lmid1", "-lmid2"});
  compile(lib() / "libcycb.so", "libcycb.so", {from_stubs, "-lcyca", "-labsent"});
  // Closes the cycle: libcycb.so recorded only the soname libcyca.so, so at load time its run path
  // leads to this file and not to the stub.
  compile(lib() / "libcyca.so", "libcyca.so", {from_lib, "-lcycb"});

  // A library cut short after its first 100 bytes.
  qv::testing::WriteWholeFile(lib() / "libcorrupt.so",
                              qv::testing::ReadWholeFile(lib() / "libgood.so").substr(0, 100));
}

CompiledLibraries::~CompiledLibraries() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  fs::remove_all(root_, error);
}

void CompiledLibraries::compile(const fs::path& out, const std::string& soname,
                                const std::vector<std::string>& link) {
  // f.c uses nothing from the linked libraries, so --no-as-needed is what keeps their needed
  // entries. No shell is involved, so $ORIGIN reaches the linker as written.
  std::vector<std::string> args = {DLLWARDEN_TEST_CC,
                                   "-shared",
                                   "-fPIC",
                                   "-o",
                                   out.string(),
                                   (root_ / "f.c").string(),
                                   "-Wl,--no-as-needed",
                                   "-Wl,--enable-new-dtags",
                                   "-Wl,-rpath,$ORIGIN",
                                   "-Wl,-soname," + soname};
  args.insert(args.end(), link.begin(), link.end());
  run(args);
}

}  // namespace dllwarden::testing
