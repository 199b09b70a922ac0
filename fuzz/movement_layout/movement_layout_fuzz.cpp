// The stored control layout: any text gives entries or none, one flag per entry; the layout the
// editor writes back reads as the same entries, alpha and size unchanged wherever they are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "characters/controls/movement_ui.h"
#include "fuzz/fuzz_setup.h"

using fuzzsetup::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsetup::Once();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<bool> present;
  const std::vector<MovementUILayoutEntry> entries = MovementUIMgr::ParseLayout(text, present);
  Check(present.size() == entries.size());
  bool finite = true;
  for (const auto& e : entries)
    finite =
        finite && std::isfinite(e.alpha) && std::isfinite(e.size) && std::isfinite(e.pos.x) && std::isfinite(e.pos.y);
  if (!finite) return 0;  // not a number has no form in the written text
  std::vector<bool> again;
  const std::vector<MovementUILayoutEntry> back =
      MovementUIMgr::ParseLayout(MovementUIMgr::WriteLayout(entries), again);
  Check(back.size() == entries.size());
  for (size_t i = 0; i < back.size(); ++i) {
    Check(again[i]);
    Check(back[i].alpha == entries[i].alpha && back[i].size == entries[i].size);
    // Positions are written to one decimal.
    Check(std::fabs(back[i].pos.x - entries[i].pos.x) <= 0.05f + std::fabs(entries[i].pos.x) * 1e-6f);
    Check(std::fabs(back[i].pos.y - entries[i].pos.y) <= 0.05f + std::fabs(entries[i].pos.y) * 1e-6f);
    Check(back[i].pos.z == 0);
  }
  return 0;
}
