#include "apps/client/practice_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/resources/map_loader.h"
#include "apps/client/start_up.h"
#include "app/resources/weapons_loader.h"
#include "characters/body/player_root_script.h"
#include "combat/effects/battle_effects.h"
#include "characters/body/tags.h"
#include "characters/bots/bot_arena.h"
#include "characters/cameras/auto_fixed_camera_size.h"
#include "characters/cameras/follow.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "game/core/game_mgr.h"
#include "game/core/game_mgr_extension_base.h"
#include "foundation/config/static_data.h"
#include "foundation/core/mixed_seed.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/map_scene_root.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/engine/file_io.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "ui/core/ui_pop_msg.h"
#include "ui/lua/lua_mgr.h"

namespace practice {
namespace {

// Game time by which all but one fighter should be out: a run that gets there with more left has
// no winner; a shorter one has not ended yet.
constexpr float kLastOneDue = 120;
// Game time after the last knock-out before the fight ends: none, so the last frame (and the
// picture) shows the one left when the round ended.
constexpr float kAfterLastKnockOut = 0;
// The practice ground stands on a packaged battle map loaded through the map store; the fighters
// start on its start points.
constexpr const char* kDefaultMap = "flat_arena";
// The tutorial's map: its pieces are the tutorial's steps, not a fighting ground.
constexpr std::string_view kTutorialMap = "tutorial";
// The race course has a finish, not an arena to fight in.
constexpr std::string_view kRaceMap = "race";
// The plain ground that stands in for a map that cannot be loaded reaches this far either side of
// z = 0, as the arena's floor does.
constexpr float kArenaHalfLength = 10;
std::string& Chosen() {
  static std::string name = kDefaultMap;
  return name;
}
RT_STATIC_RESET(PracticeMap, { Chosen() = kDefaultMap; });
// The shipped weapons, by index counted from 1.
constexpr const char* kWeaponNames[] = {"bat", "pistol", "rifle", "laser"};
std::string At(float t) {
  char s[32];
  std::snprintf(s, sizeof s, " at %.2f s", t);
  return s;
}
std::string Count(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }
// The weapon's name; an unknown one is written into `room`.
const char* WeaponLabel(int index, char (&room)[24]) {
  if (index >= 1 && index <= int(std::size(kWeaponNames))) return kWeaponNames[index - 1];
  std::snprintf(room, sizeof room, "weapon %d", index);
  return room;
}
// Which weapons drop in, when and where: a pistol first, in the middle, then the others on either
// side of it in turn, as many on one side as on the other, so that no start point is nearer the
// weapons.
struct Drop {
  int weapon;
  float at;
  float z;
};
constexpr Drop kDrops[] = {{2, 0.5f, 0}, {3, 2, 3}, {1, 8, -3}, {4, 12, 0}, {2, 18, -3}, {1, 24, 3}};
// The capture's size, which is also the battle camera's shape.
constexpr int kWidth = 640, kHeight = 360;

// A text of the fight's records: a stretch of the fight's kept text room.
struct Text {
  uint32_t at = 0, size = 0;
};

struct Fighter {
  std::string name;
  rt::Ref<PlayerRootScript> hub;
  bool out = false;
  // Hit points each time they changed, with the game time.
  std::vector<std::pair<float, int>> hp;
  // What the fighter did with weapons, in order, with the game time.
  std::vector<std::pair<float, Text>> deeds;
  // The held weapon (null when empty-handed), its index and its uses left when last seen.
  rt::Ref<ArmedForcesGun> held;
  int heldIndex = 0, usesLeft = 0;
  bool heldGun = false;
  // Shots or swings with the held weapon, and when the first and last were.
  int uses = 0, usesAimed = 0;
  float firstUse = 0, lastUse = 0;
  // Weapons this fighter threw that may still hurt on their first fast contact.
  std::vector<std::pair<rt::Ref<WeaponArmer>, int>> inFlight;
  int shots = 0, shotsAimed = 0, throws = 0, thrownHits = 0;
};
// A knock-out as the summary tells it.
struct Death {
  float at = 0;
  size_t victim = 0;  // in the fight's fighters
  Text by, roundText;
  // The fighters still up then, one bit each by their place in the list.
  uint32_t left = 0;
  // It went through the game manager's kill handling (the offline round end).
  bool handled = false;
};
struct Fight {
  BotArena arena;
  rt::Ref<SceneLevelInfo> level;
  // The map's id in the map store: 1 + its place among the battle maps, so that two clients on
  // different maps never write the same stored file.
  int64_t mapId = 1;
  // What the level's solid pieces cover (the plain ground's box without a level).
  rt::Bounds ground{{0, -0.5f, 0}, {0, 1, 2 * kArenaHalfLength}};
  std::vector<Fighter> fighters;
  std::vector<Death> deaths;
  size_t dropped = 0;
  // When no more than one fighter was left, or -1.
  float endedAt = -1;
  // The one left then (none when the last two went out together).
  std::optional<size_t> winner;
  rt::Ref<rt::Camera> camera;
  // The pictures' render target and read-back texture, made at the first picture and kept.
  rt::Ref<rt::RenderTexture> target;
  rt::Ref<rt::Texture2D> picture;
  // A picture sequence's framing, once it has started.
  std::optional<SideView> sequenceView;
  bool sequenceFailed = false;
  rt::Ref<rt::Text> roundText;
  // The records' texts one after another: room taken at the start, so a deed or a knock-out
  // noted mid-fight allocates nothing.
  std::string texts;
  // The free weapons listed when one leaves a hand.
  std::vector<WeaponArmer*> armers;

