#pragma once
// Values crossing the Java bridge: null, the primitive types the callers use, text and objects.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace rt {

// A Java object on the fake side: its class and its instance fields.
struct JavaInstance {
  std::string className;
  int id = 0;
  std::map<std::string, struct JavaValue, std::less<>> fields;
};

struct JavaValue {
  using Storage =
      std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, std::shared_ptr<JavaInstance>>;
  Storage v;

  JavaValue() = default;
  JavaValue(std::nullptr_t) {}                                                              // NOLINT
  JavaValue(bool b) : v(b) {}                                                               // NOLINT
  JavaValue(int32_t i) : v(i) {}                                                            // NOLINT
  JavaValue(int64_t i) : v(i) {}                                                            // NOLINT
  JavaValue(float f) : v(f) {}                                                              // NOLINT
  JavaValue(double d) : v(d) {}                                                             // NOLINT
  JavaValue(const char* s) : v(s ? Storage(std::string(s)) : Storage()) {}                  // NOLINT
  JavaValue(std::string s) : v(std::move(s)) {}                                             // NOLINT
  JavaValue(std::string_view s) : v(std::string(s)) {}                                      // NOLINT
  JavaValue(std::shared_ptr<JavaInstance> o) : v(o ? Storage(std::move(o)) : Storage()) {}  // NOLINT

  bool isNull() const { return std::holds_alternative<std::monostate>(v); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(v);
  }
  // Short form for logs and test messages: null, true, 5, 5L, 1.5f, "text", object#3.
  std::string ToString() const;
  bool operator==(const JavaValue& o) const { return v == o.v; }
};

}  // namespace rt
