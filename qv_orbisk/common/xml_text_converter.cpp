/*
 * Looks up encoding names in a sorted table of code page numbers and converts text between two
 * such code pages. TextConverter resolves both names once in its constructor, and convert then
 * takes one of three routes: a plain copy when the pages are equal, hand-written loops when either
 * side is UTF-32 in native units, and an iconv loop for the other pairs. That loop gets its
 * converter names from iconv_name and writes a question mark where iconv stops on a character. A
 * convert call resets loss_, so loss() must be read before the next call on the same object.
 */
#include "qv_orbisk/common/xml_text_converter.h"

#include "qv_orbisk/common/text_encoding.h"
#include "qv_orbisk/common/xml_unicode.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

namespace xml {

namespace {
// Rows are found by binary search, so a new one must go in at its place in byte order: "-" sorts
// before digits, and "_" after digits but before lowercase letters. Names must be lowercase,
// because the search text is lowered first.
struct CodePageName {
  std::string_view name;
  int code_page;
};

// Encoding names (letters lowered) and the code pages they stand for, sorted by name.
constexpr std::array<CodePageName, 365> code_page_names{{
    {"_iso-2022-jp", 50221},
    {"_iso-2022-jp$sio", 50222},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"arabic", 28596},
    {"ascii", 20127},
    {"asmo-708", 708},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"ccsid00858", 858},
    {"chinese", 936},
    {"cn-big5", 950},
    {"cn-gb", 936},
    {"codepage437", 437},
    {"cp-gr", 869},
    {"cp-is", 861},
    {"cp00858", 858},
    {"cp1125", 1125},
    {"cp1133", 1133},
    {"cp1200", 1200},
    {"cp12000", 12000},
    {"cp12001", 12001},
    {"cp1201", 1201},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"cp1253", 1253},
    {"cp1254", 1254},
    {"cp1255", 1255},
    {"cp1256", 1256},
    {"cp1256 ", 1256},
    {"cp1257", 1257},
    {"cp1258", 1258},
    {"cp1361", 1361},
    {"cp154", 154},
    {"cp367", 20127},
    {"cp437", 437},
    {"cp500", 775},
    {"cp50221", 50221},
    {"cp51932", 51932},
    {"cp65001", 65001},
    {"cp737", 737},
    {"cp775", 775},
    {"cp819", 28591},
    {"cp850", 850},
    {"cp852", 852},
    {"cp853", 853},
    {"cp855", 855},
    {"cp857", 857},
    {"cp858", 858},
    {"cp860", 860},
    {"cp861", 861},
    {"cp862", 862},
    {"cp863", 863},
    {"cp864", 864},
    {"cp865", 865},
    {"cp866", 866},
    {"cp869", 869},
    {"cp874", 874},
    {"cp932", 932},
    {"cp936", 936},
    {"cp949", 949},
    {"cp950", 950},
    {"csascii", 20127},
    {"csbig5", 950},
    {"cseuckr", 51949},
    {"cseucpkdfmtjapanese", 20932},
    {"csgb2312", 936},
    {"csgb231280", 936},
    {"csibm500", 775},
    {"csibm855", 855},
    {"csibm857", 857},
    {"csibm860", 860},
    {"csibm861", 861},
    {"csibm863", 863},
    {"csibm864", 864},
    {"csibm865", 865},
    {"csibm866", 866},
    {"csibm869", 869},
    {"csiso2022jp", 50221},
    {"csiso2022kr", 50225},
    {"csiso58gb231280", 936},
    {"csisolatin1", 28591},
    {"csisolatin2", 28592},
    {"csisolatin3", 28593},
    {"csisolatin4", 28594},
    {"csisolatin5", 28595},
    {"csisolatinarabic", 28596},
    {"csisolatincyrillic", 28595},
    {"csisolatingreek", 28597},
    {"csisolatinhebrew", 28598},
    {"cskoi8r", 20866},
    {"csksc56011987", 949},
    {"csmacintosh", 10000},
    {"cspc775baltic", 775},
    {"cspc8", 437},
    {"cspc850multilingual", 850},
    {"cspc862latinhebrew", 862},
    {"cspc8codepage437", 437},
    {"cspcp852", 852},
    {"csptcp154", 154},
    {"csshiftjis", 932},
    {"csunicode11utf7", 65000},
    {"cswindows31j", 932},
    {"cyrillic", 28595},
    {"cyrillic-asian", 154},
    {"dos-720", 720},
    {"dos-862", 862},
    {"dos-874", 874},
    {"ebcdic-cp-be", 775},
    {"ebcdic-cp-ch", 775},
    {"ecma-114", 28596},
    {"ecma-118", 28597},
    {"elot_928", 28597},
    {"euc-cn", 51936},
    {"euc-jp", 20932},
    {"euc-kr", 51949},
    {"extended_unix_code_packed_format_for_japanese", 20932},
    {"gb18030", 54936},
    {"gb2312", 936},
    {"gb2312-80", 936},
    {"gb231280", 936},
    {"gb_2312-80", 936},
    {"gbk", 936},
    {"greek", 28597},
    {"greek8", 28597},
    {"hebrew", 28598},
    {"hz-gb-2312", 52936},
    {"ibm-cp1133", 1133},
    {"ibm00858", 858},
    {"ibm367", 20127},
    {"ibm437", 437},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm819", 28591},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm855", 855},
    {"ibm857", 857},
    {"ibm860", 860},
    {"ibm861", 861},
    {"ibm862", 862},
    {"ibm863", 863},
    {"ibm864", 864},
    {"ibm865", 865},
    {"ibm866", 866},
    {"ibm869", 869},
    {"iso-2022-jp", 50220},
    {"iso-2022-jp-ms", 50221},
    {"iso-2022-kr", 50225},
    {"iso-4873:1986", 54936},
    {"iso-8859-1", 28591},
    {"iso-8859-11", 874},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"iso-ir-100", 28591},
    {"iso-ir-101", 28592},
    {"iso-ir-109", 28593},
    {"iso-ir-110", 28594},
    {"iso-ir-126", 28597},
    {"iso-ir-127", 28596},
    {"iso-ir-138", 28598},
    {"iso-ir-144", 28595},
    {"iso-ir-148", 28599},
    {"iso-ir-149", 949},
    {"iso-ir-58", 936},
    {"iso-ir-6", 20127},
    {"iso-ir-6us", 20127},
    {"iso2022-jp-ms", 50221},
    {"iso2022-kr", 50225},
    {"iso646-us", 20127},
    {"iso8859-1", 28591},
    {"iso8859-13", 28603},
    {"iso8859-15", 28605},
    {"iso8859-2", 28592},
    {"iso8859-3", 28593},
    {"iso8859-4", 28594},
    {"iso8859-5", 28595},
    {"iso8859-6", 28596},
    {"iso8859-7", 28597},
    {"iso8859-8", 28598},
    {"iso8859-8-i", 38598},
    {"iso8859-9", 28599},
    {"iso_646.irv:1991", 20127},
    {"iso_8859-1", 28591},
    {"iso_8859-15", 28605},
    {"iso_8859-1:1987", 28591},
    {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592},
    {"iso_8859-3", 28593},
    {"iso_8859-3:1988", 28593},
    {"iso_8859-4", 28594},
    {"iso_8859-4:1988", 28594},
    {"iso_8859-5", 28595},
    {"iso_8859-5:1988", 28595},
    {"iso_8859-6", 28596},
    {"iso_8859-6:1987", 28596},
    {"iso_8859-7", 28597},
    {"iso_8859-7:1987", 28597},
    {"iso_8859-8", 28598},
    {"iso_8859-8:1988", 28598},
    {"iso_8859-9", 28599},
    {"iso_8859-9:1989", 28599},
    {"johab", 1361},
    {"koi", 20866},
    {"koi8", 20866},
    {"koi8-r", 20866},
    {"koi8-ru", 21866},
    {"koi8-u", 21866},
    {"koi8r", 20866},
    {"korean", 949},
    {"ks-c-5601", 949},
    {"ks-c5601", 949},
    {"ks_c_5601", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ks_c_5601_1987", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"l1", 28591},
    {"l2", 28592},
    {"l3", 28593},
    {"l4", 28594},
    {"l5", 28599},
    {"l9", 28605},
    {"latin-9", 28605},
    {"latin1", 28591},
    {"latin2", 28592},
    {"latin3", 28593},
    {"latin4", 28594},
    {"latin5", 28599},
    {"latin9", 28605},
    {"logical", 38598},
    {"mac", 10000},
    {"macintosh", 10000},
    {"ms-ansi", 1252},
    {"ms-arab", 1256},
    {"ms-cyrl", 1251},
    {"ms-ee", 1250},
    {"ms-greek", 1253},
    {"ms-hebr", 1255},
    {"ms-turk", 1254},
    {"ms50221", 50221},
    {"ms51932", 51932},
    {"ms932", 932},
    {"ms936", 936},
    {"ms_kanji", 932},
    {"pc-multilingual-850+euro", 858},
    {"pt154", 154},
    {"ptcp154", 154},
    {"shifft_jis", 932},
    {"shifft_jis-ms", 932},
    {"shift-jis", 932},
    {"shift_jis", 932},
    {"sjis", 932},
    {"sjis-ms", 932},
    {"sjis-open", 932},
    {"sjis-win", 932},
    {"tis-620", 874},
    {"ucs-2", 1200},
    {"ucs-2be", 1201},
    {"ucs-2le", 1200},
    {"uhc", 949},
    {"unicode", 1200},
    {"unicode-1-1-utf-7", 65000},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-8", 65001},
    {"unicodefffe", 1201},
    {"us", 20127},
    {"us-ascii", 20127},
    {"utf-16", 1200},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-32", 12000},
    {"utf-32be", 12001},
    {"utf-32le", 12000},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"utf16", 1200},
    {"utf16be", 1201},
    {"utf16le", 1200},
    {"utf32", 12000},
    {"utf32be", 12001},
    {"utf32le", 12000},
    {"utf8", 65001},
    {"visual", 28598},
    {"winbaltrim", 1257},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-31j", 932},
    {"windows-50221", 50221},
    {"windows-51932", 51932},
    {"windows-874", 874},
    {"windows-932", 932},
    {"windows-936", 936},
    {"x-ansi", 1252},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-chinese_cns", 20000},
    {"x-cp1250", 1250},
    {"x-cp1251", 1251},
    {"x-cp20001", 20001},
    {"x-cp20003", 20003},
    {"x-cp20004", 20004},
    {"x-cp20005", 20005},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"x-cp50227", 50227},
    {"x-euc", 51932},
    {"x-euc-cn", 51936},
    {"x-euc-jp", 51932},
    {"x-europa", 29001},
    {"x-ia5", 20105},
    {"x-ia5-german", 20106},
    {"x-ia5-norwegian", 20108},
    {"x-ia5-swedish", 20107},
    {"x-iscii-as", 57006},
    {"x-iscii-be", 57003},
    {"x-iscii-de", 57002},
    {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-or", 57007},
    {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-mac-arabic", 10004},
    {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-croatian", 10082},
    {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006},
    {"x-mac-hebrew", 10005},
    {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001},
    {"x-mac-korean", 10003},
    {"x-mac-romanian", 10010},
    {"x-mac-thai", 10021},
    {"x-mac-turkish", 10081},
    {"x-mac-ukrainian", 10017},
    {"x-ms-cp932", 932},
    {"x-sjis", 932},
    {"x-unicode-2-0-utf-7", 65000},
    {"x-unicode-2-0-utf-8", 65001},
    {"x-x-big5", 950},
    {"x_chinese-eten", 20002},

}};

// The iconv name of a code page; nothing where the C library has no converter.
// The common code pages are named by the text-encoding helpers; the rarer ones
// that XML declarations may still name are added here.
std::optional<std::string> iconv_name(int cp) {
  if (cp == utf32_code_page) return "UTF-32LE";
  if (cp == 51932) return "EUC-JP-MS";
  // The two pages above are settled first, so an answer of the helper for them is not used. The
  // switch below is reached only for pages the helper leaves unnamed.
  if (std::optional<std::string> name = code_page_charset(cp)) return name;
  switch (cp) {
    case 154:
      return "PT154";
    case 708:
      return "ASMO-708";
    case 858:
      return "CP858";
    case 1125:
      return "CP1125";
    case 1133:
      return "CP1133";
    case 1361:
      return "JOHAB";
    case 10007:
      return "MAC-CYRILLIC";
    case 10017:
      return "MACUKRAINIAN";
    case 10029:
      return "MAC-CENTRALEUROPE";
    case 10079:
      return "MAC-IS";
    // The logical-order Hebrew page shares its byte values with ISO-8859-8 and differs in the
    // order of the text, which iconv does not touch.
    case 38598:
      return "ISO-8859-8";
    case 51936:
      return "EUC-CN";
    case 65000:
      return "UTF-7";
    default:
      // An empty result makes convert skip iconv_open and hand the bytes back unconverted with
      // loss_ set.
      return std::nullopt;
  }
}

// Bytes of one source unit to step over when a conversion meets a bad one.
std::size_t bad_unit_size(int cp, std::string_view rest) {
  // The minimum covers a cut-off tail: with one byte left of a UTF-16 unit the step is 1, so the
  // caller's count of remaining bytes cannot wrap below zero.
  if (cp == 1200 || cp == 1201) return std::min<std::size_t>(2, rest.size());
  if (cp == 12000 || cp == 12001 || cp == utf32_code_page)
    return std::min<std::size_t>(4, rest.size());
  if (cp == 65001) {
    std::size_t i = 0;
    // The decoded value is ignored; what matters is how far i moved. A well-shaped character the
    // target lacks, such as the two bytes C3 A9, is stepped over whole and so yields one question
    // mark.
    decode_utf8_char(rest, i);
    return std::max<std::size_t>(1, i);
  }
  return 1;
}

// Gives the question mark as raw bytes in the target's own unit size and byte order, because
// convert copies it straight into the output without passing it through iconv.
std::string_view replacement(int cp) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal, zero bytes included. Built from a plain char
  // pointer, "?\0" would shrink to one byte and shift all later UTF-16 units.
  switch (cp) {
    case 1200:
      return "?\0"sv;
    case 1201:
      return "\0?"sv;
    case 12000:
    case utf32_code_page:
      return "?\0\0\0"sv;
    case 12001:
      return "\0\0\0?"sv;
    default:
      return "?"sv;
  }
}

