/*
 * Turns a script text into a tree by recursive descent with backtracking over one cursor, pos_. A
 * rule that fails puts pos_ back where it began, so its caller can try the next alternative there;
 * a rule that matches leaves pos_ after its last token and writes its node. Expressions go down
 * from logical through equality, comparison, bitwise, additive, multiplicative and unary operators
 * to an atom, which returns to the top for parentheses and call arguments. Positions come from a
 * table built before parsing, so nodes hold offsets and no text.
 */
#include "qv_orbisk/formula/script_parser.h"

#include <cstdint>
#include <vector>

namespace {

namespace K = ScriptNodeKind;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_skipped(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
}
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Line and column of every offset of the text, its end included.
std::vector<SourcePosition> position_table(std::string_view s) {
  // One entry more than the text has characters, because pos_ may equal s_.size() and node ends
  // are looked up there.
  std::vector<SourcePosition> table(s.size() + 1);
  SourcePosition at;
  for (std::size_t i = 0; i < s.size(); ++i) {
    table[i] = at;
    const char c = s[i];
    if (c == '\n' || (c == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) {
      ++at.line;
      at.column = 1;
    } else if (c == '\t') {
      // Goes on to the next of columns 5, 9, 13 and so on: from column 6 the step is 4 - 5 % 4 =
      // 3, to 9.
      at.column += 4 - (at.column - 1) % 4;
    } else if (c != '\r') {
      ++at.column;
    }
    at.offset = i + 1;
  }
  table[s.size()] = at;
  return table;
}

// Holds a view of the text, which must outlive the parser. An object serves one Run, since pos_ is
// not reset.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text), positions_(position_table(text)) {}

  ParseResult Run() {
    ParseResult result;
    // Leading blanks go before the start is taken, so the root begins at its first token and a
    // failed match stops at the first non-blank character.
    Skip();
    const std::size_t start = pos_;
    std::vector<ScriptNode> statements;
    ScriptNode one;
    // Ends because a statement takes at least its ";", so pos_ moves on each turn.
    while (Statement(one)) {
      statements.push_back(std::move(one));
      one = ScriptNode();
    }
    result.matched = !statements.empty();
    if (result.matched) {
      result.root = Make(K::script, start, std::move(statements));
    } else {
      pos_ = start;
    }
    result.stop = positions_[pos_];
    // No blanks are skipped after the last ";", so "a;\n" stops at offset 2 of 3: matched but not
    // full.
    result.full = result.matched && pos_ == s_.size();
    return result;
  }

 private:
  using Rule = bool (Parser::*)(ScriptNode&);

  // ---- nodes ----

  ScriptNode Make(int kind, std::size_t start, std::vector<ScriptNode> children) const {
    // The end is read from pos_, so a rule must consume its last token before it makes its node.
    ScriptNode node;
    node.kind = kind;
    node.start = positions_[start];
    node.end = positions_[pos_];
    node.children = std::move(children);
    return node;
  }

  // A token rule's node: the rule's node over one leaf covering the token.
  ScriptNode TokenNode(int kind, std::size_t ruleStart, std::size_t tokenStart) const {
    // The outer node starts before the skipped blanks, the leaf after them: for " >" the node
    // covers both characters, the leaf just ">".
    ScriptNode leaf;
    leaf.kind = kind;
    leaf.start = positions_[tokenStart];
    leaf.end = positions_[pos_];
    std::vector<ScriptNode> children;
    children.push_back(std::move(leaf));
    return Make(kind, ruleStart, std::move(children));
  }

  // ---- scanning ----

  void Skip() {
    while (pos_ < s_.size() && is_skipped(s_[pos_])) {
      ++pos_;
    }
  }
  bool At(std::string_view literal) const { return s_.substr(pos_).starts_with(literal); }
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
  }
  bool PeekIs(std::size_t ahead, char c) const {
    return pos_ + ahead < s_.size() && s_[pos_ + ahead] == c;
  }
  std::size_t CountDigits(std::size_t from) const {
    std::size_t n = 0;
    while (from + n < s_.size() && is_digit(s_[from + n])) {
      ++n;
    }
    return n;
  }

