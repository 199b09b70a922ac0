// Frame records from any text: one record or the format error, and a list of records or the
// format error; a record's full form reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/battle/frame_data.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const FrameData d = FrameData::CreateWithJson(text);
    const FrameData back = FrameData::CreateWithJson(d.toJson());
    Check(back.toJson() == d.toJson());
    Check(back.toUploadJson(true) == d.toUploadJson(true));
  } catch (const FrameDataFormatError&) {
  }
  try {
    size_t pluses = 0;
    for (char c : text) pluses += c == '+';
    Check(FrameData::CreateWithMultiJson(text).size() == pluses);
  } catch (const FrameDataFormatError&) {
  }
  return 0;
}
