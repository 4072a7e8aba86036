#pragma once

// Where the build put the files tests use (the resource bundle, the program,
// the stand-ins, the screenshot folder). They are looked up at run time in
// the build folder's "qv_test_paths.txt" rather than compiled in, so that
// object files carry no path of the machine that built them and a second
// checkout's build is served from the compiler cache.
#include <filesystem>
#include <string>

namespace qv::testing {

// The path the build gave `key` ("resource_bundle", "program",
// "data_server_program", "quote_client", "screenshot_dir",
// "indicator_document", "private_keyring"). The table is found beside the running executable or
// in a folder above it. Throws std::runtime_error naming the key when the
// table or the key is missing.
std::filesystem::path BuildPath(const std::string& key);

}  // namespace qv::testing