  std::string_view View(Text t) const { return std::string_view(texts).substr(t.at, t.size); }
  Text Keep(std::string_view text) {
    const Text t{uint32_t(texts.size()), uint32_t(text.size())};
    texts.append(text);
    return t;
  }
};
constexpr size_t kTextRoom = 16 * 1024;
Fight& State() {
  static Fight f;
  return f;
}

// Adds a deed, its text formatted straight into the fight's text room.
[[gnu::format(printf, 3, 4)]] void NoteDeed(Fighter& f, float t, const char* format, ...) {
  std::string& room = State().texts;
  const size_t at = room.size();
  size_t space = 256;
  for (;;) {
    room.resize(at + space);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(room.data() + at, space, format, args);
    va_end(args);
    if (n < 0) {
      room.resize(at);
      return;
    }
    if (size_t(n) < space) {
      room.resize(at + size_t(n));
      f.deeds.emplace_back(t, Text{uint32_t(at), uint32_t(n)});
      return;
    }
    space = size_t(n) + 1;
  }
}

// The shots or swings with the held weapon so far, as one line.
void NoteUses(Fighter& f, const char* holder) {
  if (f.uses == 0) return;
  const bool gun = f.heldGun;
  char room[24], aimed[64] = "";
  if (gun) std::snprintf(aimed, sizeof aimed, ", %d of them toward another fighter", f.usesAimed);
  NoteDeed(f, f.firstUse, "%s the %s %d time%s from %.2f s to %.2f s%s%s", gun ? "fired" : "swung",
           WeaponLabel(f.heldIndex, room), f.uses, f.uses == 1 ? "" : "s", f.firstUse, f.lastUse, aimed, holder);
  if (gun) {
    f.shots += f.uses;
    f.shotsAimed += f.usesAimed;
  }
  f.uses = f.usesAimed = 0;
}

// A weapon left the hand: the free weapon this fighter let go of tells whether it was thrown
// (it may hurt) or dropped.
void NoteRelease(Fighter& f, PlayerRootScript* p, float t) {
  char room[24];
  const char* name = WeaponLabel(f.heldIndex, room);
  std::vector<WeaponArmer*>& armers = State().armers;
  rt::FindObjectsOfType(armers);
  for (WeaponArmer* armer : armers) {
    const bool known =
        std::any_of(f.inFlight.begin(), f.inFlight.end(), [&](const auto& w) { return w.first.get() == armer; });
    if (known || armer->WeaponIndex != f.heldIndex) continue;
    if (armer->who.get() == p && armer->canTakeDamage) {
      NoteDeed(f, t, "threw the %s at %.2f s", name, t);
      f.inFlight.emplace_back(armer, f.heldIndex);
      ++f.throws;
      return;
    }
    if (armer->droper.get() == p && armer->dropTime > 0) {
      NoteDeed(f, t, "dropped the %s at %.2f s", name, t);
      return;
    }
  }
  NoteDeed(f, t, "lost the %s at %.2f s", name, t);
}

// Notes the fighters knocked out since the last call: who, when, by whom, the round text on
// screen, who is left; the fight ends when one (or none) is left.
void NoteKnockOuts(Fight& st, bool handled) {
  const float t = rt::Time::time();
  const size_t before = st.deaths.size();
  for (Fighter& f : st.fighters) {
    PlayerRootScript* p = f.hub.get();
    if (f.out || !BotArena::KnockedOut(p)) continue;
    f.out = true;
    Death d;
    d.at = t;
    d.victim = size_t(&f - st.fighters.data());
    // Credited as the kill handling credits a kill: a last hit 3 s old or more (real time) is the
    // arena's doing.
    PlayerRootScript* by = p ? p->lastTakeDamager() : nullptr;
    const bool recent = p && rt::Time::realtimeSinceStartup() - p->LastDamagerTimeStamp < 3;
    d.by = st.Keep(by && by != p && recent && by->info ? std::string_view(by->info->base_info_name) : "");
    d.roundText = st.Keep(st.roundText ? std::string_view(st.roundText->text()) : "");
    d.handled = handled;
    st.deaths.push_back(d);
    // The scripts show it as a pop-up text in their battle log.
    const std::string_view credit = st.View(d.by);
    char line[128];
    const int n = credit.empty() ? std::snprintf(line, sizeof line, "%s is out", f.name.c_str())
                                 : std::snprintf(line, sizeof line, "%s is out (%.*s)", f.name.c_str(),
                                                 int(credit.size()), credit.data());
    if (n >= 0 && size_t(n) < sizeof line)
      UIPopMsg::Show(std::string_view(line, size_t(n)));
    else
      UIPopMsg::Show(credit.empty() ? f.name + " is out" : f.name + " is out (" + std::string(credit) + ")");
  }
  int standing = 0;
  uint32_t up = 0;
  for (size_t i = 0; i < st.fighters.size(); ++i)
    if (!st.fighters[i].out) {
      ++standing;
      up |= uint32_t(1) << i;
    }
  for (size_t i = before; i < st.deaths.size(); ++i) st.deaths[i].left = up;
  if (st.endedAt < 0 && !st.deaths.empty() && standing <= 1) {
    st.endedAt = t;
    for (size_t i = 0; i < st.fighters.size(); ++i)
      if (!st.fighters[i].out) st.winner = i;
  }
}

// The offline hook of the game manager: every death it handles ends the round in slow motion with
// the round text, then comes here.
class RoadExtension : public GameMgrExtensionBase {
 public:
  void OnIsNetworkFalseKillPlayerDone() override { NoteKnockOuts(State(), true); }
};

// Drops the weapons in on time and follows hit points and what the fighters do with weapons.
class FightWatch : public rt::ScriptBehaviour {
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
      const bool hurt = !f.hp.empty() && hp < f.hp.back().second;
      if (f.hp.empty() || f.hp.back().second != hp) f.hp.emplace_back(t, hp);
      if (hurt) CreditThrownHit(st, f, t);
      WatchWeapon(st, f, p, t);
    }
    // A death the kill handling missed still counts, and the summary says so.
    NoteKnockOuts(st, false);
    // A thrown weapon that can no longer hurt has struck something or slowed down.
    for (Fighter& f : st.fighters)
      std::erase_if(f.inFlight, [](const auto& w) { return !w.first || !w.first->canTakeDamage; });
  }

