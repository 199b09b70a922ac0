// Nicknames: the list's shape, and the name input screen's draws (the first saved at once, a
// button draw with the store's next save, a stored name kept, an empty one replaced), the names
// kept byte for byte through a save and a reload.
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <set>

#include <utf8.h>

#include "account/bridge/input_name_button.h"
#include "account/bridge/player_name_list.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using rt::PlayerPrefs;

// Checks the built-in nickname list and then the screen that draws from it. The screen tests point
// the preference store at a file in a temporary directory, open the screen with one frame, and
// compare three places: the input field, the value in memory and the value read back from disk.
// Reading back from disk discards unsaved values, so it comes after the checks of the value in
// memory. This helper counts UTF-16 units, the measure used for the length limits of the names.
size_t Units(const std::string& s) { return utf8::utf8to16(s).size(); }

// The totals fit together: 826 names occur once and 7 occur twice, which makes 833 different names
// and 840 entries.
TEST(PlayerNameList, EightHundredFortyNamesSevenDoubledSideBySideWithTheirOddCharacters) {
  const auto names = PlayerNameList::GetPlayerNameList();
  ASSERT_EQ(names.size(), 840u);
  EXPECT_EQ(PlayerNameList::GetPlayerNameList(), names) << "the same list each call";
  std::map<std::string, std::vector<size_t>> at;
  // Indexes are added in rising order, so for a doubled name the second place is the larger one
  // and must be exactly one more than the first.
  for (size_t i = 0; i < names.size(); ++i) at[names[i]].push_back(i);
  EXPECT_EQ(at.size(), 833u);
  int doubled = 0;
  for (const auto& [name, places] : at) {
    ASSERT_LE(places.size(), 2u) << name;
    if (places.size() == 2) {
      ++doubled;
      EXPECT_EQ(places[1], places[0] + 1) << name << " is doubled in two places side by side";
    }
  }
  EXPECT_EQ(doubled, 7);
  int tab = 0, spaceMark = 0, shiftOut = 0, noBreak = 0;
  for (const std::string& n : names) {
    EXPECT_GE(Units(n), 2u) << n;
    EXPECT_LE(Units(n), 12u) << n;
    // Decoded to whole code points, so the first and last element are characters and not single
    // bytes of a UTF-8 sequence.
    const std::u32string c = utf8::utf8to32(n);
    tab += c.front() == U'\t';
    // A leading space followed by a combining mark (U+0300 to U+036F); the size is tested before
    // the second character is read.
    spaceMark += c.front() == U' ' && c.size() > 1 && c[1] >= 0x300 && c[1] <= 0x36F;
    shiftOut += c.back() == 0x0E;
    // U+00A0 is the no-break space, which looks like a plain one but takes two bytes in UTF-8.
    noBreak += c.back() == 0xA0;
  }
  EXPECT_EQ(tab, 1);
  EXPECT_EQ(spaceMark, 1);
  EXPECT_EQ(shiftOut, 1);
  EXPECT_EQ(noBreak, 3);
}

class NicknameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Engine::Init();
    PlayerPrefs::SetFilePath((dir.path() / "prefs.dat").string());
  }
  // Runs before the fixture's members are destroyed, so the store's path is changed while the
  // directory object still exists.
  void TearDown() override { PlayerPrefs::SetFilePath(""); }
  // The screen: its input field and the component, started by one frame.
  inputNameButton* OpenScreen(bool withNames = true) {
    rt::GameObject* fieldObject = rt::GameObject::Create("NameInput");
    field = fieldObject->AddComponent<rt::InputField>();
    rt::GameObject* screen = rt::GameObject::Create("NameScreen");
    inputNameButton* button = screen->AddComponent<inputNameButton>();
    // Must be set before the first frame, since the component starts then and may write a drawn
    // name to this field.
    button->nameField = fieldObject;
    // Emptied before the first frame as well, otherwise the start would already have drawn a name.
    if (!withNames) button->nameList.clear();
    rt::Engine::Tick(1.0 / 60);
    return button;
  }
  // What a second process finds on disk.
  static std::string OnDisk() {
    // Drops the values in memory and reads the file again, so a name that was set but not saved is
    // gone after this call.
    PlayerPrefs::ReloadForTests();
    // The fallback text tells a missing key from a stored empty name.
    return PlayerPrefs::GetString("PlayerName", "<none>");
  }

  testsupport::TempDir dir{"nicknames"};
  rt::InputField* field = nullptr;
};

