#pragma once
// Native libraries as in-process tables of C functions, addressed by library and function name.
// Tests and the desktop host install the functions; callers look them up as they would resolve
// entry points of a shared library.
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

class DllNotFoundException : public std::runtime_error {
 public:
  explicit DllNotFoundException(const std::string& m) : std::runtime_error(m) {}
};
class EntryPointNotFoundException : public std::runtime_error {
 public:
  explicit EntryPointNotFoundException(const std::string& m) : std::runtime_error(m) {}
};

class NativeLibrary {
 public:
  // Registers `fn` as `function` of `library` (replacing an earlier one); creates the library.
  template <class F>
  static void Install(std::string_view library, std::string_view function, F* fn) {
    static_assert(std::is_function_v<F>, "install a plain C function");
    InstallRaw(library, function, reinterpret_cast<void (*)()>(fn));
  }
  // An empty library (present, without entry points).
  static void InstallLibrary(std::string_view library);
  static void Remove(std::string_view library);
  static bool Has(std::string_view library);
  static bool HasFunction(std::string_view library, std::string_view function);

  // The entry point, typed by the caller. Throws DllNotFoundException for a missing library and
  // EntryPointNotFoundException for a missing function.
  template <class F>
  static F* Get(std::string_view library, std::string_view function) {
    static_assert(std::is_function_v<F>);
    return reinterpret_cast<F*>(Resolve(library, function));
  }
  // How often each entry point was resolved (callers resolve once and keep it).
  static int resolveCount(std::string_view library, std::string_view function);

 private:
  static void InstallRaw(std::string_view library, std::string_view function, void (*fn)());
  static void (*Resolve(std::string_view library, std::string_view function))();
};

}  // namespace rt
