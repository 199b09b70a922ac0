// Show descriptions from outside: a JSON object with the field names gives a show, anything else
// (another kind of value, a member of the wrong kind or out of range) gives null; the lookups and
// the dressing rules then work on whatever was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/skins/skin_show_info.h"
#include "fuzz/fuzz_setup.h"
#include <nlohmann/json.hpp>

#include "runtime/engine/record_json.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto show = CSkinShowInfo::ParseJson(text);
  if (!show) return 0;
  rt::Json j;
  std::string why;
  Check(rt::ParseJson(text, j, why) && j.is_object());
  for (int t = 0; t <= int(ItemCloth_Type::ItemCloth_Type_Max); ++t) show->GetSkinName(ItemCloth_Type(t));
  show->IsSSuit();
  show->IsBLSuit();
  DressInfo slot;
  slot.SetValue(show, false);
  Check(slot.SkinShow() == show);
  const bool shown = slot.SetValue(show);
  Check(shown == (slot.SkinShow() == show && !slot.HideSkinShow()));
  slot.Reset();
  auto copy = slot.Clone();
  Check(copy && copy->SkinShow() == slot.SkinShow() && copy->IsHide() == slot.IsHide());
  return 0;
}
