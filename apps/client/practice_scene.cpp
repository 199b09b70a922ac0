#include "apps/client/practice_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "app/resources/resources_mgr.h"
#include "app/resources/weapons_loader.h"
#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/const.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"
#include "ui/lua/lua_mgr.h"

namespace practice {
namespace {

using Part = PlayerRigidbodiesRoot::Type;

// Game time by which the scripted fight has knocked the partner out; a run that gets there
// without a knock-out fails.
constexpr float kKnockOutDue = 9.5f;
// Half the platform's length: the fighters start well inside it.
constexpr float kPlatformHalfLength = 9;
// The test weapon lies on the ground to the player's left.
constexpr float kWeaponZ = 2.5f;
constexpr int kBat = 1;

struct Script {
  float pickedUpAt = -1;
  int swings = 0;
  float swingDistance = 0;
  bool missed = false;  // walked past the time for the pick-up
  // The partner's hit points each time they changed, with the game time.
  std::vector<std::pair<float, int>> hpTrack;
  float knockedOutAt = -1;
  bool knockedOutByPlayer = false;
};
Script& State() {
  static Script s;
  return s;
}

// The practice ground stands on a packaged map loaded through the map store; the fighters start on
// its first two start points.
constexpr const char* kPracticeMap = "flat_arena";
constexpr int64_t kPracticeMapId = 1;
rt::Ref<SceneLevelInfo>& Level() {
  static rt::Ref<SceneLevelInfo> level;
  return level;
}

// The map's level, or the plain ground when the map cannot be loaded.
void BuildLevel() {
  Level() = nullptr;
  if (MapLevelTemplates::LoadComponentTable())
    Level() = MapLevelTemplates::LoadPackagedMap(kPracticeMap, kPracticeMapId, GameMgr::ins());
  if (!Level()) {
    rt::Debug::LogWarning("practice: the map could not be loaded; the plain ground stands in");
    CharacterBuilder::BuildGround(kPlatformHalfLength);
  }
}

// Start point `seat` (from 1) of the level, or `fallback`.
rt::Vector3 StartPoint(int seat, rt::Vector3 fallback) {
  SceneLevelInfo* level = Level().get();
  if (!level || int(level->playerInitedPos.size()) < seat || !level->playerInitedPos[size_t(seat - 1)]) return fallback;
  return level->playerInitedPos[size_t(seat - 1)]->position();
}

// The player walks left onto the weapon, picks it up, walks back right to the partner and swings
// the weapon at him until he is knocked out.
class ScriptedStick : public rt::MonoBehaviour {
 public:
  void Update() override;
  rt::Ref<PlayerRootScript> player, partner;
  int phase = 0;
  float phaseStart = 0;
  bool spawned = false;
  int uses = 0;
};

struct Fighter {
  const char* label;
  rt::Ref<PlayerRootScript> hub;
  float startZ = 0;
  // Only the player must stay up: the partner is knocked about and out.
  bool mustStayUp = true;
  bool stayedUp = true;
  float downFor = 0;
  float lastZ = 0;
  float walked = 0;  // along the plane, both ways
};

std::vector<Fighter>& Fighters() {
  static std::vector<Fighter> f;
  return f;
}

// A fighter missing its head, torso or hip body is not upright.
bool Upright(PlayerRootScript* p) {
  rt::Rigidbody* head = p->GetRigidbody(Part::H);
  rt::Rigidbody* hip = p->GetRigidbody(Part::Hip);
  rt::Rigidbody* torso = p->GetRigidbody(Part::T);
  if (!head || !hip || !torso) return false;
  float headAbove = head->position().y - hip->position().y;
  float tilt = rt::Vector3::Angle(torso->transform()->up(), rt::Vector3::up);
  return headAbove >= 0.425f && tilt <= 35;
}

// The hip's place along the plane, or `otherwise` without a hip body.
float HipZ(PlayerRootScript* p, float otherwise) {
  rt::Rigidbody* hip = p->GetRigidbody(Part::Hip);
  return hip ? hip->position().z : otherwise;
}

// Watches both fighters every frame after they have settled. A jump tilts the body for a moment;
// down for more than a second counts as a fall. Follows the partner's hit points and death.
class UprightWatch : public rt::MonoBehaviour {
 public:
  void LateUpdate() override {
    Script& st = State();
    if (Fighters().size() == 2) {
      PlayerRootScript* partner = Fighters()[1].hub.get();
      PlayerRootScript* player = Fighters()[0].hub.get();
      if (partner && partner->health && partner->info) {
        const int hp = int(partner->health->hp());
        if (st.hpTrack.empty() || st.hpTrack.back().second != hp) st.hpTrack.emplace_back(rt::Time::time(), hp);
        if (partner->info->isNotAlive && st.knockedOutAt < 0) {
          st.knockedOutAt = rt::Time::time();
          st.knockedOutByPlayer = player && partner->lastTakeDamager() == player;
        }
      }
    }
    if (rt::Time::time() < 0.5f) return;
    for (Fighter& f : Fighters()) {
      PlayerRootScript* p = f.hub.get();
      if (!p) continue;
      float z = HipZ(p, f.lastZ);
      f.walked += std::fabs(z - f.lastZ);
      f.lastZ = z;
      f.downFor = Upright(p) ? 0.0f : f.downFor + rt::Time::deltaTime();
      if (f.downFor > 1) f.stayedUp = false;
    }
  }
};

void ScriptedStick::Update() {
  JoyStick* s = JoyStick::ins();
  FireJoyStick* fire = FireJoyStick::ins();
  PlayerRootScript* p = player.get();
  PlayerRootScript* other = partner.get();
  if (!s || !fire || !p || !other || !p->aggress) return;
  const float t = rt::Time::time();
  Script& st = State();
  if (!spawned && t > 0.5f) {
    spawned = true;
    if (GameMgr* mgr = GameMgr::ins()) {
      int id = MultiPlayerMgr::ins() ? MultiPlayerMgr::ins()->AutoGenSpawnIdBaseOnThisMap() : 0;
      // Colliders switch on after a third of a second: it drops in from above.
      mgr->SpawnWeapon(kBat, id, {0, 1.6f, kWeaponZ});
    }
  }
  const int lastUses = uses;
  uses = p->aggress->bulletNumLeft();
  const float gap = p->GetRigidbody(Part::Hip)->position().z - other->GetRigidbody(Part::Hip)->position().z;
  auto next = [&] {
    ++phase;
    phaseStart = t;
  };
  switch (phase) {
    case 0:  // settle
      s->ForceMoveX(0);
      if (t > 1) next();
      break;
    case 1:  // left, onto the weapon
      s->ForceMoveX(-0.1f);
      if (p->aggress->WeaponId() > 0) {
        st.pickedUpAt = t;
        next();
      } else if (t - phaseStart > 4) {
        st.missed = true;
        phase = 9;
      }
      break;
    case 2:  // right, up to the partner
      s->ForceMoveX(0.1f);
      if (gap < 1.3f || t - phaseStart > 5) {
        s->ForceMoveX(0);
        next();
      }
      break;
    case 3: {  // close in and swing each 0.6 s (press, then release) until the partner is out
      const float k = t - phaseStart;
      const bool close = std::fabs(gap) < 1.2f;
      s->ForceMoveX(close ? 0.0f : (gap > 0 ? 0.1f : -0.1f));
      fire->fireForward = true;
      bool press = close && std::fmod(k, 0.6f) < 0.2f;
      if (press && !fire->mDown) {
        fire->mDown = true;
        fire->mDragTime = 0;
      } else if (!press && fire->mDown) {
        fire->mDown = false;
      }
      // A melee swing uses one of the weapon's uses.
      if (p->aggress->bulletNumLeft() < lastUses) {
        ++st.swings;
        st.swingDistance = gap;
      }
      if (other->info && other->info->isNotAlive) next();
      break;
    }
    default:
      s->ForceMoveX(0);
      fire->mDown = false;
      break;
  }
}

// The start-up components that live across scenes: the resources manager, whose script loader
// registers our script bundles, and the script host, which starts the scripts at the first frame.
void StartScriptHost() {
  if (LuaMgr::ins()) return;
  rt::GameObject* startUp = rt::GameObject::Create("StartUp");
  rt::Object::DontDestroyOnLoad(startUp);
  startUp->AddComponent<ResourcesMgr>();
  startUp->AddComponent<LuaMgr>();
}

// What the scripts have heard from the host so far.
void ReportScripts() {
  LuaMgr* host = LuaMgr::ins();
  auto said = host && host->state() ? host->state()->Eval("return EventLog and EventLog.Summary(6)") : std::nullopt;
  if (said && !said->empty() && (*said)[0].is<std::string>())
    std::printf("practice: the scripts received %s\n", (*said)[0].as<std::string>().c_str());
  else
    std::printf("practice: the scripts are not running\n");
}

void Build(rt::Scene) {
  StartScriptHost();
  Fighters().clear();
  State() = Script{};
  CharacterBuilder::ApplyPhysicsSettings();
  // A platform (the map's floor) with kill zones past both ends: a fighter knocked off it is out.
  for (float side : {-1.0f, 1.0f}) {
    rt::GameObject* zone = rt::GameObject::Create("KillZone");
    zone->SetTag("Death");
    zone->transform()->SetPosition({0, -4, side * (kPlatformHalfLength + 20)});
    zone->AddComponent<rt::BoxCollider>()->SetSize({40, 2, 40});
  }
  rt::GameObject* root = rt::GameObject::Create("Practice");
  root->AddComponent<Settings>();
  root->AddComponent<ConfigLoader>();
  root->AddComponent<JoyStick>();
  root->AddComponent<MobileInput>();
  root->AddComponent<SystemRunner>();
  root->AddComponent<WeaponsLoader>();
  root->AddComponent<MultiPlayerMgr>();
  root->AddComponent<GameMgr>();
  root->AddComponent<FireJoyStick>();
  auto* script = root->AddComponent<ScriptedStick>();
  root->AddComponent<UprightWatch>();
  BuildLevel();

  CharacterBuilder::Spawn local;
  local.hipPosition = StartPoint(1, {0, 0.98f, 0});
  local.layer = ConstLayers::Player20;
  local.luuid = 1001;
  local.colorId = kPlayerColorId;
  local.local = true;
  CharacterBuilder::Spawn other;
  other.hipPosition = StartPoint(2, {0, 0.98f, -4});
  other.layer = ConstLayers::Player21;
  other.luuid = 2002;
  other.colorId = kPartnerColorId;
  for (auto [label, spawn] : {std::pair{"player", local}, std::pair{"partner", other}}) {
    PlayerRootScript* p = CharacterBuilder::CreateCharacter(spawn);
    Fighter f;
    f.label = label;
    f.hub = p;
    f.mustStayUp = spawn.local;
    f.startZ = spawn.hipPosition.z;
    f.lastZ = f.startZ;
    Fighters().push_back(f);
  }
  script->player = Fighters()[0].hub;
  script->partner = Fighters()[1].hub;
}

}  // namespace

void Register() { rt::SceneManager::RegisterScene("Practice", &Build); }

bool Report() {
  ReportScripts();
  if (SceneLevelInfo* level = Level().get(); level && level->CurrentSerializeMap)
    std::printf("practice: level \"%s\" (map %lld from the map store), fighters on its start points\n",
                level->CurrentSerializeMap->name.c_str(), static_cast<long long>(kPracticeMapId));
  bool allUp = true;
  for (const Fighter& f : Fighters()) {
    PlayerRootScript* p = f.hub.get();
    if (!p) {
      std::printf("practice: %s is gone\n", f.label);
      allUp = false;
      continue;
    }
    float z = HipZ(p, f.lastZ);
    std::printf("practice: %s walked %.2f along the plane (hip z %.2f -> %.2f), %s\n", f.label, f.walked, f.startZ, z,
                f.stayedUp && Upright(p) ? "stayed up" : "fell");
    bool up = f.stayedUp && Upright(p);
    if (f.mustStayUp) allUp = allUp && up;
  }
  const Script& st = State();
  if (st.pickedUpAt < 0) {
    std::printf("practice: player %s the test weapon\n", st.missed ? "did not pick up" : "has not reached");
    return allUp && !st.missed && rt::Time::time() < kKnockOutDue;
  }
  std::printf("practice: player picked up the test weapon (a bat) at %.2f s and swung it %d times at the partner, "
              "%.2f away\n",
              st.pickedUpAt, st.swings, st.swingDistance);
  std::printf("practice: partner hp");
  for (const auto& [t, hp] : st.hpTrack) std::printf(" %d (%.2f s)", hp, t);
  std::printf("\n");
  if (st.knockedOutAt < 0) {
    const bool due = rt::Time::time() >= kKnockOutDue;
    std::printf("practice: the partner %s\n", due ? "was not knocked out" : "is still up (the fight has not ended)");
    return allUp && !due;
  }
  std::printf("practice: the %s knocked the partner out at %.2f s\n", st.knockedOutByPlayer ? "player" : "level",
              st.knockedOutAt);
  return allUp && st.knockedOutByPlayer;
}

namespace {

// The plane's extent of everything drawn of the fighters: z across the picture, y up.
struct Extent {
  float zMin = 0, zMax = 0, yMin = 0, yMax = 0;
  bool any = false;
  void Add(const rt::Bounds& b) {
    const rt::Vector3 lo = b.min(), hi = b.max();
    zMin = any ? std::min(zMin, lo.z) : lo.z;
    zMax = any ? std::max(zMax, hi.z) : hi.z;
    yMin = any ? std::min(yMin, lo.y) : lo.y;
    yMax = any ? std::max(yMax, hi.y) : hi.y;
    any = true;
  }
};

Extent FightersExtent() {
  Extent e;
  for (const Fighter& f : Fighters()) {
    PlayerRootScript* p = f.hub.get();
    if (!p) continue;
    for (const auto& ref : p->jointRenderers)
      if (rt::Renderer* r = ref.get(); r && r->isActiveAndEnabled()) e.Add(r->bounds());
  }
  return e;
}

}  // namespace

SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight) {
  SideView v;
  v.halfHeight = std::max({minHalfHeight, (yMax - yMin) / 2 + margin, ((zMax - zMin) / 2 + margin) / aspect});
  v.midZ = (zMin + zMax) / 2;
  v.midY = yMin - margin + v.halfHeight;
  return v;
}

