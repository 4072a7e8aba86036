// The readable form of messages (QVMsg::dump), with credentials hidden.
#include "lib_qv_protocol/wire/msg_dump.h"

#include <charconv>

#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/msg_type_table.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {
namespace {

constexpr std::string_view field_open = "<FieldID>";
struct Literal {
  std::string_view open;
  std::string_view close;
};

// The literal elements of a statement: a text, an integer or a double.
constexpr Literal literals[] = {
    {"<StrVal>", "</StrVal>"},
    {"<IntVal>", "</IntVal>"},
    {"<DblVal>", "</DblVal>"},
};
constexpr std::string_view cdata_open = "<![CDATA[";
constexpr std::string_view cdata_close = "]]>";

// Checks each FieldID element until one holds a secret id. Spaces before the number are skipped by
// hand because from_chars accepts none. The whole run of digits is read, so 2110 is compared as
// 2110 and does not match 211; an id that is missing or too large for an int is passed over.
bool names_secret_field(std::string_view statement) {
  for (std::size_t pos = statement.find(field_open); pos != std::string_view::npos;
       pos = statement.find(field_open, pos + 1)) {
    std::size_t digits = pos + field_open.size();
    while (digits < statement.size() && statement[digits] == ' ') ++digits;
    int id = 0;
    auto [end, error] =
        std::from_chars(statement.data() + digits, statement.data() + statement.size(), id);
    if (error == std::errc() && is_secret_field(id)) return true;
  }
  return false;
}

void append_number(std::string& out, long long number) {
  // The longest 64-bit number takes 20 characters with its sign, so the conversion always fits.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  out.append(buffer, result.ptr);
}

void append_field(std::string& out, const RecordField& field) {
  append_number(out, field.id());
  out += ':';
  const FieldValue& value = field.value();
  // The id is tested before the value is looked at, so a secret is hidden whether it is held as a
  // text or as a number. A statement goes through the redaction only when it is a text; a number
  // in that field is printed as it is.
  if (is_secret_field(field.id())) {
    out += redacted_text;
  } else if (field.id() == field::QueryStatment && std::holds_alternative<std::string>(value)) {
    append_redacted_statement(out, std::get<std::string>(value));
  } else {
    append_field_value_text(out, value);
  }
  out += ',';
}

}  // namespace

bool is_secret_field(int id) noexcept {
  return id == field::ID || id == field::Password || id == field::Password_Salt ||
         id == field::Password_MD5_Pbkdf2;
}

void append_redacted_statement(std::string& out, std::string_view statement) {
  if (!names_secret_field(statement)) {
    out += statement;
    return;
  }
  // Everything before pos has been written or masked. Each pass copies up to and including an
  // opening tag, writes the mask and moves pos to the closing tag, which the next pass copies
  // along with the text that follows.
  std::size_t pos = 0;
  while (true) {
    // The next literal element, whichever kind comes first.
    std::size_t open = std::string_view::npos;
    const Literal* literal = nullptr;
    for (const Literal& candidate : literals) {
      std::size_t at = statement.find(candidate.open, pos);
      // npos is the largest size_t, so a tag that is not found never wins, and literal stays null
      // only when none of the kinds is left.
      if (at < open) {
        open = at;
        literal = &candidate;
      }
    }
    if (literal == nullptr) {
      out += statement.substr(pos);
      return;
    }
    std::size_t content = open + literal->open.size();
    out += statement.substr(pos, content - pos);
    out += redacted_text;
    // A literal may sit in a CDATA section, which can hold the end tag itself.
    std::size_t search = content;
    // The search for the end tag starts behind the CDATA section, since an end tag inside it is
    // content. If the section never closes, the search starts at the end of the statement, finds
    // nothing, and the output stops after the mask.
    if (statement.substr(content, cdata_open.size()) == cdata_open) {
      std::size_t end_of_cdata = statement.find(cdata_close, content + cdata_open.size());
      search = end_of_cdata == std::string_view::npos ? statement.size()
                                                      : end_of_cdata + cdata_close.size();
    }
    std::size_t close = statement.find(literal->close, search);
    // Without a proper end the rest may be a literal: show none of it.
    if (close == std::string_view::npos) return;
    pos = close;
  }
}

void QVMsg::dump(const QVMsg& msg, std::string& out) {
  out += "Type:";
  append_number(out, msg.type());
  out += '{';
  for (const RecordField& field : msg.header()) append_field(out, field);
  out += "}{";
  for (const Record& record : msg.records()) {
    out += '[';
    // A kind outside the character table is printed as its number, so a record with an unusual
    // kind can still be dumped and the table is never indexed out of range.
    if (record.kind() >= 0 && record.kind() < static_cast<int>(record_kind_chars.size())) {
      out += record_kind_chars[static_cast<std::size_t>(record.kind())];
    } else {
      append_number(out, record.kind());
    }
    out += '.';
    for (const RecordField& field : record) append_field(out, field);
    out += ']';
  }
  out += '}';
}

}  // namespace qv
