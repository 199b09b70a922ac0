/*
 * Copies an event's group, name and values into one static set of buffers, fires it from there,
 * and answers repeated texts from a small cache searched by content.
 */
#include "foundation/core/kept_fire.h"

#include <memory>
#include <utility>
#include <vector>

#include "foundation/core/events.h"

namespace Base {

namespace {

// Made with the program, with room for the longest keys and lists the events have.
struct Kept {
  std::string group, name;
  Events::Params values;
  Kept() {
    group.reserve(64);
    name.reserve(64);
    values.reserve(16);
  }
} kept;

}  // namespace

void FireLuaKept(const char* group, const char* name, std::span<const rt::Variant> params) {
  kept.group.assign(group);
  kept.name.assign(name);
  kept.values.assign(params.begin(), params.end());
  Events::ins()->FireLua(kept.group, kept.name, kept.values);
  // Drops the values now, so nothing they hold lingers until the next event; the vector keeps its
  // capacity.
  kept.values.clear();
}

void FireLuaKept(const char* group, const char* name, std::initializer_list<rt::Variant> params) {
  FireLuaKept(group, name, std::span<const rt::Variant>(params.begin(), params.size()));
}

rt::Variant SharedText(const std::string& text) {
  constexpr size_t kTexts = 64;
  static std::vector<std::pair<std::shared_ptr<std::string>, rt::Variant>> cache;
  for (const auto& [key, value] : cache)
    if (*key == text) return value;
  // The 65th distinct text empties the cache and becomes its first entry. Clearing keeps the
  // capacity, so the reserve below allocates just once.
  if (cache.size() >= kTexts) cache.clear();
  if (cache.empty()) cache.reserve(kTexts);
  auto shared = std::make_shared<std::string>(text);
  cache.emplace_back(shared, rt::Variant::FromSharedString(shared));
  return cache.back().second;
}

}  // namespace Base
