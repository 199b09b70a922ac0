#pragma once
// Text from other players inside rich text: their tags must stay text.
#include <string>
#include <string_view>

namespace RichText {

// `text` with a zero-width space after every '<' (so no tag in it opens or closes anything) and
// without NUL characters.
inline std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    if (ch == '\0') continue;
    out += ch;
    if (ch == '<') out += "\u200B";
  }
  return out;
}

}  // namespace RichText
