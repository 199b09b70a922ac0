// Visual feedback of characters and effects: the hit flash, the lunge and its after-images, and
// the small components that colour, scale, order, scroll, start and put away effect objects.
#include <gtest/gtest.h>

#include <set>

#include "app/pools/game_object_recycleable.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/color_modifier_when_take_damaged.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/fade_out_sprite_renderer.h"
#include "combat/effects/follow_position.h"
#include "combat/effects/particle_scale.h"
#include "combat/effects/play_effect_when_start_for_recycleable.h"
#include "combat/effects/play_foot_ash_particle.h"
#include "combat/effects/render_queue_setting.h"
#include "combat/effects/scale_game_object.h"
#include "editor/core/map_object_root.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/render/material.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"
#include "runtime/render/screen.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

using chartest::Part;
using rt::Color;
using rt::Vector3;

// ---------------------------------------------------------------- hit flash and lunge

class HitFlash : public chartest::FightTest {
 protected:
  // A limb look under the fighter: a sprite and a line that flash.
  struct Look {
    rt::SpriteRenderer* sprite;
    rt::LineRenderer* line;
  };
  // Hangs the look below the fighter and adds the colour modifier last, when both renderers are
  // already on the object.
  Look AddLook(PlayerRootScript* p) {
    auto* go = rt::GameObject::Create("Look", p->transform());
    Look l{go->AddComponent<rt::SpriteRenderer>(), go->AddComponent<rt::LineRenderer>()};
    go->AddComponent<ColorModifierWhenTakeDamaged>();
    return l;
  }
  // Sprite and both ends of the line must match exactly, so a look that is only partly recoloured
  // does not count.
  static bool Shows(const Look& l, const Color& c) {
    return l.sprite->color() == c && l.line->startColor() == c && l.line->endColor() == c;
  }
};

TEST_F(HitFlash, RedWhileHitsComeLessThanATenthApartThenTheCharactersColour) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Look look = AddLook(p);
  // The settling has to outlast the first half second of the fighter's life, in which a hit does
  // not flash.
  Settle();
  // Set before the first hit, because the colour to return to is read once after this point and
  // blue is then kept.
  p->info->myColor = Color::blue;
  // Hits every 0.05 s for one second: red in every frame of it.
  int redFrames = 0, frames = 0;
  // Three frames between hits are half of the 0.1 s that the red lasts, so each hit renews it
  // before it ends; 20 x 3 gives 60 frames to count.
  for (int hit = 0; hit < 20; ++hit) {
    p->health->TakeDamage(nullptr, 1);
    for (int f = 0; f < 3; ++f, ++frames) {
      Frames(1);
      redFrames += Shows(look, Color::red);
    }
  }
  EXPECT_LT(Hp(p), 100);
  EXPECT_EQ(redFrames, frames) << "no frame of the series shows the normal colour";
  Frames(7);  // just over 0.1 s after the last hit
  EXPECT_TRUE(Shows(look, Color::blue));

  // The restored colour was taken once: a later colour change is not picked up.
  p->info->myColor = Color::green;
  p->health->TakeDamage(nullptr, 1);
  Frames(1);
  EXPECT_TRUE(Shows(look, Color::red));
  Frames(8);
  EXPECT_TRUE(Shows(look, Color::blue));
}

TEST_F(HitFlash, AWhiteCharacterRestoresWhiteAndPicksUpALaterColour) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Look look = AddLook(p);
  Settle();
  p->info->myColor = Color::white;
  p->health->TakeDamage(nullptr, 1);
  Frames(1);
  EXPECT_TRUE(Shows(look, Color::red));
  Frames(8);
  EXPECT_TRUE(Shows(look, Color::white));
  // White is not held on to the way blue is in the test above: after a return to white, the next
  // hit reads myColor again and cyan comes through.
  p->info->myColor = Color::cyan;
  p->health->TakeDamage(nullptr, 1);
  Frames(9);
  EXPECT_TRUE(Shows(look, Color::cyan));
}