TEST_F(NicknameTest, TheFirstDrawIsSavedAtOnceAndShownAStoredNameStaysAnEmptyOneIsReplaced) {
  const auto names = PlayerNameList::GetPlayerNameList();
  const std::set<std::string> all(names.begin(), names.end());
  const struct {
    const char* name;
    const char* stored;  // null: no key
    bool drawn;
  } cases[] = {
      {"no name yet", nullptr, true},
      {"an empty name", "", true},
      {"a stored name", "Ann", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    if (c.stored) PlayerPrefs::SetString("PlayerName", c.stored);
    // Brings the file in line with the case; without it the name saved by the previous case would
    // still be on disk.
    PlayerPrefs::Save();
    // Has to exist before the screen opens, because the draw is logged while the screen starts.
    testsupport::LogCapture log;
    OpenScreen();
    const std::string now = PlayerPrefs::GetString("PlayerName");
    if (!c.drawn) {
      EXPECT_EQ(now, c.stored);
      // A stored name is kept but not copied into the field when the screen opens.
      EXPECT_EQ(field->text(), "");
      EXPECT_EQ(OnDisk(), c.stored);
      continue;
    }
    // The draw is random, so the test can only ask that the name comes from the list.
    EXPECT_TRUE(all.count(now)) << now;
    EXPECT_EQ(field->text(), now);
    EXPECT_THAT(log.Texts(rt::LogType::Log), ::testing::Contains("name is " + now));
    EXPECT_EQ(OnDisk(), now) << "saved at once";
  }
}

TEST_F(NicknameTest, AButtonDrawIsStoredButReachesTheDiskOnlyWithTheNextSave) {
  inputNameButton* button = OpenScreen();
  const std::string first = PlayerPrefs::GetString("PlayerName");
  // Draw until another name comes (the same one may come again).
  std::string next = first;
  // The limit turns a button that never changes the name into a failure at the ASSERT_NE below
  // instead of an endless loop.
  for (int i = 0; i < 50 && next == first; ++i) {
    button->OnClickShot();
    next = PlayerPrefs::GetString("PlayerName");
    EXPECT_EQ(field->text(), next);
  }
  ASSERT_NE(next, first);
  PlayerPrefs::Save();
  EXPECT_EQ(OnDisk(), next);
  // Unsaved: a restart finds the saved one.
  button->OnClickShot();
  // Read before the disk check, whose reload would replace it with the saved name.
  const std::string unsaved = PlayerPrefs::GetString("PlayerName");
  EXPECT_EQ(OnDisk(), next) << "the button does not save (" << unsaved << ")";
}

// Covers both ways to draw, the start of the screen and the button: with an empty list neither
// creates the key nor touches the field.
TEST_F(NicknameTest, WithoutNamesNothingIsDrawn) {
  inputNameButton* button = OpenScreen(false);
  button->OnClickShot();
  EXPECT_FALSE(PlayerPrefs::HasKey("PlayerName"));
  EXPECT_EQ(field->text(), "");
}

TEST_F(NicknameTest, TheNamesOddCharactersSurviveASaveAndAReload) {
  int checked = 0;
  for (const std::string& name : PlayerNameList::GetPlayerNameList()) {
    const std::u32string c = utf8::utf8to32(name);
    // Picks the names with a tab or space in front, or a shift-out or no-break space at the end:
    // the characters that trimming or text cleaning would lose.
    if (c.front() != U'\t' && c.front() != U' ' && c.back() != 0x0E && c.back() != 0xA0) continue;
    ++checked;
    PlayerPrefs::SetString("PlayerName", name);
    ASSERT_TRUE(PlayerPrefs::Save());
    EXPECT_EQ(OnDisk(), name);
  }
  // Ensures that the filter above found names at all; 6 agrees with the 1 + 1 + 1 + 3 counted in
  // the list test.
  EXPECT_EQ(checked, 6);
}

}  // namespace
