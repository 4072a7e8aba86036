// dllwarden: checks that the libraries named in "list_of_dll_files.txt" (in the
// current folder) can be loaded, logs its progress to standard output and lists
// the libraries that failed in one message box. Takes no arguments; exits 0.
#include <unistd.h>

#include <iostream>

#include "dllwarden/dll_check.h"
#include "dllwarden/library_system.h"
#include "dllwarden/log_writer.h"
#include "dllwarden/message_box.h"

int main(int /*argc*/, char** argv) {
  using namespace dllwarden;
  DlopenLibrarySystem system(LibraryLocator::from_system());
  LogWriter log(std::cout, isatty(STDOUT_FILENO) == 1);
  const char* program = argv[0] != nullptr ? argv[0] : "dllwarden";
  run_dll_check(kListFileName, system, log,
                [program](const std::string& caption, const std::string& text) {
                  show_error_box(caption, text, program, std::cerr);
                });
  return 0;
}
