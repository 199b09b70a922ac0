// Date and colour strings as stored preferences and server texts hold them. Parsing never reads
// outside the text; a parsed colour writes back to text that parses to the same colour, and a date
// read with one of the fixed patterns writes back to a text that reads as the same date.
#include <cstddef>
#include <cstdint>
#include <string>
#include <iterator>
#include <string_view>

#include "runtime/engine/datetime.h"
#include "runtime/math/color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);

  rt::Color c;
  if (rt::ColorUtility::TryParseHtmlString(all, c)) {
    const rt::Color32 exact(c);
    rt::Color back;
    if (!rt::ColorUtility::TryParseHtmlString(rt::ColorUtility::ToHtmlStringRGBA(c), back)) __builtin_trap();
    if (!(rt::Color32(back) == exact)) __builtin_trap();
  }

  rt::DateTime d;
  if (rt::DateTime::TryParse(all, d)) (void)d.ToString();

  // "pattern\ntext": any pattern and a text to read with it; patterns can be ambiguous ("FsF"), so
  // only the fixed, unambiguous ones below must read back what they write.
  const size_t split = all.find('\n');
  if (split != std::string_view::npos && rt::DateTime::TryParseExact(all.substr(split + 1), all.substr(0, split), d))
    (void)d.ToString(all.substr(0, split));

  static constexpr std::string_view kPatterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.fffffff", "dd/MM/yyyy",
                                                   "MM/dd/yyyy hh:mm:ss tt", "HH:mm"};
  if (size == 0) return 0;
  const std::string_view pattern = kPatterns[data[0] % std::size(kPatterns)];
  if (!rt::DateTime::TryParseExact(all.substr(1), pattern, d)) return 0;
  const std::string written = d.ToString(pattern);
  rt::DateTime again;
  if (!rt::DateTime::TryParseExact(written, pattern, again) || again != d) __builtin_trap();
  return 0;
}