// Lets a unique_ptr close the descriptor on every way out of convert, including an exception from
// growing the output.
struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// Reads four bytes, lowest first, so the caller must make sure that i + 3 is inside the text. The
// casts to unsigned char stop bytes of 0x80 and up from being sign-extended into the higher bits.
std::uint32_t unit32(std::string_view s, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + 3])) << 24;
}

// Writes the low byte first: 0x20AC becomes AC 20. Bits above the lowest 16 are dropped, so the
// caller must already have split larger code points into surrogates.
void append_unit16(std::string& out, std::uint32_t u) {
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>((u >> 8) & 0xFF));
}

// Low byte first again: 0x1F600 becomes 00 F6 01 00.
void append_unit32(std::string& out, std::uint32_t u) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
}
}  // namespace

int encoding_code_page(std::string_view name) {
  if (name.empty()) return 0;
  // This test runs before lowering and is case-sensitive. "UTF-32BE" therefore gives
  // utf32_code_page, while "utf-32be" goes on to the table and gives 12001.
  if (name.substr(0, 6) == "UTF-32") return utf32_code_page;
  if (name.size() >= 100) return -1;
  std::string lowered(name);
  // Lowers ASCII letters by hand, so the result does not depend on the C locale; other bytes stay
  // as they are and simply fail to match.
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Finds the first row whose name is not less than the wanted one. That may be a different name
  // or the end, hence the equality check below. "Latin1" is lowered to "latin1" and gives 28591.
  const auto it =
      std::lower_bound(code_page_names.begin(), code_page_names.end(), std::string_view(lowered),
                       [](const CodePageName& e, std::string_view n) { return e.name < n; });
  return (it != code_page_names.end() && it->name == lowered) ? it->code_page : -1;
}

