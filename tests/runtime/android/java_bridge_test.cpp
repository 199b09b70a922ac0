/*
 * Checks the emulated Java side that platform code calls through AndroidJavaClass and
 * AndroidJavaObject. A test installs classes by name in JavaFakes with scripted answers; calls
 * made through the wrappers are looked up there, logged with their arguments and answered, or
 * raise the exception the platform would. Each wrapper holds a counted handle, so tests open inner
 * scopes and then check that the count has returned to zero. The last test does the same for plain
 * C functions, which NativeLibrary finds by library and function name. The registries are static
 * and shared by the whole process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/android/native_library.h"

namespace {

using rt::AndroidJavaClass;
using rt::AndroidJavaException;
using rt::AndroidJavaObject;
using rt::JavaFakes;
using rt::JavaValue;

TEST(JavaBridge, FakeClassAnswersScriptedValueAndLogsOrderedArguments) {
  JavaFakes::Install("com.example.sdk.Bridge")
      .StaticReturns("isReady", true)
      .StaticMethod("sum", [](rt::JavaInstance*, const std::vector<JavaValue>& a) {
        // at() throws on a missing argument, so a call with too few of them does not pass
        // unnoticed.
        return JavaValue(a.at(0).as<int32_t>() + a.at(1).as<int32_t>());
      });
  {
    // The wrapper lives in its own scope so that the release of its handle can be checked after
    // it.
    AndroidJavaClass cls("com.example.sdk.Bridge");
    EXPECT_TRUE(cls.CallStatic<bool>("isReady", "placement-1", 7, true));
    // Arguments arrive in call order: 2 + 40 gives 42.
    EXPECT_EQ(cls.CallStatic<int>("sum", 2, 40), 42);
    // Only the class wrapper counts; calls that return a bool or an int leave no handle behind.
    EXPECT_EQ(JavaFakes::liveHandles(), 1);
  }
  EXPECT_EQ(JavaFakes::liveHandles(), 0);
  auto calls = JavaFakes::CallsTo("isReady");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].className, "com.example.sdk.Bridge");
  EXPECT_TRUE(calls[0].isStatic);
  // Compares order and type as well as value: a string, an int and a bool. The scripted answer
  // ignores them, so the log is the only proof that they arrived.
  EXPECT_EQ(calls[0].args, (std::vector<JavaValue>{JavaValue("placement-1"), JavaValue(7), JavaValue(true)}));
}

// Each failure must surface as AndroidJavaException, never as a default value, because callers
// catch that type.
TEST(JavaBridge, MissingClassMethodFieldOrWrongTypeFailAsThePlatform) {
  try {
    AndroidJavaClass cls("com.example.Missing");
    // FAIL returns from the test, so a constructor that does not throw cannot slip past the catch.
    FAIL() << "a missing class must raise";
  } catch (const AndroidJavaException& e) {
    EXPECT_STREQ(e.what(), "java.lang.ClassNotFoundException: com.example.Missing");
  }
  EXPECT_THROW(AndroidJavaObject("com.example.Missing"), AndroidJavaException);
  EXPECT_EQ(JavaFakes::liveHandles(), 0) << "a failed construction holds no handle";

  JavaFakes::Install("com.example.Tool").StaticReturns("name", "tool").InstanceReturns("size", 3);
  AndroidJavaClass cls("com.example.Tool");
  EXPECT_THROW(cls.CallStatic("absent"), AndroidJavaException);
  EXPECT_THROW(cls.Call<int>("size"), AndroidJavaException) << "instance methods need an instance";
  // The scripted result is a string; asking for a bool raises and does not convert.
  EXPECT_THROW(cls.CallStatic<bool>("name"), AndroidJavaException) << "result of another type";
  EXPECT_THROW(cls.GetStatic<int>("nope"), AndroidJavaException);
  AndroidJavaObject obj("com.example.Tool");
  EXPECT_EQ(obj.Call<int>("size"), 3);
  // A default-constructed object refers to no Java instance, and calling on it raises as well.
  EXPECT_THROW(AndroidJavaObject().Call("size"), AndroidJavaException) << "call on a null object";
  // The scripted text, class name and message together, comes back unchanged from what().
  JavaFakes::Install("com.example.Throws").StaticThrows("boom", "java.lang.IllegalStateException: not now");
  AndroidJavaClass t("com.example.Throws");
  try {
    t.CallStatic("boom");
    FAIL();
  } catch (const AndroidJavaException& e) {
    EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: not now");
  }
}

TEST(JavaBridge, CurrentActivityCanBeAbsentAndObjectsPassBack) {
  // Returns the very instance that the currentActivity field serves, which the identity check
  // below relies on.
  auto activity = JavaFakes::InstallPlayerWithActivity();
  JavaFakes::Find(rt::kJavaActivityClass)->InstanceReturns("getPackageName", "com.example.game");
  {
    AndroidJavaClass player(rt::kJavaPlayerClass);
    AndroidJavaObject act = player.GetStatic<AndroidJavaObject>("currentActivity");
    ASSERT_TRUE(act);
    EXPECT_EQ(act.Call<std::string>("getPackageName"), "com.example.game");
    // Passing the activity on as an argument hands over the same object.
    JavaFakes::Install("com.example.Init")
        .StaticMethod("init", [&](rt::JavaInstance*, const std::vector<JavaValue>& a) {
          // Compares shared pointers, so an equal copy of the activity would not do.
          return JavaValue(a.at(0).as<std::shared_ptr<rt::JavaInstance>>() == activity);
        });
    EXPECT_TRUE(AndroidJavaClass("com.example.Init").CallStatic<bool>("init", act, std::string("appid")));
    // The player class and the activity; the temporary Init class was released at the end of its
    // statement.
    EXPECT_EQ(JavaFakes::liveHandles(), 2);
    // Dispose gives the handle back at once, without waiting for the wrapper to leave its scope.
    act.Dispose();
    EXPECT_EQ(JavaFakes::liveHandles(), 1);
    JavaFakes::ClearCurrentActivity();
    // With no activity the field is null: the typed read gives an empty object and the raw read an
    // empty value, and neither raises.
    EXPECT_FALSE(player.GetStatic<AndroidJavaObject>("currentActivity"));
    EXPECT_EQ(player.GetStatic<JavaValue>("currentActivity"), JavaValue());
  }
  EXPECT_EQ(JavaFakes::liveHandles(), 0);
  // Unlike the live count, this one never goes down when handles are released: the player, the
  // activity and Init make at least three.
  EXPECT_GE(JavaFakes::handlesCreated(), 3);
}

// Fields belong to the instance. Counter a starts at 10 and two calls bring it to 12, while b
// stays at 0 until it is set to 5 and then counts to 6.
TEST(JavaBridge, InstancesKeepTheirFieldsAndConstructorArguments) {
  JavaFakes::Install("com.example.Counter")
      .Field("count", 0)
      .Constructor([](rt::JavaInstance& self, const std::vector<JavaValue>& a) { self.fields["count"] = a.at(0); })
      .InstanceMethod("inc", [](rt::JavaInstance* self, const std::vector<JavaValue>&) {
        int v = self->fields["count"].as<int32_t>() + 1;
        self->fields["count"] = v;
        return JavaValue(v);
      });
  AndroidJavaObject a("com.example.Counter", 10), b("com.example.Counter", 0);
  a.Call<int>("inc");
  EXPECT_EQ(a.Call<int>("inc"), 12);
  EXPECT_EQ(b.Get<int>("count"), 0);
  b.Set("count", 5);
  EXPECT_EQ(b.Call<int>("inc"), 6);
  // Constructor calls are logged under Java's own name for them, in the order the objects were
  // made.
  auto ctorCalls = JavaFakes::CallsTo("<init>");
  ASSERT_EQ(ctorCalls.size(), 2u);
  EXPECT_EQ(ctorCalls[0].args, std::vector<JavaValue>{JavaValue(10)});
  // Changes the installed class in place, so objects made before it are unaffected while new ones
  // fail.
  JavaFakes::Find("com.example.Counter")->NoConstructor();
  EXPECT_THROW(AndroidJavaObject("com.example.Counter"), AndroidJavaException);
}

TEST(JavaBridge, ClipboardClassReadsAndWritesTheClipboard) {
  JavaFakes::InstallClipboardClass("com.example.Clip", "getText", "setText");
  rt::Clipboard::SetText("abc123");
  AndroidJavaObject tool("com.example.Clip");
  // The first argument stands where Java code passes a context; null is accepted.
  EXPECT_EQ(tool.CallStatic<std::string>("getText", nullptr), "abc123");
  tool.CallStatic("setText", nullptr, std::string("copied"));
  EXPECT_EQ(rt::Clipboard::text(), "copied");
  // One argument does not fit a method that takes two, so the call raises and is not half applied.
  EXPECT_THROW(tool.CallStatic("setText", 5), AndroidJavaException);
}

// Four threads make 50 calls each, and every call builds and drops its own class wrapper. A lost
// update in the log or the handle count would show as fewer than 200 calls or a count other than
// 0.
TEST(JavaBridge, CallsFromWorkerThreadsAreLoggedAndCounted) {
  JavaFakes::Install("com.example.Report").StaticReturns("send", true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) AndroidJavaClass("com.example.Report").CallStatic<bool>("send", i);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(JavaFakes::CallsTo("send").size(), 200u);
  EXPECT_EQ(JavaFakes::liveHandles(), 0);
}

// Native entry points: plain C functions, looked up by library and name.
int g_lastZone = 0;
extern "C" int FakeGetPlatformId() { return 77; }
extern "C" void FakeSetZone(int id) { g_lastZone = id; }
extern "C" const char* FakeUserInfo() { return "{\"id\":1}"; }

// Two failures are told apart: an unknown library raises DllNotFoundException, while a known
// library without the function raises EntryPointNotFoundException. The caller names the signature
// in the template argument.
TEST(NativeLibrary, TablesResolveInstalledFunctionsAndFailForMissingOnes) {
  EXPECT_THROW(rt::NativeLibrary::Get<int()>("SdkLib", "GetPlatformId"), rt::DllNotFoundException);
  rt::NativeLibrary::Install("SdkLib", "GetPlatformId", &FakeGetPlatformId);
  rt::NativeLibrary::Install("SdkLib", "SetZone", &FakeSetZone);
  rt::NativeLibrary::Install("SdkLib", "UserInfo", &FakeUserInfo);
  EXPECT_EQ(rt::NativeLibrary::Get<int()>("SdkLib", "GetPlatformId")(), 77);
  rt::NativeLibrary::Get<void(int)>("SdkLib", "SetZone")(9);
  EXPECT_EQ(g_lastZone, 9);
  EXPECT_STREQ(rt::NativeLibrary::Get<const char*()>("SdkLib", "UserInfo")(), "{\"id\":1}");
  EXPECT_THROW(rt::NativeLibrary::Get<void()>("SdkLib", "Missing"), rt::EntryPointNotFoundException);
  // Only the successful lookup counts; the failed one at the top, before the library existed, does
  // not.
  EXPECT_EQ(rt::NativeLibrary::resolveCount("SdkLib", "GetPlatformId"), 1);
  // Removes the whole library, so later tests do not find these functions.
  rt::NativeLibrary::Remove("SdkLib");
  EXPECT_FALSE(rt::NativeLibrary::Has("SdkLib"));
}

}  // namespace
