// Keyboard text in the inspector's number fields. Reading never throws or reads outside the text;
// a value that is read, shown and read again shows the same text, so a field's end of edit
// never writes a value other than the one it shows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor_panels/inspector/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace inspector_numbers;

  float f = 0;
  if (ParseFloat(text, f)) {
    const std::string shown = FloatText(f);
    float again = 0;
    if (!ParseFloat(shown, again)) __builtin_trap();
    if (FloatText(again) != shown) __builtin_trap();
    if (std::isnan(f) != std::isnan(again)) __builtin_trap();
  }

  int32_t i = 0;
  if (ParseInt(text, i)) {
    int32_t again = 0;
    if (!ParseInt(IntText(i), again) || again != i) __builtin_trap();
  }
  return 0;
}
