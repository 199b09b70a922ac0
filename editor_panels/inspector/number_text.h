#pragma once
// Numbers in the inspector's text fields, in one culture (the invariant one) for showing and for
// reading, so that a field never writes back a value other than the one it shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace inspector_numbers {

// 7 significant digits ("1.5", "0.0001", "1E-05", "1.234568E+08"), or the shortest exact text
// where floats are too sparse for 7 digits to read back as a float showing them; "NaN",
// "Infinity", "-Infinity" for the values without digits.
std::string FloatText(float v);
// A float: surrounding white space, a sign, group commas in the integer digits, a decimal point
// and an exponent are allowed, and the three names above; overflow reads as an infinity. False
// (and `out` untouched) for anything else, including an empty text, a lone sign or exponent mark.
bool ParseFloat(std::string_view text, float& out);

std::string IntText(int32_t v);
// A 32-bit int: white space, a sign and group commas allowed; false when out of range.
bool ParseInt(std::string_view text, int32_t& out);

}  // namespace inspector_numbers
