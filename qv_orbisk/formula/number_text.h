#pragma once

#include <string>

// Text-to-number conversions shared by settings, grid cells and formula
// parameters. None of them throws; text that is not a number gives 0.

// The longest leading decimal number after leading blanks (the C library's
// conversion); 0.0 when the text does not begin with a number.
double cstring_to_double(const std::string& text);

// One single-precision number read by stream extraction; the result carries
// only float precision. 0 when no number can be read.
float cstring_stream_to_double(const std::string& text);

// One int read by stream extraction; 0 when the text does not start with a
// number.
int cstring_stream_to_int(const std::string& text);
