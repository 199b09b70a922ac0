// Permissions, the Java side's messages, the update query, photo saving, package install and the
// device id, against the fake Java side.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "platform/sdk/h_permission_utils.h"
#include "platform/sdk/native_api.h"
#include "platform/sdk/photo_manager.h"
#include "platform/sdk/pt_third_noticer.h"
#include "runtime/android/android_java.h"
#include "runtime/android/java_fakes.h"
#include "runtime/engine/application.h"
#include "tests/platform/sdk/sdk_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using fakesdk::FakeDeviceServices;
using P = HPermissionUtils::ePermission;
using ::testing::ElementsAre;

// The component is created again for each test, so a test can push a message straight into
// ThirdListener as the Java side would. Tests that only check calls going out leave it idle.
class DeviceServicesTest : public sdktest::SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    // The object gets a neutral name here; a later test expects it to be called PT_ThirdNoticer,
    // so adding the component must rename its object.
    noticer = rt::GameObject::Create("Java listener")->AddComponent<PT_ThirdNoticer>();
  }
  // Renders each recorded request as its two arguments with a space between. ToString puts quotes
  // round a string but not round a number, so one request for the camera reads
  // "android.permission.CAMERA" 999, quotes included.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (const auto& c : rt::JavaFakes::CallsTo("requestGetPermission"))
      out.push_back(c.args.at(0).ToString() + " " + c.args.at(1).ToString());
    return out;
  }
  // Points at a component that lives with its game object. Once that object is destroyed the
  // pointer is stale and must not be used.
  PT_ThirdNoticer* noticer = nullptr;
};