TEST_F(HitFlash, AFightersLimbsFlashWhenItIsHit) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  rt::Transform* looks = p->transform()->Find("LineRenderers");
  ASSERT_TRUE(looks);
  const auto lines = looks->GetComponentsInChildren<rt::LineRenderer>();
  // One line for each entry of jointRenderers, so the loops below leave out no limb.
  ASSERT_EQ(lines.size(), p->jointRenderers.size());
  // Rules out a line that was red from the start, which would make the check after the hit
  // worthless.
  EXPECT_NE(lines[0]->startColor(), Color::red);
  p->health->TakeDamage(nullptr, 5);
  Frames(1);
  for (auto* line : lines) EXPECT_EQ(line->startColor(), Color::red) << line->gameObject()->name();
  Frames(8);
  for (auto* line : lines) EXPECT_EQ(line->startColor(), p->info->myColor) << line->gameObject()->name();
}

TEST_F(HitFlash, NothingFlashesInTheFirstHalfSecond) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Look look = AddLook(p);
  look.sprite->SetColor(Color::green);
  // There is no Settle in this test, as the half second must not be over yet when the hit is
  // faked.
  Frames(2);
  // Zero seconds since the last hit looks like one that has just landed, without going through
  // TakeDamage; the green must survive it.
  p->health->timeFromReduceHpFormHit = 0;
  Frames(1);
  EXPECT_TRUE(look.sprite->color() == Color::green);
}

TEST_F(HitFlash, ALungeMovesEveryBodyTwoUnitsAlongTheAimInOnePhysicsStep) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  auto* trailer = rt::GameObject::Create("Weapon", p->transform())->AddComponent<PlayerRendererTrailer>();
  // Gives the trailer a frame to fill tagPlayerAim, which the direction below is read from.
  Frames(1);
  ASSERT_TRUE(trailer->tagPlayerAim);
  // Read before the lunge, since the aim is part of the character and may move with it.
  const Vector3 along = trailer->tagPlayerAim->transform()->forward();
  std::vector<std::pair<rt::Rigidbody*, Vector3>> before;
  // Inactive bodies are included, and each is stored with its start position to measure its own
  // movement from.
  for (auto* b : p->GetComponentsInChildren<rt::Rigidbody>(true)) before.emplace_back(b, b->position());
  // Pins the number of bodies, so that one missing from the search cannot go unchecked.
  ASSERT_EQ(before.size(), 14u);
  trailer->Trail(p, false);
  rt::Engine::Run(1, 0.02);  // exactly one physics step
  for (auto& [body, at] : before) {
    const Vector3 moved = body->position() - at;
    // The dot product with the unit vector along the aim keeps only the movement in that
    // direction. The margin of 0.3 leaves room for whatever else moves a body during the step.
    EXPECT_NEAR(Vector3::Dot(moved, along), 2, 0.3f) << body->gameObject()->name();
  }
  // After-images carry DestroyWhenSceneChanged, so finding none, switched-off ones included, means
  // that no copy was made.
  EXPECT_TRUE(rt::FindObjectsOfType<DestroyWhenSceneChanged>(true).empty()) << "lines hidden: no after-image";
}

// ---------------------------------------------------------------- after-images

class EffectComponents : public enginetest::EngineTest {};

