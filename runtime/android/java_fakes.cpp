/*
 * Keeps the registry of fake Java classes, the call log, the handle counters and the clipboard
 * text in one state object behind one mutex. Tests script classes through the chained
 * FakeJavaClass setters; the bridge then finds them by name, runs their bodies and reports calls
 * and handles back here. The mutex is not recursive, so functions that build on others, such as
 * InstallPlayerWithActivity, leave the locking to those they call.
 */
#include "runtime/android/java_fakes.h"

#include <fmt/format.h>

#include "runtime/android/android_java.h"
#include "runtime/engine/statics.h"

namespace rt {
namespace {

struct FakeState {
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::unique_ptr<FakeJavaClass>, std::less<>> classes;
  std::vector<JavaCall> calls;
  // Rises and falls with the handles, while created only rises: two made and one released give
  // live 1, created 2.
  int live = 0;
  int created = 0;
  int nextId = 0;
  std::string clipboard;
};

FakeState& St() {
  static FakeState s;
  return s;
}

}  // namespace

// Replaces the whole state at once, which frees the installed classes, empties the log and
// clipboard, and starts instance ids from 1 again.
RT_STATIC_RESET_ORDERED(JavaFakes, -10, {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  St() = FakeState();
});

std::string JavaValue::ToString() const {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
    std::string operator()(float f) const { return fmt::format("{}f", f); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const std::shared_ptr<JavaInstance>& o) const {
      // No null check is needed for values built by the JavaValue constructor, which stores a null
      // pointer as monostate.
      return fmt::format("{}#{}", o->className, o->id);
    }
  };
  return std::visit(V{}, v);
}

// Guards the shared state and also the member tables inside each FakeJavaClass, which the bridge
// reads under the same lock.
std::mutex& JavaFakes::mutex() {
  static std::mutex m;
  return m;
}

FakeJavaClass& FakeJavaClass::StaticMethod(std::string name, Method body) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  // The name alone is the key, so Java overloads share one body, which must tell them apart by its
  // arguments.
  statics_[std::move(name)] = std::move(body);
  return *this;
}
FakeJavaClass& FakeJavaClass::InstanceMethod(std::string name, Method body) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  methods_[std::move(name)] = std::move(body);
  return *this;
}
FakeJavaClass& FakeJavaClass::StaticReturns(std::string name, JavaValue value) {
  // The lambda keeps its own copy of the value. An object value copies only the shared pointer, so
  // each call hands out the same instance.
  return StaticMethod(std::move(name), [value](JavaInstance*, const std::vector<JavaValue>&) { return value; });
}
FakeJavaClass& FakeJavaClass::InstanceReturns(std::string name, JavaValue value) {
  return InstanceMethod(std::move(name), [value](JavaInstance*, const std::vector<JavaValue>&) { return value; });
}
FakeJavaClass& FakeJavaClass::StaticThrows(std::string name, std::string message) {
  // The throw happens when the method is called, not here. The return type is spelled out because
  // a lambda without a return statement would deduce void and not fit Method.
  return StaticMethod(std::move(name), [message](JavaInstance*, const std::vector<JavaValue>&) -> JavaValue {
    throw AndroidJavaException(message);
  });
}
FakeJavaClass& FakeJavaClass::InstanceThrows(std::string name, std::string message) {
  return InstanceMethod(std::move(name), [message](JavaInstance*, const std::vector<JavaValue>&) -> JavaValue {
    throw AndroidJavaException(message);
  });
}
FakeJavaClass& FakeJavaClass::StaticField(std::string name, JavaValue value) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  staticFields_[std::move(name)] = std::move(value);
  return *this;
}
FakeJavaClass& FakeJavaClass::Field(std::string name, JavaValue value) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  // Read only when NewInstance builds an object; instances that already exist keep the fields they
  // have.
  fieldDefaults_[std::move(name)] = std::move(value);
  return *this;
}
FakeJavaClass& FakeJavaClass::Constructor(Ctor body) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  ctor_ = std::move(body);
  // Undoes an earlier NoConstructor.
  constructible_ = true;
  return *this;
}
FakeJavaClass& FakeJavaClass::NoConstructor() {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  constructible_ = false;
  return *this;
}

FakeJavaClass& JavaFakes::Install(std::string_view className) {
  std::lock_guard<std::mutex> lock(mutex());
  auto c = std::make_unique<FakeJavaClass>();
  c->name_ = std::string(className);
  auto& slot = St().classes[std::string(className)];
  // Replacing a class destroys the old one with its scripted members, so references and pointers
  // to it from earlier calls must not be used afterwards.
  slot = std::move(c);
  return *slot;
}

