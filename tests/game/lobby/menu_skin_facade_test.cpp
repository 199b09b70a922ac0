// The scripts' skin functions for the menu character: dressing it in the stored own skins (the
// tried-on ones while a try-on runs, none in a battle), and stripping it, on the packaged
// "GameLogin" with the shipped skin bundles.
#include <gmock/gmock.h>

#include "app/resources/skin_loader.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "foundation/config/const.h"
#include "net/battle/battle_server.h"
#include "tests/game/menu_scene_fixture.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

using T = SkinPartType;

class MenuSkinFacadeTest : public menutest::MenuSceneTest {
 protected:
  void SetUp() override {
    MenuSceneTest::SetUp();
    rt::GameObject* skins = rt::GameObject::Create("Skins");
    rt::Object::KeepAcrossScenes(skins);
    skins->AddComponent<SkinLoader>();
    ASSERT_TRUE(lua->state()->DoString("LuaCodeBridge.CreateLoginSceneLocalPlayer()"));
    self = PlayerRootScript::self();
    ASSERT_NE(self, nullptr);
    skin = self->skin.get();
    ASSERT_NE(skin, nullptr);
  }
  // Whether a part is mounted in the slot.
  bool Wears(T type) const {
    rt::Transform* mount = skin->amounts[size_t(type)].get();
    return mount && mount->childCount() > 0;
  }
  std::vector<T> Worn() const {
    std::vector<T> out;
    for (T t : {T::Hip, T::Neck, T::Torso, T::Head})
      if (Wears(t)) out.push_back(t);
    return out;
  }
  // The call's answer, after the frame that removes what it destroyed.
  bool Call(const std::string& call) {
    auto r = lua->state()->Eval("return " + call);
    Frames(1);
    return r && !r->empty() && (*r)[0].is<bool>() && (*r)[0].as<bool>();
  }
  PlayerRootScript* self = nullptr;
  Skin::CharacterSkin* skin = nullptr;
};

TEST_F(MenuSkinFacadeTest, TheStoredSkinsReplaceWhatTheCharacterWore) {
  ASSERT_TRUE(skin->LoadSkinPart(int(T::Hip), "001"));
  ASSERT_TRUE(StaticData::SetSelfSkinId(int(T::Torso), "001"));
  ASSERT_TRUE(StaticData::SetSelfSkinId(int(T::Neck), "001"));
  EXPECT_TRUE(Call("LuaCodeBridge.ReadSkinFromStaticData()"));
  EXPECT_THAT(Worn(), ::testing::ElementsAre(T::Neck, T::Torso));

  // While skins are tried on, their lists dress the character instead.
  ASSERT_TRUE(StaticData::SetTempSkin(int(T::Hip), "001"));
  StaticData::Set3dTempSkin(5);
  EXPECT_TRUE(Call("LuaCodeBridge.ReadSkinFromStaticData()"));
  EXPECT_THAT(Worn(), ::testing::ElementsAre(T::Hip));
}

TEST_F(MenuSkinFacadeTest, InABattleTheCharacterIsOnlyStripped) {
  ASSERT_TRUE(StaticData::SetSelfSkinId(int(T::Torso), "001"));
  ASSERT_TRUE(skin->LoadSkinPart(int(T::Neck), "001"));
  rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
  ASSERT_TRUE(BattleServer::HasInstance());
  EXPECT_TRUE(Call("LuaCodeBridge.ReadSkinFromStaticData()"));
  EXPECT_TRUE(Worn().empty());
}

TEST_F(MenuSkinFacadeTest, StrippingCallsTakeOffEveryPart) {
  PlayerHeadVisual* head = self->GetComponentInChildren<PlayerHeadVisual>(true);
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(head->Ball);
  struct Case {
    const char* call;
    bool ballHead;  // the head becomes the default ball
  } cases[] = {
      {"LuaCodeBridge.ClearSelfSkin()", true},
      {"LuaCodeBridge.LoadLobbySceneSkin('7', '001')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    head->SetBallMode(int(Skin::Head3DType::Normal3D));
    ASSERT_TRUE(skin->LoadSkinPart(int(T::Torso), "001"));
    ASSERT_TRUE(skin->LoadSkinPart(int(T::Hip), "001"));
    EXPECT_TRUE(Call(c.call));
    EXPECT_TRUE(Worn().empty());
    EXPECT_EQ(head->Ball->activeSelf(), c.ballHead);
  }
  // Without a local character every one still answers true and nothing else happens.
  rt::Object::DestroyImmediate(self->gameObject());
  ASSERT_EQ(PlayerRootScript::self(), nullptr);
  for (const char* call : {"LuaCodeBridge.ClearSelfSkin()", "LuaCodeBridge.LoadLobbySceneSkin('', '')",
                           "LuaCodeBridge.ReadSkinFromStaticData()"})
    EXPECT_TRUE(Call(call)) << call;
}

}  // namespace
