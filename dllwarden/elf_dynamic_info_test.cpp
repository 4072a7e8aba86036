/*
 * Builds small ELF images in memory, runs parse_elf_dynamic over them and checks which names and
 * search paths come out. build_elf lays out an intact image and records its table offsets in
 * ElfImage; a test then parses it as it is, cuts it short, or overwrites one field through the
 * offset helpers, so that a damaged image differs from a valid one in a single place. The last
 * test reads a compiled library from disk through read_elf_dynamic.
 */
#include "dllwarden/elf_dynamic_info.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "dllwarden/compiled_libraries_fixture.h"

namespace dllwarden {
namespace {

// A minimal dynamic ELF image: header, a PT_LOAD over the whole file at
// kBase, a PT_DYNAMIC, the dynamic table and, last, the string table.
struct ElfImage {
  std::vector<std::byte> bytes;
  bool is64 = true;
  bool big = false;
  std::size_t phoff = 0, dynamic = 0, strtab = 0;

  unsigned addr() const { return is64 ? 8 : 4; }
  // Writes value in the image's byte order, growing the image with zero bytes when the field ends
  // past it. For width 2 and value 0x1234, a big-endian image uses shift 8 first and stores 12 34;
  // a little-endian one stores 34 12.
  void put(std::size_t at, unsigned width, std::uint64_t value) {
    if (bytes.size() < at + width) bytes.resize(at + width);
    for (unsigned i = 0; i < width; ++i) {
      const unsigned shift = 8 * (big ? width - 1 - i : i);
      bytes[at + i] = std::byte((value >> shift) & 0xff);
    }
  }
  // Program header field `field` (0 type, 1 offset, 2 vaddr, 3 filesz) of entry i.
  std::size_t ph(int i, int field) const {
    const std::size_t size = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
    // The 64-bit header keeps its flags right after the type, and both classes have a physical
    // address between vaddr and filesz, hence the jumps from 16 to 32 and from 8 to 16.
    static constexpr std::size_t k64[] = {0, 8, 16, 32}, k32[] = {0, 4, 8, 16};
    return phoff + i * size + (is64 ? k64 : k32)[field];
  }
  // The value word of dynamic entry i.
  std::size_t dyn_value(int i) const { return dynamic + (2 * i + 1) * addr(); }
};

// Not zero, so that a reader taking the DT_STRTAB address for a file offset would land far past
// the end of these small images.
constexpr std::uint64_t kBase = 0x10000;

ElfImage build_elf(bool is64, bool big, const std::vector<std::string>& needed,
                   const std::string& runpath) {
  ElfImage image;
  image.is64 = is64;
  image.big = big;
  const unsigned a = image.addr();
  image.bytes.assign(is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr), std::byte{0});
  const unsigned char ident[] = {ELFMAG0,
                                 ELFMAG1,
                                 ELFMAG2,
                                 ELFMAG3,
                                 static_cast<unsigned char>(is64 ? ELFCLASS64 : ELFCLASS32),
                                 static_cast<unsigned char>(big ? ELFDATA2MSB : ELFDATA2LSB),
                                 EV_CURRENT};
  for (std::size_t i = 0; i < sizeof ident; ++i) image.bytes[i] = std::byte{ident[i]};
  image.put(16, 2, ET_DYN);

  // Offset 0 is the empty string, so names start at 1: with kNeeded, liba.so gets offset 1 and
  // libb.so.1 gets 9.
  std::string strings(1, '\0');
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
  for (const std::string& name : needed) {
    entries.emplace_back(DT_NEEDED, strings.size());
    strings += name + '\0';
  }
  if (!runpath.empty()) {
    entries.emplace_back(DT_RUNPATH, strings.size());
    strings += runpath + '\0';
  }
  const std::size_t phsize = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
  image.phoff = image.bytes.size();
  image.dynamic = image.phoff + 2 * phsize;
  // The 3 stands for the DT_STRTAB, DT_STRSZ and DT_NULL entries added below and must change with
  // them. For a 64-bit image of kNeeded without a runpath, the table starts at 64 + 2 * 56 = 176
  // and takes 5 * 16 = 80 bytes, so the strings start at 256 and the image ends at 275.
  const std::size_t dynsize = (entries.size() + 3) * 2 * a;
  image.strtab = image.dynamic + dynsize;
  const std::size_t total = image.strtab + strings.size();
  entries.emplace_back(DT_STRTAB, kBase + image.strtab);
  entries.emplace_back(DT_STRSZ, strings.size());
  entries.emplace_back(DT_NULL, 0);

  image.put(is64 ? 32 : 28, a, image.phoff);  // e_phoff
  image.put(is64 ? 54 : 42, 2, phsize);       // e_phentsize
  image.put(is64 ? 56 : 44, 2, 2);            // e_phnum
  image.put(image.ph(0, 0), 4, PT_LOAD);
  image.put(image.ph(0, 1), a, 0);
  image.put(image.ph(0, 2), a, kBase);
  image.put(image.ph(0, 3), a, total);
  image.put(image.ph(1, 0), 4, PT_DYNAMIC);
  image.put(image.ph(1, 1), a, image.dynamic);
  image.put(image.ph(1, 2), a, kBase + image.dynamic);
  image.put(image.ph(1, 3), a, dynsize);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    image.put(image.dynamic + 2 * i * a, a, entries[i].first);
    image.put(image.dynamic + (2 * i + 1) * a, a, entries[i].second);
  }
  // The DT_NULL value written last ends exactly at strtab, so appending puts the strings where
  // DT_STRTAB says they are.
  for (std::size_t i = 0; i < strings.size(); ++i)
    image.bytes.insert(image.bytes.end(), std::byte(strings[i]));
  return image;
}

