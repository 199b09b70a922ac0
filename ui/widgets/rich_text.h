#pragma once
// Text from other players inside rich text: their tags must stay text.
#include <string>
#include <string_view>

namespace RichText {

// `text` with a zero-width space after every '<' (so no tag in it opens or closes anything) and
// without NUL characters, added to the end of `out`.
inline void AppendEscaped(std::string& out, std::string_view text) {
  for (char ch : text) {
    if (ch == '\0') continue;
    out += ch;
    if (ch == '<') out += "\u200B";
  }
}

// The same as a text of its own.
inline std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

}  // namespace RichText
