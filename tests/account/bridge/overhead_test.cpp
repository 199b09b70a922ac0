// The names over the characters (filtered, cut to width outside 2v2, coloured by the name rule)
// and the emoji faces placed on the interface canvas over the heads.
#include "characters/body/player_root_script.h"
#include "account/bridge/emoji_play.h"
#include "account/bridge/head_displays.h"
#include "account/bridge/word_filter.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/log.h"
#include "runtime/render/camera.h"
#include "runtime/render/font.h"
#include "runtime/render/screen.h"
#include "runtime/render/text_mesh.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "tests/characters/characters_fixture.h"
#include "ui/core/ui_mgr.h"
#include "ui/widgets/ui_rank_list.h"

namespace chartest {
namespace {

// Drives the two things shown over a character's head: the name label and the emoji face. The name
// test writes a name into the player's info, sets the global battle mode, calls ShowName and reads
// back text, colour and visibility. The emoji test builds a camera and a canvas with simple
// proportions, starts the display routine and compares the face's position after chosen frames.
// Both depend on the global battle mode, so it must be set before the call or frame that reads it.
// The label helper prepares the font and mode, but leaves calling ShowName to the test.
class OverheadTest : public CharacterTest {
 protected:
  // A character's name label in name mode 1, with a font of 8 units a character (so 26 fit in 215).
  HeadIcon* Label(PlayerRootScript* p, const std::string& name) {
    p->info->base_info_name = name;
    // The argument includes inactive children, since the label may still be switched off at this
    // point.
    auto* icon = p->gameObject()->GetComponentInChildren<HeadIcon>(true);
    icon->gameObject()->SetActive(true);
    auto* font = rt::Object::New<rt::Font>("Names", 16);
    // Size 16 times 0.5 gives 8 units a character: 26 take 208 of the 215 units, and 27 would need
    // 216.
    font->SetDefaultAdvanceRatio(0.5f);
    icon->myTextName->SetFont(font);
    icon->mode = 1;
    return icon;
  }
};

TEST_F(OverheadTest, NamesAreFilteredCutOutside2v2AndColouredByTheNameRule) {
  PlayerRootScript* me = Create(true, {0, 0.98f, -2}, 20, 1001);
  PlayerRootScript* other = Create(false, {0, 0.98f, 2}, 21, 1002);
  // Matches the 1001 passed for the first character, which makes that one the local player for the
  // name colours; the other has 1002.
  StaticData::uuid = std::make_shared<std::string>("1001");
  WordFilter::tf().AddKey(u"gm");
  const std::string longName(30, 'x');
  struct Row {
    BattleMode mode;
    std::string name, shown;
    bool error;
  };
  // head, n copies of c, tail (built with += : gcc 12 misreads + on grown temporaries here).
  const auto text = [](const char* head, size_t n, char c, const char* tail) {
    std::string s = head;
    s.append(n, c);
    s += tail;
    return s;
  };
  // The dots come on top of the 26 characters that fit. In the T1PK row "gm" and 28 y become two
  // stars and 28 y, and the cut keeps the stars and 24 y, again 26. The Guide row expects an error
  // and an empty label, not the text left by the row before.
  const std::vector<Row> rows = {
      {BattleMode::Team1, longName, text("", 26, 'x', "..."), false},
      {BattleMode::Team2V2, longName, longName, false},
      {BattleMode::RandomJoinOrCreate, "the gm", "the **", false},
      {BattleMode::T1PK, text("gm", 28, 'y', ""), text("**", 24, 'y', "..."), false},
      {BattleMode::Guide, "anyone", "", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + " in mode " + std::to_string(int(r.mode)));
    GameMgr::mode = r.mode;
    HeadIcon* icon = Label(other, r.name);
    std::vector<std::string> errors;
    // The callback writes to a vector local to this pass, so it is removed below before that
    // vector goes away.
    int token = rt::LogEvents::AddGameThread([&](const std::string& m, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Error) errors.push_back(m);
    });
    icon->ShowName();
    rt::LogEvents::Remove(token);
    EXPECT_EQ(icon->myTextName->text(), r.shown);
    // The emptiness test guards the access to the first element; the row's flag must agree with
    // whether the first error is the one about the mode.
    EXPECT_EQ(!errors.empty() && errors[0] == "unsupport mode = Guide", r.error);
  }
  GameMgr::mode = BattleMode::Team1;
  HeadIcon* mine = Label(me, "me");
  mine->ShowName();
  EXPECT_EQ(mine->myTextName->color(), UIRankList::NameColorSelf);
  HeadIcon* theirs = Label(other, "them");
  theirs->ShowName();
  EXPECT_EQ(theirs->myTextName->color(), UIRankList::NameColorOther);
  GameMgr::mode = BattleMode::Team2V2;
  // The name and player are unchanged; only the mode differs from the call before, so the new
  // colour comes from the mode's rule.
  theirs->ShowName();
  EXPECT_EQ(theirs->myTextName->color(), UIRankList::NameColorEnemy) << "no shared team";