 private:
  static void WatchWeapon(const Fight& st, Fighter& f, PlayerRootScript* p, float t) {
    ArmedForcesGun* gun = p->aggress->attachedArmed();
    // A held weapon destroyed in the hand reads as null too: the index remembers it.
    if (gun != f.held.get() || (!gun && f.heldIndex)) {
      if (f.heldIndex) {
        NoteUses(f, "");
        NoteRelease(f, p, t);
      }
      f.held = gun;
      f.heldIndex = gun ? p->aggress->WeaponId() : 0;
      f.heldGun = gun && gun->isGun;
      char room[24];
      if (gun) NoteDeed(f, t, "picked up the %s at %.2f s", WeaponLabel(f.heldIndex, room), t);
    } else if (gun) {
      const int used = f.usesLeft - p->aggress->bulletNumLeft();
      if (used > 0) {
        if (f.uses == 0) f.firstUse = t;
        f.uses += used;
        if (f.heldGun && AimsAtAnother(st, f, gun)) f.usesAimed += used;
        f.lastUse = t;
      }
    }
    f.usesLeft = gun ? p->aggress->bulletNumLeft() : 0;
  }

  // The gun points (within 30 degrees, in the plane) at the torso of a fighter still up.
  static bool AimsAtAnother(const Fight& st, const Fighter& shooter, const ArmedForcesGun* gun) {
    const rt::Transform* muzzle = gun->attackTransformFollower ? gun->attackTransformFollower.get() : gun->transform();
    rt::Vector3 aim = gun->transform()->forward();
    aim.x = 0;
    for (const Fighter& other : st.fighters) {
      const PlayerRootScript* o = other.hub.get();
      if (&other == &shooter || BotArena::KnockedOut(o) || !o->rigTorso) continue;
      rt::Vector3 to = o->rigTorso->position() - muzzle->position();
      to.x = 0;
      if (aim.sqrMagnitude() > 0 && to.sqrMagnitude() > 0 && rt::Vector3::Angle(aim, to) <= 30) return true;
    }
    return false;
  }