TEST_F(EffectComponents, AnAfterImageStartsAtThreeTenthsAlphaAndGoesWithinHalfASecond) {
  // A look of its own: root > renderers (marked) > a sprite with a script, and a line.
  auto* root = rt::GameObject::Create("Character");
  auto* looks = rt::GameObject::Create("LineRenderers", root->transform());
  looks->AddComponent<TagPlayerRenderers>();
  // The position is put on the marked object and not on the limb, because the copy is made of the
  // marked object and has to appear in the same place.
  looks->transform()->SetPosition({0, 1, 4});
  auto* limb = rt::GameObject::Create("Limb", looks->transform());
  limb->AddComponent<rt::SpriteRenderer>()->SetColor({1, 1, 1, 1});
  auto* script = limb->AddComponent<ParticleScale>();
  auto* line = rt::GameObject::Create("Line", looks->transform())->AddComponent<rt::LineRenderer>();
  line->SetStartColor({1, 0, 0, 1});

  // The limb is only the way in: the copy is of the whole marked object above it, which is why the
  // line, a sibling of the limb, is found in the copy too.
  rt::GameObject* copy = PlayerRendererTrailer::LeaveRenderer(limb);
  ASSERT_TRUE(copy);
  rt::Ref<rt::GameObject> ref = copy;
  EXPECT_EQ(copy->transform()->position(), Vector3(0, 1, 4));
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  EXPECT_TRUE(copy->GetComponent<DestroyWhenSceneChanged>());
  auto* sprite = copy->GetComponentInChildren<rt::SpriteRenderer>();
  auto* copyLine = copy->GetComponentInChildren<rt::LineRenderer>();
  EXPECT_NEAR(sprite->color().a, 0.3f, 1e-6f);
  EXPECT_NEAR(copyLine->startColor().a, 0.3f, 1e-6f);
  EXPECT_FALSE(copy->GetComponentInChildren<ParticleScale>()->enabled()) << "the copy runs no script";
  EXPECT_TRUE(script->enabled());
  EXPECT_EQ(limb->GetComponent<rt::SpriteRenderer>()->color().a, 1) << "the original keeps its look";
  rt::Ref<rt::GameObject> limbCopy = sprite->gameObject();
  // 17 frames are 0.28 s, just short of the 0.3 s fade; two more make 0.32 s, just past it.
  Frames(17);
  EXPECT_TRUE(limbCopy->activeSelf());
  Frames(2);
  EXPECT_FALSE(limbCopy->activeSelf()) << "faded out within 0.3 s";
  // 17 + 2 + 11 = 30 frames, the full 0.5 s since the copy was made.
  Frames(11);
  ASSERT_TRUE(ref);
  // The copy is switched off and not destroyed, so that a later call can take it again.
  EXPECT_FALSE(ref->activeSelf()) << "switched off after 0.5 s";
  // An object with no marked look around it yields null, so callers have to expect that.
  EXPECT_EQ(PlayerRendererTrailer::LeaveRenderer(rt::GameObject::Create("Lone")), nullptr);
}

