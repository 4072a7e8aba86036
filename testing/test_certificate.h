#pragma once

// A self-signed certificate for HTTPS tests on loopback.
#include <filesystem>

namespace qv::testing {

// Writes "key.pem" and "cert.pem" (valid for 127.0.0.1, two days) into the
// folder with the system's openssl; false when openssl could not make them.
bool MakeTestCertificate(const std::filesystem::path& folder);

}  // namespace qv::testing