const std::vector<std::string> kNeeded = {"liba.so", "libb.so.1"};

TEST(ElfDynamicInfoTest, ReadsNeededAndRunpathInBothClassesAndByteOrders) {
  for (bool is64 : {false, true}) {
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big ? " big" : " little"));
      const ElfImage image = build_elf(is64, big, kNeeded, "$ORIGIN/x");
      const std::optional<ElfDynamicInfo> info = parse_elf_dynamic(image.bytes);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->needed, kNeeded);
      EXPECT_EQ(info->runpath, "$ORIGIN/x");
      EXPECT_EQ(info->rpath, "");
    }
  }
}

// The PT_LOAD spans the whole file, so even a prefix that lacks just the final NUL leaves a
// segment outside the image.
TEST(ElfDynamicInfoTest, EveryTruncationIsRejected) {
  for (bool is64 : {false, true}) {
    const ElfImage image = build_elf(is64, true, kNeeded, "");
    for (std::size_t size = 0; size < image.bytes.size(); ++size) {
      const std::span<const std::byte> prefix(image.bytes.data(), size);
      EXPECT_FALSE(parse_elf_dynamic(prefix)) << "64-bit " << is64 << ", size " << size;
    }
  }
}

TEST(ElfDynamicInfoTest, DamagedImages) {
  struct Case {
    const char* what;
    std::function<void(ElfImage&)> damage;
    std::optional<std::vector<std::string>> needed;  // no value: rejected
  };
  // The raw positions and 8-byte widths fit the 64-bit little-endian image built below, whose
  // dynamic entries 0 and 1 are the names, 2 is DT_STRTAB and 3 is DT_STRSZ. The offset of 2^64 -
  // 16 checks for overflow: adding the segment's 275 bytes wraps to 259, which a plain comparison
  // with the image size would accept.
  const std::vector<Case> cases = {
      {"bad magic", [](ElfImage& i) { i.bytes[1] = std::byte{'X'}; }, std::nullopt},
      {"unknown class", [](ElfImage& i) { i.bytes[EI_CLASS] = std::byte{3}; }, std::nullopt},
      {"unknown byte order", [](ElfImage& i) { i.bytes[EI_DATA] = std::byte{0}; }, std::nullopt},
      {"program headers past the end", [](ElfImage& i) { i.put(56, 2, 0xffff); }, std::nullopt},
      {"program header entries too small", [](ElfImage& i) { i.put(54, 2, 8); }, std::nullopt},
      {"dynamic table past the end", [](ElfImage& i) { i.put(i.ph(1, 3), 8, i.bytes.size()); },
       std::nullopt},
      {"loaded segment past the end", [](ElfImage& i) { i.put(i.ph(0, 3), 8, i.bytes.size() + 1); },
       std::nullopt},
      {"loaded segment offset wrapping around",
       [](ElfImage& i) { i.put(i.ph(0, 1), 8, ~std::uint64_t{0} - 15); }, std::nullopt},
      {"huge dynamic offset", [](ElfImage& i) { i.put(i.ph(1, 1), 8, ~std::uint64_t{0} - 4); },
       std::nullopt},
      {"string table outside every loaded segment",
       [](ElfImage& i) { i.put(i.dyn_value(2), 8, 0x20); }, std::nullopt},
      {"string table size past the end", [](ElfImage& i) { i.put(i.dyn_value(3), 8, 1 << 20); },
       std::nullopt},
      {"no string table", [](ElfImage& i) { i.put(i.dyn_value(2) - 8, 8, DT_DEBUG); },
       std::nullopt},
      {"name offset past the string table: that name is skipped",
       [](ElfImage& i) { i.put(i.dyn_value(0), 8, 1000); }, std::vector<std::string>{"libb.so.1"}},
      {"no dynamic segment: no names", [](ElfImage& i) { i.put(i.ph(1, 0), 4, PT_NOTE); },
       std::vector<std::string>{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElfImage image = build_elf(true, false, kNeeded, "");
    c.damage(image);
    const std::optional<ElfDynamicInfo> info = parse_elf_dynamic(image.bytes);
    // A mismatch ends the test here, so *c.needed is read only when it holds a value.
    ASSERT_EQ(info.has_value(), c.needed.has_value());
    if (info) {
      EXPECT_EQ(info->needed, *c.needed);
    }
  }
}

TEST(ElfDynamicInfoTest, ReadsALibraryTheCompilerBuilt) {
  testing::CompiledLibraries libraries;
  const std::optional<ElfDynamicInfo> info = read_elf_dynamic(libraries.path("libneedy.so"));
  ASSERT_TRUE(info);
  // Guards the begin() + 3 below. Only the first three names are compared, since a toolchain may
  // add libraries of its own, such as the C library, after them.
  ASSERT_GE(info->needed.size(), 3u);
  EXPECT_EQ(std::vector(info->needed.begin(), info->needed.begin() + 3),
            (std::vector<std::string>{"libabsent.so", "libmid1.so", "libmid2.so"}));
  EXPECT_EQ(info->runpath, "$ORIGIN");
  EXPECT_FALSE(read_elf_dynamic(libraries.path("libnothere.so")));
}

}  // namespace
}  // namespace dllwarden
