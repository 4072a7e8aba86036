/*
 * Moves text between files and the program, finding or applying the encoding and recording each
 * step as result entries. A transfer runs open, then read_text or write_text, then close; opening
 * settles encoding, unit size and start position, which the later steps use. Each of these steps
 * clears the transfer's result first, so the wrapper functions gather the entries after each call.
 * Saving fills a temporary file beside the target and renames it on close. The document's load and
 * save sit on top and hand their flags through.
 */
#include "qv_orbisk/common/xml_file_transfer.h"

#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_markup_scanner.h"
#include "qv_orbisk/common/xml_result_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {
constexpr int mark_flags =
    XmlDocument::utf8_bom | XmlDocument::utf16le_bom | XmlDocument::utf16be_bom;
constexpr int utf16_flags = XmlDocument::utf16le_bom | XmlDocument::utf16be_bom;

// A mark's length also tells the unit size: the two-byte marks mean UTF-16 and units of two bytes.
struct Mark {
  std::string_view bytes;
  const char* encoding;
  int flag;
};

// Byte-order marks in the order they are tried.
constexpr Mark marks[] = {
    {"\xEF\xBB\xBF", "UTF-8", XmlDocument::utf8_bom},
    {"\xFF\xFE", "UTF-16LE", XmlDocument::utf16le_bom},
    {"\xFE\xFF", "UTF-16BE", XmlDocument::utf16be_bom},
};

bool iequals(std::string_view a, std::string_view b) { return xml::same_name(a, b, true); }

// Swaps the bytes of each pair in place; an odd last byte stays as it is.
void swap_units(std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Returns the value as written, with references not decoded. The found flag tells an empty value
// from a missing attribute.
std::string raw_attribute(const xml::MarkupScanner& scanner, std::size_t from, std::size_t limit,
                          std::string_view name, bool& found) {
  found = false;
  const std::string_view text = scanner.text();
  for (const xml::AttributeSpan& a : scanner.scan_attributes(from, limit).attributes) {
    if (iequals(text.substr(a.name_start, a.name_end - a.name_start), name)) {
      found = true;
      return std::string(text.substr(a.value_start, a.value_end - a.value_start));
    }
  }
  return {};
}
}  // namespace

namespace xml {

// Looks for the encoding in the XML declaration or, for HTML, in a meta element of the head.
// Returns an empty string when none is declared before the text ends, a syntax error occurs or the
// head closes. Callers may pass just the beginning of a file.
std::string find_declared_encoding(std::string_view text) {
  MarkupScanner scanner(text);
  XmlToken token;
  bool html = false;
  while (true) {
    const int kind = scanner.next_token(token);
    if (kind == token_end_of_text || kind == token_syntax_error) return {};
    const std::size_t end = token.start + token.length;
    if (kind == token_processing_instruction) {
      // Counts as the declaration only at the very start of the text; 2 skips the "<?", and the
      // end is moved back over "?>".
      if (token.start == 0 && iequals(scanner.scan_word(2), "xml")) {
        bool found = false;
        return raw_attribute(scanner, 2, end >= 2 ? end - 2 : end, "encoding", found);
      }
    } else if (kind == token_start_tag) {
      const std::string_view name = scanner.scan_word(token.start + 1);
      if (!html) {
        // Any other first element means there is no HTML head to search, so the scan stops at
        // once.
        if (!iequals(name, "html")) return {};
        html = true;
      } else if (iequals(name, "meta")) {
        bool found = false;
        const std::string equiv =
            raw_attribute(scanner, token.start + 1, end - 1, "http-equiv", found);
        if (!iequals(equiv, "Content-Type")) continue;
        const std::string content =
            raw_attribute(scanner, token.start + 1, end - 1, "content", found);
        if (!found) return {};
        // The word after the words "charset" and "=".
        const MarkupScanner words(content);
        // State 1 means "charset" was just read, state 2 that "=" followed it, and the next word
        // is then the answer. Any other word sets the state back to 0, so "charset" without "="
        // doesn't count.
        int state = 0;
        std::size_t p = 0;
        while (true) {
          const std::string_view w = words.scan_word(p);
          if (w.empty()) return {};
          // The word is a view into content, so the pointer difference gives its offset; adding
          // its size moves on behind it.
          p = static_cast<std::size_t>(w.data() - content.data()) + w.size();
          if (state == 2) return std::string(w);
          state = (state == 0 && iequals(w, "charset")) ? 1 : (state == 1 && w == "=") ? 2 : 0;
        }
      }
    } else if (kind == token_end_tag) {
      if (iequals(scanner.scan_word(token.start + 2), "head")) return {};
    }
  }
}

// The flags go in and out: they change only if the file was opened, and are taken after close so
// that the read and write bits are gone. On failure the text is emptied, but result and encoding
// are still filled in.
bool read_file_text(const std::string& path, std::string& text, std::string& result, int& flags,
                    std::string* encoding) {
  XmlFileTransfer transfer(flags);
  if (encoding) transfer.set_encoding(*encoding);
  bool ok = transfer.open(path);
  result = transfer.result();
  if (ok) {
    ok = transfer.read_text(text);
    result += transfer.result();
  }
  if (transfer.opened()) {
    transfer.close();
    result += transfer.result();
    flags = transfer.flags();
  }
  if (encoding) *encoding = transfer.encoding();
  if (!ok) text.clear();
  return ok;
}

bool write_file_text(const std::string& path, std::string_view text, std::string& result,
                     int& flags, std::string* encoding) {
  XmlFileTransfer transfer(flags);
  if (encoding) transfer.set_encoding(*encoding);
  bool ok = transfer.open(path, text);
  result = transfer.result();
  if (ok) {
    ok = transfer.write_text(text);
    result += transfer.result();
  }
  if (transfer.opened()) {
    // The save only counts once the file is complete and in place.
    if (!transfer.close()) ok = false;
    result += transfer.result();
    flags = transfer.flags();
  }
  if (encoding) *encoding = transfer.encoding();
  return ok;
}

}  // namespace xml

