/*
 * Makes a short-lived key and certificate by running openssl through the shell.
 */
#include "testing/test_certificate.h"

#include <cstdlib>
#include <string>

namespace qv::testing {

bool MakeTestCertificate(const std::filesystem::path& folder) {
  // With -nodes the key has no passphrase, so it loads without a prompt.
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
      "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace qv::testing
