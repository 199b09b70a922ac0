#pragma once
// A non-owning reference to a callable, for calls that only run it before they return: unlike
// std::function it never copies the callable, so passing a lambda with many captures costs no
// allocation. The callable must outlive the reference.
#include <memory>
#include <type_traits>
#include <utility>

namespace rt {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                                              std::is_invocable_r_v<R, F&, Args...>>>
  FunctionRef(F&& f) noexcept  // NOLINT: converts like std::function
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))), call_([](void* t, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(t))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  void* target_;
  R (*call_)(void*, Args...);
};

}  // namespace rt