// Cleans up after a transfer that was not closed. Once the rename has succeeded temp_path_ is
// empty, so the saved file is not touched.
XmlFileTransfer::~XmlFileTransfer() {
  if (file_) std::fclose(file_);
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
}

// Returns false so that callers can report and leave in one statement. The message is cut at its
// first line break and to 99 characters.
bool XmlFileTransfer::report_file_error(int error_number) {
  std::string message = error_number ? std::strerror(error_number) : "";
  const std::size_t cut = message.find_first_of("\r\n");
  if (cut != std::string::npos) message.resize(cut);
  if (message.size() > 99) message.resize(99);
  xml::add_result_entry(result_, "file_error", message, xml::result_msg | xml::result_n,
                        error_number);
  return false;
}

bool XmlFileTransfer::open(const std::string& path, std::string_view text_to_write) {
  result_.clear();
  path_ = path;
  unit_size_ = 1;
  // Reading is the default: it is chosen when the read bit is set or when neither bit is.
  if (flags_ & read_bit || !(flags_ & write_bit)) {
    flags_ |= read_bit;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return report_file_error(errno);
    // Set before the remaining checks, so that a failure in them still leads the wrapper to close
    // the file.
    opened_ = true;
    struct stat info {};
    // On Linux fopen can open a directory for reading, and the error would only appear later, so
    // it is reported here.
    if (::fstat(::fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
      return report_file_error(EISDIR);
    }
    if (std::fseek(file_, 0, SEEK_END) != 0) return report_file_error(errno);
    file_length_ = std::ftell(file_);
    if (file_length_ < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return report_file_error(errno);
    // Keeps the file just under 4 GiB, since the element records hold offsets and lengths in 32
    // bits.
    if (file_length_ >= 0xFFFFFF00LL) return report_file_error(EFBIG);
    std::string head(static_cast<std::size_t>(std::min<long long>(file_length_, 1024)), '\0');
    position_ = 0;
    // An empty file has nothing to examine, so the encoding and mark flags stay as they were
    // given.
    if (head.empty()) return true;
    if (std::fread(head.data(), 1, head.size(), file_) != head.size()) {
      return report_file_error(std::ferror(file_) ? errno : EIO);
    }
    // The marks found in this file replace those of an earlier load.
    flags_ &= ~mark_flags;
    for (const Mark& m : marks) {
      if (head.compare(0, m.bytes.size(), m.bytes) == 0) {
        flags_ |= m.flag;
        encoding_ = m.encoding;
        if (m.bytes.size() == 2) unit_size_ = 2;
        // Starts the text behind the mark, so the mark never becomes part of the document.
        position_ = static_cast<long long>(m.bytes.size());
        break;
      }
    }
    // Reading the head has moved the file position, so it is set back to where the text begins.
    if (std::fseek(file_, position_, SEEK_SET) != 0) return report_file_error(errno);
    if (flags_ & mark_flags) {
      xml::add_result_entry(result_, "bom");
    } else {
      encoding_ = xml::find_declared_encoding(std::string_view(head.c_str()));
      // Text that starts with "<" but declares nothing is taken as UTF-8, the XML default. For
      // anything else the encoding stays empty, which makes read_text look at the bytes.
      if (encoding_.empty() && head[0] == '<') encoding_ = "UTF-8";
    }
    return true;
  }

  // Writing goes to a new file beside the target, renamed into place on close.
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  std::random_device random;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_path_ = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(random());
    // O_EXCL refuses a name that exists, so no other file is overwritten; only that error leads to
    // another attempt with a new random name.
    fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    // No file was created under this name, so the destructor must not try to remove it.
    temp_path_.clear();
    return report_file_error(error);
  }
  // The new file takes over the permission bits of the one it will replace; otherwise it would get
  // the default ones.
  if (exists) ::fchmod(fd, target.st_mode & 07777);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    // Saved first, because closing the descriptor may change errno.
    const int error = errno;
    ::close(fd);
    return report_file_error(error);
  }
  opened_ = true;
  file_length_ = 0;
  if ((flags_ & XmlDocument::append_file) && exists) {
    // Appending keeps what the file held: it is copied to the new file first.
    std::FILE* old = std::fopen(path.c_str(), "rb");
    if (!old) return report_file_error(errno);
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, old)) > 0) {
      if (std::fwrite(buffer, 1, n, file_) != n) {
        const int error = errno;
        std::fclose(old);
        return report_file_error(error);
      }
      file_length_ += static_cast<long long>(n);
    }
    const bool failed = std::ferror(old) != 0;
    std::fclose(old);
    if (failed) return report_file_error(EIO);
  }
  position_ = file_length_;
  for (const Mark& m : marks) {
    if (!(flags_ & m.flag)) continue;
    encoding_ = m.encoding;
    if (m.bytes.size() == 2) unit_size_ = 2;
    // A mark belongs at the start of a file only, so none is written when appending to existing
    // content.
    if (file_length_ == 0) {
      if (std::fwrite(m.bytes.data(), 1, m.bytes.size(), file_) != m.bytes.size()) {
        return report_file_error(errno);
      }
      xml::add_result_entry(result_, "bom");
    }
    return true;
  }
  encoding_ = xml::find_declared_encoding(text_to_write);
  if (encoding_.empty()) encoding_ = "UTF-8";
  return true;
}