TEST_F(EffectComponents, AKeptAfterImageShowsTheLookAsItIsNowAndAChangedLookGetsANewCopy) {
  auto* root = rt::GameObject::Create("Character");
  auto* looks = rt::GameObject::Create("LineRenderers", root->transform());
  looks->AddComponent<TagPlayerRenderers>();
  auto* limb = rt::GameObject::Create("Limb", looks->transform());
  limb->AddComponent<rt::SpriteRenderer>()->SetColor({1, 1, 1, 1});
  auto* line = rt::GameObject::Create("Line", looks->transform())->AddComponent<rt::LineRenderer>();
  line->SetPositions({Vector3(0, 0, 0), Vector3(0, 1, 0)});
  line->SetStartColor({1, 0, 0, 1});

  // Held through a Ref because this copy is destroyed at the end of the test, and the Ref then
  // reads as false.
  rt::Ref<rt::GameObject> first = PlayerRendererTrailer::LeaveRenderer(limb);
  ASSERT_TRUE(first);
  Frames(31);
  ASSERT_FALSE(first->activeSelf());
  // The look moved, bent and changed colour meanwhile.
  looks->transform()->SetPosition({0, 2, 6});
  limb->transform()->SetLocalPosition({0, 0.5f, 0});
  limb->GetComponent<rt::SpriteRenderer>()->SetColor({0, 1, 0, 1});
  // By now the place of the whole look, the place of the limb, the sprite's colour and the line's
  // points differ from what the kept copy holds; each of them must be carried over when it is
  // taken again.
  line->SetPositions({Vector3(0, 2, 6), Vector3(0, 3, 7)});
  rt::GameObject* again = PlayerRendererTrailer::LeaveRenderer(limb);
  EXPECT_EQ(again, first.get()) << "the switched-off copy is taken again";
  EXPECT_TRUE(again->activeSelf());
  EXPECT_EQ(again->transform()->position(), Vector3(0, 2, 6));
  auto* sprite = again->GetComponentInChildren<rt::SpriteRenderer>();
  ASSERT_TRUE(sprite);
  EXPECT_TRUE(sprite->gameObject()->activeSelf()) << "its faded parts show again";
  EXPECT_EQ(sprite->transform()->localPosition(), Vector3(0, 0.5f, 0));
  EXPECT_NEAR(sprite->color().g, 1, 1e-6f);
  // The copy's first life faded this sprite out, so its alpha has to be put back to 0.3 for the
  // second one.
  EXPECT_NEAR(sprite->color().a, 0.3f, 1e-6f);
  auto* copyLine = again->GetComponentInChildren<rt::LineRenderer>();
  EXPECT_EQ(copyLine->GetPosition(1), Vector3(0, 3, 7));
  EXPECT_NEAR(copyLine->startColor().a, 0.3f, 1e-6f);
  // While it shows, a second after-image is a copy of its own.
  rt::GameObject* second = PlayerRendererTrailer::LeaveRenderer(limb);
  EXPECT_NE(second, again);
  // Both copies were shown in the same frame, so 31 frames put both away and leave them free for
  // the next call.
  Frames(31);
  // A look with another shape is copied anew; the kept copy of the old shape goes.
  rt::GameObject::Create("Extra", looks->transform())->AddComponent<rt::SpriteRenderer>();
  rt::GameObject* reshaped = PlayerRendererTrailer::LeaveRenderer(limb);
  EXPECT_NE(reshaped, first.get());
  // Limb, Line and the new Extra.
  EXPECT_EQ(reshaped->transform()->childCount(), 3);
  Frames(1);
  EXPECT_FALSE(first) << "the copy of the old shape is destroyed";
}

TEST_F(EffectComponents, WarmedAfterImagesAreTakenBeforeAnyNewCopy) {
  auto* root = rt::GameObject::Create("Character");
  auto* looks = rt::GameObject::Create("LineRenderers", root->transform());
  looks->AddComponent<TagPlayerRenderers>();
  rt::GameObject::Create("Limb", looks->transform())->AddComponent<rt::SpriteRenderer>();
  PlayerRendererTrailer::WarmAfterImages(root, 3);
  // The number is a total to reach, not an amount to add: the second call finds three copies and
  // makes none.
  PlayerRendererTrailer::WarmAfterImages(root, 3);
  // Counts switched-off objects as well, since copies warmed in advance are not showing.
  const auto kept = [] { return rt::FindObjectsOfType<AfterImageLife>(true).size(); };
  EXPECT_EQ(kept(), 3u) << "the copies already kept count";
  // A set, so a copy handed out twice would leave fewer than four entries.
  std::set<rt::GameObject*> shown;
  // Here the call gets the character's root, above the marked object, while the tests before
  // passed a limb below it; both lead to the same look. No frame runs in between, so no copy is
  // free again during the loop.
  for (int i = 0; i < 4; ++i) shown.insert(PlayerRendererTrailer::LeaveRenderer(root));
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_EQ(kept(), 4u) << "three kept copies, then one new";
}

// ---------------------------------------------------------------- colours

