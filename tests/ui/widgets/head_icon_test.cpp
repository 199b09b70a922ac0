// Head pictures, the team icon chooser with its "teamid" preference, and the login-scene and
// lobby buttons.
#include <gmock/gmock.h>

#include "account/bridge/input_name_button.h"
#include "game/core/game_mgr.h"
#include "net/battle/public_data.h"
#include "runtime/engine/type_registry.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/widgets.h"
#include "tests/support/log_capture.h"
#include "tests/support/script_event_log.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/widgets/login_buttons.h"
#include "ui/widgets/ui_head_icon.h"

namespace uitest {
namespace {

// Builds small widget trees under the test canvas, drives the widgets through their public calls
// and button events, and checks preferences, sprites, active flags, logged errors and script
// events. Most trees are assembled inactive and activated once their fields are filled, because
// the widgets read those fields when they start. TeamIcon refills teamSprites on each call, so a
// team's expected sprite is found at its number minus one. The "teamid" preference, GameMgr::mode
// and the static ins pointers outlive a single widget, so each test sets the values it depends on.
class HeadIconTest : public CanvasPixelTest {
 protected:
  // Each call makes its own texture, so two sprites from here differ both by pointer and by
  // texture.
  rt::Sprite* NewSprite() {
    auto* tex = rt::Object::New<rt::Texture2D>(2, 2);
    return rt::Sprite::Create(tex, rt::Rect(0, 0, 2, 2));
  }
  // Without a parent the image goes directly under the canvas; without s its sprite stays unset,
  // which a test can tell from an assigned one.
  rt::Image* Img(const char* name, rt::Transform* parent = nullptr, rt::Sprite* s = nullptr) {
    auto* img = MakeRect(name, parent ? parent : canvas->transform())->gameObject()->AddComponent<rt::Image>();
    if (s) img->SetSprite(s);
    return img;
  }
  // The login scene's icon with `count` team images.
  LoginTeamIcon* TeamIcon(size_t count) {
    auto* go = MakeRect("TeamIcon", canvas->transform())->gameObject();
    // Kept inactive until imgs is complete, so the icon's start-up code finds the full list.
    go->SetActive(false);
    go->AddComponent<rt::Image>();
    auto* icon = go->AddComponent<LoginTeamIcon>();
    teamSprites.clear();
    for (size_t i = 0; i < count; ++i) {
      teamSprites.push_back(NewSprite());
      // Position i holds the picture of team i + 1.
      icon->imgs.emplace_back(Img("team", go->transform(), teamSprites.back()));
    }
    go->SetActive(true);
    return icon;
  }
  // Reads the image on the icon's own object, not the team images that are its children.
  static rt::Sprite* Shown(LoginTeamIcon* icon) { return icon->GetComponent<rt::Image>()->sprite(); }
  std::vector<rt::Sprite*> teamSprites;
};

TEST_F(HeadIconTest, TheLoginIconFollowsTheStoredTeam) {
  testsupport::LogCapture logs;
  // Stored 3 and 11 show themselves, while 0 and 12 lie outside the teams and show team 7. In the
  // last case 5 is a valid team, but ten images instead of eleven prevent the change.
  struct Case {
    int stored;  // -1: no key
    size_t images;
    int shownTeam;  // 0: no icon change
  } cases[] = {{3, 11, 3}, {0, 11, 7}, {12, 11, 7}, {11, 11, 11}, {5, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    rt::PlayerPrefs::SetInt("teamid", c.stored);
    LoginTeamIcon* icon = TeamIcon(c.images);
    Frames(1);
    // The fallback affects only the display: a stored 12 remains 12 while team 7 is shown.
    EXPECT_EQ(rt::PlayerPrefs::GetInt("teamid"), c.stored) << "the stored value stays";
    if (c.shownTeam) {
      EXPECT_EQ(Shown(icon), teamSprites[size_t(c.shownTeam - 1)]);
    } else {
      // TeamIcon adds the main image without a sprite, so null proves that nothing was assigned.
      EXPECT_EQ(Shown(icon), nullptr);
    }
    rt::Object::DestroyImmediate(icon->gameObject());
  }
  // One error for five rounds: the short image list is reported, the fallbacks for 0 and 12 are
  // silent.
  EXPECT_THAT(logs.Texts(rt::LogType::Error), ::testing::ElementsAre("check team img num"));
  // The first start picks a team from 2 to 11 and keeps it.
  rt::PlayerPrefs::DeleteKey("teamid");
  LoginTeamIcon* icon = TeamIcon(11);
  Frames(1);
  // Fatal on failure, because the value read next is used as an index.
  ASSERT_TRUE(rt::PlayerPrefs::HasKey("teamid"));
  const int team = rt::PlayerPrefs::GetInt("teamid");
  // The pick is not predictable, so the test checks its range and then that the stored team and
  // the shown sprite agree.
  EXPECT_GE(team, 2);
  EXPECT_LE(team, 11);
  EXPECT_EQ(Shown(icon), teamSprites[size_t(team - 1)]);
}

TEST_F(HeadIconTest, ChoosingAnIconHighlightsItStoresItAndSyncsTheLoginIcon) {
  rt::PlayerPrefs::SetInt("teamid", 4);
  LoginTeamIcon* icon = TeamIcon(11);
  // Exists before the chooser opens, since the buttons take their highlight pictures from it
  // without being handed a reference.
  auto* colours = rt::GameObject::Create("ColorSelect")->AddComponent<ColorSelect>();
  colours->activeImg = Img("active", nullptr, NewSprite());
  colours->negativeImg = Img("negative", nullptr, NewSprite());
  auto* chooser = MakeRect("chooser", canvas->transform())->gameObject();
  // Inactive until each button has its selectIcon; otherwise a button could start with the default
  // number and highlight wrongly.
  chooser->SetActive(false);
  std::vector<btn_IconSetting*> buttons;
  // Buttons cover teams 2 to 11, so team n sits at buttons[n - 2] and team 1 has no button.
  for (int n = 2; n <= 11; ++n) {
    auto* go = MakeRect("btn_IconSelect", chooser->transform())->gameObject();
    go->AddComponent<rt::Image>();
    go->AddComponent<rt::Button>();
    buttons.push_back(go->AddComponent<btn_IconSetting>());
    buttons.back()->selectIcon = n;
  }
  chooser->SetActive(true);
  Frames(1);
  auto spriteOf = [](btn_IconSetting* b) { return b->GetComponent<rt::Image>()->sprite(); };
  // Compares textures because a button shows a copy of the sprite: the copy has another pointer
  // but shares the texture.
  auto isActive = [&](btn_IconSetting* b) {
    return spriteOf(b) && spriteOf(b)->texture() == colours->activeImg->sprite()->texture();
  };
  // Opened with the stored choice highlighted.
  ASSERT_EQ(buttons[0]->iconSettings.size(), 10u);
  for (btn_IconSetting* b : buttons) EXPECT_EQ(isActive(b), b->selectIcon == 4) << b->selectIcon;
  // These are teams 2 and 3, both unselected, so they have the same picture and still must not
  // share a sprite object.
  EXPECT_NE(spriteOf(buttons[0]), spriteOf(buttons[1])) << "each button gets its own copy";
  EXPECT_NE(spriteOf(buttons[0]), colours->negativeImg->sprite());
  // Choosing 9 through the panel.
  auto* panel = chooser->AddComponent<UIIconSelect>();
  for (btn_IconSetting* b : buttons) panel->btn_IconSelect.emplace_back(b->GetComponent<rt::Button>());
  // The argument is a team number, not a list position: 9 belongs to buttons[7] and to
  // teamSprites[8].
  panel->OnClickIconSelect(9);
  EXPECT_EQ(rt::PlayerPrefs::GetInt("teamid"), 9);
  for (btn_IconSetting* b : buttons) EXPECT_EQ(isActive(b), b->selectIcon == 9) << b->selectIcon;
  // No frame runs after the choice, so the login icon must be updated within the click call
  // itself.
  EXPECT_EQ(Shown(icon), teamSprites[8]);
  panel->OnClickIconSelect(12);  // no such button
  EXPECT_EQ(rt::PlayerPrefs::GetInt("teamid"), 9);
  // The name button draws a name from its list into the name field.
  auto* nameBtn = MakeRect("btn_changename", chooser->transform())->gameObject();
  panel->btn_changename = nameBtn->AddComponent<rt::Button>();
  auto* field = MakeRect("name", chooser->transform())->gameObject();
  field->AddComponent<rt::InputField>();
  auto* names = nameBtn->AddComponent<inputNameButton>();
  names->nameField = field;
  // A single entry makes the random draw predictable.
  names->nameList = {"Pip"};
  panel->OnClickShot();
  EXPECT_EQ(rt::PlayerPrefs::GetString("PlayerName"), "Pip");
  EXPECT_EQ(field->GetComponent<rt::InputField>()->text(), "Pip");
  // The close button of the panel.
  auto* close = MakeRect("btn_ColseSelect", chooser->transform())->gameObject();
  panel->btn_ColseSelect = close->AddComponent<rt::Button>();
  close->AddComponent<btn_closeInvite>()->allInterface = chooser;
  panel->OnClickCloseSelect();
  EXPECT_FALSE(chooser->activeSelf());
}

TEST_F(HeadIconTest, TheHeadPictureReportsTapsAndKeepsItsPictureWithoutANewOne) {
  testsupport::LogCapture logs;
  auto* bare = rt::GameObject::Create("bare")->AddComponent<UIHeadIcon>();
  (void)bare;
  // The object was active when the component was added, so the missing button is reported at once,
  // without a frame.
  EXPECT_THAT(logs.Texts(rt::LogType::Error), ::testing::ElementsAre("UIHeadIcon can't find m_BtnBg"));
  auto* go = MakeRect("head", canvas->transform())->gameObject();
  go->SetActive(false);
  auto* head = go->AddComponent<UIHeadIcon>();
  head->m_ImgHead = Img("img", go->transform(), NewSprite());
  head->m_BtnBg = go->AddComponent<rt::Button>();
  go->SetActive(true);
  int taps = 0;
  // A tap without a handler must be harmless and must not be delivered later, hence the count of 1
  // after the second tap.
  head->m_BtnBg->onClick().Invoke();  // no handler yet
  head->BindClickHandler([&] { ++taps; });
  head->m_BtnBg->onClick().Invoke();
  EXPECT_EQ(taps, 1);
  // Each of the four calls below lacks something it needs: a name, a path, a loader or an address.
  // None may replace or clear the current picture.
  rt::Sprite* before = head->m_ImgHead->overrideSprite();
  head->SetImage("Common/ImgHeads", "");
  head->SetImage("", "head_1");
  head->SetImage("Common/ImgHeads", "head_1");  // no resources loader here
  head->SetImageURL("", "head_1.png");
  EXPECT_EQ(head->m_ImgHead->overrideSprite(), before);
}

TEST_F(HeadIconTest, TheSettingsButtonOpensTheScriptsPanelWithTheRoomInCustomRooms) {
  LuaMgr* lua = scripttest::InstallScriptEventLog();
  Frames(1);
  auto* go = MakeRect("btn_setting", canvas->transform())->gameObject();
  auto* btn = go->AddComponent<rt::Button>();
  auto* setting = go->AddComponent<UIBattleSetting>();
  Frames(1);
  EXPECT_EQ(UIBattleSetting::ins.get(), setting);
  PublicData::ins()->room_vid = "R42";
  struct Case {
    BattleMode mode;
    const char* fired;
  } cases[] = {{BattleMode::CreateOrJoinRoom, "UI|Show|UIPanelSettings2|3|true|true|false|R42"},
               {BattleMode::Team1, "UI|Show|UIPanelSettings2|3|true|false|false"}};
  for (const Case& c : cases) {
    // The mode is read at the time of the click, so the same button gives both results without
    // being rebuilt.
    GameMgr::mode = c.mode;
    btn->onClick().Invoke();
    // The event log grows over the rounds, so the last entry is the one this click fired. Only the
    // custom room mode appends the room id R42.
    EXPECT_EQ(scripttest::FiredStarting(lua, "UI|Show").back(), c.fired);
  }
  // In Team2V2 a request to hide the button is ignored; the same call in Team1 hides it.
  GameMgr::mode = BattleMode::Team2V2;
  setting->SetVisible(false);
  EXPECT_TRUE(go->activeSelf());
  GameMgr::mode = BattleMode::Team1;
  setting->SetVisible(false);
  EXPECT_FALSE(go->activeSelf());
}

// Records its enabling and disabling.
class Reactions : public rt::ScriptBehaviour {
 public:
  // Still null while AddComponent runs, so the enabling that happens there is not recorded.
  std::vector<std::string>* log = nullptr;
  void OnEnable() override {
    if (log) log->push_back(gameObject()->name() + "+");
  }
  void OnDisable() override {
    if (log) log->push_back(gameObject()->name() + "-");
  }
};

TEST_F(HeadIconTest, PanelSwitchesAndTheTapToStartScreen) {
  auto obj = [&](const char* name) { return rt::GameObject::Create(name); };
  rt::GameObject *login = obj("login"), *friends = obj("friends"), *a = obj("a"), *b = obj("b");
  friends->SetActive(true);
  // The start states are the reverse of the expected ones, so the checks after the click can't
  // pass by default.
  login->SetActive(false);
  auto* sw = obj("btn")->AddComponent<btn_ShowLoginAndFriend>();
  sw->thisPanel = login;
  sw->otherPanel = friends;
  sw->gameObjectToHide = {a};
  sw->gameObjectToShow = {b, a};  // shown after the hiding
  b->SetActive(false);
  sw->OnClick();
  EXPECT_TRUE(login->activeSelf());
  EXPECT_FALSE(friends->activeSelf());
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  auto* all = obj("btn_all")->AddComponent<btn_closeall>();
  all->gameObjectToClose = {a, b};
  all->OnClick();
  EXPECT_FALSE(a->activeSelf() || b->activeSelf());
  auto* invite = obj("btn_invite")->AddComponent<btn_invitefriend>();
  invite->InviteFriends = friends;
  invite->gameObjectToHide = login;
  invite->ShowInviteFirends();
  EXPECT_TRUE(friends->activeSelf());
  EXPECT_FALSE(login->activeSelf());
  auto* parentClose = obj("btn_close")->AddComponent<btn_closePatent>();
  parentClose->parent = friends;
  parentClose->OnClick();
  EXPECT_FALSE(friends->activeSelf());

  std::vector<std::string> log;
  rt::GameObject *shown = obj("shown"), *hiddenBefore = obj("hidden"), *gone = obj("gone");
  for (auto* g : {shown, hiddenBefore}) g->AddComponent<Reactions>()->log = &log;
  hiddenBefore->SetActive(false);
  // Drops the "hidden-" entry that the set-up itself has just caused.
  log.clear();
  auto* screen = MakeRect("ClickToStart", canvas->transform())->gameObject();
  auto* img = screen->AddComponent<rt::Image>();
  // Added to an active object, so the lists are filled afterwards but before the first frame,
  // which is when they are used.
  auto* start = screen->AddComponent<ClickToStart>();
  start->clickToShow = {shown, hiddenBefore};
  start->clickToHide = {gone};
  Frames(1);
  // An object that is already active is switched off and on again so that its OnEnable runs anew;
  // the inactive one is only switched on.
  EXPECT_THAT(log, ::testing::ElementsAre("shown-", "shown+", "hidden+"));
  EXPECT_FALSE(gone->activeSelf());
  // The screen's own image no longer takes pointer hits, so it can't block what lies beneath it.
  EXPECT_FALSE(img->raycastTarget());
  EXPECT_EQ(ClickToStart::ins.get(), start);
}

}  // namespace
}  // namespace uitest

// Members of the unnamed namespace are reachable through uitest within this file, so the
// registration can stand at global scope.
RT_TYPE(uitest::Reactions, rt::ScriptBehaviour) {}
