#pragma once
// Composite format texts: "{0}", "{1,-6}" (padded to a width, left-aligned when negative) and
// "{2:fmt}" are replaced by the arguments; "{{" and "}}" stand for braces. A placeholder beyond the
// arguments or a malformed one throws FormatError.
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rt {

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Widths count code points; the format part of a placeholder is accepted and ignored (the
// arguments are texts already).
std::string FormatComposite(std::string_view format, std::span<const std::string> args);

}  // namespace rt
