// The scripts reach the showcase avatars' manager under its own name.
#include "characters/skins/d3_player.h"
#include "characters/skins/h_player_mgr.h"
#include "tests/ui/lua_host_fixture.h"

namespace uitest {
namespace {

// Creates, dresses and releases avatars from a script, then inspects the same manager from C++.
// The ids returned to the script serve as keys on both sides, so a change made through the script
// must show on the object that GetPlayerBase finds.
class ShowcaseBindingTest : public LuaHostTest {};

TEST_F(ShowcaseBindingTest, ScriptsCreateDressAndReleaseAvatarsById) {
  Chunk("Main.lua", "");
  Pack();
  StartHost();
  Logs logs;
  ASSERT_TRUE(host->state()->DoString(R"(
    first = HPlayerMgr.HCreatePlayer(1, "1", 8, 0.5, nil)
    second = HPlayerMgr.HCreatePlayer(2, "1", 8, 0, nil)
    HPlayerMgr.SetSkinData(first, "Hat", "1", false)
    HPlayerMgr.UpdatePlayerSkinColor(first, 3)
  )"));
  // The id is the returned value, not the first argument: creating with 1 gives 2 here.
  EXPECT_EQ(Number("first"), 2);
  EXPECT_EQ(Number("second"), 3);
  auto* avatar = dynamic_cast<D3Player*>(HPlayerMgr::GetPlayerBase(2));
  ASSERT_NE(avatar, nullptr);
  EXPECT_FLOAT_EQ(avatar->transform()->localPosition().x, 0.5f);
  EXPECT_EQ(avatar->m_SkinColor, 3);
  ASSERT_EQ(avatar->m_skinIdsDict.size(), 1u);
  EXPECT_EQ(avatar->m_skinIdsDict[0].second.skinId, "1");
  ASSERT_TRUE(host->state()->DoString("HPlayerMgr.ReleasePlayer(first)"));
  EXPECT_EQ(HPlayerMgr::GetPlayerBase(2), nullptr);
  // Releasing one avatar leaves the other registered.
  EXPECT_NE(HPlayerMgr::GetPlayerBase(3), nullptr);
  EXPECT_TRUE(logs.Texts(rt::LogType::Exception).empty());
}

}  // namespace
}  // namespace uitest