// Compares page numbers, not spellings: "latin1" and "iso-8859-1" both give 28591 and so do not
// differ.
bool encodings_differ(std::string_view a, std::string_view b) {
  int x = encoding_code_page(a);
  int y = encoding_code_page(b);
  // Must come before the zero tests: -1 means unknown and ends the comparison, whereas 0 is the
  // empty name and is replaced by the UTF-8 page. So "" against "utf8" compares 65001 with 65001
  // and gives false.
  if (x < 0 || y < 0) return false;
  if (x == 0) x = ansi_code_page;
  if (y == 0) y = ansi_code_page;
  return x != y;
}

// convert uses this to hold back its loss flag. UTF-8 is in the list, so broken input turned into
// "?" on the way to UTF-8 is not reported, while the same replacement on the way to 1252 is.
bool cannot_report_loss(int cp) {
  return (cp >= 50220 && cp <= 50222) || cp == 50225 || cp == 50227 || cp == 50229 || cp == 52936 ||
         cp == 54936 || (cp >= 57002 && cp <= 57011) || cp == 65000 || cp == 65001;
}

}  // namespace xml

// The target comes first and the source second. Swapping them compiles without complaint and
// converts the wrong way round.
TextConverter::TextConverter(std::string_view target, std::string_view source) {
  target_ = xml::encoding_code_page(target);
  source_ = xml::encoding_code_page(source);
  // Unknown names count as the document's own encoding.
  if (target_ <= 0) target_ = xml::ansi_code_page;
  // The test catches both 0 (empty name) and -1 (unknown name), so convert can rely on both fields
  // being real page numbers.
  if (source_ <= 0) source_ = xml::ansi_code_page;
}

