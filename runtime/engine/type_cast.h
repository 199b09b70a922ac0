#pragma once
// dynamic_cast remembered by the object's dynamic type. For one most-derived type a cast to T either
// always fails or always moves the pointer by the same offset, so after the first cast of each type
// a component scan costs a type load and a compare per component instead of a walk of the class
// graph. The table is a cache per target type and thread. Each type has two candidate slots, so two
// types that share one slot (type records often lie at regular distances) both stay remembered
// instead of evicting each other on every scan of an object holding both.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace rt {

namespace detail {
struct CastMemo {
  static constexpr size_t kSlots = 64;
  static constexpr std::ptrdiff_t kFails = PTRDIFF_MIN;
  const std::type_info* type[kSlots] = {};
  std::ptrdiff_t offset[kSlots] = {};
  // The two candidate slots: two bit fields of a multiplicative hash of the record's address.
  static uint64_t Hash(const std::type_info* t) {
    return uint64_t(reinterpret_cast<std::uintptr_t>(t)) * 0x9E3779B97F4A7C15ull;
  }
  static size_t First(uint64_t h) { return size_t(h >> 58); }
  static size_t Second(uint64_t h) { return size_t(h >> 52) & (kSlots - 1); }
  // The remembered offset of `t`, or false.
  bool Find(const std::type_info* t, std::ptrdiff_t& out) const {
    const uint64_t h = Hash(t);
    if (type[First(h)] == t) return out = offset[First(h)], true;
    if (type[Second(h)] == t) return out = offset[Second(h)], true;
    return false;
  }
  // Remembers `t`: in a free candidate slot, else in the first one, whose old entry moves to the
  // second (the newest two of the types meeting there stay).
  void Keep(const std::type_info* t, std::ptrdiff_t off) {
    const uint64_t h = Hash(t);
    const size_t a = First(h), b = Second(h);
    if (type[a] && !type[b] && a != b) {
      type[b] = t;
      offset[b] = off;
      return;
    }
    if (type[a] && a != b) {
      type[b] = type[a];
      offset[b] = offset[a];
    }
    type[a] = t;
    offset[a] = off;
  }
};
}  // namespace detail

// The result of dynamic_cast<T*>(p) for a complete object p (or null).
template <class T, class From>
T* DynamicCast(From* p) {
  static_assert(std::is_polymorphic_v<From>);
  if constexpr (std::is_base_of_v<T, From>) {
    return p;
  } else {
    if (!p) return nullptr;
    static thread_local detail::CastMemo memo;
    const std::type_info* type = &typeid(*p);
    std::ptrdiff_t offset;
    if (!memo.Find(type, offset)) {
      T* r = dynamic_cast<T*>(p);
      offset = r ? reinterpret_cast<std::intptr_t>(r) - reinterpret_cast<std::intptr_t>(p) : detail::CastMemo::kFails;
      memo.Keep(type, offset);
    }
    if (offset == detail::CastMemo::kFails) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(p) + offset);
  }
}

}  // namespace rt
