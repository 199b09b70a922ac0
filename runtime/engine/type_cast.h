#pragma once
// dynamic_cast remembered by the object's dynamic type. For one most-derived type a cast to T either
// always fails or always moves the pointer by the same offset, so after the first cast of each type
// a component scan costs a type load and a compare per component instead of a walk of the class
// graph. The table is a cache per target type and thread: a slot shared by two types is refilled.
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
  static size_t Slot(const std::type_info* t) { return (reinterpret_cast<std::uintptr_t>(t) >> 4) & (kSlots - 1); }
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
    const size_t slot = detail::CastMemo::Slot(type);
    std::ptrdiff_t offset;
    if (memo.type[slot] == type) {
      offset = memo.offset[slot];
    } else {
      T* r = dynamic_cast<T*>(p);
      offset = r ? reinterpret_cast<std::intptr_t>(r) - reinterpret_cast<std::intptr_t>(p) : detail::CastMemo::kFails;
      memo.type[slot] = type;
      memo.offset[slot] = offset;
    }
    if (offset == detail::CastMemo::kFails) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<std::intptr_t>(p) + offset);
  }
}

}  // namespace rt