std::string TextConverter::convert(std::string_view src) const {
  using namespace xml;
  // loss_ is mutable and written inside a const method, so threads must not share one converter
  // without a lock.
  loss_ = false;
  std::string out;
  bool replaced = false;
  // Equal pages return the input byte for byte; it is not checked, so broken sequences pass
  // through unchanged.
  if (source_ == target_) return std::string(src);
  if (source_ == utf32_code_page) {
    // From native UTF-32 there are just two targets, UTF-8 and little-endian UTF-16. Another
    // target yields an empty string.
    if (target_ != 65001 && target_ != 1200) return out;
    // Only whole units are read: of 10 bytes, two units are converted and the last 2 bytes are
    // dropped.
    for (std::size_t i = 0; i + 4 <= src.size(); i += 4) {
      const std::uint32_t u = unit32(src, i);
      if (target_ == 65001) {
        encode_utf8_char(u, &out);
      } else {
        // A code point from 0x10000 up becomes two units here, so the pair is collected first and
        // then written out as bytes.
        std::u16string units;
        encode_utf16_char(u, &units);
        for (char16_t c : units) append_unit16(out, c);
      }
    }
    return out;
  }
  if (target_ == utf32_code_page) {
    if (source_ == 1200) {
      std::u16string units;
      // Builds units from little-endian byte pairs, so 3D D8 becomes 0xD83D. A last odd byte is
      // left out.
      for (std::size_t i = 0; i + 2 <= src.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(src[i]) |
                                              static_cast<unsigned char>(src[i + 1]) << 8));
      }
      // The decoder moves i itself, by at least one unit even on failure, so the loop needs no
      // step of its own and still ends.
      for (std::size_t i = 0; i < units.size();) {
        const std::int32_t cp = decode_utf16_char(units, i);
        append_unit32(out, cp < 0 ? '?' : static_cast<std::uint32_t>(cp));
      }
    } else if (source_ == 65001) {
      for (std::size_t i = 0; i < src.size();) {
        const std::int32_t cp = decode_utf8_char(src, i);
        append_unit32(out, cp < 0 ? '?' : static_cast<std::uint32_t>(cp));
      }
    }
    return out;
  }
  const std::optional<std::string> to = iconv_name(target_);
  const std::optional<std::string> from = iconv_name(source_);
  // iconv_open takes the target name before the source name. A missing name is folded into its
  // failure value, (iconv_t)-1, so one check covers both cases.
  iconv_t cd =
      (to && from) ? iconv_open(to->c_str(), from->c_str()) : reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter for this pair: the bytes stay as they are.
    loss_ = true;
    return std::string(src);
  }
  // Taken over only after the check above, because the failure value is not a null pointer and the
  // guard would try to close it.
  std::unique_ptr<void, IconvCloser> guard(cd);
  // Twice the input plus 16 is a first guess that spares most short texts a second round: 10 bytes
  // get 36. If that is too small, the E2BIG branch grows it to 88.
  out.resize(src.size() * 2 + 16);
  std::size_t used = 0;
  // iconv wants a non-const pointer to its input although it only moves the pointer and does not
  // write through it.
  char* in = const_cast<char*>(src.data());
  std::size_t in_left = src.size();
  bool flushing = false;
  while (true) {
    // Worked out afresh on each pass from the offset, since a resize may have moved the buffer and
    // left an older pointer dangling.
    char* op = out.data() + used;
    std::size_t out_left = out.size() - used;
    // With null input iconv writes whatever returns a stateful encoding to its starting state.
    // Without this last call, text in ISO-2022-JP could end while still shifted into a Japanese
    // character set.
    const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &op, &out_left)
                                   : iconv(cd, &in, &in_left, &op, &out_left);
    used = static_cast<std::size_t>(op - out.data());
    // A result other than -1 means all the input was taken, so the next pass flushes; a successful
    // flush ends the loop.
    if (r != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // iconv has already moved in and in_left past what it converted, so after growing the buffer
    // the next pass goes on from there. A flush that runs out of room is repeated the same way.
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // A character the target lacks, or broken input: put "?" and step over it.
    const std::string_view rep = replacement(target_);
    // One growth is enough, as it adds at least 16 bytes and the longest replacement has 4.
    if (out.size() - used < rep.size()) out.resize(out.size() * 2 + 16);
    std::copy(rep.begin(), rep.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
    used += rep.size();
    replaced = true;
    // On an error iconv leaves in at the start of the offending sequence, so the size is measured
    // from there. Without the step the loop would meet the same bytes forever.
    const std::size_t skip = bad_unit_size(source_, std::string_view(in, in_left));
    in += skip;
    in_left -= skip;
    // Goes straight to the flush when the skipped bytes were the last ones. An iconv call with no
    // input would lead there too, one pass later.
    if (in_left == 0 && !flushing) flushing = true;
  }
  out.resize(used);
  // Counts the question marks put in by this loop; the positive result iconv may give for inexact
  // conversions is not looked at.
  loss_ = replaced && !cannot_report_loss(target_);
  return out;
}
