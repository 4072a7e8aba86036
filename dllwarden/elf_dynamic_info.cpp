/*
 * Extracts the needed libraries and run paths from an ELF image without loading it.
 * parse_elf_dynamic checks the identification bytes, picks the 32- or 64-bit layout, collects the
 * segments from the program headers, and walks the dynamic table. The names are resolved last,
 * through the string table, whose virtual address must first be mapped to a file offset. Reads go
 * through ImageReader, which refuses ranges outside the image.
 */
#include "dllwarden/elf_dynamic_info.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>

namespace dllwarden {
namespace {

// Bounds-checked reads of little- or big-endian words from the image.
class ImageReader {
 public:
  ImageReader(std::span<const std::byte> image, bool big_endian)
      : image_(image), big_endian_(big_endian) {}

  std::size_t size() const { return image_.size(); }

  // True when [offset, offset + length) lies inside the image.
  bool covers(std::uint64_t offset, std::uint64_t length) const {
    // Written with a subtraction because offset + length could wrap: 2^64 - 1 plus 2 would give 1
    // and seem to fit.
    return offset <= image_.size() && length <= image_.size() - offset;
  }

  // Returns false and leaves out unchanged when the word does not fit in the image.
  bool word(std::uint64_t offset, unsigned width, std::uint64_t& out) const {
    if (!covers(offset, width)) return false;
    out = 0;
    for (unsigned i = 0; i < width; ++i) {
      // Takes the most significant byte first: little-endian bytes 34 12 are read from index 1
      // down, giving 0x12 and then 0x1234.
      unsigned index = big_endian_ ? i : width - 1 - i;
      out = (out << 8) | std::to_integer<std::uint64_t>(image_[offset + index]);
    }
    return true;
  }

  // The zero-terminated text at offset, which must end before limit.
  std::optional<std::string> text(std::uint64_t offset, std::uint64_t limit) const {
    // limit is exclusive and may not pass the end of the image, which keeps the scan below in
    // range.
    if (offset >= limit || limit > image_.size()) return std::nullopt;
    for (std::uint64_t end = offset; end < limit; ++end) {
      if (image_[end] == std::byte{0}) {
        const char* first = reinterpret_cast<const char*>(image_.data() + offset);
        return std::string(first, end - offset);
      }
    }
    return std::nullopt;
  }