  // Name mode 0 leaves the label alone; an empty name hides it.
  theirs->mode = 0;
  other->info->base_info_name = "changed";
  theirs->ShowName();
  // The old text stays although the stored name has changed, which shows that mode 0 skips the
  // update instead of clearing the label.
  EXPECT_EQ(theirs->myTextName->text(), "them");
  theirs->mode = 1;
  other->info->base_info_name = "";
  theirs->ShowName();
  EXPECT_FALSE(theirs->nameobject->activeSelf());
}

TEST_F(OverheadTest, AnEmojiFaceSitsOnTheCanvasOverItsHeadAndFollowsIt) {
  rt::Screen::SetResolution(400, 300);
  auto* cam = rt::GameObject::Create("Main")->AddComponent<rt::Camera>();
  cam->gameObject()->SetTag("MainCamera");
  cam->SetOrthographic(true);
  // Half the view height is 3 units, so 6 units span the 300 pixels.
  cam->SetOrthographicSize(3);  // 50 pixels per unit
  cam->transform()->SetPosition({0, 0, -10});
  // The interface canvas covers the screen; its centre is the local origin.
  rt::GameObject* uiRoot = rt::GameObject::Create("UI");
  auto* canvas = uiRoot->AddComponent<rt::Canvas>();
  auto* canvasRect = uiRoot->GetComponent<rt::RectTransform>();
  // No RectTransform was added to this object by hand, so adding the canvas must have brought one.
  ASSERT_NE(canvasRect, nullptr);
  auto* ui = uiRoot->AddComponent<UIMgr>();
  ui->UICanvas = canvasRect;
  auto* emoji = uiRoot->AddComponent<EmojiPlay>();
  rt::GameObject* face = rt::GameObject::Create("Face1", uiRoot->transform());
  auto* faceRect = face->AddComponent<rt::RectTransform>();
  face->AddComponent<EmojiPlayController>();
  // Starts hidden, so that the later check proves the routine switched it on.
  face->SetActive(false);
  // Emoji numbers start at 1 and the slots at 0: the request for emoji 1 below shows this face.
  emoji->faces[0] = face;
  rt::GameObject* head = rt::GameObject::Create("Head");
  head->transform()->SetPosition({1, 2, 0});
  (void)canvas;

  GameMgr::mode = BattleMode::Team1;
  // The routine runs up to its first wait inside this call, so the face is already visible and
  // placed before any frame passes.
  emoji->StartRoutine(emoji->ShowEmojiPlay(1, head->transform(), "7"));
  EXPECT_TRUE(face->activeSelf());
  auto at = [&](float x, float y) {
    const rt::Vector2 p = faceRect->anchoredPosition();
    return std::abs(p.x - x) < 0.01f && std::abs(p.y - y) < 0.01f;
  };
  // The head at (1, 2) times 50 pixels a unit, without the offset, which is added from the next
  // frame on.
  EXPECT_TRUE(at(50, 100)) << "the head's point on the canvas";
  Frames(1);
  EXPECT_TRUE(at(50, 175)) << "75 above it while shown";
  head->transform()->SetPosition({-1, 0, 0});
  // Changed while the face is showing: the next frame already uses the 2v2 offset, giving 0 + 110
  // for a head at height 0.
  GameMgr::mode = BattleMode::Team2V2;
  Frames(1);
  EXPECT_TRUE(at(-50, 110)) << "follows the head, 110 above in 2v2";
  Frames(180);
  // The routine hides the face by itself; nothing in the test switches it off.
  EXPECT_FALSE(face->activeSelf());
}

}  // namespace
}  // namespace chartest
