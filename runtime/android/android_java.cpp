/*
 * Carries out construction, calls and field access on Java handles against the fake classes kept
 * by JavaFakes. A handle holds a class name and, for an object, a shared instance; calls and field
 * access look the class up by that name each time, so a class reinstalled later also answers older
 * handles. Scripted bodies run once the call is logged and the registry mutex is released. Each
 * non-null handle is counted from creation to release, and a move passes that count on.
 */
#include "runtime/android/android_java.h"

#include <fmt/format.h>

#include "runtime/android/java_fakes.h"

namespace rt {
namespace {

std::string NoClass(std::string_view cls) { return fmt::format("java.lang.ClassNotFoundException: {}", cls); }

}  // namespace

AndroidJavaObject AndroidJavaObject::Wrap(std::shared_ptr<JavaInstance> instance) {
  AndroidJavaObject o;
  if (!instance) return o;
  o.className_ = instance->className;
  o.instance_ = std::move(instance);
  o.counted_ = true;
  JavaFakes::CountHandle(1);
  return o;
}

// The class check comes before the count: a constructor that throws gets no destructor call, so a
// handle counted earlier would stay live forever.
AndroidJavaObject::AndroidJavaObject(ClassTag, std::string_view className) : className_(className) {
  if (!JavaFakes::Find(className)) throw AndroidJavaException(NoClass(className));
  isClass_ = true;
  counted_ = true;
  JavaFakes::CountHandle(1);
}

AndroidJavaClass::AndroidJavaClass(std::string_view className) : AndroidJavaObject(ClassTag{}, className) {}

AndroidJavaObject::AndroidJavaObject(AndroidJavaObject&& o) noexcept
    : className_(std::move(o.className_)),
      instance_(std::move(o.instance_)),
      isClass_(o.isClass_),
      counted_(o.counted_) {
  // The source gives up its count without a CountHandle call, since one handle still exists; its
  // destructor then finds nothing to release.
  o.isClass_ = false;
  o.counted_ = false;
}

AndroidJavaObject& AndroidJavaObject::operator=(AndroidJavaObject&& o) noexcept {
  if (this != &o) {
    // Releases the handle held so far, which would otherwise stay counted once its flag is
    // overwritten. The self-move test keeps this from dropping the instance about to be moved.
    Dispose();
    className_ = std::move(o.className_);
    instance_ = std::move(o.instance_);
    isClass_ = o.isClass_;
    counted_ = o.counted_;
    o.isClass_ = false;
    o.counted_ = false;
  }
  return *this;
}

AndroidJavaObject::~AndroidJavaObject() { Dispose(); }

void AndroidJavaObject::Dispose() {
  // Clearing the flag lets Dispose run again, as the destructor does after an explicit call,
  // without counting down twice.
  if (counted_) JavaFakes::CountHandle(-1);
  counted_ = false;
  instance_.reset();
  isClass_ = false;
}

AndroidJavaObject AndroidJavaObject::Construct(std::string_view className, std::vector<JavaValue> args) {
  FakeJavaClass::Ctor ctor;
  FakeJavaClass* cls = JavaFakes::Find(className);
  if (!cls) throw AndroidJavaException(NoClass(className));
  {
    // The mutex is not recursive, so Find has to finish before this lock, and the block has to end
    // before NewInstance takes it again.
    std::lock_guard<std::mutex> lock(JavaFakes::mutex());
    if (!cls->constructible_)
      throw AndroidJavaException(fmt::format("java.lang.NoSuchMethodError: no constructor in class {}", className));
    ctor = cls->ctor_;
  }
  auto inst = JavaFakes::NewInstance(className);
  // Logged before the body runs, so a constructor that throws still appears in the log. The handle
  // is counted only in Wrap, after the body succeeds.
  JavaFakes::Log({std::string(className), "<init>", false, inst->id, args});
  if (ctor) ctor(*inst, args);
  return Wrap(std::move(inst));
}

JavaValue AndroidJavaObject::Invoke(bool isStatic, std::string_view method, std::vector<JavaValue> args) {
  if (IsNull()) throw AndroidJavaException("java.lang.NullPointerException: call on a null object");
  FakeJavaClass* cls = JavaFakes::Find(className_);
  if (!cls) throw AndroidJavaException(NoClass(className_));
  FakeJavaClass::Method body;
  {
    std::lock_guard<std::mutex> lock(JavaFakes::mutex());
    // A class handle has no instance: its non-static calls find nothing, as on the platform.
    auto& table = isStatic ? cls->statics_ : cls->methods_;
    auto it = (isStatic || instance_) ? table.find(method) : table.end();
    if (it == table.end())
      throw AndroidJavaException(fmt::format("java.lang.NoSuchMethodError: no {}method with name='{}' in class {}",
                                             isStatic ? "static " : "non-static ", method, className_));
    // Copied so the body can run unlocked: bodies may call back into JavaFakes or Clipboard, which
    // take this same mutex and would deadlock.
    body = it->second;
  }
  JavaInstance* self = isStatic ? nullptr : instance_.get();
  // Failed lookups have thrown by now, so the log holds only calls that reached a body.
  JavaFakes::Log({className_, std::string(method), isStatic, self ? self->id : 0, args});
  return body(self, args);
}

JavaValue AndroidJavaObject::GetField(bool isStatic, std::string_view field) {
  if (IsNull()) throw AndroidJavaException("java.lang.NullPointerException: field of a null object");
  FakeJavaClass* cls = JavaFakes::Find(className_);
  if (!cls) throw AndroidJavaException(NoClass(className_));
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  if (isStatic) {
    if (auto it = cls->staticFields_.find(field); it != cls->staticFields_.end()) return it->second;
  } else if (instance_) {
    if (auto it = instance_->fields.find(field); it != instance_->fields.end()) return it->second;
  }
  throw AndroidJavaException(fmt::format("java.lang.NoSuchFieldError: no {}field with name='{}' in class {}",
                                         isStatic ? "static " : "", field, className_));
}

void AndroidJavaObject::SetField(bool isStatic, std::string_view field, JavaValue value) {
  if (IsNull()) throw AndroidJavaException("java.lang.NullPointerException: field of a null object");
  FakeJavaClass* cls = JavaFakes::Find(className_);
  if (!cls) throw AndroidJavaException(NoClass(className_));
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  // A non-static write through a class handle has no instance map, so staticFields_ merely gives
  // the reference something to bind to; the test below throws before anything is written there.
  auto& table = isStatic ? cls->staticFields_ : (instance_ ? instance_->fields : cls->staticFields_);
  auto it = table.find(field);
  if (it == table.end() || (!isStatic && !instance_))
    throw AndroidJavaException(fmt::format("java.lang.NoSuchFieldError: no {}field with name='{}' in class {}",
                                           isStatic ? "static " : "", field, className_));
  // Only a field that already exists can be set; its new value may have another type.
  it->second = std::move(value);
}

// Reached from Result when the value exists but holds another type: Call<int> on a method giving
// the text 5 reports got "5", quotes included.
void AndroidJavaObject::WrongType(const std::string& cls, std::string_view member, const JavaValue& got) {
  throw AndroidJavaException(fmt::format(
      "java.lang.NoSuchMethodError: '{}' in class {} does not give that type (got {})", member, cls, got.ToString()));
}

}  // namespace rt
