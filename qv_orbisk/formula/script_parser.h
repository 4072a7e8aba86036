#pragma once

#include <string_view>

#include "qv_orbisk/formula/script_node.h"

// The outcome of parsing one script.
struct ParseResult {
  // At least one statement was recognised.
  bool matched = false;
  // Matched, and the whole text was consumed (trailing blanks included).
  bool full = false;
  // Where parsing stopped: right after the ";" of the last complete
  // statement, or the first non-blank character when nothing matched.
  SourcePosition stop;
  // The script node; present when matched.
  ScriptNode root;
};

// The grammar of the script language as an ordered-choice recursive-descent
// parser: alternatives are tried in order and the first that matches is
// final, repetitions are greedy and roll a failed attempt back completely,
// whitespace and NUL characters are skipped before every token. One parser
// serves one parse; it keeps nothing between parses.
class script_parser {
 public:
  // Parentheses and argument lists nested deeper than this end the match,
  // so that a hostile text cannot exhaust the stack.
  static constexpr int kMaxNesting = 200;

  ParseResult Parse(std::string_view text);
};

// Parses a script text; never throws for bad input.
ParseResult parse_script(std::string_view text);
