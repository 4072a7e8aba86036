// The whole check: read the list file, probe every library in it, and show one
// message listing those that failed.
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "dllwarden/library_system.h"
#include "dllwarden/log_writer.h"

namespace dllwarden {

inline constexpr char kListFileName[] = "list_of_dll_files.txt";
inline constexpr char kErrorCaption[] = "Check dll error";
inline constexpr char kProductName[] = "Quorvex Orbisk";
inline constexpr char kMissingListText[] = "Could not find the list of dll files to load.";

// Shows an error message to the user (a message box in the program).
using Reporter = std::function<void(const std::string& caption, const std::string& text)>;

// One name per line; every white-space byte is removed and empty lines skipped.
std::vector<std::string> read_dll_list(std::istream& in);

// The closing message for the libraries that failed, in list order.
std::string failure_message(const std::vector<std::string>& failed);

void run_dll_check(const std::filesystem::path& list_file, LibrarySystem& system, LogWriter& log,
                   const Reporter& report);

}  // namespace dllwarden
