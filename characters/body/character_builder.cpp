#include "characters/body/character_builder.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "characters/body/character_physics_settings.h"
#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/combat/team_markers.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/look_content.h"
#include "account/bridge/head_displays.h"
#include "combat/effects/follow_head.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/effect_markers.h"
#include "maps/level/level_markers.h"
#include "combat/effects/color_modifier_when_take_damaged.h"
#include "combat/effects/line_renderer_position_modifier.h"
#include "game/modes/boss_displays.h"
#include "game/modes/change_to_boss_ticker.h"
#include "foundation/config/const.h"
#include "foundation/config/static_data.h"
#include "net/battle/syncable_player.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/material.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"
#include "runtime/render/text_mesh.h"

namespace CharacterBuilder {
namespace {

using rt::Vector3;
using Part = PlayerRigidbodiesRoot::Type;

enum class Shape { Sphere, Capsule, Box };

struct BodyDesc {
  const char* name;
  Shape shape;
  Vector3 size;    // sphere: (r); capsule: (r, length tip to tip); box: full size
  Vector3 centre;  // hip-local
  float mass;
  int parent;                     // -1 for the hip
  Vector3 anchor;                 // hip-local
  float xLo, xHi, yTwist, zSide;  // degrees
};

// Index order is PlayerRigidbodiesRoot::Type. The masses are ten times a person's, the shins
// aside: a landed hit pushes the struck part by 500 N s and the victim's torso by 1,000 N s, and
// the fist that lands by 500 N s; on a 0.5 kg hand that is 1,000 m/s, which no joint chain holds
// in a step, while at these masses it is the speed of a hit. The shins keep their own mass: the
// stand's pull on them is a fixed force, and the chain stands taut between it and the head's lift.
const std::array<BodyDesc, 14> kBodies = {{
    {"H", Shape::Sphere, {0.15f, 0, 0}, {0, 0.85f, 0}, 40, Part::N, {0, 0.72f, 0}, -30, 30, 20, 20},
    {"N", Shape::Capsule, {0.06f, 0.20f, 0}, {0, 0.65f, 0}, 10, Part::T, {0, 0.59f, 0}, -20, 20, 10, 10},
    {"AL", Shape::Capsule, {0.055f, 0.30f, 0}, {-0.23f, 0.40f, 0}, 20, Part::T, {-0.23f, 0.55f, 0}, -170, 60, 30, 60},
    {"EL", Shape::Capsule, {0.05f, 0.28f, 0}, {-0.23f, 0.10f, 0}, 15, Part::AL, {-0.23f, 0.25f, 0}, -140, 0, 10, 10},
    {"HL", Shape::Sphere, {0.06f, 0, 0}, {-0.23f, -0.10f, 0}, 5, Part::EL, {-0.23f, -0.05f, 0}, -30, 30, 10, 10},
    {"AR", Shape::Capsule, {0.055f, 0.30f, 0}, {0.23f, 0.40f, 0}, 20, Part::T, {0.23f, 0.55f, 0}, -170, 60, 30, 60},
    {"ER", Shape::Capsule, {0.05f, 0.28f, 0}, {0.23f, 0.10f, 0}, 15, Part::AR, {0.23f, 0.25f, 0}, -140, 0, 10, 10},
    {"HR", Shape::Sphere, {0.06f, 0, 0}, {0.23f, -0.10f, 0}, 5, Part::ER, {0.23f, -0.05f, 0}, -30, 30, 10, 10},
    {"T", Shape::Box, {0.30f, 0.44f, 0.22f}, {0, 0.35f, 0}, 120, Part::Hip, {0, 0.11f, 0}, -30, 30, 10, 15},
    {"Hip", Shape::Box, {0.30f, 0.20f, 0.20f}, {0, 0, 0}, 80, -1, {0, 0, 0}, 0, 0, 0, 0},
    {"LL",
     Shape::Capsule,
     {0.07f, 0.45f, 0},
     {-0.09f, -0.30f, 0},
     60,
     Part::Hip,
     {-0.09f, -0.075f, 0},
     -100,
     45,
     10,
     20},
    {"KL", Shape::Capsule, {0.065f, 0.45f, 0}, {-0.09f, -0.75f, 0}, 4, Part::LL, {-0.09f, -0.525f, 0}, 0, 130, 5, 5},
    {"LR", Shape::Capsule, {0.07f, 0.45f, 0}, {0.09f, -0.30f, 0}, 60, Part::Hip, {0.09f, -0.075f, 0}, -100, 45, 10, 20},
    {"KR", Shape::Capsule, {0.065f, 0.45f, 0}, {0.09f, -0.75f, 0}, 4, Part::LR, {0.09f, -0.525f, 0}, 0, 130, 5, 5},
}};

constexpr float kDrag = 2;
constexpr float kAngularDrag = 0.05f;
constexpr float kMaxAngularVelocity = 1000;
constexpr float kLimbPush = 100000;

// Six joint renderers, one per body group of the visibility mask: head, torso, left hand,
// right hand, left leg, right leg. Each runs through the joints its bodies meet at and ends where
// the last body ends (the top of the head, the hands, the feet), so drawn fighters stand on the
// ground. A point rides on `body`, at `at` in hip-local rest coordinates.
struct LinePoint {
  int body;
  Vector3 at;
};
struct LimbLine {
  const char* name;
  std::vector<LinePoint> points;
};

// Where a body's joint to its parent sits.
LinePoint Joint(int body) { return {body, kBodies[size_t(body)].anchor}; }
// The far end of a body along its up axis: `dir` +1 up, -1 down.
LinePoint End(int body, float dir) {
  const BodyDesc& d = kBodies[size_t(body)];
  const float half = d.shape == Shape::Sphere ? d.size.x : d.size.y / 2;
  return {body, d.centre + Vector3(0, dir * half, 0)};
}

const std::vector<LimbLine>& Lines() {
  static const std::vector<LimbLine> lines = {
      {"Head", {Joint(Part::N), Joint(Part::H), End(Part::H, 1)}},
      // From the hip joints' height, through the waist, to the neck.
      {"Torso", {{Part::Hip, {0, kBodies[Part::LL].anchor.y, 0}}, Joint(Part::T), {Part::T, kBodies[Part::N].anchor}}},
      {"LeftHand", {Joint(Part::AL), Joint(Part::EL), Joint(Part::HL), End(Part::HL, -1)}},
      {"RightHand", {Joint(Part::AR), Joint(Part::ER), Joint(Part::HR), End(Part::HR, -1)}},
      {"LeftLeg", {Joint(Part::LL), Joint(Part::KL), End(Part::KL, -1)}},
      {"RightLeg", {Joint(Part::LR), Joint(Part::KR), End(Part::KR, -1)}},
  };
  return lines;
}

float TotalMass() {
  float m = 0;
  for (const BodyDesc& d : kBodies) m += d.mass;
  return m;
}

// The lift holds the chain against its weight and the shins' fixed pull: the curve's shape was
// found for 53 kg with a 4 kg head, and scales by (20 total + 1,440) / (2,500 head / 4).
float StandLiftScale() { return (20 * TotalMass() + 1440) / (2500 * kBodies[Part::H].mass / 4); }

rt::AnimationCurve StandLiftNormal() {
  const float k = StandLiftScale();
  rt::AnimationCurve c;
  c.AddKey(rt::Keyframe(0, 0.60f * k, 0, 0));
  c.AddKey(rt::Keyframe(1.0f, 0.45f * k, -0.25f * k, -0.25f * k));
  c.AddKey(rt::Keyframe(1.6f, 0.30f * k, -0.30f * k, -0.30f * k));
  c.AddKey(rt::Keyframe(1.85f, 0.20f * k, -0.50f * k, -0.50f * k));
  c.AddKey(rt::Keyframe(2.2f, 0.00f, 0, 0));
  return c;
}

// An unarmed swing's strength over its progress: full at once, easing off over the last third.
rt::AnimationCurve StampHit() {
  rt::AnimationCurve c;
  c.AddKey(rt::Keyframe(0, 1, 0, 0));
  c.AddKey(rt::Keyframe(0.65f, 1, 0, 0));
  c.AddKey(rt::Keyframe(1, 0, 0, 0));
  return c;
}

rt::AnimationCurve StandLift() {
  rt::AnimationCurve c;
  c.AddKey(rt::Keyframe(0, 0, 0, 1));
  c.AddKey(rt::Keyframe(1, 1, 1, 0));
  return c;
}

void AddCollider(rt::GameObject* go, const BodyDesc& d) {
  switch (d.shape) {
    case Shape::Sphere:
      go->AddComponent<rt::SphereCollider>()->SetRadius(d.size.x);
      break;
    case Shape::Capsule: {
      auto* c = go->AddComponent<rt::CapsuleCollider>();
      c->SetRadius(d.size.x);
      c->SetHeight(d.size.y);
      c->SetDirection(1);
      break;
    }
    case Shape::Box:
      go->AddComponent<rt::BoxCollider>()->SetSize(d.size);
      break;
  }
}

// The marker each body part carries (the neck has none); code finds parts by these.
struct PartMarker {
  int part;
  const rt::TypeInfo* type;
};
const std::array<PartMarker, 13>& PartMarkers() {
  static const std::array<PartMarker, 13> markers = {{
      {Part::H, rt::TypeOf<TagPlayerHead>()},
      {Part::AL, rt::TypeOf<TagPlayerLeftArm>()},
      {Part::EL, rt::TypeOf<TagPlayerLeftElbow>()},
      {Part::HL, rt::TypeOf<TagPlayerLeftHand>()},
      {Part::AR, rt::TypeOf<TagPlayerRightArm>()},
      {Part::ER, rt::TypeOf<TagPlayerRightElbow>()},
      {Part::HR, rt::TypeOf<TagPlayerRightHand>()},
      {Part::T, rt::TypeOf<TagPlayerTorso>()},
      {Part::Hip, rt::TypeOf<TagPlayerHip>()},
      {Part::LL, rt::TypeOf<TagPlayerLeftLeg>()},
      {Part::KL, rt::TypeOf<TagPlayerLeftKnee>()},
      {Part::LR, rt::TypeOf<TagPlayerRightLeg>()},
      {Part::KR, rt::TypeOf<TagPlayerRightKnee>()},
  }};
  return markers;
}

// A particle effect object that plays only when code asks.
rt::ParticleSystem* AddEffect(const char* name, rt::Transform* parent, const rt::Color& color) {
  rt::GameObject* go = rt::GameObject::Create(name, parent);
  auto* ps = go->AddComponent<rt::ParticleSystem>();
  ps->main.playOnAwake = false;
  ps->main.loop = false;
  ps->main.duration = 0.3f;
  ps->main.startLifetime = 0.3f;
  ps->main.startSize = 0.1f;
  ps->main.startColor = color;
  ps->main.maxParticles = 100;
  return ps;
}

// The fighting displays: hit particles on every part, the swing particle, the punch flashes, the
// red alert and the edge-death flash, the crown over the head, the shield, the boss displays.
void AddFightDisplays(rt::GameObject* root, const std::array<rt::GameObject*, 14>& gos, rt::GameObject* crown) {
  const rt::Color hit(1, 0.92156863f, 0.015686275f, 1);
  for (rt::GameObject* go : gos)
    go->GetComponent<RigidbodiesBodyUnit>()->animat = AddEffect("Hit", go->transform(), hit);
  AddEffect("StampingHit", root->transform(), rt::Color::white)
      ->gameObject()
      ->AddComponent<TagPlayerStampingHitParticle>();
  AddEffect("PunchHit", root->transform(), hit)->gameObject()->AddComponent<PunchHitParticle>();
  rt::ParticleSystem* own = AddEffect("PunchHitOther", root->transform(), hit);
  own->gameObject()->AddComponent<PunchHitOtherParticle>();
  AddEffect("Spark", own->transform(), hit);
  AddEffect("RedAlert", root->transform(), rt::Color(1, 0, 0, 0.5f))->gameObject()->AddComponent<PunchRedAlert>();
  AddEffect("EdgeDie", root->transform(), hit)->gameObject()->AddComponent<EdgeDieParticle>();

  auto* king = crown->AddComponent<KingHead>();
  const char* names[] = {"img_king1", "img_king2", "img_king3", "EffectKing1", "EffectKing2", "EffectKing3"};
  rt::Ref<rt::GameObject>* slots[] = {&king->img_king1,   &king->img_king2,   &king->img_king3,
                                      &king->EffectKing1, &king->EffectKing2, &king->EffectKing3};
  for (int k = 0; k < 6; ++k) {
    rt::GameObject* go = rt::GameObject::Create(names[k], crown->transform());
    go->transform()->SetLocalPosition({0, 0.55f, 0});
    go->SetActive(false);
    *slots[k] = go;
  }

  rt::GameObject* shield = rt::GameObject::Create("Shield", root->transform());
  auto* look = shield->AddComponent<DefenceAnimation>();
  for (auto [name, slot] :
       {std::pair{"Start", &look->ani_start}, std::pair{"Main", &look->ani_main}, std::pair{"End", &look->ani_end}}) {
    rt::GameObject* stage = rt::GameObject::Create(name, shield->transform());
    stage->SetActive(false);
    *slot = stage;
  }
  rt::ParticleSystem* broken = AddEffect("Broken", shield->transform(), rt::Color(0.5f, 0.8f, 1, 1));
  broken->gameObject()->SetActive(false);
  look->part_broken = broken->gameObject();

  rt::GameObject::Create("BossAim", gos[Part::T]->transform())->AddComponent<BossAim>();
  rt::GameObject::Create("BossNormal", root->transform())->AddComponent<BossNormal>();
  rt::GameObject::Create("BossNormalHat", gos[Part::H]->transform())->AddComponent<BossNormalHat>();
}

// The body part each skin slot 1 to 15 is mounted on (effects sit on the head).
constexpr std::array<int, 16> kMountBodies = {-1,       Part::AL, Part::AR,  Part::EL, Part::ER, Part::HL,
                                              Part::HR, Part::H,  Part::Hip, Part::KL, Part::KR, Part::LL,
                                              Part::LR, Part::N,  Part::T,   Part::H};

rt::GameObject* FollowingHead(const char* name, rt::Transform* parent, rt::Transform* head, float offsetY) {
  rt::GameObject* go = rt::GameObject::Create(name, parent);
  auto* f = go->AddComponent<FollowHead>();
  f->target = head;
  f->offsetY = offsetY;
  return go;
}

rt::SpriteRenderer* AddSprite(rt::GameObject* go, rt::Sprite* sprite, int order) {
  auto* sr = go->AddComponent<rt::SpriteRenderer>();
  sr->SetSprite(sprite);
  sr->SetSortingOrder(order);
  return sr;
}

// The looks: the skin with its mount points, the head (flat sprite and ball, one material per
// colour), the colouring after creation, and the decorations above the head, which follow the head.
// Pictures face the side-on camera (their plane turned to y-z). Returns the crown holder.
rt::GameObject* AddLooks(rt::GameObject* root, const std::array<rt::GameObject*, 14>& gos,
                         const LookContent::CharacterLooks& looks) {
  auto* skin = root->AddComponent<Skin::CharacterSkin>();
  skin->amounts.emplace_back(nullptr);
  for (int type = 1; type < int(kMountBodies.size()); ++type) {
    rt::GameObject* mount = rt::GameObject::Create(std::string("Mount_") + std::string(Skin::SkinPartTypeName(type)),
                                                   gos[size_t(kMountBodies[size_t(type)])]->transform());
    mount->AddComponent<Skin::SkinMountPoint>();
    skin->amounts.emplace_back(mount->transform());
  }
  root->AddComponent<PlayerColor>();

  const rt::Vector3 facing(0, 90, 0);
  rt::GameObject* headLook = rt::GameObject::Create("HeadVisual", gos[Part::H]->transform());
  headLook->transform()->SetLocalEulerAngles(facing);
  AddSprite(headLook, looks.head, 10);
  auto* head = headLook->AddComponent<PlayerHeadVisual>();
  for (rt::Material* m : looks.colours) head->Materials.emplace_back(m);
  rt::GameObject* ball = rt::GameObject::Create("Ball", headLook->transform());
  AddSprite(ball, looks.ball, 10)->SetSharedMaterial(looks.colours.front());
  ball->SetActive(false);
  head->Ball = ball;

  rt::Transform* headBody = gos[Part::H]->transform();
  rt::GameObject* holder = rt::GameObject::Create("HeadMisc", root->transform());
  auto* misc = holder->AddComponent<CharacterMiscSet>();
  rt::GameObject* crown = FollowingHead("HeadKing", holder->transform(), headBody, 0);
  misc->HeadKing = crown;

  rt::GameObject* name = FollowingHead("HeadName", holder->transform(), headBody, 1.7f);
  name->transform()->SetLocalEulerAngles(facing);
  auto* icon = name->AddComponent<HeadIcon>();
  rt::GameObject* label = rt::GameObject::Create("Name", name->transform());
  auto* text = label->AddComponent<rt::TextMesh>();
  text->SetAnchor(rt::TextAnchor::LowerCenter);
  text->SetCharacterSize(0.05f);
  icon->nameobject = label;
  rt::GameObject* teamIcon = rt::GameObject::Create("Icon", name->transform());
  teamIcon->transform()->SetLocalPosition({-0.3f, 0.1f, 0});
  icon->HeadSprite = AddSprite(teamIcon, nullptr, 30);
  name->SetActive(false);
  misc->HeadName = name;

  rt::GameObject* marker = FollowingHead("HeadTriangle", holder->transform(), headBody, 1.2f);
  marker->transform()->SetLocalEulerAngles(facing);
  rt::GameObject* blue = rt::GameObject::Create("HeadTriangleBlue", marker->transform());
  AddSprite(blue, looks.triangle, 30)->SetColor(rt::Color(0.25f, 0.55f, 1, 1));
  rt::GameObject* green = rt::GameObject::Create("HeadTriangleGreen", marker->transform());
  AddSprite(green, looks.triangle, 30)->SetColor(rt::Color(0.3f, 0.9f, 0.35f, 1));
  green->SetActive(false);
  marker->SetActive(false);
  misc->HeadTriangle = marker;
  misc->HeadTriangleBlue = blue;
  misc->HeadTriangleGreen = green;

  rt::GameObject* team = rt::GameObject::Create("HeadTeam", holder->transform());
  team->AddComponent<TeamIcon>();
  misc->HeadTeam = team;
  return crown;
}

void AddMarkers(rt::GameObject* go, int part) {
  for (const PartMarker& m : PartMarkers())
    if (m.part == part) go->AddComponent(m.type->NewComponent());
}

// The components of a template document, by document id, and each object's components.
struct TemplateIndex {
  struct Comp {
    const rt::TypeInfo* type;
    const rt::Json* data;
    size_t object;
  };
  std::map<int64_t, Comp> comps;
  std::vector<std::vector<const Comp*>> objects;  // filled after `comps` is complete