TEST_F(EffectComponents, EffectsTakeTheCharactersColours) {
  struct Case {
    Color character;
    Color expected;
  };
  // A character's colour is passed on as it is, except white, which turns into yellow.
  for (const Case& c : {Case{Color::blue, Color::blue}, Case{Color::white, Color::yellow}}) {
    auto* root = rt::GameObject::Create("Character");
    root->AddComponent<PlayerInfo>()->myColor = c.character;
    root->GetComponent<PlayerInfo>()->myEffectColor = Color::magenta;
    auto* part = rt::GameObject::Create("Part", root->transform());
    auto* r = part->AddComponent<rt::MeshRenderer>();
    auto* shared = rt::Object::New<rt::Material>(rt::Shader::Find("Standard"));
    r->SetSharedMaterial(shared);
    rt::Ref<ColorSetting> setting = part->AddComponent<ColorSetting>();
    // Two frames are 0.033 s and five are 0.083 s, on either side of the 0.05 s wait.
    Frames(2);
    EXPECT_NE(r->sharedMaterial()->color(), c.expected) << "it waits 0.05 s";
    Frames(3);
    EXPECT_EQ(r->sharedMaterial()->color(), c.expected);
    EXPECT_NE(shared->color(), c.expected) << "on the renderer's own copy";
    Frames(1);
    EXPECT_FALSE(setting) << "then it removes itself";

    auto* fx = rt::GameObject::Create("Fx", part->transform());
    auto* ps = fx->AddComponent<rt::ParticleSystem>();
    fx->AddComponent<ParticleColorModifier>();
    Frames(1);
    // Particles take myEffectColor and not myColor, so magenta is expected for both characters.
    EXPECT_EQ(ps->main.startColor, Color::magenta);
  }
}

// ---------------------------------------------------------------- scales

TEST_F(EffectComponents, ParticleScalesApplyToEveryParticleSystemBelow) {
  auto* fx = rt::GameObject::Create("Fx");
  // Kept off while it is built, so that the systems below and the scale of 0.5 are in place when
  // ParticleScale records them on activation.
  fx->SetActive(false);
  auto* a = rt::GameObject::Create("A", fx->transform());
  a->AddComponent<rt::ParticleSystem>();
  a->transform()->SetLocalScale({2, 2, 2});
  auto* b = rt::GameObject::Create("B", a->transform());
  b->AddComponent<rt::ParticleSystem>();
  b->SetActive(false);
  auto* s = fx->AddComponent<ParticleScale>();
  s->scale = 0.5f;
  fx->SetActive(true);
  ASSERT_EQ(s->scaleDatas.size(), 2u) << "inactive ones too";
  Frames(1);
  // Each recorded local scale is multiplied by 0.5: A goes from 2 to 1, B from 1 to 0.5.
  EXPECT_EQ(a->transform()->localScale(), Vector3(1, 1, 1));
  EXPECT_EQ(b->transform()->localScale(), Vector3(0.5f, 0.5f, 0.5f));
  s->ScaleTo(3);
  // From the recorded 2 this is 2 x 3 = 6; working from the present scale of 1 it would be 3, and
  // repeated calls would build up.
  EXPECT_EQ(a->transform()->localScale(), Vector3(6, 6, 6)) << "from the recorded scale, at once";

  struct Case {
    int w, h;
    float factor;
  };
  // 1024 x 768 has a width to height ratio of 1.333, below 1.775, so the factor is 1.333 / 1.775,
  // about 0.751. A ratio of 2 is wider and 1775 x 1000 is exactly 1.775; both leave the scale
  // alone.
  for (const Case& c : {Case{1024, 768, 1.3333333f / 1.775f}, Case{2000, 1000, 1}, Case{1775, 1000, 1}}) {
    SCOPED_TRACE(c.w);
    rt::Screen::SetResolution(c.w, c.h);
    auto* ui = rt::GameObject::Create("UiFx");
    auto* p = rt::GameObject::Create("P", ui->transform());
    p->AddComponent<rt::ParticleSystem>();
    p->transform()->SetLocalScale({4, 4, 4});
    ui->AddComponent<UIParticleScale>();
    Frames(1);
    EXPECT_NEAR(p->transform()->localScale().x, 4 * c.factor, 1e-5f);
  }
  EXPECT_NEAR(1.3333333f / 1.775f, 0.751f, 1e-3f);

  auto* grow = rt::GameObject::Create("Grow")->AddComponent<ScaleGameObject>();
  grow->speed = 0.5f;
  Frames(60);  // 50 physics steps
  // 50 steps of 0.02 s at a speed of 0.5 make 0.5, so the growth counts from 0 and not from the
  // object's own scale of 1.
  EXPECT_NEAR(grow->transform()->localScale().x, 0.5f, 1e-4f);
  EXPECT_EQ(grow->transform()->localScale(), Vector3(grow->x, grow->x, grow->x));
}

