// Notice bodies as a web server sends them: the notice test and the ticker's windows never read
// outside the text, cleaned text is valid UTF-8, and every window is valid UTF-8 of at most 40
// units.
#include <cstddef>
#include <cstdint>
#include <string>

#include <utf8.h>

#include "ui/widgets/ui_notify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  (void)NoticeText::IsNotice(raw);
  const std::string clean = NoticeText::Clean(raw);
  if (!utf8::is_valid(clean.begin(), clean.end())) __builtin_trap();
  if (!NoticeText::IsNotice(clean)) return 0;
  const std::u16string units = utf8::utf8to16(clean);
  for (size_t i = 0; i + 5 < units.size(); ++i) {
    const std::string w = NoticeText::Window(units, i);
    if (!utf8::is_valid(w.begin(), w.end())) __builtin_trap();
    if (utf8::utf8to16(w).size() > 40) __builtin_trap();
  }
  return 0;
}
