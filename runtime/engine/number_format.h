#pragma once
// Number text forms for the documents the system writes: shortest round-trip text, or a general
// form with a fixed number of significant digits ("0.0001", "5E-05", "1.5E+20").
#include <string>

namespace rt {

// Writes finite numbers; callers handle NaN and infinities.
struct NumberFormat {
  std::string (*single)(float) = nullptr;
  std::string (*dbl)(double) = nullptr;

  // The shortest text that reads back to the same value.
  static NumberFormat RoundTrip();
  // Floats with at most 7 significant digits, doubles with 15.
  static NumberFormat Significant7();
  // Floats widened to double, then 15 significant digits (doubles likewise).
  static NumberFormat Widened15();
};

// General form with `precision` significant digits: fixed notation when the decimal exponent is in
// [-4, precision), else d.dddE+XX with at least two exponent digits; trailing zeros dropped.
std::string FormatGeneral(double v, int precision);
std::string FormatShortest(double v);
std::string FormatShortest(float v);

}  // namespace rt