// ---------------------------------------------------------------- materials

TEST_F(EffectComponents, RenderQueuesAndFlowingTexturesWorkOnOwnMaterialCopies) {
  auto* shared = rt::Object::New<rt::Material>(rt::Shader::Find("Standard"));
  shared->SetRenderQueue(2000);

  auto* lineGo = rt::GameObject::Create("Line");
  lineGo->SetActive(false);
  lineGo->AddComponent<rt::LineRenderer>()->SetSharedMaterial(shared);
  lineGo->AddComponent<LineRenderQueue>()->render = 3100;
  auto* meshGo = rt::GameObject::Create("Mesh");
  meshGo->SetActive(false);
  meshGo->AddComponent<rt::MeshRenderer>()->SetSharedMaterial(shared);
  auto* rq = meshGo->AddComponent<RenderQueueSetting>();
  rq->needSet = true;
  rq->renderQueue = 3200;
  auto* offGo = rt::GameObject::Create("Unset");
  offGo->SetActive(false);
  offGo->AddComponent<rt::MeshRenderer>()->SetSharedMaterial(shared);
  offGo->AddComponent<RenderQueueSetting>()->renderQueue = 3300;
  // The queues are checked with no frame in between, so they are applied on activation; the fields
  // therefore had to be set while the objects were off.
  for (auto* go : {lineGo, meshGo, offGo}) go->SetActive(true);
  EXPECT_EQ(lineGo->GetComponent<rt::LineRenderer>()->sharedMaterial()->renderQueue(), 3100);
  EXPECT_EQ(meshGo->GetComponent<rt::MeshRenderer>()->sharedMaterial()->renderQueue(), 3200);
  EXPECT_EQ(offGo->GetComponent<rt::MeshRenderer>()->sharedMaterial(), shared) << "needSet off: untouched";
  EXPECT_EQ(shared->renderQueue(), 2000);

  auto* imgGo = rt::GameObject::Create("Flow");
  auto* image = imgGo->AddComponent<rt::Image>();
  image->SetMaterial(shared);
  auto* flow = imgGo->AddComponent<FlowLightUIController>();
  // The controller needs this frame to make its own material and put it on the image.
  Frames(1);
  rt::Material* own = flow->mat.get();
  ASSERT_TRUE(own);
  EXPECT_NE(own, shared);
  EXPECT_EQ(image->material(), own);
  // The first two numbers are the texture's offset and the last two its scale: offset (0.25, 0.5),
  // scale (2, 3).
  flow->flow1Offset = {0.25f, 0.5f, 2, 3};
  flow->flow2Offset = {0.7f, 0.7f, 1, 1};
  Frames(1);
  EXPECT_EQ(own->GetTextureOffset("_FlowTex"), rt::Vector2(0.25f, 0.5f));
  EXPECT_EQ(own->GetTextureScale("_FlowTex"), rt::Vector2(2, 3));
  EXPECT_EQ(own->GetTextureOffset("_FlowTex2"), rt::Vector2::zero) << "single flow: the second stays";
  EXPECT_EQ(shared->GetTextureOffset("_FlowTex"), rt::Vector2::zero);
  flow->flowType = FlowLightUIController::flowTypeEnum::doubleFlow;
  // flow2Offset has not changed since it was set above, yet the switch to double flow is enough to
  // have it written.
  Frames(1);
  EXPECT_EQ(own->GetTextureOffset("_FlowTex2"), rt::Vector2(0.7f, 0.7f));
  // Written only on a change: a value written by hand stays until the vector changes again.
  own->SetTextureOffset("_FlowTex", {9, 9});
  Frames(1);
  EXPECT_EQ(own->GetTextureOffset("_FlowTex"), rt::Vector2(9, 9));
}