// Reads from position_ to the end of the file and leaves whole, non-NUL units, with big-endian
// pairs swapped.
bool XmlFileTransfer::read_raw(std::string& bytes) {
  const long long count = file_length_ - position_;
  bytes.assign(static_cast<std::size_t>(count), '\0');
  if (count > 0 && std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return report_file_error(std::ferror(file_) ? errno : EIO);
  }
  const std::size_t unit = static_cast<std::size_t>(unit_size_);
  // Drops an incomplete last unit: 5 bytes of UTF-16 become 4.
  bytes.resize(bytes.size() / unit * unit);
  const long long units = static_cast<long long>(bytes.size() / unit);
  xml::add_result_entry(result_, "read", encoding_, xml::result_encoding | xml::result_length,
                        units);
  // NUL units carry nothing and would end the text for many callers.
  std::size_t out = 0;
  long long removed = 0;
  for (std::size_t i = 0; i < bytes.size(); i += unit) {
    // A unit is dropped only if all its bytes are zero. In UTF-16LE the bytes 41 00 00 00 42 00
    // become 41 00 42 00 with one removed; testing single bytes would destroy the 00 halves of
    // ordinary letters. The length recorded above still counts the removed units.
    bool zero = true;
    for (std::size_t k = 0; k < unit; ++k) zero = zero && bytes[i + k] == '\0';
    if (zero) {
      ++removed;
      continue;
    }
    for (std::size_t k = 0; k < unit; ++k) bytes[out++] = bytes[i + k];
  }
  bytes.resize(out);
  if (removed) xml::add_result_entry(result_, "nulls_removed", nullptr, xml::result_count, removed);
  if (unit == 2 && (flags_ & XmlDocument::utf16be_bom)) {
    swap_units(bytes);
    xml::add_result_entry(result_, "endian_swap");
  }
  return true;
}

