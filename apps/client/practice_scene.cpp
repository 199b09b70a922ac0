#include "apps/client/practice_scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/resources/resources_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/bot_arena.h"
#include "characters/cameras/auto_fixed_camera_size.h"
#include "characters/cameras/follow.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/weapons/armed_forces_gun.h"
#include "game/core/game_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_mgr.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/ui_common_dialog.h"

namespace practice {
namespace {

// Game time by which one bot has knocked the other out; a run that gets there without a
// knock-out fails. Shorter runs only report.
constexpr float kKnockOutDue = 90;
// Game time after the knock-out before the fight ends, so the picture shows its end.
constexpr float kAfterKnockOut = 1;
// The practice ground stands on a packaged map loaded through the map store; the bots start on
// its first two start points. Its floor reaches 10 units either side of z = 0.
constexpr const char* kPracticeMap = "flat_arena";
constexpr int64_t kPracticeMapId = 1;
constexpr float kArenaHalfLength = 10;
// The test weapons (counted from 1) and when and where they drop in.
struct Drop {
  int weapon;
  float at;
  float z;
  const char* name;
};
constexpr Drop kDrops[] = {{1, 0.5f, 0, "bat"}, {2, 12, -3, "pistol"}, {1, 24, 3, "bat"}};
// The capture's size, which is also the battle camera's shape.
constexpr int kWidth = 640, kHeight = 360;

struct Fighter {
  std::string name;
  rt::Ref<PlayerRootScript> hub;
  // Hit points each time they changed, with the game time.
  std::vector<std::pair<float, int>> hp;
  // Weapons taken, with the game time.
  std::vector<std::pair<float, std::string>> pickUps;
  bool armed = false;
};

struct Fight {
  BotArena arena;
  rt::Ref<SceneLevelInfo> level;
  std::vector<Fighter> fighters;
  size_t dropped = 0;
  float knockedOutAt = -1;
  std::string knockedOut, knockedOutBy;
  rt::Ref<rt::Camera> camera;
};
Fight& State() {
  static Fight f;
  return f;
}

const char* WeaponName(const ArmedForcesGun* gun) { return gun->isGun ? "a gun" : "a melee weapon"; }

// Drops the test weapons in on time and follows hit points, pick-ups and the knock-out.
class FightWatch : public rt::MonoBehaviour {
 public:
  void LateUpdate() override {
    Fight& st = State();
    const float t = rt::Time::time();
    while (st.dropped < std::size(kDrops) && t >= kDrops[st.dropped].at) {
      st.arena.DropWeapon(kDrops[st.dropped].weapon, kDrops[st.dropped].z);
      ++st.dropped;
    }
    for (Fighter& f : st.fighters) {
      PlayerRootScript* p = f.hub.get();
      if (!p || !p->health || !p->aggress) continue;
      const int hp = int(p->health->hp());
      if (f.hp.empty() || f.hp.back().second != hp) f.hp.emplace_back(t, hp);
      ArmedForcesGun* gun = p->aggress->attachedArmed();
      if (gun && !f.armed) f.pickUps.emplace_back(t, WeaponName(gun));
      f.armed = gun != nullptr;
      if (st.knockedOutAt < 0 && BotArena::KnockedOut(p)) {
        st.knockedOutAt = t;
        st.knockedOut = f.name;
        PlayerRootScript* by = p->lastTakeDamager();
        st.knockedOutBy = by && by->info ? by->info->base_info_name : "";
        // The scripts show it as a pop-up text in their battle log.
        UIPopMsg::Show(st.knockedOutBy.empty() ? f.name + " is out" : f.name + " is out (" + st.knockedOutBy + ")");
      }
    }
  }
};

// The battle cameras: "Cameras" with "MainCamera" and "BloomCamera", each with its plain follower;
// the game manager's start puts its follow camera on them.
rt::Camera* BuildCameras() {
  rt::GameObject* root = rt::GameObject::Create("Cameras");
  rt::Camera* main = nullptr;
  for (const char* name : {"MainCamera", "BloomCamera"}) {
    rt::GameObject* go = rt::GameObject::Create(name);
    go->transform()->SetParent(root->transform());
    go->transform()->SetPositionAndRotation({-30, 2, 0}, rt::Quaternion::LookRotation({1, 0, 0}, rt::Vector3::up));
    auto* cam = go->AddComponent<rt::Camera>();
    cam->SetOrthographic(true);
    cam->SetAspect(float(kWidth) / float(kHeight));
    cam->SetClearFlags(rt::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(rt::Color(0.55f, 0.75f, 0.95f, 1));
    go->AddComponent<AutoFixedCameraSize>();
    go->AddComponent<Follow>()->SetEnabled(false);
    if (!main) main = cam;
  }
  return main;
}

// The UI canvas the scripts open their panels in: five layers under "Root", with the dialog
// service beside the manager.
void BuildUICanvas() {
  rt::GameObject* go = rt::GameObject::Create("UICanvas");
  go->SetLayer(rt::LayerMask::NameToLayer("UI"));
  go->AddComponent<rt::RectTransform>();
  go->AddComponent<rt::Canvas>();
  rt::GameObject* root = rt::GameObject::Create("Root");
  root->transform()->SetParent(go->transform(), false);
  for (const char* layer : {"Bottom", "Low", "Middle", "High", "Top"}) {
    rt::GameObject* l = rt::GameObject::Create(layer);
    l->AddComponent<rt::RectTransform>();
    l->transform()->SetParent(root->transform(), false);
  }
  go->AddComponent<UIMgr>();
  go->AddComponent<UICommonDialog>();
}

// The start-up components that live across scenes: the resources manager, whose loaders register
// our script bundles and read the UI bundles, the UI canvas, and the script host, which starts
// the scripts at the first frame.
void StartScriptHost() {
  if (LuaMgr::ins()) return;
  rt::GameObject* startUp = rt::GameObject::Create("StartUp");
  rt::Object::DontDestroyOnLoad(startUp);
  startUp->AddComponent<ResourcesMgr>();
  BuildUICanvas();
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

// Of the fighters still in the fight (all of them when none is).
Extent FightersExtent() {
  Extent e;
  bool anyUp = false;
  for (const Fighter& f : State().fighters) anyUp = anyUp || !BotArena::KnockedOut(f.hub.get());
  for (const Fighter& f : State().fighters) {
    PlayerRootScript* p = f.hub.get();
    if (!p || (anyUp && BotArena::KnockedOut(p))) continue;
    for (const auto& ref : p->jointRenderers)
      if (rt::Renderer* r = ref.get(); r && r->isActiveAndEnabled()) e.Add(r->bounds());
  }
  return e;
}

// Start point `seat` (from 1) of the level, or `fallback`.
float StartZ(int seat, float fallback) {
  SceneLevelInfo* level = State().level.get();
  if (!level || int(level->playerInitedPos.size()) < seat || !level->playerInitedPos[size_t(seat - 1)]) return fallback;
  return level->playerInitedPos[size_t(seat - 1)]->position().z;
}

void Build(rt::Scene) {
  StartScriptHost();
  Fight& st = State();
  st = Fight{};
  st.arena = BotArena::Build(kArenaHalfLength, false);
  if (MapLevelTemplates::LoadComponentTable())
    st.level = MapLevelTemplates::LoadPackagedMap(kPracticeMap, kPracticeMapId, st.arena.mgr.get());
  if (!st.level) {
    rt::Debug::LogWarning("practice: the map could not be loaded; the plain ground stands in");
    CharacterBuilder::BuildGround(kArenaHalfLength);
  }
  st.camera = BuildCameras();
  st.arena.mgr->gameObject()->AddComponent<FightWatch>();
  for (int seat = 1; seat <= 2; ++seat) {
    PlayerRootScript* p = st.arena.AddFighter(seat, StartZ(seat, seat == 1 ? -4.0f : 4.0f), true,
                                              seat == 1 ? kPlayerColorId : kPartnerColorId);
    Fighter f;
    f.hub = p;
    f.name = p && p->info ? p->info->base_info_name : "Bot" + std::to_string(seat);
    st.fighters.push_back(f);
  }
  st.arena.StartMatch();
}

}  // namespace

void Register() { rt::SceneManager::RegisterScene("Practice", &Build); }

bool Finished() {
  const Fight& st = State();
  return st.knockedOutAt >= 0 && rt::Time::time() >= st.knockedOutAt + kAfterKnockOut;
}

bool Report() {
  ReportScripts();
  const Fight& st = State();
  if (SceneLevelInfo* level = st.level.get(); level && level->CurrentSerializeMap)
    std::printf("practice: level \"%s\" (map %lld from the map store), bots on its start points\n",
                level->CurrentSerializeMap->name.c_str(), static_cast<long long>(kPracticeMapId));
  std::printf("practice: bot fight, %zu test weapons dropped in\n", st.dropped);
  for (const Fighter& f : st.fighters) {
    std::printf("practice: %s hp", f.name.c_str());
    for (const auto& [t, hp] : f.hp) std::printf(" %d (%.2f s)", hp, t);
    std::printf("\n");
    for (const auto& [t, what] : f.pickUps) std::printf("practice: %s picked up %s at %.2f s\n", f.name.c_str(), what.c_str(), t);
  }
  if (st.knockedOutAt < 0) {
    const bool due = rt::Time::time() >= kKnockOutDue;
    std::printf("practice: %s after %.2f s\n", due ? "no knock-out" : "both still up (the fight has not ended)",
                rt::Time::time());
    return !due;
  }
  std::printf("practice: %s was knocked out at %.2f s by %s\n", st.knockedOut.c_str(), st.knockedOutAt,
              st.knockedOutBy.empty() ? "the arena" : st.knockedOutBy.c_str());
  return true;
}

SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight) {
  SideView v;
  v.halfHeight = std::max({minHalfHeight, (yMax - yMin) / 2 + margin, ((zMax - zMin) / 2 + margin) / aspect});
  v.midZ = (zMin + zMax) / 2;
  v.midY = yMin - margin + v.halfHeight;
  return v;
}

bool Capture(const std::string& path) {
  rt::Camera* cam = State().camera.get();
  if (!cam) {
    rt::Debug::LogError("capture: the battle camera is gone");
    return false;
  }
  // The battle camera keeps its depth and look, but for the picture it frames the drawn limbs of
  // every fighter still in the fight with a margin, the ground beneath their feet; a 3-unit half-height at least keeps
  // close fighters from filling the frame. (In play it shows half the arena: fighters are small.)
  Extent e = FightersExtent();
  if (!e.any) e = Extent{-1, 1, 0, 2, true};
  const SideView view = FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, float(kWidth) / float(kHeight), 0.75f, 3);
  cam->SetOrthographicSize(view.halfHeight);
  cam->transform()->SetPosition({cam->transform()->position().x, view.midY, view.midZ});
  auto* target = rt::Object::New<rt::RenderTexture>(kWidth, kHeight, 24);
  cam->SetTargetTexture(target);
  // Without the map, the plain ground as a thick line along the plane (a level draws its pieces).
  if (!State().level) {
    auto* line = rt::GameObject::Create("GroundLine")->AddComponent<rt::LineRenderer>();
    line->SetUseWorldSpace(true);
    line->SetPositions({{0, -0.25f, -kArenaHalfLength}, {0, -0.25f, kArenaHalfLength}});
    line->SetStartWidth(0.5f);
    line->SetEndWidth(0.5f);
    line->SetStartColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
    line->SetEndColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
  }

  cam->Render();
  rt::RenderTexture::SetActive(target);
  auto* pic = rt::Object::New<rt::Texture2D>(kWidth, kHeight);
  pic->ReadPixels(rt::Rect(0, 0, float(kWidth), float(kHeight)), 0, 0);
  pic->Apply();
  rt::RenderTexture::SetActive(nullptr);
  cam->SetTargetTexture(nullptr);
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
  std::printf("practice: captured %dx%d through the battle camera to %s\n", kWidth, kHeight, path.c_str());
  return true;
}

}  // namespace practice