 private:
  std::span<const std::byte> image_;
  bool big_endian_;
};

// Field offsets and widths of the two ELF classes.
struct ElfLayout {
  unsigned addr;  // width of an address, offset or size word
  std::uint64_t header_size;
  std::uint64_t e_phoff, e_phentsize, e_phnum;
  std::uint64_t ph_size, p_type, p_offset, p_vaddr, p_filesz;
  std::uint64_t dyn_size;
};

// The values are positional and must keep the order of ElfLayout's fields. With bits = 64, addr
// becomes 8.
#define DLLWARDEN_ELF_LAYOUT(bits)                                                    \
  ElfLayout {                                                                         \
    bits / 8, sizeof(Elf##bits##_Ehdr), offsetof(Elf##bits##_Ehdr, e_phoff),          \
        offsetof(Elf##bits##_Ehdr, e_phentsize), offsetof(Elf##bits##_Ehdr, e_phnum), \
        sizeof(Elf##bits##_Phdr), offsetof(Elf##bits##_Phdr, p_type),                 \
        offsetof(Elf##bits##_Phdr, p_offset), offsetof(Elf##bits##_Phdr, p_vaddr),    \
        offsetof(Elf##bits##_Phdr, p_filesz), sizeof(Elf##bits##_Dyn)                 \
  }
constexpr ElfLayout kElf32 = DLLWARDEN_ELF_LAYOUT(32);
constexpr ElfLayout kElf64 = DLLWARDEN_ELF_LAYOUT(64);
#undef DLLWARDEN_ELF_LAYOUT

struct LoadSegment {
  std::uint64_t offset, vaddr, filesz;
};

// The file offset of a virtual address, through the loadable segments.
std::optional<std::uint64_t> file_offset(const std::vector<LoadSegment>& segments,
                                         std::uint64_t vaddr) {
  for (const LoadSegment& s : segments) {
    // A segment at offset 0x1000, address 0x2000 and size 0x300 maps 0x2010 to 0x1010, while
    // 0x2300 is already outside. Memory past filesz has no bytes in the file, so it yields no
    // offset.
    if (vaddr >= s.vaddr && vaddr - s.vaddr < s.filesz) return s.offset + (vaddr - s.vaddr);
  }
  return std::nullopt;
}

}  // namespace

// No value means the image is not ELF, or is damaged or cut short; an empty info means a readable
// image that names no libraries.
std::optional<ElfDynamicInfo> parse_elf_dynamic(std::span<const std::byte> image) {
  if (image.size() < EI_NIDENT) return std::nullopt;
  auto ident = [&](int i) { return std::to_integer<unsigned char>(image[i]); };
  if (ident(EI_MAG0) != ELFMAG0 || ident(EI_MAG1) != ELFMAG1 || ident(EI_MAG2) != ELFMAG2 ||
      ident(EI_MAG3) != ELFMAG3)
    return std::nullopt;
  const ElfLayout* layout = nullptr;
  if (ident(EI_CLASS) == ELFCLASS32) layout = &kElf32;
  if (ident(EI_CLASS) == ELFCLASS64) layout = &kElf64;
  if (layout == nullptr) return std::nullopt;
  if (ident(EI_DATA) != ELFDATA2LSB && ident(EI_DATA) != ELFDATA2MSB) return std::nullopt;
  const ImageReader in(image, ident(EI_DATA) == ELFDATA2MSB);
  const unsigned aw = layout->addr;
  // Once the header is known to fit, the three reads below cannot fail, so their results are not
  // tested.
  if (!in.covers(0, layout->header_size)) return std::nullopt;

  std::uint64_t phoff = 0, phentsize = 0, phnum = 0;
  in.word(layout->e_phoff, aw, phoff);
  in.word(layout->e_phentsize, 2, phentsize);
  in.word(layout->e_phnum, 2, phnum);
  // Entries may be larger than the known structure, since phentsize is used as the stride, but not
  // smaller.
  if (phnum != 0 && phentsize < layout->ph_size) return std::nullopt;
  // Both factors are 16-bit values, so the product cannot overflow. This check also covers the
  // reads in the loop below.
  if (phnum != 0 && !in.covers(phoff, phentsize * phnum)) return std::nullopt;

  std::vector<LoadSegment> loads;
  std::optional<LoadSegment> dynamic;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t ph = phoff + i * phentsize;
    std::uint64_t type = 0;
    LoadSegment s{};
    in.word(ph + layout->p_type, 4, type);
    in.word(ph + layout->p_offset, aw, s.offset);
    in.word(ph + layout->p_vaddr, aw, s.vaddr);
    in.word(ph + layout->p_filesz, aw, s.filesz);
    if (type == PT_LOAD) {
      // The loader maps the file part of every segment; one that ends beyond the
      // file belongs to a truncated image.
      if (!in.covers(s.offset, s.filesz)) return std::nullopt;
      loads.push_back(s);
    }
    // The first dynamic segment counts; later ones are ignored.
    if (type == PT_DYNAMIC && !dynamic) dynamic = s;
  }
  ElfDynamicInfo info;
  // An image without a dynamic segment, such as a statically linked program, is valid and simply
  // needs nothing.
  if (!dynamic) return info;
  if (!in.covers(dynamic->offset, dynamic->filesz)) return std::nullopt;

  std::vector<std::uint64_t> needed;
  std::optional<std::uint64_t> strtab, strsz, rpath, runpath;
  // The division drops an incomplete entry at the end, so the reads below stay inside the segment.
  const std::uint64_t entries = dynamic->filesz / layout->dyn_size;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint64_t at = dynamic->offset + i * layout->dyn_size;
    std::uint64_t tag = 0, value = 0;
    in.word(at, aw, tag);
    in.word(at + aw, aw, value);
    if (tag == DT_NULL) break;
    // The value is an offset into the string table, kept for later because DT_STRTAB may follow
    // the entries that depend on it.
    if (tag == DT_NEEDED) needed.push_back(value);
    if (tag == DT_STRTAB) strtab = value;
    if (tag == DT_STRSZ) strsz = value;
    if (tag == DT_RPATH) rpath = value;
    if (tag == DT_RUNPATH) runpath = value;
  }
  // Without names to resolve, a missing string table is no error.
  if (needed.empty() && !rpath && !runpath) return info;
  if (!strtab) return std::nullopt;
  const std::optional<std::uint64_t> table = file_offset(loads, *strtab);
  if (!table) return std::nullopt;
  // Without DT_STRSZ the table is taken to reach the end of the image: at 0x400 in 0x1000 bytes it
  // gets 0xC00. The min keeps the subtraction from wrapping when the offset lies past the end.
  const std::uint64_t table_size =
      strsz.value_or(in.size() - std::min<std::uint64_t>(*table, in.size()));
  if (!in.covers(*table, table_size)) return std::nullopt;
  const std::uint64_t table_end = *table + table_size;

  auto name_at = [&](std::uint64_t offset) -> std::optional<std::string> {
    // Tested before the addition below, which therefore cannot pass table_end.
    if (offset >= table_size) return std::nullopt;
    return in.text(*table + offset, table_end);
  };
  for (std::uint64_t offset : needed) {
    // An unreadable or empty name is skipped and does not fail the whole parse.
    std::optional<std::string> name = name_at(offset);
    if (name && !name->empty()) info.needed.push_back(std::move(*name));
  }
  // An unreadable path becomes an empty text.
  if (rpath) info.rpath = name_at(*rpath).value_or(std::string());
  if (runpath) info.runpath = name_at(*runpath).value_or(std::string());
  return info;
}

// A file that cannot be opened gives no value, just like one that does not parse.
std::optional<ElfDynamicInfo> read_elf_dynamic(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return parse_elf_dynamic(std::as_bytes(std::span(bytes)));
}

}  // namespace dllwarden