// ---------------------------------------------------------------- pooled effects and timers

TEST_F(EffectComponents, AnEffectStartedFromThePoolFollowsItsStarterAndGoesBackWithIt) {
  auto* look = rt::GameObject::Create("Spark");
  look->AddComponent<GameObjectRecycleableRoot>();
  look->SetActive(false);
  auto* ps = rt::GameObject::Create("Particles", look->transform())->AddComponent<rt::ParticleSystem>();
  // With automatic play off, the play count of 1 below can only come from the starter.
  ps->main.playOnAwake = false;
  auto* proto = rt::Object::New<rt::Prefab>(rt::Template::Capture(look));

  auto* holder = rt::GameObject::Create("Holder");
  auto* starter = rt::GameObject::Create("Starter", holder->transform());
  starter->transform()->SetPosition({0, 2, 3});
  auto* play = starter->AddComponent<PlayEffectWhenStartForRecycleable>();
  play->effectRecycle = proto;
  play->followThis = true;
  // The starter launches its effect during this frame, so the prefab and followThis are set before
  // it.
  Frames(1);
  rt::GameObject* eff = play->eff.get();
  ASSERT_TRUE(eff);
  EXPECT_TRUE(eff->activeSelf());
  // The effect has no parent and follows by position alone, so destroying the starter does not
  // take it along.
  EXPECT_EQ(eff->transform()->parent(), nullptr);
  EXPECT_EQ(eff->GetComponentInChildren<rt::ParticleSystem>()->playCount(), 1);
  EXPECT_TRUE(eff->GetComponentInChildren<rt::ParticleSystem>()->isPlaying());
  starter->transform()->SetPosition({0, 5, -1});
  Frames(1);
  EXPECT_EQ(eff->transform()->position(), Vector3(0, 5, -1));
  rt::Object::Destroy(starter);
  // The starter's destruction is what sends the effect back, and it takes effect with this frame.
  Frames(1);
  EXPECT_FALSE(eff->activeSelf()) << "back in the pool";
  EXPECT_EQ(Base::GameObjectPool::Alloc(proto), eff) << "and handed out again";

  // Nothing to start: no effect, no failure.
  auto* none = rt::GameObject::Create("None")->AddComponent<PlayEffectWhenStartForRecycleable>();
  Frames(1);
  EXPECT_FALSE(none->eff);
  rt::Object::Destroy(none->gameObject());
  // A starter that never had an effect must also get through its own destruction.
  Frames(1);
}

TEST_F(EffectComponents, AClickEffectGoesBackToTheEditorsStoreAfterItsTime) {
  auto* root = rt::GameObject::Create("MapObjectRoot")->AddComponent<MapObjectRoot>();
  ASSERT_EQ(MapObjectRoot::ins(), root);
  auto* fx = rt::GameObject::Create("Click");
  fx->AddComponent<RecyleClickEffectAfterTime>()->time = 0.5f;
  // 29 frames are 0.483 s and 31 are 0.517 s, on either side of the 0.5 s.
  Frames(29);
  EXPECT_TRUE(fx->activeSelf());
  Frames(2);
  EXPECT_FALSE(fx->activeSelf());
  ASSERT_EQ(root->_cachedEffects.size(), 1u);
  EXPECT_EQ(root->_cachedEffects[0].get(), fx);
  // Shown again, it counts its full time anew.
  fx->SetActive(true);
  Frames(29);
  EXPECT_TRUE(fx->activeSelf());
  Frames(3);
  EXPECT_FALSE(fx->activeSelf());
  // Each return adds an entry, and nothing took the first one out in between, so the same object
  // is now listed twice.
  EXPECT_EQ(root->_cachedEffects.size(), 2u);
  // Without an editor root it only switches off.
  rt::Object::DestroyImmediate(root->gameObject());
  // The root is already gone here, because DestroyImmediate does not wait for the end of a frame.
  fx->SetActive(true);
  Frames(32);
  EXPECT_FALSE(fx->activeSelf());
}

