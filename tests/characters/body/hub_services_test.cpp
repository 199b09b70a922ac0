// The hub's use of the session services: the aimer table and the audio listener when it takes
// control, the session colour, and the colouring of its looks.
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/skin_part.h"
#include "tests/characters/characters_fixture.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "runtime/audio/audio.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/renderer.h"

namespace chartest {
namespace {

class HubServicesTest : public CharacterTest {
 protected:
  // A scene with a main camera, so that the settings own a local listener.
  void SetUp() override {
    CharacterTest::SetUp();
    auto* cam = rt::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<rt::Camera>();
    settings = rt::GameObject::Create("Settings")->AddComponent<Settings>();
    ASSERT_EQ(Settings::ins(), settings);
    ASSERT_TRUE(settings->AudioListenerFollow);
  }
  rt::Transform* Listener() { return settings->AudioListenerFollow->transform(); }
  Settings* settings = nullptr;
};

TEST_F(HubServicesTest, TakingControlReadsTheAimerTableAndMovesTheListenerToTheHip) {
  PlayerRootScript* other = Create(false, {0, 0.98f, 3}, 21, 2);
  EXPECT_FALSE(other->configWeaponAimer);
  EXPECT_EQ(Listener()->parent(), nullptr);

  Listener()->SetLocalPosition({0, 0.5f, 0});
  Settings::GlobalAudioListener()->SetEnabled(true);
  PlayerRootScript* p = Create(true, {0, 0.98f, 0}, 20, 1);
  EXPECT_TRUE(p->HasControl());
  EXPECT_EQ(PlayerRootScript::self(), p);
  // The shipped table, as the loader hands it out.
  ASSERT_TRUE(p->configWeaponAimer);
  EXPECT_EQ(p->configWeaponAimer.get(), loader->GetConfig<ConfigWeaponAimer>());
  EXPECT_TRUE(p->configWeaponAimer->HasWeapon(1));
  EXPECT_FALSE(p->configWeaponAimer->HasWeapon(4));
  // Under the hip with its local placement kept; the global listener goes quiet.
  EXPECT_EQ(Listener()->parent(), p->hip->transform());
  EXPECT_EQ(Listener()->localPosition(), rt::Vector3(0, 0.5f, 0));
  EXPECT_FALSE(Settings::GlobalAudioListener()->enabled());

  // A character without a hip, or none, detaches it where it is.
  rt::Vector3 world = Listener()->position();
  rt::Object::DestroyImmediate(p->hip.get());
  Settings::SetAudioListenerParent(p);
  EXPECT_EQ(Listener()->parent(), nullptr);
  EXPECT_LT((Listener()->position() - world).magnitude(), 1e-5f);
  Settings::SetAudioListenerParent(other);
  EXPECT_EQ(Listener()->parent(), other->hip->transform());
  Settings::SetAudioListenerParent(nullptr);
  EXPECT_EQ(Listener()->parent(), nullptr);
}

TEST_F(HubServicesTest, WithoutTheLoaderOrTheSettingsControlIsStillTaken) {
  rt::Object::DestroyImmediate(loader);
  rt::Object::DestroyImmediate(settings->gameObject());
  ASSERT_FALSE(Settings::ins());
  PlayerRootScript* p = Create(true);
  EXPECT_TRUE(p->HasControl());
  EXPECT_EQ(PlayerRootScript::self(), p);
  EXPECT_FALSE(p->configWeaponAimer);
}

TEST_F(HubServicesTest, SessionColourRecoloursOnlyTheLocalCharacter) {
  // No local character yet: only the session value changes.
  StaticData::SetColorID(6);
  EXPECT_EQ(StaticData::colorId, 6);
  EXPECT_FALSE(StaticData::SelfControllerExiting());

  PlayerRootScript* other = Create(false, {0, 0.98f, 3}, 21, 2);
  PlayerRootScript* p = Create(true, {0, 0.98f, 0}, 20, 1);
  EXPECT_TRUE(StaticData::SelfControllerExiting());
  rt::Color otherColour = other->info->myColor;
  p->info->layer = 27;  // its own layer, whatever it is now
  StaticData::SetColorID(5);
  EXPECT_EQ(StaticData::colorId, 5);
  EXPECT_EQ(p->info->myColor, HCommonDefine::RoleColors[4]);
  EXPECT_EQ(p->info->base_info_colorId(), 5);
  EXPECT_EQ(p->info->layer, 27);
  EXPECT_EQ(other->info->myColor, otherColour);
  // Out of range falls back to colour 1, as any colouring does.
  StaticData::SetColorID(9);
  EXPECT_EQ(p->info->myColor, HCommonDefine::RoleColors[0]);

  rt::Object::DestroyImmediate(p->gameObject());
  EXPECT_FALSE(StaticData::SelfControllerExiting());
  StaticData::SetColorID(3);
  EXPECT_EQ(StaticData::colorId, 3);
  EXPECT_EQ(other->info->myColor, otherColour);
}

TEST_F(HubServicesTest, ColouringReachesSkinPartsHeadAndActiveLines) {
  PlayerRootScript* p = Create(false);
  rt::GameObject* hidden = rt::GameObject::Create("Hidden", p->GetRigidbody(Part::H)->transform());
  hidden->SetActive(false);
  auto* partRenderer = hidden->AddComponent<rt::SpriteRenderer>();
  hidden->AddComponent<Skin::SetSkinPartColor>();
  auto* head = p->GetComponentInChildren<PlayerHeadVisual>(true);
  ASSERT_TRUE(head);
  auto* secondHead = p->GetRigidbody(Part::T)->gameObject()->AddComponent<PlayerHeadVisual>();
  auto* hiddenLine = hidden->AddComponent<rt::LineRenderer>();
  hidden->AddComponent<LineRendererPositionModifier>();
  auto lines = p->GetComponentsInChildren<LineRendererPositionModifier>(false);
  ASSERT_FALSE(lines.empty());

  PlayerRootScript::SetColor(p, 3, 20);
  const rt::Color c = HCommonDefine::RoleColors[2];
  EXPECT_EQ(p->info->myEffectColor, c);
  // Skin parts, inactive ones included, take the head's material of that colour id.
  ASSERT_TRUE(partRenderer->sharedMaterial());
  EXPECT_EQ(partRenderer->sharedMaterial(), head->GetMaterial(3));
  EXPECT_EQ(partRenderer->sharedMaterial()->color(), c);
  // Only the first head look.
  EXPECT_EQ(head->GetColor(), c);
  EXPECT_EQ(secondHead->GetColor(), rt::Color::white);
  // The limb lines take the colour; a line on an inactive object keeps its own.
  for (auto* l : lines) {
    auto* lr = l->GetComponent<rt::LineRenderer>();
    EXPECT_EQ(lr->startColor(), c);
    EXPECT_EQ(lr->endColor(), c);
  }
  EXPECT_EQ(hiddenLine->startColor(), rt::Color::white);
}

}  // namespace
}  // namespace chartest