  void Add(const rt::Json& object) {
    const size_t index = objectComps.size();
    objectComps.emplace_back();
    if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
      for (const rt::Json& c : *cs) {
        auto id = c.find("id");
        auto type = c.find("type");
        if (id == c.end() || !id->is_number_integer() || type == c.end() || !type->is_string()) continue;
        auto data = c.find("data");
        comps[id->get<int64_t>()] = {rt::TypeRegistry::Find(type->get_ref<const std::string&>()),
                                     data != c.end() && data->is_object() ? &*data : nullptr, index};
        objectComps.back().push_back(id->get<int64_t>());
      }
    if (auto children = object.find("children"); children != object.end() && children->is_array())
      for (const rt::Json& child : *children) Add(child);
  }
  void Finish() {
    for (const auto& ids : objectComps) {
      objects.emplace_back();
      for (int64_t id : ids) objects.back().push_back(&comps.at(id));
    }
  }
  // The component a {"ref": id} names, or null.
  const Comp* Ref(const rt::Json* j) const {
    if (!j || !j->is_object()) return nullptr;
    auto r = j->find("ref");
    if (r == j->end() || !r->is_number_integer()) return nullptr;
    auto it = comps.find(r->get<int64_t>());
    return it == comps.end() ? nullptr : &it->second;
  }
  const rt::Json* Member(const Comp& c, const char* name) const {
    if (!c.data) return nullptr;
    auto it = c.data->find(name);
    return it == c.data->end() ? nullptr : &*it;
  }

