#pragma once
// The Java bridge: classes and objects reached by full class name, methods and fields by name.
//
// There is no Java VM; classes are fakes installed in JavaFakes (by tests and by the desktop host).
// A missing class, method or field raises AndroidJavaException with the message the platform
// gives, so callers' catch paths run as on a device. Every call is logged with its arguments.
// Live handles are counted so leaks show.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/android/java_value.h"

namespace rt {

class AndroidJavaException : public std::runtime_error {
 public:
  explicit AndroidJavaException(const std::string& message) : std::runtime_error(message) {}
};

class AndroidJavaObject {
 public:
  // A null object (no handle).
  AndroidJavaObject() = default;
  // Constructs an instance of the class with the constructor arguments; throws when the class is missing.
  template <class... A>
  explicit AndroidJavaObject(std::string_view className, A&&... args)
      : AndroidJavaObject(Construct(className, {JavaValue(Convert(std::forward<A>(args)))...})) {}
  // Wraps a fake-side instance (null gives a null object).
  static AndroidJavaObject Wrap(std::shared_ptr<JavaInstance> instance);
  AndroidJavaObject(AndroidJavaObject&& o) noexcept;
  AndroidJavaObject& operator=(AndroidJavaObject&& o) noexcept;
  AndroidJavaObject(const AndroidJavaObject&) = delete;
  AndroidJavaObject& operator=(const AndroidJavaObject&) = delete;
  virtual ~AndroidJavaObject();

  // Releases the handle now.
  void Dispose();
  explicit operator bool() const { return instance_ != nullptr || isClass_; }
  bool IsNull() const { return !bool(*this); }
  const std::string& className() const { return className_; }
  const std::shared_ptr<JavaInstance>& instance() const { return instance_; }

  template <class R = void, class... A>
  R Call(std::string_view method, A&&... args) {
    return Result<R>(Invoke(false, method, {JavaValue(Convert(std::forward<A>(args)))...}), method);
  }
  template <class R = void, class... A>
  R CallStatic(std::string_view method, A&&... args) {
    return Result<R>(Invoke(true, method, {JavaValue(Convert(std::forward<A>(args)))...}), method);
  }
  template <class R>
  R Get(std::string_view field) {
    return Result<R>(GetField(false, field), field);
  }
  template <class R>
  R GetStatic(std::string_view field) {
    return Result<R>(GetField(true, field), field);
  }
  template <class V>
  void Set(std::string_view field, V&& value) {
    SetField(false, field, JavaValue(Convert(std::forward<V>(value))));
  }
  template <class V>
  void SetStatic(std::string_view field, V&& value) {
    SetField(true, field, JavaValue(Convert(std::forward<V>(value))));
  }

 protected:
  struct ClassTag {};
  AndroidJavaObject(ClassTag, std::string_view className);

 private:
  static AndroidJavaObject Construct(std::string_view className, std::vector<JavaValue> args);
  JavaValue Invoke(bool isStatic, std::string_view method, std::vector<JavaValue> args);
  JavaValue GetField(bool isStatic, std::string_view field);
  void SetField(bool isStatic, std::string_view field, JavaValue value);
  [[noreturn]] static void WrongType(const std::string& cls, std::string_view member, const JavaValue& got);

  template <class T>
  static decltype(auto) Convert(T&& a) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, AndroidJavaObject>)
      return a.instance_;
    else if constexpr (std::is_same_v<D, int> || std::is_same_v<D, short> || std::is_same_v<D, char>)
      return int32_t(a);
    else if constexpr (std::is_same_v<D, long> || std::is_same_v<D, long long>)
      return int64_t(a);
    else
      return std::forward<T>(a);
  }

  template <class R>
  R Result(JavaValue v, std::string_view member) {
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (std::is_same_v<R, JavaValue>) {
      return v;
    } else if constexpr (std::is_same_v<R, AndroidJavaObject>) {
      if (v.isNull()) return AndroidJavaObject();
      if (!v.is<std::shared_ptr<JavaInstance>>()) WrongType(className_, member, v);
      return Wrap(v.as<std::shared_ptr<JavaInstance>>());
    } else if constexpr (std::is_same_v<R, std::string>) {
      // A null text reads as empty; ask for JavaValue to tell them apart.
      if (v.isNull()) return std::string();
      if (!v.is<std::string>()) WrongType(className_, member, v);
      return v.as<std::string>();
    } else if constexpr (std::is_same_v<R, bool>) {
      if (!v.is<bool>()) WrongType(className_, member, v);
      return v.as<bool>();
    } else if constexpr (std::is_same_v<R, int> || std::is_same_v<R, int32_t>) {
      if (!v.is<int32_t>()) WrongType(className_, member, v);
      return v.as<int32_t>();
    } else if constexpr (std::is_same_v<R, int64_t> || std::is_same_v<R, long long>) {
      if (v.is<int32_t>()) return R(v.as<int32_t>());
      if (!v.is<int64_t>()) WrongType(className_, member, v);
      return R(v.as<int64_t>());
    } else if constexpr (std::is_same_v<R, float>) {
      if (!v.is<float>()) WrongType(className_, member, v);
      return v.as<float>();
    } else if constexpr (std::is_same_v<R, double>) {
      if (v.is<float>()) return double(v.as<float>());
      if (!v.is<double>()) WrongType(className_, member, v);
      return v.as<double>();
    } else {
      static_assert(sizeof(R) == 0, "unsupported Java result type");
    }
  }

  std::string className_;
  std::shared_ptr<JavaInstance> instance_;
  bool isClass_ = false;
  bool counted_ = false;
};

// A class handle: static members of the class.
class AndroidJavaClass : public AndroidJavaObject {
 public:
  // Throws AndroidJavaException ("java.lang.ClassNotFoundException: <name>") for a missing class.
  explicit AndroidJavaClass(std::string_view className);
};

// The engine's Java player class, whose static "currentActivity" holds the running activity.
inline constexpr const char* kJavaPlayerClass = "rt.player.Player";
inline constexpr const char* kJavaActivityClass = "android.app.Activity";

}  // namespace rt