// A request turns each number into its manifest name and sends the joined names in a single Java
// call. Codes {16, 17} give the read and write storage names with one comma between them. Code 25
// has no name, so {0, 25} leaves a trailing comma instead of being refused. An empty list returns
// false and makes no call.
TEST_F(DeviceServicesTest, PermissionRequestsJoinTheNamesWithOneCommaAndCode999) {
  const struct {
    const char* name;
    std::vector<int32_t> asked;
    bool result;
    std::vector<std::string> sent;
  } cases[] = {
      {"read then write",
       {16, 17},
       true,
       {R"("android.permission.READ_EXTERNAL_STORAGE,android.permission.WRITE_EXTERNAL_STORAGE" 999)"}},
      {"one", {12}, true, {R"("android.permission.CAMERA" 999)"}},
      {"outside the list adds an empty name", {0, 25}, true, {R"("android.permission.READ_CONTACTS," 999)"}},
      {"none", {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded calls pile up, so without this the second row would also see the request of the
    // first.
    rt::JavaFakes::ClearCalls();
    EXPECT_EQ(HPermissionUtils::RequestPermissionSequence(c.asked), c.result);
    EXPECT_EQ(Requests(), c.sent);
  }
  EXPECT_EQ(HPermissionUtils::GetPermissionManifest(P::WRITE_EXTERNAL_STORAGE),
            "android.permission.WRITE_EXTERNAL_STORAGE");
  EXPECT_EQ(HPermissionUtils::GetPermissionManifest(P::ADD_VOICEMAIL),
            "com.android.voicemail.permission.ADD_VOICEMAIL");
  // 24 is the last code with a name. 25 and -1 lie just outside the range on either side and give
  // an empty string, not an error.
  EXPECT_EQ(HPermissionUtils::GetPermissionManifest(24), "android.permission.READ_CELL_BROADCASTS");
  EXPECT_EQ(HPermissionUtils::GetPermissionManifest(25), "");
  EXPECT_EQ(HPermissionUtils::GetPermissionManifest(-1), "");
}

// The grants list decides only how a request is answered. A permission on it is not held until it
// has been asked for, which is why the first check is false.
TEST_F(DeviceServicesTest, TheScriptedAnswerReachesTheScriptsAndTheGrantSticks) {
  FakeDeviceServices::script().grants = {"android.permission.WRITE_EXTERNAL_STORAGE"};
  EXPECT_FALSE(HPermissionUtils::HasGetPermission(P::WRITE_EXTERNAL_STORAGE));
  EXPECT_TRUE(HPermissionUtils::RequestPermissionSequence(std::vector<P>{P::WRITE_EXTERNAL_STORAGE}));
  Frames(1);
  EXPECT_TRUE(HPermissionUtils::HasGetPermission(P::WRITE_EXTERNAL_STORAGE));
  // This request mixes a refused permission with one already granted. The single refusal makes the
  // whole answer -1, yet the storage grant from before is not what fails.
  EXPECT_TRUE(HPermissionUtils::RequestPermissionSequence(std::vector<P>{P::CAMERA, P::WRITE_EXTERNAL_STORAGE}));
  Frames(1);
  EXPECT_FALSE(HPermissionUtils::HasGetPermission(P::CAMERA));
  // One result is fired per request, in request order: 0 for the granted one, then -1 for the
  // mixed one.
  EXPECT_THAT(Fired("SDK_PERMISSION_RESULT"), ElementsAre(R"(SDK_PERMISSION_RESULT|{"requestCode":999,"ret":0})",
                                                          R"(SDK_PERMISSION_RESULT|{"requestCode":999,"ret":-1})"));
}

TEST_F(DeviceServicesTest, WithoutAnActivityPermissionCallsLogAndSayNo) {
  // This must come before the first permission call, because the activity is kept once it has been
  // read and a later loss would go unnoticed.
  rt::JavaFakes::ClearCurrentActivity();
  testsupport::LogCapture log;
  EXPECT_FALSE(HPermissionUtils::HasGetPermission(P::CAMERA));
  EXPECT_FALSE(HPermissionUtils::RequestPermissionSequence(std::vector<P>{P::CAMERA}));
  HPermissionUtils::SetNoRemind(true);
  EXPECT_THAT(log.Texts(rt::LogType::Error),
              ElementsAre("HPermissionUtils android activity is null.", "HPermissionUtils android activity is null."));
  EXPECT_EQ(log.Texts(rt::LogType::Warning).size(), 1u);
  // The calls stop on the C++ side: no permission query reaches Java when there is no activity.
  EXPECT_TRUE(rt::JavaFakes::CallsTo("hasGetPermission").empty());
}

TEST_F(DeviceServicesTest, TheActivityIsReadOnceAndAFailingCallIsAWarningAndFalse) {
  EXPECT_FALSE(HPermissionUtils::HasGetPermission(P::CAMERA));
  // A later loss of the activity is not seen: the first one stays.
  rt::JavaFakes::ClearCurrentActivity();
  EXPECT_FALSE(HPermissionUtils::HasGetPermission(P::CAMERA));
  // Both queries reached Java, the second one after the current activity was cleared, which shows
  // that the stored activity was used.
  EXPECT_EQ(rt::JavaFakes::CallsTo("hasGetPermission").size(), 2u);

  rt::JavaFakes::Find(rt::kJavaActivityClass)
      ->InstanceThrows("requestGetPermission", "java.lang.SecurityException: no");
  testsupport::LogCapture log;
  // The list must not be empty here. An empty one returns false before any Java call, so the
  // scripted exception would never be met.
  EXPECT_FALSE(HPermissionUtils::RequestPermissionSequence(std::vector<int32_t>{3}));
  ASSERT_EQ(log.Texts(rt::LogType::Warning).size(), 1u);
  EXPECT_THAT(log.Texts(rt::LogType::Warning)[0], ::testing::HasSubstr("SecurityException"));
}

// One incoming message with the outcome expected of it: the texts handed to the callback and the
// error line, if there is one.
struct ListenerCase {
  const char* name;
  std::string content;
  // Texts the callback receives, in order; empty when the message must not reach it.
  std::vector<std::string> delivered;
  std::string error;  // the error line, "" for none
};

// The value under "what" is turned into text before delivery. Strings lose their quotes, booleans
// become True or False and null becomes nothing, so the object row ends up as text that is no
// longer valid JSON. A missing or non-text callback name is dropped without an error line, while a
// missing or null "what" and unreadable content each log one.
TEST_F(DeviceServicesTest, ThirdListenerDecodesTheMessageAndCallsTheNamesCallbacks) {
  std::vector<std::string> got;
  // Registered once for the whole table, so the rows share this callback and got has to be emptied
  // before each message.
  PT_ThirdNoticer::RegisterMessageCallback(
      "cb", MakePCallback<const std::string&>([&](const std::string& s) { got.push_back(s); }));
  const std::vector<ListenerCase> cases = {
      {"a number", R"({"callbackName":"cb","what":5})", {"5"}, ""},
      {"a fraction", R"({"callbackName":"cb","what":0.5})", {"0.5"}, ""},
      {"an object in its key order",
       R"({"callbackName":"cb","what":{"ret":0,"requestCode":99,"t":"x","b":true,"n":null}})",
       {R"({"ret":0,"requestCode":99,"t":x,"b":True,"n":})"},
       ""},
      {"a text", R"({"what":"2","callbackName":"cb"})", {"2"}, ""},
      {"false", R"({"callbackName":"cb","what":false})", {"False"}, ""},
      {"a list without callbacks", R"({"callbackName":"other","what":1})", {}, ""},
      {"no callback name", R"({"what":1})", {}, ""},
      {"a callback name that is no text", R"({"callbackName":3,"what":1})", {}, ""},
      {"null what", R"({"callbackName":"cb","what":null})", {}, "ThirdListener Can't found what."},
      {"no what", R"({"callbackName":"cb"})", {}, "ThirdListener Can't found what."},
      {"no JSON", "{callbackName", {}, "ThirdListener parse error, content : {callbackName"},
      {"not an object", "[1]", {}, "ThirdListener parse error, content : [1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    testsupport::LogCapture log;
    noticer->ThirdListener(c.content);
    EXPECT_EQ(got, c.delivered);
    const auto errors = log.Texts(rt::LogType::Error);
    // An empty error field means that no line is expected, so it becomes an empty list and not a
    // list holding one empty string.
    EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    // The receipt is logged before parsing, so it is there even for content that cannot be read.
    EXPECT_EQ(log.Texts(rt::LogType::Log).at(0), "PT_ThirdNoticer receive : " + c.content);
  }
}

// During the first message, the first callback removes itself and the second and adds a third. The
// second still runs and the third does not, because delivery goes through the list as it stood at
// the start. The next message sees the changed list and reaches only the third.
TEST_F(DeviceServicesTest, DeliveryWalksASnapshotSoCallbacksMayChangeTheList) {
  std::vector<std::string> order;
  PT_ThirdNoticer::Callback late =
      MakePCallback<const std::string&>([&](const std::string&) { order.push_back("late"); });
  PT_ThirdNoticer::Callback second =
      MakePCallback<const std::string&>([&](const std::string&) { order.push_back("second"); });
  // Declared before it is assigned because the lambda has to name its own handle to unregister it.
  // The capture by reference sees the finished value by the time the callback runs.
  PT_ThirdNoticer::Callback first;
  first = MakePCallback<const std::string&>([&](const std::string&) {
    order.push_back("first");
    PT_ThirdNoticer::UnRegisterMessageCallback("n", first);
    PT_ThirdNoticer::UnRegisterMessageCallback("n", second);
    PT_ThirdNoticer::RegisterMessageCallback("n", late);
  });
  PT_ThirdNoticer::RegisterMessageCallback("n", first);
  PT_ThirdNoticer::RegisterMessageCallback("n", second);
  noticer->ThirdListener(R"({"callbackName":"n","what":1})");
  EXPECT_THAT(order, ElementsAre("first", "second"));
  order.clear();
  noticer->ThirdListener(R"({"callbackName":"n","what":1})");
  EXPECT_THAT(order, ElementsAre("late"));

  // A failing callback ends that message's delivery.
  PT_ThirdNoticer::Callback boom =
      MakePCallback<const std::string&>([](const std::string&) { throw std::runtime_error("boom"); });
  // The failing callback is registered ahead of the working one, so an empty order proves that
  // delivery stopped there. The exception is logged and does not leave ThirdListener.
  PT_ThirdNoticer::RegisterMessageCallback("f", boom);
  PT_ThirdNoticer::RegisterMessageCallback("f", late);
  order.clear();
  testsupport::LogCapture log;
  noticer->ThirdListener(R"({"callbackName":"f","what":1})");
  EXPECT_TRUE(order.empty());
  EXPECT_FALSE(log.Texts(rt::LogType::Exception).empty());
}

// Registering the same callback twice makes it run twice per message, and one removal takes away
// one entry. The null registration is ignored, so three registrations count as two.
TEST_F(DeviceServicesTest, RegistryKeepsOrderAndDuplicatesAndRemovesTheFirstOccurrence) {
  int a = 0;
  auto cb = MakePCallback<const std::string&>([&](const std::string&) { ++a; });
  PT_ThirdNoticer::RegisterMessageCallback("d", cb);
  PT_ThirdNoticer::RegisterMessageCallback("d", cb);
  PT_ThirdNoticer::RegisterMessageCallback("d", nullptr);
  EXPECT_EQ(PT_ThirdNoticer::CallbackCount("d"), 2u);
  noticer->ThirdListener(R"({"callbackName":"d","what":1})");
  EXPECT_EQ(a, 2);
  PT_ThirdNoticer::UnRegisterMessageCallback("d", cb);
  EXPECT_EQ(PT_ThirdNoticer::CallbackCount("d"), 1u);
  PT_ThirdNoticer::RemoveAllMessageCallback();
  EXPECT_EQ(PT_ThirdNoticer::CallbackCount("d"), 0u);
  EXPECT_EQ(PT_ThirdNoticer::CallbackCount("android_request_permission_result"), 0u);
}

TEST_F(DeviceServicesTest, TheSampleReachesThePermissionCallbackOfTheScripts) {
  EXPECT_EQ(noticer->gameObject()->name(), "PT_ThirdNoticer");
  PT_ThirdNoticer::Test();
  // The shorter name given to Fired also matches SDK_PERMISSION_CALLBACK.
  EXPECT_THAT(Fired("SDK_PERMISSION"), ElementsAre(R"(SDK_PERMISSION_CALLBACK|{"requestCode":99,"ret":0})"));
  // Without a live component nothing happens.
  rt::Object::DestroyImmediate(noticer->gameObject());
  // The component is gone, so noticer is not touched again. The count staying at 1 shows that this
  // second call fired nothing.
  PT_ThirdNoticer::Test();
  EXPECT_EQ(Fired("SDK_PERMISSION").size(), 1u);
}

// The answer counts only if the whole text is a number that fits 32 bits. "3a" and "99999999999"
// therefore give 1, as do "x" and the empty text, while "0" is accepted as 0.
TEST_F(DeviceServicesTest, TheUpdateQueryIsRegisteredOnceAndItsAnswerIsKept) {
  const struct {
    std::string answer;
    int32_t result;
  } cases[] = {{"2", 2}, {"x", 1}, {"0", 0}, {"", 1}, {"3a", 1}, {"99999999999", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeDeviceServices::script().lebianAnswer = c.answer;
    HPermissionUtils::CallLebianCheckVersion();
    // Asked twice on purpose: the second query must not add a second callback.
    HPermissionUtils::CallLebianCheckVersion();
    EXPECT_EQ(PT_ThirdNoticer::CallbackCount("lebian_queryupdate_callback"), 1u);
    // The first row leaves 2 behind, yet the next row expects 0 here, so starting a query has to
    // clear the old result.
    EXPECT_EQ(HPermissionUtils::LebianResult, 0);  // until the answer arrives
    Frames(1);
    EXPECT_EQ(HPermissionUtils::LebianResult, c.result);
  }
}

TEST_F(DeviceServicesTest, SavingAPictureLeavesAByteEqualCopyInTheGallery) {
  const auto dir = std::filesystem::temp_directory_path() / "sdk-photo-test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "shot.jpg";
  std::string bytes = "\xff\xd8\xff\xe0 picture bytes \x00\x01\x02";
  // Added separately because a string built from a literal ends at its first zero byte. With it,
  // the copy is also checked for data that contains a zero.
  bytes.push_back('\0');
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the save reads them.
  std::ofstream(file, std::ios::binary) << bytes;
  PhotoManager::SavePicToPhoto(file.string());
  // Asserted, not just expected, because the next line indexes the first entry.
  ASSERT_EQ(FakeDeviceServices::gallery().size(), 1u);
  const auto copy = FakeDeviceServices::gallery()[0];
  EXPECT_EQ(copy.parent_path(), FakeDeviceServices::galleryDir());
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);

  // A missing file, or no scanner at all, is swallowed.
  PhotoManager::SavePicToPhoto((dir / "missing.jpg").string());
  // Removed only after the missing-file call, so each of the two failures is met on its own.
  rt::JavaFakes::Remove(FakeDeviceServices::kScanner);
  PhotoManager::SavePicToPhoto(file.string());
  EXPECT_EQ(FakeDeviceServices::gallery().size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST_F(DeviceServicesTest, InstallAndDeviceIdAnswerAsTheJavaSideDoes) {
  EXPECT_FALSE(NativeApi::InstallApk("/tmp/a.apk"));  // no installer on this host
  FakeDeviceServices::script().installAnswer = true;
  EXPECT_TRUE(NativeApi::InstallApk("/tmp/a.apk"));
  // The refused install counts too: it reached Java and was answered false there.
  ASSERT_EQ(rt::JavaFakes::CallsTo("install").size(), 2u);
  EXPECT_EQ(rt::JavaFakes::CallsTo("install")[1].args.at(1).ToString(), "\"/tmp/a.apk\"");
  FakeDeviceServices::script().installThrows = true;
  // An exception from the installer passes through to the caller, whereas getIMEI below logs its
  // exception and returns an empty string.
  EXPECT_THROW(NativeApi::InstallApk("/tmp/a.apk"), rt::AndroidJavaException);

  EXPECT_EQ(NativeApi::getIMEI(), "860000000000001");
  FakeDeviceServices::script().imeiThrows = true;
  testsupport::LogCapture log;
  EXPECT_EQ(NativeApi::getIMEI(), "");
  EXPECT_THAT(log.Texts(rt::LogType::Error),
              ElementsAre("getIMEI error: java.lang.SecurityException: no phone state permission"));

  EXPECT_TRUE(PlatfromTools::IsAndroid());
  EXPECT_FALSE(PlatfromTools::IsEditor());
  EXPECT_FALSE(PlatfromTools::IsIos());
  // Compared as a number, so a change in the enum's order would show up here.
  EXPECT_EQ(int(PlatfromTools::GetPlatform()), 1);
}

TEST_F(DeviceServicesTest, QuitGameQuitsTheApplication) {
  EXPECT_FALSE(rt::Application::quitRequested());
  // Quitting only raises a request flag in this runtime, so the test process carries on and can
  // check it.
  HPermissionUtils::QuitGame();
  EXPECT_TRUE(rt::Application::quitRequested());
}

}  // namespace
