// Any crash report an earlier run left (or a damaged one): read without
// crashing, as readable lines, one a stack frame.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/crash_handler.h"
#include "testing/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = qv::testing::FuzzInputFile(data, size, ".dmp");
  const auto text = kit::CrashHandler::ReadPendingReport(path);
  if (!text || text->empty() || (text->front() != '#' && *text != "(no stack frames)\n"))
    std::abort();
  if (text->back() != '\n') std::abort();
  return 0;
}
