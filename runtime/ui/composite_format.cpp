/*
 * Expands a format text in one left-to-right pass, copying plain characters and swapping each
 * placeholder for its padded argument. ReadInt parses the numbers in a placeholder and CodePoints
 * measures the argument; inserted text is not scanned again, so braces in an argument stay as they
 * are.
 */
#include "runtime/ui/composite_format.h"

#include <charconv>

namespace rt {

namespace {

constexpr int kMaxWidth = 1 << 16;  // a wider field is a mistake, not a layout

size_t CodePoints(std::string_view s) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the two bytes of "é" count once.
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool ReadInt(std::string_view text, int& out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must fill the whole trimmed text: "3x" fails because parsing stops before the end.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatComposite(std::string_view format, std::span<const std::string> args) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      throw FormatError("format text has a lone '}'");
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    const size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) throw FormatError("format text has an unclosed '{'");
    std::string_view item = format.substr(i + 1, close - i - 1);
    // The format part is cut first, so a comma inside it is not taken for a width.
    if (size_t colon = item.find(':'); colon != std::string_view::npos) item = item.substr(0, colon);
    int width = 0;
    if (size_t comma = item.find(','); comma != std::string_view::npos) {
      // The range check also keeps the negation of width below from overflowing.
      if (!ReadInt(item.substr(comma + 1), width) || width > kMaxWidth || width < -kMaxWidth)
        throw FormatError("format text has a bad width");
      item = item.substr(0, comma);
    }
    int index = -1;
    if (!ReadInt(item, index) || index < 0) throw FormatError("format text has a bad placeholder");
    if (size_t(index) >= args.size())
      throw FormatError("format placeholder {" + std::to_string(index) + "} beyond its " + std::to_string(args.size()) +
                        " arguments");
    const std::string& arg = args[size_t(index)];
    const size_t len = CodePoints(arg);
    // With "abc", a width of 5 puts two spaces before it and -5 two after; a longer argument is
    // not cut.
    const size_t pad = size_t(width < 0 ? -width : width) > len ? size_t(width < 0 ? -width : width) - len : 0;
    if (width > 0) out.append(pad, ' ');
    out += arg;
    if (width < 0) out.append(pad, ' ');
    i = close;
  }
  return out;
}

}  // namespace rt