bool Capture(const std::string& path, int width, int height) {
  rt::GameObject* go = rt::GameObject::Create("CaptureCamera");
  auto* cam = go->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
  cam->SetBackgroundColor(rt::Color(0.55f, 0.75f, 0.95f, 1));
  // Side-on, looking along +x (the plane's right, -z, is the picture's right), fitted to every
  // fighter's drawn limbs with a margin, the ground they stand on showing beneath their feet; a
  // 3-unit half-height at least keeps close fighters from filling the frame.
  const float aspect = float(width) / float(height);
  Extent e = FightersExtent();
  if (!e.any) e = Extent{-1, 1, 0, 2, true};
  const SideView view = FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, aspect, 0.75f, 3);
  const float halfHeight = view.halfHeight, midZ = view.midZ;
  cam->SetOrthographicSize(halfHeight);
  go->transform()->SetPosition({-10, view.midY, midZ});
  go->transform()->SetRotation(rt::Quaternion::LookRotation({1, 0, 0}, rt::Vector3::up));
  auto* target = rt::Object::New<rt::RenderTexture>(width, height, 24);
  cam->SetTargetTexture(target);

  // The ground as a thick line across the view (a loaded level draws its own pieces).
  rt::GameObject* groundLine = Level() ? nullptr : rt::GameObject::Create("GroundLine");
  if (groundLine) {
    const float halfWidth = halfHeight * aspect + 1;
    auto* line = groundLine->AddComponent<rt::LineRenderer>();
    line->SetUseWorldSpace(true);
    line->SetPositions({{0, -0.25f, midZ - halfWidth}, {0, -0.25f, midZ + halfWidth}});
    line->SetStartWidth(0.5f);
    line->SetEndWidth(0.5f);
    line->SetStartColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
    line->SetEndColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
  }

  cam->Render();
  rt::RenderTexture::SetActive(target);
  auto* pic = rt::Object::New<rt::Texture2D>(width, height);
  pic->ReadPixels(rt::Rect(0, 0, float(width), float(height)), 0, 0);
  pic->Apply();
  rt::RenderTexture::SetActive(nullptr);
  std::vector<uint8_t> png = pic->EncodeToPNG();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (png.empty() || !out) {
    rt::Debug::LogError("capture: cannot write " + path);
    return false;
  }
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  out.close();
  if (!out) {
    rt::Debug::LogError("capture: cannot write " + path);
    return false;
  }
  std::printf("practice: captured %dx%d to %s\n", width, height, path.c_str());
  return true;
}

}  // namespace practice
