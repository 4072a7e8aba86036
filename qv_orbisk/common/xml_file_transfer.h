// Moving an XML document's text between a file and memory. Loading finds the
// file's encoding (byte-order mark, declared encoding, first character, or a
// UTF-8 test of the bytes) and converts to the program's UTF-8; saving picks
// the encoding the same way, converts, and writes a temporary file that is
// renamed into place, so that a failed save never leaves half a file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace xml {

// The encoding an XML declaration or an HTML meta Content-Type names, or empty.
std::string find_declared_encoding(std::string_view text);

// Whole-file transfers. flags carries the document flags in and the mark of
// the file out; result receives the entries of the transfer.
bool read_file_text(const std::string& path, std::string& text, std::string& result, int& flags,
                    std::string* encoding = nullptr);
bool write_file_text(const std::string& path, std::string_view text, std::string& result,
                     int& flags, std::string* encoding = nullptr);

}  // namespace xml

// One load or one save.
class XmlFileTransfer {
 public:
  static constexpr int read_bit = 0x10;
  static constexpr int write_bit = 0x20;

  explicit XmlFileTransfer(int flags) : flags_(flags) {}
  ~XmlFileTransfer();
  XmlFileTransfer(const XmlFileTransfer&) = delete;
  XmlFileTransfer& operator=(const XmlFileTransfer&) = delete;

  bool open(const std::string& path, std::string_view text_to_write = {});
  bool read_text(std::string& text);
  bool write_text(std::string_view text);
  bool close();

  const std::string& result() const { return result_; }
  int flags() const { return flags_; }
  const std::string& encoding() const { return encoding_; }
  void set_encoding(std::string encoding) { encoding_ = std::move(encoding); }
  bool opened() const { return opened_; }

 private:
  bool report_file_error(int error_number);
  bool read_raw(std::string& bytes);
  bool write_raw(std::string_view bytes);

  std::string result_;
  int flags_ = 0;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temp_path_;
  long long file_length_ = 0;
  long long position_ = 0;
  int unit_size_ = 1;
  std::string encoding_;
  bool opened_ = false;
};
