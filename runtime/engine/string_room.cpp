#include "runtime/engine/string_room.h"

#include <algorithm>
#include <cstdint>

#include "runtime/engine/recycled_blocks.h"

namespace rt::detail {
namespace {
const std::size_t kInPlace = std::string().capacity();
// How far back Fit looks for a room large enough: rooms are mostly of a few sizes.
constexpr std::size_t kLookBack = 8;
}  // namespace

void StringRoom::Give(std::string& s) {
  if (s.capacity() <= kInPlace || rooms_.size() == kKept) return;
  if (rooms_.capacity() == 0) rooms_.reserve(kKept);
  s.clear();
  rooms_.push_back(std::move(s));
}

void StringRoom::Fit(std::string& s, std::size_t size) {
  if (size <= s.capacity() || rooms_.empty()) return;
  const std::size_t last = rooms_.size() - 1;
  for (std::size_t i = 0; i < std::min(kLookBack, rooms_.size()); ++i) {
    std::string& kept = rooms_[last - i];
    if (kept.capacity() < size) continue;
    kept.assign(s);
    s.swap(kept);
    if (kept.capacity() <= kInPlace) {
      std::swap(kept, rooms_.back());
      rooms_.pop_back();
    } else {
      kept.clear();
    }
    return;
  }
}

void StringRoom::Keep(std::size_t count, std::size_t length) {
  if (rooms_.capacity() == 0) rooms_.reserve(kKept);
  while (rooms_.size() < std::min(count, kKept)) rooms_.emplace_back().reserve(length);
}

namespace {
// A part of `s` itself stays where it is: assign and append copy from it soundly, a swapped-in
// room would not.
bool Within(const std::string& s, std::string_view v) {
  const auto at = reinterpret_cast<uintptr_t>(v.data()), from = reinterpret_cast<uintptr_t>(s.data());
  return at >= from && at <= from + s.size();
}
}  // namespace

void AssignKept(StringRoom* room, std::string& s, std::string_view v) {
  if (room && !Within(s, v)) room->Fit(s, v.size());
  s.assign(v);
}

void AppendKept(StringRoom* room, std::string& s, std::string_view v) {
  if (room && !Within(s, v)) room->Fit(s, s.size() + v.size());
  s.append(v);
}

StringRoom* ThreadNameRoom() {
  if constexpr (!kRecycleBlocks) return nullptr;
  static thread_local StringRoom* room = new StringRoom;
  return room;
}

StringRoom* ThreadTextRoom() {
  if constexpr (!kRecycleBlocks) return nullptr;
  static thread_local StringRoom* room = new StringRoom;
  return room;
}

}  // namespace rt::detail
