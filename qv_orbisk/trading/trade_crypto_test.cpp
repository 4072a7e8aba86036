/*
 * Compares TradeCipher with the openssl command line, so the expected values come from a second
 * implementation rather than from constants. The fixture's temporary folder passes key material,
 * bodies and ciphertexts to the commands, whose output is read through a pipe. The remaining tests
 * need no command and check sizes, refusals and the Base64 form.
 */
#include "qv_orbisk/trading/trade_crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "testing/temp_folder.h"

namespace trading {
namespace {

constexpr const char* kPassPhrase = "ABCDEFGHIJ0123456789";

// High half of the byte first, as openssl prints it and expects it for -K and -iv: 0x4A gives
// "4a".
std::string hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The standard output of a command, without its last line break.
std::string run(const std::string& command) {
  std::string out;
  // If the pipe cannot be opened the result is empty, and the comparison with a digest or
  // ciphertext then fails.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class TradeCryptoOpenssl : public qv::testing::TempFolderTest {
 protected:
};

TEST_F(TradeCryptoOpenssl, KeyAndVectorAreTheDigestsOfTheUtf16Bytes) {
  // Putting a zero byte after each character gives UTF-16LE only because the pass phrase is plain
  // ASCII. Its 20 characters make the 40 bytes asserted below.
  std::string utf16;
  for (const char c : std::string(kPassPhrase)) {
    utf16 += c;
    utf16 += '\0';
  }
  ASSERT_EQ(utf16.size(), 40u);
  const std::string material = WriteFile("material", utf16);
  const TradeCipher cipher(kPassPhrase);
  // With -r the digest comes first and the file name after it, so only the first 64 hexadecimal
  // digits, or 32 for MD5, are compared.
  EXPECT_EQ(run("openssl dgst -sha256 -r " + material).substr(0, 64),
            hex(cipher.Key().data(), cipher.Key().size()));
  EXPECT_EQ(run("openssl dgst -md5 -r " + material).substr(0, 32),
            hex(cipher.Iv().data(), cipher.Iv().size()));
}

TEST_F(TradeCryptoOpenssl, CiphertextMatchesOpensslForBodiesAroundTheBlockSize) {
  const TradeCipher cipher(kPassPhrase);
  const std::string key = hex(cipher.Key().data(), cipher.Key().size());
  const std::string iv = hex(cipher.Iv().data(), cipher.Iv().size());
  // Lengths 15, 16 and 17 surround the AES block of 16 bytes: padding brings them to 16, 32 and
  // 32. The empty body and one with a two-byte character are covered as well.
  for (const std::string& body :
       {std::string(), std::string("95=alice|96=s3cret|60=20250307 03:04:05.0000"),
        std::string(15, 'x'), std::string(16, 'y'), std::string(17, 'z'),
        std::string("58=caf\xC3\xA9")}) {
    SCOPED_TRACE(body.size());
    const std::string plain = WriteFile("plain", body);
    const std::string expected =
        run("openssl enc -aes-256-cbc -K " + key + " -iv " + iv + " -base64 -A -in " + plain);
    const std::string encrypted = cipher.Encrypt(body);
    EXPECT_EQ(encrypted, expected);
    EXPECT_EQ(encrypted.size() % 4, 0u);
    const std::string cipher_file = WriteFile("cipher", encrypted + "\n");
    // Both sides pass through od -c, which makes each byte visible, so the trimming in run cannot
    // hide a difference in trailing line breaks.
    EXPECT_EQ(run("openssl enc -d -aes-256-cbc -K " + key + " -iv " + iv + " -base64 -A -in " +
                  cipher_file + " | od -An -c | tr -d ' \\n'"),
              run("od -An -c " + plain + " | tr -d ' \\n'"));
    EXPECT_EQ(cipher.Decrypt(encrypted), body);
  }
}

TEST(TradeCrypto, EmptyBodyIsOneBlock) {
  const std::string encrypted = TradeCipher(kPassPhrase).Encrypt("");
  // Padding alone fills one block of 16 bytes, which Base64 writes as 24 characters ending in
  // "==". Two blocks, 32 bytes, give the 44 below.
  EXPECT_EQ(encrypted.size(), 24u);
  EXPECT_EQ(encrypted.substr(22), "==");
  // Sixteen bytes are a whole block of padding more.
  EXPECT_EQ(TradeCipher(kPassPhrase).Encrypt(std::string(16, 'a')).size(), 44u);
}

TEST(TradeCrypto, RefusesWhatDoesNotDecrypt) {
  const TradeCipher cipher(kPassPhrase);
  const TradeCipher other("KLMNOPQRST9876543210");
  const std::string encrypted = cipher.Encrypt("95=alice");
  // Decrypting with another key can by chance end in valid padding, so the test asks only that the
  // original body does not come back.
  EXPECT_NE(other.Decrypt(encrypted), std::optional<std::string>("95=alice"));
  EXPECT_FALSE(cipher.Decrypt("not base64!"));
  EXPECT_FALSE(cipher.Decrypt("QUJD"));  // three bytes: no whole block
  EXPECT_THROW(TradeCipher(""), std::invalid_argument);
  // These two bytes cannot occur in UTF-8, so the conversion fails and the constructor reports it
  // as an invalid argument.
  EXPECT_THROW(TradeCipher("\xFF\xFE"), std::invalid_argument);
}

TEST(TradeCrypto, Base64LineIsTheStandardForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},        {"f", "Zg=="},   {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(encode_base64_line(bytes), text);
  // The 100 bytes become 136 characters, longer than the line length at which the encoder would
  // break by default.
  EXPECT_EQ(encode_base64_line(std::string(100, '\xFF')).find('\n'), std::string::npos);
}

}  // namespace
}  // namespace trading