// ---------------------------------------------------------------- foot dust

class FootDust : public chartest::FightTest {};

TEST_F(FootDust, DustPlaysWhereAFootLandsOnGroundOnly) {
  PlayerRootScript* p = Fighter(1, 0, 1, true);
  Settle();
  // The dust marker under the character, as a look template carries it.
  auto* mark = rt::GameObject::Create("Dust", p->transform());
  mark->AddComponent<TagPlayerToushTerrainAshPart>();
  auto* dust = mark->AddComponent<rt::ParticleSystem>();
  auto* foot = p->GetRigidbody(Part::KL)->gameObject()->AddComponent<PlayFootAshParticle>();
  // During this frame the foot finds both the dust marker and the character it belongs to.
  Frames(1);
  ASSERT_EQ(foot->ani.get(), dust);
  ASSERT_EQ(foot->controller.get(), p);

  auto* ground = rt::GameObject::Create("Ground");
  // Layer 10 is what the foot takes for ground; the object on layer 22 plays the other character
  // and must raise no dust even with a level contact.
  ground->SetLayer(10);
  auto* groundCol = ground->AddComponent<rt::BoxCollider>();
  auto* other = rt::GameObject::Create("Other");
  other->SetLayer(22);
  auto* otherCol = other->AddComponent<rt::BoxCollider>();
  struct Case {
    const char* name;
    rt::Collider* with;
    float degreesFromUp;
    bool plays;
  };
  const Case cases[] = {
      {"ground at 60 degrees", groundCol, 60, true},
      {"flat ground", groundCol, 0, true},
      {"ground at 80 degrees", groundCol, 80, false},
      {"another character", otherCol, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stopped before each case, so that isPlaying tells about this contact and not the one before.
    dust->Stop();
    // The play count keeps growing over the cases, so only its increase is compared.
    const int before = dust->playCount();
    const float r = c.degreesFromUp * rt::Math::Deg2Rad;
    rt::ContactPoint cp;
    cp.point = {0, 0.1f, 2.5f};
    // The normal leans from straight up toward z: 0 degrees gives (0, 1, 0), 60 gives about (0,
    // 0.5, 0.87). Dust comes at 60 and not at 80, so the steepest slope that still counts lies
    // between them.
    cp.normal = {0, std::cos(r), std::sin(r)};
    // The handler is called directly, which gives it an exact point and normal without a real
    // collision.
    foot->OnCollisionEnter(rt::Collision(c.with, Vector3::zero, {&cp, 1}));
    EXPECT_EQ(dust->playCount() - before, c.plays ? 1 : 0);
    EXPECT_EQ(dust->isPlaying(), c.plays);
    if (c.plays) {
      // The marker itself is moved to the contact, so the dust appears where the foot came down
      // and not where the marker was attached.
      EXPECT_EQ(dust->transform()->position(), cp.point);
    }
  }
  // The dead raise no dust.
  p->info->isNotAlive = true;
  rt::ContactPoint cp;
  // Flat ground would raise dust for a living character, so only isNotAlive can hold it back here.
  cp.normal = Vector3::up;
  dust->Stop();
  const int before = dust->playCount();
  foot->OnCollisionEnter(rt::Collision(groundCol, Vector3::zero, {&cp, 1}));
  EXPECT_EQ(dust->playCount(), before);
}

}  // namespace
