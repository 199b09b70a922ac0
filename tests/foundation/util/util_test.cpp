/*
 * Pins down the small helpers in Utils, Extension, NHelper and TranslateDataPack, mostly through
 * tables of inputs and exact results. Pure functions use plain tests, while those that need a
 * clock, game objects, the clipboard or scripts run on EngineTest, whose clock is moved by hand.
 * Later groups bring in their own includes just before the tests that need them.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "foundation/util/extension.h"
#include "foundation/util/n_helper.h"
#include "foundation/util/utils.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

TEST(UtilsTest, DegreeQuadrants) {
  struct {
    rt::Vector2 to;
    // Angles run counter-clockwise from the x axis up to 360, so (-1, -1) gives 225 rather than
    // -135. A target straight along either tested axis gives 0.
    float deg;
  } cases[] = {{{0, 5}, 0}, {{5, 0}, 0}, {{1, 1}, 45}, {{-1, 1}, 135}, {{-1, -1}, 225}, {{1, -1}, 315}};
  for (auto& c : cases) EXPECT_NEAR(Utils::GetDegree({0, 0}, c.to), c.deg, 1e-4) << c.to.x << "," << c.to.y;
  EXPECT_NEAR(Utils::GetAngleZY({0, 0, 0}, {0, 1, 1}), 45, 1e-4);
}

TEST(UtilsTest, TimeAndCountFormats) {
  // The parts are minutes, seconds and hundredths: 75.5 s is 1 min, 15 s and 50 hundredths.
  EXPECT_EQ(Utils::GetTimeFormat00_00_00(75.5f, ":"), "01:15:50");
  EXPECT_EQ(Utils::GetTimeFormat00_00_00(0.05f, ":"), "00:00:05");
  EXPECT_EQ(Utils::GetTimeFormat00_00(125, ":"), "02:05");
  // Minutes do not roll over into hours.
  EXPECT_EQ(Utils::GetTimeFormat00_00(3600, ":"), "60:00");
  EXPECT_EQ(Utils::GetTimeFormat00_00(599, "-"), "09-59");
  struct {
    int64_t like;
    // Thousands are cut, not rounded: 15320 gives 15k. The plus sign starts at 999999, and the
    // last value is too large for 32 bits.
    const char* text;
  } likes[] = {{998, "998"},     {999, "999"},      {1000, "1k"},       {15320, "15k"},
               {999998, "999k"}, {999999, "999k+"}, {2500000, "2500k+"}, {3000000000LL, "3000000k+"}};
  for (auto& c : likes) EXPECT_EQ(Utils::GetMapInfoLikeShowString(c.like), c.text);
  EXPECT_FALSE(Utils::IsValidPlayerId(-1));
  EXPECT_FALSE(Utils::IsValidPlayerId(5));
  // The highest accepted id is 4, since 5 is refused.
  EXPECT_TRUE(Utils::IsValidPlayerId(4));
}

TEST_F(EngineTest, ServerClockOffsetAndValidity) {
  clock.SetUtcMicros(int64_t(1'800'000'000) * 1'000'000);
  EXPECT_EQ(Utils::GetServerTimestampSeconds(), 1'800'000'000);
  EXPECT_FALSE(Utils::IsServerTimeValid());
  Utils::SetCurrentServerTime(1'799'999'990);
  // The delta is local time minus server time, 1800000000 - 1799999990 = 10, and later readings
  // subtract it from the local clock.
  EXPECT_EQ(Utils::ServerTimeDelta, 10);
  EXPECT_TRUE(Utils::IsServerTimeValid());
  EXPECT_EQ(Utils::GetServerTimestampSeconds(), 1'799'999'990);
  clock.Advance(1.0);
  // A second later the server time still advances correctly but no longer counts as valid.
  EXPECT_FALSE(Utils::IsServerTimeValid());
  EXPECT_EQ(Utils::GetServerTimestampSeconds(), 1'799'999'991);
}

class DailyCounterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A prefs file in a temporary folder keeps counters from other runs out of the test.
    rt::PlayerPrefs::SetFilePath((dir / "prefs.dat").string());
    clock.SetUtcMicros(int64_t(1'798'675'200) * 1'000'000 + 3600LL * 1'000'000 * 10);  // 2026-12-31 10:00 UTC
  }
  testsupport::TempDir dir{"daily"};
};

TEST_F(DailyCounterTest, CountersResetOnANewDayOnly) {
  Utils::InitGameModeNumOfTimes();
  Utils::AddGameModeNumOfTime(1, 2);
  Utils::AddGameModeNumOfTime(3, 1);
  clock.Advance(3600 * 5);
  Utils::InitGameModeNumOfTimes();  // same day
  EXPECT_EQ(Utils::GetGameModeNumOfTime(1), 2);
  EXPECT_EQ(Utils::GetGameModeNumOfTime(3), 1);
  // 10:00 plus 5 and 10 hours is 01:00 on the next day, which here is also in a new year.
  clock.Advance(3600 * 10);  // past midnight
  Utils::InitGameModeNumOfTimes();
  EXPECT_EQ(Utils::GetGameModeNumOfTime(1), 0);
  EXPECT_EQ(Utils::GetGameModeNumOfTime(3), 0);
  // A stored day that cannot be parsed counts as a different day, so the 4 just added is wiped.
  rt::PlayerPrefs::SetString("GMNOTSToday", "not a date");
  Utils::AddGameModeNumOfTime(2, 4);
  Utils::InitGameModeNumOfTimes();
  EXPECT_EQ(Utils::GetGameModeNumOfTime(2), 0);
}

TEST_F(EngineTest, DirectorySizeStaysInsideTheDataFolder) {
  const testsupport::TempDir root("dirsize");
  std::filesystem::create_directories(root / "Cache" / "sub");
  rt::Application::SetPersistentDataPath(root.string());
  std::ofstream(root / "Cache" / "a.bin") << std::string(100, 'x');
  std::ofstream(root / "Cache" / "b.bin") << std::string(23, 'y');
  std::ofstream(root / "Cache" / "sub" / "c.bin") << std::string(1000, 'z');
  // 100 + 23 = 123: the 1000 bytes in the subfolder are not counted.
  EXPECT_EQ(Utils::GetDirectorySize((root / "Cache").string()), 123);
  EXPECT_EQ(Utils::GetDirectorySize((root / "Missing").string()), 0);
  // Two steps up from Cache leads above the data folder, so the answer is 0 even though that
  // folder exists.
  EXPECT_EQ(Utils::GetDirectorySize((root / "Cache" / ".." / "..").string()), 0);
  EXPECT_EQ(Utils::GetDirectorySize("/etc"), 0);
}

TEST_F(EngineTest, ChangeLayerSetsDescendantsOnly) {
  auto* a = rt::GameObject::Create("a");
  auto* b = rt::GameObject::Create("b", a->transform());
  auto* c = rt::GameObject::Create("c", b->transform());
  Utils::ChangeLayer(a->transform(), 21);
  EXPECT_EQ(a->layer(), 0);
  EXPECT_EQ(b->layer(), 21);
  EXPECT_EQ(c->layer(), 21);
}

struct Part : rt::ScriptBehaviour {};

TEST_F(EngineTest, ExtensionLookupsAndGuardedChildren) {
  auto* root = rt::GameObject::Create("root");
  auto* p = root->AddComponent<Part>();
  // The same component comes back three times. Duplicates are kept, so a caller acting on each
  // entry would act on it repeatedly.
  EXPECT_THAT(Extension::GetComponentsFully<Part>(root), ElementsAre(p, p, p));
  EXPECT_EQ(Extension::FetchComponent<Part>(root), p);
  auto* child = rt::GameObject::Create("child", root->transform());
  // The child has no Part yet, so this lookup finds the one on its parent. FetchComponent looks at
  // the child alone and adds one there.
  EXPECT_EQ(Extension::GetComponentFully<Part>(child), p);
  Part* fetched = Extension::FetchComponent<Part>(child);
  EXPECT_EQ(Extension::FetchComponent<Part>(child), fetched);
  EXPECT_EQ(child->GetComponents<Part>().size(), 1u);
  Part* replaced = Extension::ReplaceComponent<Part>(child);
  EXPECT_NE(replaced, fetched);
  // The old component must be gone at once, with no frame in between.
  EXPECT_EQ(child->GetComponents<Part>().size(), 1u);

  // The root has one child, so 1 is the first index past the end.
  for (int index : {-1, 1, 5}) {
    EXPECT_EQ(ExtensionTransform::TryGetChild(root->transform(), index), nullptr) << index;
    EXPECT_FALSE(ExtensionTransform::DestroyChild(root->transform(), index)) << index;
  }
  EXPECT_FALSE(ExtensionTransform::DestroyFirstChild(nullptr));
  EXPECT_EQ(ExtensionTransform::TryGetChild(root->transform(), 0), child->transform());
  EXPECT_TRUE(ExtensionTransform::DestroyFirstChild(root->transform()));
  // The count is read after a frame has run, so the child need not leave the parent immediately.
  Frames(1);
  EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST(ExtensionTest, VectorHelpers) {
  struct {
    float y;
    int div;
    // X and Z swap when the angle is an odd multiple of the divisor: 270 / 90 = 3 does, 180 / 90 =
    // 2 does not. For -90 the C++ remainder is -1, so testing for 1 alone would miss it. A divisor
    // of 0 must give false.
    bool swap;
  } cases[] = {{90, 90, true}, {180, 90, false}, {270, 90, true}, {-90, 90, true}, {90, 0, false}};
  for (auto& c : cases) EXPECT_EQ(Extension::NeedRotateYSwapXZ({0, c.y, 0}, c.div), c.swap) << c.y;
  EXPECT_FALSE(Extension::IsVaild({0, NAN, 0}));
  EXPECT_FALSE(Extension::IsVaild({INFINITY, 0, 0}));
  EXPECT_TRUE(Extension::IsVaild({1, 2, 3}));
  EXPECT_EQ(Extension::SwapXZ({1, 2, 3}), rt::Vector3(3, 2, 1));
}

TEST(NHelperTest, ParsingRules) {
  // A bad item in a list becomes 0 and keeps its place, whereas ParseInt on its own throws for the
  // same kind of text.
  EXPECT_THAT(NHelper::ToIntArray("1,x,3", ","), ElementsAre(1, 0, 3));
  EXPECT_TRUE(NHelper::ToFloatArray("", ",", 1).empty());
  // The last argument is a scale: 1 * 2 = 2 and 2.5 * 2 = 5.
  EXPECT_THAT(NHelper::ToFloatArray("1,2.5", ",", 2), ElementsAre(2, 5));
  // Two parts are too few for a vector, so the default is returned whole.
  EXPECT_EQ(NHelper::ToVector3("1,2", {9, 9, 9}), rt::Vector3(9, 9, 9));
  EXPECT_EQ(NHelper::ToVector3("1,2,3", {}), rt::Vector3(1, 2, 3));
  // Empty text gives one empty item here and one false below, but no items at all for floats.
  EXPECT_THAT(NHelper::ToStringArray("", ","), ElementsAre(""));
  EXPECT_THAT(NHelper::ToBoolArray("", ","), ElementsAre(false));
  EXPECT_THAT(NHelper::ToBoolArray("0,2", ","), ElementsAre(false, true));
  EXPECT_EQ(NHelper::ParseInt(""), 0);
  EXPECT_EQ(NHelper::ParseFloat("  "), 0);
  EXPECT_THROW(NHelper::ParseInt("abc"), std::invalid_argument);
  EXPECT_THAT(NHelper::ToIntTable("1,2;3"), ElementsAre(ElementsAre(1, 2), ElementsAre(3)));
  auto v = NHelper::ToVector2Array("1,2;3,4");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1], rt::Vector2(3, 4));
  EXPECT_EQ(NHelper::ParseObjectToString(rt::Variant()), "");
  EXPECT_EQ(NHelper::ParseObjectToString(rt::Variant(int32_t(42))), "42");
  EXPECT_EQ(NHelper::ParseObjectToString(rt::Variant(std::string("map"))), "map");
}

TEST(TranslateDataPackTest, Decoding) {
  EXPECT_EQ(TranslateDataPack::Decode("cmd"), nullptr);
  auto plain = TranslateDataPack::Decode("abcd");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->isCustomData);
  EXPECT_EQ(plain->data, "abcd");
  auto pieces = TranslateDataPack::Decode("cmd:a::b");
  // The empty piece between the two colons is kept, so later pieces hold their index.
  EXPECT_THAT(pieces->customs, ElementsAre("a", "", "b"));
  auto nums = TranslateDataPack::Decode("cmd:12:abc:3.5");
  // Index 0 is the first piece after "cmd".
  EXPECT_EQ(nums->GetInt(0), 12);
  EXPECT_EQ(nums->GetString(1), "abc");
  EXPECT_FLOAT_EQ(nums->GetFloat(2), 3.5f);
}

}  // namespace

#include "runtime/render/font.h"

namespace {
TEST(UtilsTest, TextFittingCutsWithDots) {
  rt::Font font("fit", 10);
  for (char c = 'a'; c <= 'z'; ++c) font.SetAdvance(char32_t(c), 5);
  // With an advance of 0, w is measured as 10, twice the width of the other letters.
  font.SetAdvance(U'w', 0);  // counts as the font size
  EXPECT_EQ(Utils::GetTextWithMaxWidth(&font, 10, rt::FontStyle::Normal, "abcd", 20), "abcd") << "exact fit";
  // Five letters need 25, so four stay. The dots are added on top and not counted against the 20.
  EXPECT_EQ(Utils::GetTextWithMaxWidth(&font, 10, rt::FontStyle::Normal, "abcde", 20), "abcd...");
  EXPECT_EQ(Utils::GetTextWithMaxWidth(&font, 10, rt::FontStyle::Normal, "awb", 15), "aw...");
  // a and w need 5 + 10 = 15, one more than the limit, so w is dropped too.
  EXPECT_EQ(Utils::GetTextWithMaxWidth(&font, 10, rt::FontStyle::Normal, "awb", 14), "a...");
  EXPECT_EQ(Utils::GetTextWithMaxWidth(nullptr, 10, rt::FontStyle::Normal, "", 1), "");
  // Without a font nothing can be measured, and the text comes back uncut.
  EXPECT_EQ(Utils::GetTextWithMaxWidth(nullptr, 10, rt::FontStyle::Normal, "abc", 1), "abc");
  EXPECT_EQ(Utils::GetTextWithMaxWidth(&font, 10, rt::FontStyle::Normal, "ab\xff", 100), "ab\xff") << "bad UTF-8 kept";
}
}  // namespace

#include "platform/sdk/clipboard_manager.h"
#include "rpc.pb.h"
#include "runtime/android/java_fakes.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"

namespace {
TEST_F(EngineTest, UICameraClipboardAddressesAndRoomEntryBytes) {
  auto* root = rt::GameObject::Create("Canvas");
  auto* canvas = root->AddComponent<rt::Canvas>();
  auto* cam = rt::GameObject::Create("UICamera")->AddComponent<rt::Camera>();
  canvas->SetWorldCamera(cam);
  auto* button = rt::GameObject::Create("Button", root->transform());
  // The camera is found through the canvas above the button. The camera's own object is not under
  // a canvas, so it gives null.
  EXPECT_EQ(Utils::GetUICamera(button->transform()), cam);
  EXPECT_EQ(Utils::GetUICamera(cam->transform()), nullptr);
  EXPECT_EQ(Utils::GetUICamera(nullptr), nullptr);

  EXPECT_EQ(Utils::GetSystemCopyBuffer(), "") << "no clipboard helper installed";
  // Only ASCII letters and digits survive; the three-byte character at the end is dropped whole.
  EXPECT_EQ(ClipboardManager::CheckClipBoardBuffer("ab-12 Z!\xe4\xb8\xad"), "ab12Z");

  std::string addr;
  int family = -1;
  EXPECT_FALSE(Utils::IPV4ToIPV6("10.0.0.7", addr, family));
  EXPECT_EQ(addr, "10.0.0.7");
  EXPECT_EQ(family, 2);
  EXPECT_FALSE(Utils::IPV4ToIPV6("::1", addr, family));
  // 23 differs from the Linux AF_INET6 value of 10, so this number must not go straight into a
  // socket call there.
  EXPECT_EQ(family, 23);
  EXPECT_THROW(Utils::IPV4ToIPV6("not-an-ip", addr, family), std::invalid_argument);

  rpc::EnterRoomMsg msg;
  msg.set_peer_name("peer");
  msg.set_obsolete_rand_seed(9);
  auto back = Utils::ConvertToRpc(Utils::ConvertToBytes(msg));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->peer_name(), "peer");
  EXPECT_EQ(back->obsolete_rand_seed(), 9u);
  // Both bytes have the continuation bit set, so the first protobuf tag never ends and parsing
  // fails with null.
  EXPECT_EQ(Utils::ConvertToRpc({0xff, 0xff}), nullptr);
}
}  // namespace

namespace {
TEST_F(EngineTest, ClipboardThroughTheJavaHelper) {
  rt::JavaFakes::InstallPlayerWithActivity();
  rt::JavaFakes::InstallClipboardClass("com.brask.qmv.tool.ClipboardTool", "getTextFromClipboard", "setText");
  rt::Clipboard::SetText("Room-42 code:AB7");
  // Text from the Java helper passes through the same filter, which removes the dash, the space
  // and the colon.
  EXPECT_EQ(Utils::GetSystemCopyBuffer(), "Room42codeAB7");
  ASSERT_EQ(rt::JavaFakes::CallsTo("getTextFromClipboard").size(), 1u);
  // Without a current activity the result is empty, even though the helper class is still
  // installed.
  rt::JavaFakes::ClearCurrentActivity();
  EXPECT_EQ(Utils::GetSystemCopyBuffer(), "") << "no activity";
}
}  // namespace

#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/type_binder.h"

namespace {
TEST_F(EngineTest, ScriptsReachUtilsByName) {
  rt::lua::LuaState L;
  ASSERT_TRUE(rt::lua::BindTypeByName(L, "Utils"));
  // The script's assignment must reach the C++ static itself, not a copy held in Lua.
  ASSERT_TRUE(L.DoString("Utils.ServerTimeDelta = 12"));
  EXPECT_EQ(Utils::ServerTimeDelta, 12);
  auto v = L.Eval("return Utils.GetTimeFormat00_00(125, ':'), Utils.IsValidPlayerId(5)");
  ASSERT_TRUE(v && v->size() == 2);
  EXPECT_EQ((*v)[0].as<std::string>(), "02:05");
  EXPECT_FALSE((*v)[1].as<bool>());
}
}  // namespace