  // A discarded literal token.
  bool Literal(std::string_view literal) {
    const std::size_t save = pos_;
    Skip();
    if (At(literal)) {
      pos_ += literal.size();
      return true;
    }
    pos_ = save;
    return false;
  }

  // An operator rule: the first of the candidates that stands at the
  // position (callers list longer candidates first where the longest match
  // decides). `anyCase` compares letters without case.
  bool Operator(int kind, std::initializer_list<std::string_view> candidates, ScriptNode& out,
                bool anyCase = false) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    // Order decides: with ":" ahead of ":=", "x := 5" would take ":" and then fail on "= 5".
    for (std::string_view candidate : candidates) {
      if (Matches(candidate, anyCase)) {
        pos_ += candidate.size();
        out = TokenNode(kind, start, tokenStart);
        return true;
      }
    }
    pos_ = start;
    return false;
  }

  bool Matches(std::string_view candidate, bool anyCase) const {
    if (s_.size() - pos_ < candidate.size()) {
      return false;
    }
    for (std::size_t i = 0; i < candidate.size(); ++i) {
      const char c = s_[pos_ + i];
      // Just the text is lowered, so candidates compared without case must be in lower case.
      if (anyCase ? to_lower(c) != candidate[i] : c != candidate[i]) {
        return false;
      }
    }
    return true;
  }

  // ---- tokens ----

  bool Name(int kind, ScriptNode& out) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    if (!is_letter(Peek())) {
      pos_ = start;
      return false;
    }
    while (pos_ < s_.size() && (is_letter(s_[pos_]) || is_digit(s_[pos_]) || s_[pos_] == '_')) {
      ++pos_;
    }
    out = TokenNode(kind, start, tokenStart);
    return true;
  }

  bool AttributeWord(ScriptNode& out) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    auto word_char = [](char c) {
      return is_letter(c) || is_digit(c) || c == '#' || c == '.' || c == '_';
    };
    while (pos_ < s_.size() && word_char(s_[pos_])) {
      ++pos_;
    }
    if (pos_ == tokenStart) {
      pos_ = start;
      return false;
    }
    out = TokenNode(K::attribute, start, tokenStart);
    return true;
  }

  // The length of an exponent at `at` ("e", optional sign, digits), 0 when
  // none, or -1 when an "e" stands there without exponent digits.
  long Exponent(std::size_t at) const {
    if (at >= s_.size() || (s_[at] != 'e' && s_[at] != 'E')) {
      return 0;
    }
    std::size_t i = at + 1;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) {
      ++i;
    }
    const std::size_t digits = CountDigits(i);
    // For "e-3", i is two past `at` and one digit follows, so the length is 3. The -1 lets
    // RealConstant refuse "5.e" instead of taking "5." from it.
    return digits == 0 ? -1 : static_cast<long>(i + digits - at);
  }

  bool RealConstant(ScriptNode& out) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    std::size_t i = pos_;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) {
      ++i;
    }
    const std::size_t whole = CountDigits(i);
    i += whole;
    bool point = false;
    std::size_t fraction = 0;
    if (i < s_.size() && s_[i] == '.') {
      point = true;
      fraction = CountDigits(i + 1);
      i += 1 + fraction;
    }
    const long exponent = Exponent(i);
    // With a point, one digit on either side is enough and the exponent is optional, as in "5."
    // and ".5". Without a point an exponent is required, so a plain "5" is left to
    // IntegerConstant. An exponent of -1 fails both tests and so never reaches the cast below.
    const bool valid =
        point ? (whole + fraction > 0 && exponent >= 0) : (whole > 0 && exponent > 0);
    if (!valid) {
      pos_ = start;
      return false;
    }
    pos_ = i + static_cast<std::size_t>(exponent);
    out = TokenNode(K::real_constant, start, tokenStart);
    return true;
  }

  bool IntegerConstant(ScriptNode& out) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    std::size_t i = pos_;
    bool negative = false;
    if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) {
      negative = s_[i] == '-';
      ++i;
    }
    const std::size_t digits = CountDigits(i);
    // The value must fit a signed 32-bit integer.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t value = 0;
    bool fits = digits > 0;
    // Stops at the first value over the limit, so the 64-bit value cannot overflow however many
    // digits follow. The number then fails as a whole; it is not cut to a shorter one that fits.
    for (std::size_t d = 0; d < digits && fits; ++d) {
      value = value * 10 + static_cast<std::uint64_t>(s_[i + d] - '0');
      fits = value <= limit;
    }
    if (!fits) {
      pos_ = start;
      return false;
    }
    pos_ = i + digits;
    out = TokenNode(K::integer_constant, start, tokenStart);
    return true;
  }

  bool StringConstant(ScriptNode& out) {
    const std::size_t start = pos_;
    Skip();
    const std::size_t tokenStart = pos_;
    const char quote = Peek();
    if (pos_ >= s_.size() || (quote != '"' && quote != '\'')) {
      pos_ = start;
      return false;
    }
    for (std::size_t i = pos_ + 1; i < s_.size(); ++i) {
      // A backslash has a meaning just before the quote that opened the string. The pair is
      // stepped over, not unescaped: the token keeps its quotes and backslashes.
      if (s_[i] == '\\' && i + 1 < s_.size() && s_[i + 1] == quote) {
        ++i;  // an escaped quote belongs to the string
      } else if (s_[i] == quote) {
        pos_ = i + 1;
        out = TokenNode(K::string_constant, start, tokenStart);
        return true;
      }
    }
    pos_ = start;
    return false;
  }

  // ---- rules ----

  bool Statement(ScriptNode& out) {
    const std::size_t start = pos_;
    // The first form that matches together with its ";" is kept. The input form leads, so
    // "INPUTx(5);" declares x and does not call INPUTx. "INPUT(5);" has no name after the keyword
    // and falls through to an output statement holding a call.
    static constexpr Rule kForms[] = {&Parser::InputDeclaration, &Parser::Assignment,
                                      &Parser::OutputStatement, &Parser::EvalStatement};
    for (Rule form : kForms) {
      ScriptNode child;
      if ((this->*form)(child) && Literal(";")) {
        std::vector<ScriptNode> children;
        children.push_back(std::move(child));
        out = Make(K::statement, start, std::move(children));
        return true;
      }
      pos_ = start;
    }
    if (Literal(";")) {
      out = Make(K::statement, start, {});
      return true;
    }
    pos_ = start;
    return false;
  }

  // Items separated by ",": first item, then repetitions of "," item, each
  // failed repetition rolled back.
  template <class Item>
  void CommaList(std::vector<ScriptNode>& children, Item item) {
    ScriptNode node;
    // An empty list is accepted, as in "f()"; the caller's ")" decides whether that was right.
    if (!item(node)) {
      return;
    }
    children.push_back(std::move(node));
    while (true) {
      const std::size_t save = pos_;
      // In "f(a,)" the item after the comma fails and the comma is given back, so the caller finds
      // "," where it needs ")" and fails too.
      if (Literal(",") && item(node)) {
        children.push_back(std::move(node));
      } else {
        pos_ = save;
        return;
      }
    }
  }

  // Runs after a whole expression, so commas between call arguments are already consumed: in "m:
  // MA(C, 5), COLORRED;" it sees just the last one.
  void Attributes(std::vector<ScriptNode>& children) {
    while (true) {
      const std::size_t save = pos_;
      ScriptNode word;
      if (Literal(",") && AttributeWord(word)) {
        children.push_back(std::move(word));
      } else {
        pos_ = save;
        return;
      }
    }
  }

  // A name, then "(", items separated by "," and ")"; the parentheses and
  // commas are dropped.
  template <class Item>
  bool NameAndList(int kind, int nameKind, std::size_t start, Item item, ScriptNode& out) {
    // `start` is the caller's, so a failure also gives back what was read before the name, and an
    // input declaration's node covers its "INPUT".
    ScriptNode name;
    if (!Name(nameKind, name) || !Literal("(")) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(name));
    CommaList(children, item);
    if (!Literal(")")) {
      pos_ = start;
      return false;
    }
    out = Make(kind, start, std::move(children));
    return true;
  }

  bool InputDeclaration(ScriptNode& out) {
    const std::size_t start = pos_;
    return Literal("INPUT") && NameAndList(
                                   K::input_declaration, K::identifier, start,
                                   [this](ScriptNode& n) { return Constant(n); }, out);
  }

  bool Assignment(ScriptNode& out) {
    const std::size_t start = pos_;
    ScriptNode name, op, expr;
    if (!Name(K::identifier, name) || !Operator(K::assign_op, {":=", ":"}, op) ||
        !LogicalExpr(expr)) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(name));
    children.push_back(std::move(op));
    children.push_back(std::move(expr));
    Attributes(children);
    out = Make(K::assignment, start, std::move(children));
    return true;
  }

  bool OutputStatement(ScriptNode& out) {
    const std::size_t start = pos_;
    ScriptNode expr;
    if (!LogicalExpr(expr)) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(expr));
    Attributes(children);
    out = Make(K::output_statement, start, std::move(children));
    return true;
  }

  bool EvalStatement(ScriptNode& out) {
    const std::size_t start = pos_;
    ScriptNode expr;
    // The "@" gets no node, but the statement's range covers it. Attributes are not read here, so
    // "@x, y;" is no match.
    if (!Literal("@") || !LogicalExpr(expr)) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(expr));
    out = Make(K::eval_statement, start, std::move(children));
    return true;
  }

  // One operator level: operand, then pairs of operator and operand.
  template <class OperatorRule>
  bool Level(int kind, Rule operand, OperatorRule op, ScriptNode& out) {
    // A level gives one flat list in text order, not nested pairs: "x - y - z" becomes x, -, y, -,
    // z. The node is made even without an operator, so a lone "x" still gets a node from each
    // level.
    const std::size_t start = pos_;
    ScriptNode first;
    if (!(this->*operand)(first)) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(first));
    while (true) {
      const std::size_t save = pos_;
      ScriptNode opNode, rhs;
      // Operator and operand count together. On "x <> y" the compare level takes "<", finds no
      // operand at "> y" and goes back, which leaves "<>" whole for the equality level. "&&" and
      // "||" get past the bitwise level the same way.
      if (op(opNode) && (this->*operand)(rhs)) {
        children.push_back(std::move(opNode));
        children.push_back(std::move(rhs));
      } else {
        pos_ = save;
        break;
      }
    }
    out = Make(kind, start, std::move(children));
    return true;
  }

  bool LogicalExpr(ScriptNode& out) {
    // Nested expressions all come back through here, so this one count bounds the recursion and
    // the depth of the tree. The outermost expression uses one of the 200, which leaves 199 nested
    // parentheses or calls.
    if (depth_ >= script_parser::kMaxNesting) {
      return false;
    }
    ++depth_;
    const bool ok = Level(
        K::logical_expr, &Parser::EqualityExpr,
        [this](ScriptNode& n) {
          // The words need no boundary after them, so "a order" reads as a, or, der. A name takes
          // its letters first, so "floor" stays whole.
          return Operator(K::logical_op, {"||", "&&"}, n) ||
                 Operator(K::logical_op, {"and", "or"}, n, true);
        },
        out);
    --depth_;
    return ok;
  }

  bool EqualityExpr(ScriptNode& out) {
    return Level(
        K::equality_expr, &Parser::CompareExpr,
        [this](ScriptNode& n) {
          return Operator(K::equality_op, {"==", "=", "!=", "<>"}, n);
        },
        out);
  }

  bool CompareExpr(ScriptNode& out) {
    return Level(
        K::compare_expr, &Parser::BitwiseExpr,
        [this](ScriptNode& n) {
          return Operator(K::compare_op, {"<=", ">=", "<", ">"}, n);
        },
        out);
  }

  // Sits below the comparisons, so unlike in C "x & y > z" means (x & y) > z.
  bool BitwiseExpr(ScriptNode& out) {
    return Level(
        K::bitwise_expr, &Parser::AddExpr,
        [this](ScriptNode& n) {
          return Operator(K::bitwise_op, {"&", "|", "^"}, n);
        },
        out);
  }

  bool AddExpr(ScriptNode& out) {
    return Level(
        K::add_expr, &Parser::MulExpr,
        [this](ScriptNode& n) {
          return Operator(K::add_op, {"+", "-"}, n);
        },
        out);
  }

  bool MulExpr(ScriptNode& out) {
    return Level(
        K::mul_expr, &Parser::UnaryExpr,
        [this](ScriptNode& n) {
          return Operator(K::mul_op, {"*", "/", "%"}, n);
        },
        out);
  }

  bool UnaryExpr(ScriptNode& out) {
    const std::size_t start = pos_;
    std::vector<ScriptNode> children;
    ScriptNode op;
    // At most one operator is taken, ahead of any sign of the constant: "-5" is "-" over 5, "- -5"
    // is "-" over the constant -5, and "- -x" fails because no atom starts with "-x". "+" is not
    // listed, so "+3" is a signed constant and "+x" is no match.
    if (Operator(K::unary_op, {"++", "--", "!", "~", "-"}, op)) {
      children.push_back(std::move(op));
    }
    ScriptNode atom;
    if (!ExprAtom(atom)) {
      pos_ = start;
      return false;
    }
    children.push_back(std::move(atom));
    out = Make(K::unary_expr, start, std::move(children));
    return true;
  }

  bool ExprAtom(ScriptNode& out) {
    const std::size_t start = pos_;
    ScriptNode child;
    bool ok = false;
    if (Literal("(") && LogicalExpr(child) && Literal(")")) {
      ok = true;
    } else {
      pos_ = start;
      // The call is tried before the variable; otherwise "f(x)" would match as the variable f and
      // stop at "(".
      ok = Constant(child) || FunctionCall(child) || Name(K::variable, child);
    }
    if (!ok) {
      pos_ = start;
      return false;
    }
    std::vector<ScriptNode> children;
    children.push_back(std::move(child));
    out = Make(K::expr_atom, start, std::move(children));
    return true;
  }

  bool FunctionCall(ScriptNode& out) {
    return NameAndList(
        K::function_call, K::function_name, pos_, [this](ScriptNode& n) { return LogicalExpr(n); },
        out);
  }

  bool Constant(ScriptNode& out) {
    const std::size_t start = pos_;
    ScriptNode token;
    // Real goes first, since an integer would take the "1" of "1.5" and leave ".5" behind.
    if (RealConstant(token) || IntegerConstant(token) || StringConstant(token)) {
      std::vector<ScriptNode> children;
      children.push_back(std::move(token));
      out = Make(K::constant, start, std::move(children));
      return true;
    }
    pos_ = start;
    return false;
  }

  std::string_view s_;
  std::vector<SourcePosition> positions_;
  // Stays at or below s_.size(); At, Matches and the position lookups rely on it.
  std::size_t pos_ = 0;
  // The number of LogicalExpr calls now open.
  int depth_ = 0;
};

}  // namespace

ParseResult script_parser::Parse(std::string_view text) { return Parser(text).Run(); }

ParseResult parse_script(std::string_view text) { return script_parser().Parse(text); }
