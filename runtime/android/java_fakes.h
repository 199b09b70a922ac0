#pragma once
// The fake Java side: classes installed by full name, with scripted static and instance methods,
// fields and constructors, and the log of every call that reached them.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/android/java_value.h"

namespace rt {

struct JavaCall {
  std::string className;
  std::string method;  // "<init>" for constructors
  bool isStatic = false;
  int instanceId = 0;  // 0 for static calls
  std::vector<JavaValue> args;
};

class FakeJavaClass {
 public:
  // `self` is null for static methods. Throwing AndroidJavaException from a body is how a fake
  // raises a Java exception.
  using Method = std::function<JavaValue(JavaInstance* self, const std::vector<JavaValue>& args)>;
  using Ctor = std::function<void(JavaInstance& self, const std::vector<JavaValue>& args)>;

  FakeJavaClass& StaticMethod(std::string name, Method body);
  FakeJavaClass& InstanceMethod(std::string name, Method body);
  // Scripted answers: the method returns `value` whatever the arguments.
  FakeJavaClass& StaticReturns(std::string name, JavaValue value);
  FakeJavaClass& InstanceReturns(std::string name, JavaValue value);
  // The method raises a Java exception with this message.
  FakeJavaClass& StaticThrows(std::string name, std::string message);
  FakeJavaClass& InstanceThrows(std::string name, std::string message);
  FakeJavaClass& StaticField(std::string name, JavaValue value);
  // Initial value of an instance field of new instances.
  FakeJavaClass& Field(std::string name, JavaValue value);
  FakeJavaClass& Constructor(Ctor body);
  // Construction raises ("no constructor" as the platform reports it).
  FakeJavaClass& NoConstructor();

  const std::string& name() const { return name_; }

 private:
  friend class JavaFakes;
  friend class AndroidJavaObject;
  std::string name_;
  std::map<std::string, Method, std::less<>> statics_, methods_;
  std::map<std::string, JavaValue, std::less<>> staticFields_, fieldDefaults_;
  Ctor ctor_;
  bool constructible_ = true;
};

class JavaFakes {
 public:
  // Installs (or replaces) a class. The reference stays valid until the class is removed or reset.
  static FakeJavaClass& Install(std::string_view className);
  static FakeJavaClass* Find(std::string_view className);
  static void Remove(std::string_view className);
  // A new instance of an installed class, as Java code would hand one out (no call is logged).
  static std::shared_ptr<JavaInstance> NewInstance(std::string_view className);

  // Installs the player class with a "currentActivity" static holding an activity instance (class
  // kJavaActivityClass, installed too so tests can add its methods). Returns the activity.
  static std::shared_ptr<JavaInstance> InstallPlayerWithActivity();
  // Sets "currentActivity" to null (the player class stays), as before an activity exists.
  static void ClearCurrentActivity();

  // Installs `className` with a static getter (returns the clipboard text) and a static setter (takes
  // the text as its last argument), both accepting any leading arguments such as the activity.
  static FakeJavaClass& InstallClipboardClass(std::string_view className, std::string getter, std::string setter);

  static std::vector<JavaCall> calls();
  static std::vector<JavaCall> CallsTo(std::string_view method);
  static void ClearCalls();

  // Handles made by AndroidJavaObject/AndroidJavaClass that are not yet released.
  static int liveHandles();
  static int handlesCreated();

  // Internal, for the bridge.
  static std::mutex& mutex();
  static void Log(JavaCall call);
  static void CountHandle(int delta);
  static int NextInstanceId();
};

// The system clipboard (text only).
class Clipboard {
 public:
  static std::string text();
  static void SetText(std::string t);
};

}  // namespace rt
