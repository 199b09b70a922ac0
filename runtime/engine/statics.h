#pragma once
// Registry of resets for process-wide state, so tests start from a clean process state.
#include <functional>
#include <string>

namespace rt {

class Statics {
 public:
  // Registers a reset; higher `order` runs first (runtime layers use negative orders so that
  // system state resets before the engine it stands on).
  static void Register(std::string name, std::function<void()> reset, int order = 0);
  // Runs every registered reset.
  static void ResetAll();
  static int count();
};

// Registers a reset from a static initialiser: RT_STATIC_RESET(MyState, { s_value = 0; });
#define RT_STATIC_RESET_CAT2(a, b) a##b
#define RT_STATIC_RESET_CAT(a, b) RT_STATIC_RESET_CAT2(a, b)
#define RT_STATIC_RESET(NAME, ...)                                         \
  static const bool RT_STATIC_RESET_CAT(rt_static_reset_, __LINE__) = [] { \
    ::rt::Statics::Register(#NAME, [] __VA_ARGS__);                        \
    return true;                                                           \
  }()

// The same with an order (runtime layers use negative ones).
#define RT_STATIC_RESET_ORDERED(NAME, ORDER, ...)                          \
  static const bool RT_STATIC_RESET_CAT(rt_static_reset_, __LINE__) = [] { \
    ::rt::Statics::Register(#NAME, [] __VA_ARGS__, ORDER);                 \
    return true;                                                           \
  }()

}  // namespace rt
