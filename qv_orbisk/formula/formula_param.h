#pragma once

#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_value.h"

// One declared input parameter of a script.
struct FormulaParam {
  // Type codes.
  static constexpr int kInteger = 0;
  static constexpr int kDouble = 1;
  static constexpr int kText = 2;

  std::string name;
  std::string description;
  FormulaValue minimum = 0;
  FormulaValue maximum = 0;
  FormulaValue defaultValue = 0;
  // Set by input declarations only.
  FormulaValue step = 0;
  int type = kInteger;
  // The choices of an "enum" parameter; empty otherwise.
  std::vector<std::string> options;

  FormulaParam() = default;
  FormulaParam(std::string paramName, int typeCode) : name(std::move(paramName)), type(typeCode) {}

  // Parameters are the same when name and type are; values, description and
  // options are not compared.
  bool operator==(const FormulaParam& other) const {
    return name == other.name && type == other.type;
  }
};

using FormulaParams = std::vector<FormulaParam>;