 private:
  std::vector<std::vector<int64_t>> objectComps;
};

rt::Ref<rt::Prefab>& CheckedTemplate() {
  static rt::Ref<rt::Prefab> r;
  return r;
}
rt::Ref<rt::Prefab>& RefusedTemplate() {
  static rt::Ref<rt::Prefab> r;
  return r;
}
RT_STATIC_RESET(CharacterTemplateCheck, {
  CheckedTemplate().reset();
  RefusedTemplate().reset();
});

bool Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

rt::GameObject* BuildRig(const Vector3& hipPosition, int layer, bool activate, LookContent::AssetSet* assets) {
  rt::GameObject* root = rt::GameObject::Create("Character");
  // Built inactive: the creation callbacks run once the whole tree is in place.
  root->SetActive(false);
  root->SetLayer(layer);
  root->transform()->SetPosition(hipPosition);

  auto* hub = root->AddComponent<PlayerRootScript>();
  auto* parts = root->AddComponent<PlayerRigidbodiesRoot>();
  root->AddComponent<PlayerInfo>();
  root->AddComponent<PlayerHealth>();
  root->AddComponent<PlayerDefence>();
  auto* aggress = root->AddComponent<PlayerAggress>();
  root->AddComponent<PlayerOpt>();
  root->AddComponent<SyncablePlayer>();
  auto* misc = root->AddComponent<PlayerPhysicsMisc>();

  rt::GameObject* bodies = rt::GameObject::Create("Rigidbodies", root->transform());
  bodies->SetLayer(layer);
  std::array<rt::GameObject*, 14> gos{};
  std::array<rt::Rigidbody*, 14> rbs{};
  for (size_t i = 0; i < kBodies.size(); ++i) {
    const BodyDesc& d = kBodies[i];
    rt::GameObject* go = rt::GameObject::Create(d.name, bodies->transform());
    go->SetLayer(layer);
    go->transform()->SetLocalPosition(d.centre);
    auto* rb = go->AddComponent<rt::Rigidbody>();
    rb->SetMass(d.mass);
    rb->SetDrag(kDrag);
    rb->SetAngularDrag(kAngularDrag);
    rb->SetMaxAngularVelocity(kMaxAngularVelocity);
    // The fight is side-on: pinning the hip's depth keeps the chain in the plane of play while
    // every other part stays free (pinning them all, or a rotation, breaks standing and turning).
    if (i == Part::Hip) rb->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
    AddCollider(go, d);
    go->AddComponent<RigidbodiesBodyUnit>();
    AddMarkers(go, int(i));
    // The swinging limbs.
    if (i == Part::HL || i == Part::HR || i == Part::KL) go->AddComponent<PlayerStampingHit>();
    gos[i] = go;
    rbs[i] = rb;
  }
  for (size_t i = 0; i < kBodies.size(); ++i) {
    const BodyDesc& d = kBodies[i];
    if (d.parent < 0) continue;
    auto* j = gos[i]->AddComponent<rt::ConfigurableJoint>();
    j->SetConnectedBody(rbs[size_t(d.parent)]);
    j->SetAnchor(d.anchor - d.centre);
    j->SetAxis({1, 0, 0});
    j->SetSecondaryAxis({0, 1, 0});
    j->SetXMotion(rt::ConfigurableJointMotion::Locked);
    j->SetYMotion(rt::ConfigurableJointMotion::Locked);
    j->SetZMotion(rt::ConfigurableJointMotion::Locked);
    j->SetAngularXMotion(rt::ConfigurableJointMotion::Limited);
    j->SetAngularYMotion(rt::ConfigurableJointMotion::Limited);
    j->SetAngularZMotion(rt::ConfigurableJointMotion::Limited);
    j->SetLowAngularXLimit({d.xLo, 0, 0});
    j->SetHighAngularXLimit({d.xHi, 0, 0});
    j->SetAngularYLimit({d.yTwist, 0, 0});
    j->SetAngularZLimit({d.zSide, 0, 0});
  }
  for (int part : {int(Part::LL), int(Part::LR)}) {
    auto* a = gos[size_t(part)]->AddComponent<PlayerPhysicialAnimation>();
    a->isLeft = part == Part::LL;
    a->type = PlayerPhysicialAnimation::RigidbodyApplyType::Torque;
    a->forceMode = rt::ForceMode::Acceleration;
    a->useHipVelocity = false;
    a->back = kLimbPush;
    a->forward = -kLimbPush;
  }
  for (auto* rb : rbs) parts->rigidies.emplace_back(rb);

  // The aim target turns with the aim sticks; it rides on the torso. The aim marker ahead of it,
  // at arm's reach, is where a held weapon is kept.
  rt::GameObject* aimTarget = rt::GameObject::Create("AimTarget", gos[Part::T]->transform());
  rt::GameObject* aim = rt::GameObject::Create("Aim", aimTarget->transform());
  aim->transform()->SetLocalPosition({0, 0.1f, 0.45f});
  aim->AddComponent<TagPlayerAim>();
  rt::GameObject::Create("AimHelper", aimTarget->transform())->AddComponent<TagPlayerAimHelper>();
  aggress->stampHitSpline = StampHit();
  // The rack that holds the weapon in hand.
  rt::GameObject* rack = rt::GameObject::Create("Weapons", root->transform());
  rack->SetLayer(layer);
  rack->AddComponent<TagPlayerWeapons>();

  rt::GameObject* throwAim = rt::GameObject::Create("ThrowAimer", aimTarget->transform());
  throwAim->AddComponent<ThrowAimer>();
  // The dotted line along the throw, coloured by the throw control.
  rt::GameObject* throwLine = rt::GameObject::Create("Line", throwAim->transform());
  throwLine->transform()->SetLocalPosition({0, 0, 0.6f});
  throwLine->transform()->SetLocalScale({0.05f, 0.05f, 1});
  throwLine->AddComponent<rt::SpriteRenderer>()->SetColor(rt::Color(1, 1, 1, 0.42f));
  throwAim->SetActive(false);
  rt::GameObject::Create("BossParticle", root->transform())->AddComponent<BossParticle>();

  rt::GameObject* lines = rt::GameObject::Create("LineRenderers", root->transform());
  for (const LimbLine& l : Lines()) {
    rt::GameObject* go = rt::GameObject::Create(l.name, lines->transform());
    auto* lr = go->AddComponent<rt::LineRenderer>();
    lr->SetPositionCount(int(l.points.size()));
    lr->SetUseWorldSpace(true);
    lr->SetStartWidth(0.12f);
    lr->SetEndWidth(0.12f);
    auto* mod = go->AddComponent<LineRendererPositionModifier>();
    mod->line = lr;
    // Limbs flash red while hits keep coming.
    go->AddComponent<ColorModifierWhenTakeDamaged>();
    for (size_t i = 0; i < l.points.size(); ++i) {
      const LinePoint& p = l.points[i];
      rt::GameObject* point =
          rt::GameObject::Create(std::string(l.name) + "Point" + std::to_string(i), gos[size_t(p.body)]->transform());
      point->transform()->SetLocalPosition(p.at - kBodies[size_t(p.body)].centre);
      mod->transforms.emplace_back(point->transform());
    }
    hub->jointRenderers.emplace_back(lr);
  }

  lines->AddComponent<TagPlayerRenderers>();
  LookContent::AssetSet ownAssets;
  rt::GameObject* crown = AddLooks(root, gos, LookContent::AddCharacterLooks(assets ? *assets : ownAssets));
  AddFightDisplays(root, gos, crown);

  misc->stand->splineForStandLiftNormal = StandLiftNormal();
  misc->stand->splineForStandLift = StandLift();

  if (activate) root->SetActive(true);
  return root;
}

std::string WriteTemplate() {
  LookContent::AssetSet assets;
  rt::GameObject* root = BuildRig(Vector3::zero, ConstLayers::Player20, false, &assets);
  root->SetName("Character");
  std::string text = assets.Write(root);
  rt::Object::DestroyImmediate(root);
  return text;
}

bool CheckTemplate(const rt::Template& tree, std::string* why) {
  const rt::Json& doc = tree.json();
  auto objects = doc.find("objects");
  if (objects == doc.end() || !objects->is_array() || objects->empty()) return Refuse(why, "it has no root object");
  TemplateIndex index;
  index.Add((*objects)[0]);
  index.Finish();

  const TemplateIndex::Comp* roots = nullptr;
  for (const TemplateIndex::Comp* c : index.objects[0])
    if (c->type == rt::TypeOf<PlayerRigidbodiesRoot>()) roots = c;
  if (!roots) return Refuse(why, "the root has no PlayerRigidbodiesRoot (the list of its fourteen bodies)");
  const rt::Json* list = index.Member(*roots, "rigidies");
  const size_t count = list && list->is_array() ? list->size() : 0;
  if (count != kBodies.size())
    return Refuse(why, fmt::format("its body list holds {} bodies, not the fourteen (H, N, AL, EL, HL, AR, ER, HR, T, "
                                   "Hip, LL, KL, LR, KR)",
                                   count));
  std::array<const TemplateIndex::Comp*, 14> bodies{};
  for (size_t i = 0; i < kBodies.size(); ++i) {
    const TemplateIndex::Comp* rb = index.Ref(&(*list)[i]);
    if (!rb || rb->type != rt::TypeOf<rt::Rigidbody>())
      return Refuse(
          why, fmt::format("body {} ({}) of its body list is not a rigid body of the template", i, kBodies[i].name));
    for (size_t k = 0; k < i; ++k)
      if (bodies[k]->object == rb->object)
        return Refuse(why, fmt::format("bodies {} and {} are one object", kBodies[k].name, kBodies[i].name));
    bodies[i] = rb;
  }
  // Every part but the hip hangs on a joint to another of the fourteen.
  for (size_t i = 0; i < kBodies.size(); ++i) {
    if (kBodies[i].parent < 0) continue;
    bool jointed = false;
    for (const TemplateIndex::Comp* c : index.objects[bodies[i]->object]) {
      if (!c->type || !rt::TypeOf<rt::Joint>()->IsAssignableFrom(c->type)) continue;
      const TemplateIndex::Comp* to = index.Ref(index.Member(*c, "connectedBody"));
      for (const TemplateIndex::Comp* b : bodies) jointed = jointed || (to && to == b && b != bodies[i]);
    }
    if (!jointed) return Refuse(why, fmt::format("body {} has no joint to another of its bodies", kBodies[i].name));
  }
  for (const PartMarker& m : PartMarkers()) {
    bool found = false;
    for (const TemplateIndex::Comp* c : index.objects[bodies[size_t(m.part)]->object])
      found = found || c->type == m.type;
    if (!found)
      return Refuse(why, fmt::format("body {} lacks its marker {}", kBodies[size_t(m.part)].name, m.type->name()));
  }
  return true;
}

rt::Prefab* LoadTemplate() {
  rt::AssetBundle* bundle = rt::AssetBundle::FindLoaded(kBundle);
  if (!bundle) bundle = rt::AssetBundle::LoadFromFile(rt::Application::packagePath() + "/AssetBundles/" + kBundle);
  if (!bundle) {
    rt::Debug::LogError(std::string("Character template: bundle ") + kBundle + " not found");
    return nullptr;
  }
  auto* prefab = bundle->LoadAsset<rt::Prefab>(kAsset);
  if (!prefab) {
    // Present but refused: the asset loader has said why.
    if (!bundle->Contains(kAsset))
      rt::Debug::LogError(std::string("Character template: ") + kAsset + " not in " + kBundle);
    return nullptr;
  }
  // Checked once per loaded template; a refused one stays refused without another line.
  rt::Ref<rt::Prefab>& checked = CheckedTemplate();
  rt::Ref<rt::Prefab>& refused = RefusedTemplate();
  if (prefab == refused.get()) return nullptr;
  if (prefab != checked.get()) {
    std::string why;
    if (!prefab->tree() || !CheckTemplate(*prefab->tree(), &why)) {
      rt::Debug::LogError(fmt::format("Character template {} in {} refused: {}", kAsset, kBundle, why));
      refused = prefab;
      return nullptr;
    }
    checked = prefab;
  }
  return prefab;
}

PlayerRootScript* CreateCharacter(const Spawn& spawn) {
  rt::Prefab* prefab = LoadTemplate();
  if (!prefab) return nullptr;
  rt::GameObject* root = prefab->Instantiate(spawn.hipPosition, rt::Quaternion::identity);
  if (!root) return nullptr;
  auto* hub = root->GetComponent<PlayerRootScript>();
  auto* info = root->GetComponent<PlayerInfo>();
  if (!hub || !info) {
    rt::Debug::LogError("Character template: the root has no hub");
    return nullptr;
  }
  // The room client gives the root and its colliders the player's layer.
  root->SetLayer(spawn.layer);
  for (auto* c : root->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(spawn.layer);
  info->SetLuuid(spawn.luuid);
  info->SetUuid(std::to_string(spawn.luuid));
  info->layer = spawn.layer;
  PlayerRootScript::SetColor(hub, spawn.colorId, spawn.layer);
  if (spawn.local) {
    StaticData::SetUUID(std::to_string(spawn.luuid));
    hub->SetHasControl();
  }
  return hub;
}

bool ApplyPhysicsSettings() {
  auto* asset = rt::Resources::Load<rt::TextAsset>("PhysicsSettings");
  CharacterPhysicsSettings settings;
  if (!asset) {
    rt::Debug::LogError("PhysicsSettings: the built-in asset is missing");
    return false;
  }
  if (!CharacterPhysicsSettings::Parse(asset->text(), settings)) return false;
  settings.Apply();
  return true;
}

rt::GameObject* BuildGround(float halfLength) {
  rt::GameObject* g = rt::GameObject::Create("Ground");
  g->SetLayer(ConstLayers::Terrain);
  g->transform()->SetPosition({0, -0.5f, 0});
  g->AddComponent<rt::BoxCollider>()->SetSize({20, 1, halfLength * 2});
  return g;
}

// Depth (x) of the arena's floor and zones.
constexpr float kArenaDepth = 200;

Arena BuildArenaBounds(float halfLength) {
  Arena a;
  a.halfLength = halfLength;
  // Beyond each end of the floor, not under it: what lies below the floor is safe ground.
  for (float side : {1.0f, -1.0f}) {
    rt::GameObject* zone = rt::GameObject::Create("DeathZone");
    zone->SetTag("Death");
    zone->transform()->SetPosition({0, -12, side * (halfLength + 20)});
    auto* box = zone->AddComponent<rt::BoxCollider>();
    box->SetSize({kArenaDepth, 2, 40});
    box->SetIsTrigger(true);
    zone->AddComponent<Kill>();
    (side > 0 ? a.deathLeft : a.deathRight) = zone;
  }
  // Far below everything, out of the bots' sight: whatever leaves the arena some other way.
  a.deathBelow = rt::GameObject::Create("DeathBelow");
  a.deathBelow->SetTag("Death");
  a.deathBelow->transform()->SetPosition({0, -60, 0});
  auto* below = a.deathBelow->AddComponent<rt::BoxCollider>();
  below->SetSize({kArenaDepth * 2, 10, halfLength * 2 + 200});
  below->SetIsTrigger(true);
  a.deathBelow->AddComponent<Kill>();
  auto wall = [](const char* name, rt::Vector3 at) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go;
  };
  a.left = wall("EdgeLeft", {0, 0, halfLength + 10});
  a.right = wall("EdgeRight", {0, 0, -halfLength - 10});
  // A battle camera keeps 11 units inside the upper and lower walls: these let it come down to
  // the fighters' height.
  a.up = wall("EdgeUp", {0, 30, 0});
  a.down = wall("EdgeDown", {0, -20, 0});
  return a;
}

Arena BuildArena(float halfLength) {
  Arena a = BuildArenaBounds(halfLength);
  // Deep in x: hits push bodies in depth too, and a fighter must not drop off the platform's side.
  a.platform = rt::GameObject::Create("Platform");
  a.platform->SetLayer(ConstLayers::Terrain);
  a.platform->transform()->SetPosition({0, -1, 0});
  a.platform->AddComponent<rt::BoxCollider>()->SetSize({kArenaDepth, 2, halfLength * 2});
  return a;
}

}  // namespace CharacterBuilder