FakeJavaClass* JavaFakes::Find(std::string_view className) {
  std::lock_guard<std::mutex> lock(mutex());
  auto it = St().classes.find(className);
  // The lock ends on return, so the pointer is good only while nobody removes, replaces or resets
  // the class.
  return it == St().classes.end() ? nullptr : it->second.get();
}

void JavaFakes::Remove(std::string_view className) {
  std::lock_guard<std::mutex> lock(mutex());
  // Erases by iterator because the map is keyed by string and the name is a string_view. Handles
  // to the class remain, but their next call raises ClassNotFoundException.
  if (auto it = St().classes.find(className); it != St().classes.end()) St().classes.erase(it);
}

std::shared_ptr<JavaInstance> JavaFakes::NewInstance(std::string_view className) {
  std::lock_guard<std::mutex> lock(mutex());
  auto inst = std::make_shared<JavaInstance>();
  inst->className = std::string(className);
  // Incremented before use, so the first id is 1 and 0 stays free to mark static calls in the log.
  inst->id = ++St().nextId;
  // Defaults are copied into the instance, so setting a field on one object leaves the others
  // alone. A class that is not installed gives an instance without fields.
  if (auto it = St().classes.find(className); it != St().classes.end())
    for (auto& [k, v] : it->second->fieldDefaults_) inst->fields[k] = v;
  return inst;
}

std::shared_ptr<JavaInstance> JavaFakes::InstallPlayerWithActivity() {
  // An activity class already present is kept with its scripted methods, whereas the player class
  // below is replaced by a fresh one.
  if (!Find(kJavaActivityClass)) Install(kJavaActivityClass);
  auto activity = NewInstance(kJavaActivityClass);
  Install(kJavaPlayerClass).StaticField("currentActivity", JavaValue(activity));
  return activity;
}

void JavaFakes::ClearCurrentActivity() {
  // Stores a null value rather than removing the field, so reading it gives a null object instead
  // of NoSuchFieldError. Without a player class nothing happens.
  if (FakeJavaClass* c = Find(kJavaPlayerClass)) c->StaticField("currentActivity", JavaValue());
}

FakeJavaClass& JavaFakes::InstallClipboardClass(std::string_view className, std::string getter, std::string setter) {
  FakeJavaClass& c = Install(className);
  c.StaticMethod(std::move(getter),
                 [](JavaInstance*, const std::vector<JavaValue>&) { return JavaValue(Clipboard::text()); });
  c.StaticMethod(std::move(setter), [](JavaInstance*, const std::vector<JavaValue>& args) {
    // Only the last argument counts: (activity, "abc") stores abc, while no arguments or a null
    // text raises.
    if (args.empty() || !args.back().is<std::string>())
      throw AndroidJavaException("java.lang.IllegalArgumentException: text expected");
    Clipboard::SetText(args.back().as<std::string>());
    return JavaValue();
  });
  return c;
}

std::vector<JavaCall> JavaFakes::calls() {
  std::lock_guard<std::mutex> lock(mutex());
  return St().calls;
}

std::vector<JavaCall> JavaFakes::CallsTo(std::string_view method) {
  // Matches by method name across all classes, in call order; "<init>" collects the constructor
  // calls.
  std::lock_guard<std::mutex> lock(mutex());
  std::vector<JavaCall> out;
  for (auto& c : St().calls)
    if (c.method == method) out.push_back(c);
  return out;
}

void JavaFakes::ClearCalls() {
  std::lock_guard<std::mutex> lock(mutex());
  St().calls.clear();
}

int JavaFakes::liveHandles() {
  std::lock_guard<std::mutex> lock(mutex());
  return St().live;
}
int JavaFakes::handlesCreated() {
  std::lock_guard<std::mutex> lock(mutex());
  return St().created;
}

void JavaFakes::Log(JavaCall call) {
  std::lock_guard<std::mutex> lock(mutex());
  St().calls.push_back(std::move(call));
}

void JavaFakes::CountHandle(int delta) {
  std::lock_guard<std::mutex> lock(mutex());
  St().live += delta;
  if (delta > 0) St().created += delta;
}

int JavaFakes::NextInstanceId() {
  std::lock_guard<std::mutex> lock(mutex());
  // Shares its counter with NewInstance, so both draw from one run of ids.
  return ++St().nextId;
}

std::string Clipboard::text() {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  return St().clipboard;
}
void Clipboard::SetText(std::string t) {
  std::lock_guard<std::mutex> lock(JavaFakes::mutex());
  St().clipboard = std::move(t);
}

}  // namespace rt