// Takes one of three ways: UTF-16 is converted, text whose encoding needs no change or is unknown
// is read directly, and other encodings are converted after reading.
bool XmlFileTransfer::read_text(std::string& text) {
  result_.clear();
  text.clear();
  if (file_length_ - position_ <= 0) {
    xml::add_result_entry(result_, "read", encoding_, xml::result_encoding | xml::result_length, 0);
    return true;
  }
  // Records the length after conversion; the loss can be asked for only once the conversion has
  // run.
  auto convert_from = [&](std::string_view source, std::string_view encoding) {
    const TextConverter converter("", encoding);
    text = converter.convert(source);
    xml::add_result_entry(result_, "converted_to", "", xml::result_encoding | xml::result_length,
                          static_cast<long long>(text.size()));
    if (converter.loss()) xml::add_result_entry(result_, "conversion_loss");
  };
  std::string bytes;
  if (flags_ & utf16_flags) {
    if (!read_raw(bytes)) return false;
    convert_from(bytes, "UTF-16");
    return true;
  }
  const bool detect = encoding_.empty();
  if (detect || !encodings_differ("", encoding_)) {
    if (!read_raw(text)) return false;
    if (detect) {
      std::size_t high = 0;
      const bool valid = is_valid_utf8(std::string_view(text).substr(0, text.find('\0')),
                                       Utf8Check::shape_only, &high);
      // Plain ASCII is valid UTF-8 too but proves nothing, so at least one byte of 0x80 or above
      // is required before the encoding is named.
      if (valid && high > 0) {
        encoding_ = "UTF-8";
        xml::add_result_entry(result_, "read", encoding_,
                              xml::result_encoding | xml::result_update);
        // The program's text is UTF-8 already: converting is only needed
        // where the two encodings differ.
        if (encodings_differ("", encoding_)) {
          bytes.swap(text);
          convert_from(bytes, encoding_);
        }
      }
      xml::add_result_entry(result_, "utf8_detection");
    }
    return true;
  }
  if (!read_raw(bytes)) return false;
  convert_from(bytes, encoding_);
  return true;
}

// Lengths are recorded in units, not bytes: 10 bytes of UTF-16 count as 5.
bool XmlFileTransfer::write_raw(std::string_view bytes) {
  std::string swapped;
  if (unit_size_ == 2 && (flags_ & XmlDocument::utf16be_bom)) {
    swapped.assign(bytes);
    swap_units(swapped);
    // The view now points into the local copy, which therefore has to live until the write is
    // done.
    bytes = swapped;
    xml::add_result_entry(result_, "endian_swap");
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return report_file_error(errno);
  }
  xml::add_result_entry(
      result_, "write", encoding_, xml::result_encoding | xml::result_length,
      static_cast<long long>(bytes.size() / static_cast<std::size_t>(unit_size_)));
  return true;
}

bool XmlFileTransfer::write_text(std::string_view text) {
  result_.clear();
  if (text.empty()) {
    xml::add_result_entry(result_, "write", encoding_, xml::result_encoding | xml::result_length,
                          0);
    return true;
  }
  if (flags_ & utf16_flags) {
    const std::string units = TextConverter("UTF-16", "").convert(text);
    // Gives the length before conversion; write_raw adds the length after it.
    xml::add_result_entry(result_, "converted_from", "", xml::result_encoding | xml::result_length,
                          static_cast<long long>(text.size()));
    return write_raw(units);
  }
  if (!encodings_differ(encoding_, "")) return write_raw(text);
  const TextConverter converter(encoding_, "");
  const std::string out = converter.convert(text);
  xml::add_result_entry(result_, "converted_from", "", xml::result_encoding | xml::result_length,
                        static_cast<long long>(text.size()));
  if (converter.loss()) xml::add_result_entry(result_, "conversion_loss");
  return write_raw(out);
}

bool XmlFileTransfer::close() {
  result_.clear();
  bool ok = true;
  if (file_) {
    const bool writing = (flags_ & write_bit) != 0;
    // Data still in buffers could fail to reach the disk after the rename, so it is flushed and
    // synced first, and an error counts as a failed close.
    if (writing && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) {
      ok = report_file_error(errno);
    }
    // The stream is closed even after a failed flush, but the first error is the one reported.
    if (std::fclose(file_) != 0 && ok) ok = report_file_error(errno);
    file_ = nullptr;
    if (writing && ok) {
      if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        ok = report_file_error(errno);
      } else {
        temp_path_.clear();
      }
    }
  }
  // Appending applies to one transfer only, so its flag is cleared along with the direction bits.
  flags_ &= ~(read_bit | write_bit | XmlDocument::append_file);
  return ok;
}

bool XmlDocument::load_file(const std::string& path) {
  int flags = flags_;
  const bool ok = xml::read_file_text(path, text_, result_, flags, nullptr);
  flags_ = flags;
  if (!ok) text_.clear();
  // Parsing also runs after a failed read, so that the element tree matches the emptied text and
  // not the previous document.
  parse();
  return ok && is_well_formed();
}

bool XmlDocument::save_file(const std::string& path) {
  int flags = flags_ | XmlFileTransfer::write_bit;
  const bool ok = xml::write_file_text(path, text_, result_, flags, nullptr);
  // When the file could not be opened the flags come back unchanged, so the write bit is removed
  // here; left in, it would turn a later load into a write.
  flags_ = flags & ~XmlFileTransfer::write_bit;
  return ok;
}
