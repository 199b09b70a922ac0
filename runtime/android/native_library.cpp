/*
 * Holds a table of function pointers by library and function name, standing in for the loading of
 * shared libraries. Installing fills the table, and the typed Get in the header goes through
 * Resolve, which finds the pointer and counts the lookup. One mutex guards every access.
 */
#include "runtime/android/native_library.h"

#include <map>
#include <mutex>

#include "runtime/engine/statics.h"

namespace rt {
namespace {
struct Entry {
  // Stored without its real signature; Get casts it back, so the caller must name the same
  // function type that was installed.
  void (*fn)() = nullptr;
  int resolves = 0;
};
struct Lib {
  std::map<std::string, Entry, std::less<>> functions;
};
std::mutex& M() {
  static std::mutex m;
  return m;
}
std::map<std::string, Lib, std::less<>>& Libs() {
  static std::map<std::string, Lib, std::less<>> l;
  return l;
}
}  // namespace

RT_STATIC_RESET_ORDERED(NativeLibraries, -10, {
  std::lock_guard<std::mutex> lock(M());
  Libs().clear();
});

void NativeLibrary::InstallRaw(std::string_view library, std::string_view function, void (*fn)()) {
  std::lock_guard<std::mutex> lock(M());
  // Creates the library if needed; installing over an existing function also restarts its resolve
  // count at 0.
  Libs()[std::string(library)].functions[std::string(function)] = {fn, 0};
}

void NativeLibrary::InstallLibrary(std::string_view library) {
  std::lock_guard<std::mutex> lock(M());
  // operator[] adds an empty library only when none exists, so functions already installed stay.
  Libs()[std::string(library)];
}

void NativeLibrary::Remove(std::string_view library) {
  std::lock_guard<std::mutex> lock(M());
  if (auto it = Libs().find(library); it != Libs().end()) Libs().erase(it);
}

bool NativeLibrary::Has(std::string_view library) {
  std::lock_guard<std::mutex> lock(M());
  return Libs().find(library) != Libs().end();
}

bool NativeLibrary::HasFunction(std::string_view library, std::string_view function) {
  std::lock_guard<std::mutex> lock(M());
  auto it = Libs().find(library);
  return it != Libs().end() && it->second.functions.find(function) != it->second.functions.end();
}

// Gives 0 for a missing library or function as well as for one not yet resolved.
int NativeLibrary::resolveCount(std::string_view library, std::string_view function) {
  std::lock_guard<std::mutex> lock(M());
  auto it = Libs().find(library);
  if (it == Libs().end()) return 0;
  auto f = it->second.functions.find(function);
  return f == it->second.functions.end() ? 0 : f->second.resolves;
}

void (*NativeLibrary::Resolve(std::string_view library, std::string_view function))() {
  std::lock_guard<std::mutex> lock(M());
  auto it = Libs().find(library);
  if (it == Libs().end()) throw DllNotFoundException("Unable to load DLL '" + std::string(library) + "'");
  auto f = it->second.functions.find(function);
  if (f == it->second.functions.end())
    throw EntryPointNotFoundException("Unable to find an entry point named '" + std::string(function) + "' in DLL '" +
                                      std::string(library) + "'");
  // Counts successful lookups only; Has and HasFunction leave the number unchanged.
  ++f->second.resolves;
  return f->second.fn;
}

}  // namespace rt