  // `victim` lost hit points this frame: a weapon thrown at it that stopped hurting this frame
  // struck it.
  static void CreditThrownHit(Fight& st, Fighter& victim, float t) {
    for (Fighter& thrower : st.fighters) {
      if (&thrower == &victim) continue;
      for (const auto& [armer, index] : thrower.inFlight) {
        if (!armer || armer->canTakeDamage) continue;
        char room[24];
        NoteDeed(thrower, t, "struck %s with the thrown %s at %.2f s", victim.name.c_str(), WeaponLabel(index, room),
                 t);
        ++thrower.thrownHits;
        return;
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

// Of the fighters still in the fight, and of those knocked out only the ones still over the arena
// (one knocked far off is out of the play camera's view too). When none of them stands on the
// floor, the floor joins the picture, so a fighter falling off is seen beside it.
Extent FightersExtent() {
  const rt::Bounds& ground = State().ground;
  const rt::Vector3 lo = ground.min(), hi = ground.max();
  const auto overArena = [&](const rt::Bounds& b) {
    const rt::Vector3 c = b.center;
    return c.z >= lo.z - 4 && c.z <= hi.z + 4 && c.y >= lo.y - 1 && c.y <= hi.y + 9;
  };
  Extent e;
  bool anyUp = false;
  for (const Fighter& f : State().fighters) anyUp = anyUp || !BotArena::KnockedOut(f.hub.get());
  for (const Fighter& f : State().fighters) {
    PlayerRootScript* p = f.hub.get();
    if (!p) continue;
    const bool out = BotArena::KnockedOut(p);
    if (anyUp && out) continue;
    for (const auto& ref : p->jointRenderers)
      if (rt::Renderer* r = ref.get(); r && r->isActiveAndEnabled() && (!out || overArena(r->bounds())))
        e.Add(r->bounds());
  }
  const bool onFloor = e.any && e.yMin <= hi.y + 0.5f && e.yMax >= lo.y - 0.5f && e.zMin <= hi.z && e.zMax >= lo.z;
  if (!onFloor) e.Add(ground);
  return e;
}

// The arena's kill zones and edges, built around a floor 10 either side of z = 0, moved to lie as
// far beyond the level's ends and below its lowest piece.
void FitArenaToGround(Fight& st) {
  const CharacterBuilder::Arena& a = st.arena.arena;
  const rt::Vector3 lo = st.ground.min(), hi = st.ground.max();
  const auto place = [](const rt::Ref<rt::GameObject>& go, rt::Vector3 at) {
    if (go && (go->transform()->position() - at).sqrMagnitude() > 1e-8f) go->transform()->SetPosition(at);
  };
  const float killY = lo.y - 11;
  place(a.deathLeft, {0, killY, hi.z + 20});
  place(a.deathRight, {0, killY, lo.z - 20});
  place(a.deathBelow, {0, -60, (lo.z + hi.z) / 2});
  if (a.deathBelow)
    if (auto* box = a.deathBelow->GetComponent<rt::BoxCollider>(); box && box->size().z < hi.z - lo.z + 200)
      box->SetSize({box->size().x, box->size().y, hi.z - lo.z + 200});
  place(a.left, {0, 0, hi.z + 10});
  place(a.right, {0, 0, lo.z - 10});
  // The map's own edges, where it has them, stand over these.
  if (GameMgr* mgr = st.arena.mgr.get()) {
    mgr->edgebox_gaming.Init();
    if (SceneLevelInfo* level = st.level.get()) mgr->edgebox_gaming.Apply(level->CurrentSerializeMap.get());
  }
}

// Where seat `seat` (from 1) starts: the hip on the level's start point (in the fight's plane), or
// on the floor at `fallbackZ`.
rt::Vector3 StartPoint(int seat, float fallbackZ) {
  SceneLevelInfo* level = State().level.get();
  if (!level || int(level->playerInitedPos.size()) < seat || !level->playerInitedPos[size_t(seat - 1)])
    return {0, 0.98f, fallbackZ};
  const rt::Vector3 at = level->playerInitedPos[size_t(seat - 1)]->position();
  return {0, at.y, at.z};
}

// The centre-screen line of the battle (the round text offline), on the canvas's top layer.
rt::Text* BuildRoundTextLine() {
  rt::GameObject* top = rt::GameObject::Find("UICanvas/Root/Top");
  rt::GameObject* go = rt::GameObject::Create("KingShowText");
  go->AddComponent<rt::RectTransform>();
  if (top) go->transform()->SetParent(top->transform(), false);
  return go->AddComponent<rt::Text>();
}

void Build(rt::Scene) {
  StartUp::Build();
  Fight& st = State();
  st = Fight{};
  st.texts.reserve(kTextRoom);
  st.armers.reserve(32);
  st.arena = BotArena::Build(kArenaHalfLength, false);
  if (MapLevelTemplates::LoadComponentTable()) {
    const std::vector<std::string> maps = BattleMaps();
    st.mapId = 1 + (std::find(maps.begin(), maps.end(), Chosen()) - maps.begin());
    st.level = MapLevelTemplates::LoadPackagedMap(Chosen(), st.mapId, st.arena.mgr.get());
  }
  if (!st.level) {
    rt::Debug::LogWarning("practice: the map could not be loaded; the plain ground stands in");
    CharacterBuilder::BuildGround(kArenaHalfLength);
  } else if (std::optional<rt::Bounds> ground = MapSceneRoot::SolidBounds(st.level->gameObject(), false)) {
    st.ground = *ground;
    FitArenaToGround(st);
  }
  st.camera = BuildCameras();
  GameMgr* mgr = st.arena.mgr.get();
  mgr->gameObject()->AddComponent<FightWatch>();
  mgr->gameObject()->AddComponent<RoadExtension>();
  st.roundText = BuildRoundTextLine();
  mgr->kingShowText = st.roundText;
  constexpr float kFallbackZ[] = {-6, -2, 2, 6};
  for (int seat = 1; seat <= int(std::size(kFighterColorIds)); ++seat) {
    // Seat 1 is the local fighter: a bot brain drives it, as no one holds the stick.
    PlayerRootScript* p =
        st.arena.AddFighter(seat, StartPoint(seat, kFallbackZ[seat - 1]), true, kFighterColorIds[seat - 1]);
    if (p && seat == 1) {
      // The own character wears the account's colour.
      StaticData::colorId = uint8_t(kFighterColorIds[0]);
      PlayerRootScript::SetSelf(p);
      if (p->info) p->info->base_info_name = "Player1";
    }
    Fighter f;
    f.hub = p;
    f.name = p && p->info ? p->info->base_info_name : "Bot" + std::to_string(seat);
    // Room for a fight's worth of records, taken now rather than as the fight goes.
    f.hp.reserve(128);
    f.deeds.reserve(64);
    f.inFlight.reserve(8);
    st.fighters.push_back(std::move(f));
  }
  static_assert(std::size(kFighterColorIds) <= 32, "a knock-out keeps who is left as bits");
  st.deaths.reserve(st.fighters.size());
  // Every shipped weapon is loaded now, with what it names, rather than when it first drops in.
  if (WeaponsLoader* weapons = WeaponsLoader::ins())
    for (int index = 0; index < int(std::size(kWeaponNames)); ++index) weapons->PreLoadIndex(index);
  // Every shot of every gun shows this flash from one pool: filled now, not at the first shots.
  if (rt::AssetBundle* effects = rt::AssetBundle::FindLoaded("weapons/effects.ab"))
    BattleEffects::WarmPool(effects->LoadAsset<rt::Prefab>("Assets/RawResources/Weapons/Effects/MuzzleFlash.prefab"),
                            4);
  // A knock-out's effects come from pools filled now, not at the first knock-outs.
  for (const char* effect : {"Death_score", "Effects_ghost", "Effects_headshot"}) BattleEffects::Preload(effect, 4);
  st.arena.StartMatch();
}

}  // namespace

std::vector<std::string> BattleMaps() {
  std::vector<std::string> maps;
  for (auto& [name, text] : MapLevelTemplates::PackagedMaps()) {
    if (name == kTutorialMap || name == kRaceMap) continue;
    const auto map = Serializable::Map::FromJson(text);
    if (map && map->spawn.points.size() >= std::size(kFighterColorIds)) maps.push_back(std::move(name));
  }
  return maps;
}

bool SetMap(std::string_view name) {
  const std::vector<std::string> maps = BattleMaps();
  if (std::find(maps.begin(), maps.end(), name) == maps.end()) return false;
  Chosen() = name;
  return true;
}

const std::string& ChosenMap() { return Chosen(); }

std::string MapProblem(const std::string& name) {
  const std::vector<std::pair<std::string, std::string>> maps = MapLevelTemplates::PackagedMaps();
  // The maps bundle's file, as the map loader names it (a loader made for this only is removed).
  MapLoader* loader = MapLoader::ins();
  rt::GameObject* made = nullptr;
  if (!loader) {
    made = rt::GameObject::Create("MapLoader");
    loader = made->AddComponent<MapLoader>();
  }
  const std::string bundle = rt::Application::packagePath() + "/" + loader->GetRelativePath("Maps");
  if (made) rt::Object::DestroyImmediate(made);
  const auto where = [&](const std::string& map) {
    return "map " + map + " (Maps/" + map + ".json in " + bundle + ")";
  };
  if (maps.empty()) return "no maps in " + bundle;
  bool found = false;
  for (const auto& [map, text] : maps) {
    found = found || map == name;
    if (text.empty()) return where(map) + ": the document is empty";
    // The reader says why it refuses a document on the log: that line is the reason.
    std::string refused;
    const int token =
        rt::LogEvents::AddGameThread([&](const std::string& message, const std::string&, rt::LogType type) {
          if (refused.empty() && (type == rt::LogType::Error || type == rt::LogType::Exception)) refused = message;
        });
    const std::shared_ptr<Serializable::Map> doc = Serializable::Map::FromJson(text);
    rt::LogEvents::Remove(token);
    if (!doc) return where(map) + ": " + (refused.empty() ? std::string("the document is refused") : refused);
    const size_t seats = std::size(kFighterColorIds);
    if (map == name && doc->spawn.points.size() < seats)
      return where(map) + ": " + std::to_string(doc->spawn.points.size()) + " start points; the fight needs " +
             std::to_string(seats);
  }
  if (!found && !name.empty()) return "no map " + name + " in " + bundle;
  return {};
}

void SeedRun(rt::ManualClock& clock, int seed) {
  // 2026-01-01 00:00:00 UTC: one second later per seed, so no two seeds share a reseed.
  constexpr int64_t kFirstMoment = 1'767'225'600'000'000LL;
  clock.SetUtcMicros(kFirstMoment + int64_t(seed) * 1'000'000);
  Base::SeedRandomMixed(uint64_t(seed));
}

void Register() { rt::SceneManager::RegisterScene("Practice", &Build); }

bool Finished() {
  const Fight& st = State();
  return st.endedAt >= 0 && rt::Time::time() >= st.endedAt + kAfterLastKnockOut;
}

int WinnerSeat() {
  const Fight& st = State();
  return st.endedAt >= 0 && st.winner ? int(*st.winner) + 1 : 0;
}

void Report() {
  ReportScripts();
  const Fight& st = State();
  if (SceneLevelInfo* level = st.level.get(); level && level->CurrentSerializeMap)
    std::printf("practice: level \"%s\" (map %lld from the map store), fighters on its start points\n",
                level->CurrentSerializeMap->name.c_str(), static_cast<long long>(st.mapId));
  std::printf("practice: offline fight of %zu (%s driven by a bot brain), %zu weapons dropped in\n", st.fighters.size(),
              st.fighters.empty() ? "nobody" : st.fighters.front().name.c_str(), st.dropped);
  int shots = 0, aimed = 0, throws = 0, hits = 0;
  for (Fighter& f : State().fighters) {
    NoteUses(f, " (still held)");
    std::sort(f.deeds.begin(), f.deeds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::printf("practice: %s hp", f.name.c_str());
    for (const auto& [t, hp] : f.hp) std::printf(" %d (%.2f s)", hp, t);
    std::printf("\n");
    for (const auto& deed : f.deeds) {
      const std::string_view text = st.View(deed.second);
      std::printf("practice: %s %.*s\n", f.name.c_str(), int(text.size()), text.data());
    }
    shots += f.shots;
    aimed += f.shotsAimed;
    throws += f.throws;
    hits += f.thrownHits;
  }
  std::printf("practice: %s fired (%d toward another fighter), %s thrown, %s\n", Count(shots, "gun shot").c_str(),
              aimed, Count(throws, "weapon").c_str(), Count(hits, "thrown hit").c_str());
  for (const Death& d : st.deaths) {
    std::string left;
    for (size_t i = 0; i < st.fighters.size(); ++i)
      if (d.left & (uint32_t(1) << i)) left += (left.empty() ? "" : ", ") + st.fighters[i].name;
    const std::string by(st.View(d.by)), roundText(st.View(d.roundText));
    std::printf("practice: %s was knocked out at %.2f s by %s, round text \"%s\"%s, left: %s\n",
                st.fighters[d.victim].name.c_str(), d.at, by.empty() ? "the arena" : by.c_str(), roundText.c_str(),
                d.handled ? "" : " (missed by the kill handling)", left.empty() ? "nobody" : left.c_str());
  }
  std::vector<std::string> left;
  for (const Fighter& f : st.fighters)
    if (!f.out) left.push_back(f.name);
  if (st.endedAt < 0) {
    const bool due = rt::Time::time() >= kLastOneDue;
    std::printf("practice: %s after %.2f s, %zu left\n", due ? "no winner" : "the fight has not ended",
                rt::Time::time(), left.size());
    return;
  }
  if (st.winner) {
    // The round was over then; a fall in the second before the end does not change who won it.
    const std::string& winner = st.fighters[*st.winner].name;
    std::string after;
    for (const Death& d : st.deaths)
      if (st.fighters[d.victim].name == winner)
        after = " (it went out too, at " + At(d.at).substr(4) + ", after the round)";
    std::printf("practice: %s is the last one left, at %.2f s%s\n", winner.c_str(), st.endedAt, after.c_str());
    return;
  }
  std::printf("practice: nobody is left, at %.2f s\n", st.endedAt);
}

SideView FitSideView(float zMin, float zMax, float yMin, float yMax, float aspect, float margin, float minHalfHeight) {
  SideView v;
  v.halfHeight = std::max({minHalfHeight, (yMax - yMin) / 2 + margin, ((zMax - zMin) / 2 + margin) / aspect});
  v.midZ = (zMin + zMax) / 2;
  v.midY = yMin - margin + v.halfHeight;
  return v;
}

namespace {

// Renders `view` through the battle camera into a PNG file. The camera's own framing is put back
// afterwards, so pictures taken mid-fight leave the play camera as it was.
bool RenderTo(const SideView& view, const std::string& path) {
  Fight& st = State();
  rt::Camera* cam = st.camera.get();
  if (!cam) {
    rt::Debug::LogError("capture: the battle camera is gone");
    return false;
  }
  // The picture's folder is the user's to make: a missing one is refused, never created.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    rt::Debug::LogError("capture: cannot write " + path + ": the folder " + folder.string() + " does not exist");
    return false;
  }
  if (!st.target) st.target = rt::Object::New<rt::RenderTexture>(kWidth, kHeight, 24);
  if (!st.picture) st.picture = rt::Object::New<rt::Texture2D>(kWidth, kHeight);
  // Without the map, the plain ground as a thick line along the plane (a level draws its pieces).
  if (!st.level && !rt::GameObject::Find("GroundLine")) {
    auto* line = rt::GameObject::Create("GroundLine")->AddComponent<rt::LineRenderer>();
    line->SetUseWorldSpace(true);
    line->SetPositions({{0, -0.25f, -kArenaHalfLength}, {0, -0.25f, kArenaHalfLength}});
    line->SetStartWidth(0.5f);
    line->SetEndWidth(0.5f);
    line->SetStartColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
    line->SetEndColor(rt::Color(0.35f, 0.3f, 0.25f, 1));
  }
  const float size = cam->orthographicSize();
  const rt::Vector3 at = cam->transform()->position();
  cam->SetOrthographicSize(view.halfHeight);
  cam->transform()->SetPosition({at.x, view.midY, view.midZ});
  cam->SetTargetTexture(st.target.get());
  cam->Render();
  rt::RenderTexture::SetActive(st.target.get());
  st.picture->ReadPixels(rt::Rect(0, 0, float(kWidth), float(kHeight)), 0, 0);
  st.picture->Apply();
  rt::RenderTexture::SetActive(nullptr);
  cam->SetTargetTexture(nullptr);
  cam->SetOrthographicSize(size);
  cam->transform()->SetPosition(at);
  std::vector<uint8_t> png = st.picture->EncodeToPNG();
  if (png.empty()) {
    rt::Debug::LogError("capture: cannot encode the picture for " + path);
    return false;
  }
  // Written whole or not at all: a viewer or a test never reads half a picture.
  std::string why;
  if (!rt::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &why)) {
    rt::Debug::LogError("capture: cannot write " + path + ": " + why);
    return false;
  }
  return true;
}

// The battle camera keeps its depth and look, but a picture frames the drawn limbs of every
// fighter still in the fight with a margin, the ground beneath their feet; a 3-unit half-height
// at least keeps close fighters from filling the frame. (In play it shows half the arena: fighters
// are small.)
constexpr float kAspect = float(kWidth) / float(kHeight);
constexpr float kMargin = 0.75f, kMinHalfHeight = 3;

}  // namespace

bool Capture(const std::string& path) {
  const Extent e = FightersExtent();
  if (!RenderTo(FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kMargin, kMinHalfHeight), path)) return false;
  std::printf("practice: captured %dx%d through the battle camera to %s\n", kWidth, kHeight, path.c_str());
  return true;
}

SideView FollowSideView(const SideView& current, const SideView& target, float zMin, float zMax, float yMin, float yMax,
                        float aspect, float dt) {
  // Time constants: moving and growing settle within about a second, shrinking within three.
  constexpr float kFollow = 0.35f, kShrink = 1.0f;
  // However the smoothing lags, everything stays this far inside the picture's edges.
  constexpr float kInside = 0.25f;
  const float follow = 1 - std::exp(-std::max(dt, 0.f) / kFollow);
  const float shrink = 1 - std::exp(-std::max(dt, 0.f) / kShrink);
  SideView v = current;
  v.midZ += (target.midZ - v.midZ) * follow;
  v.midY += (target.midY - v.midY) * follow;
  v.halfHeight += (target.halfHeight - v.halfHeight) * (target.halfHeight > v.halfHeight ? follow : shrink);
  const float needY = std::max(yMax + kInside - v.midY, v.midY - (yMin - kInside));
  const float needZ = std::max(zMax + kInside - v.midZ, v.midZ - (zMin - kInside)) / aspect;
  v.halfHeight = std::max({v.halfHeight, needY, needZ});
  return v;
}

bool SequenceFrame(int frame, int every, const std::string& dir) {
  Fight& st = State();
  const Extent e = FightersExtent();
  const SideView target = FitSideView(e.zMin, e.zMax, e.yMin, e.yMax, kAspect, kMargin, kMinHalfHeight);
  // The framing follows the fight in the time a viewer sees, slow motion or not.
  st.sequenceView = st.sequenceView ? FollowSideView(*st.sequenceView, target, e.zMin, e.zMax, e.yMin, e.yMax, kAspect,
                                                     rt::Time::unscaledDeltaTime())
                                    : target;
  // A folder that cannot take one picture will not take the next: said once.
  if (every <= 0 || frame % every != 0 || st.sequenceFailed) return !st.sequenceFailed;
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  st.sequenceFailed = !RenderTo(*st.sequenceView, (std::filesystem::path(dir) / name).string());
  return !st.sequenceFailed;
}

}  // namespace practice
