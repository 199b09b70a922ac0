/*
 * Keeps a character's kills, streaks, score, deaths and crown, and works out each frame whether
 * its body stands on terrain. KillSomeone and Die change the counters and then call SyncKingType,
 * which derives the crown from them; that crown in turn sets the bonus for whoever kills this
 * character next. ReadStatistics overwrites the counters with a received record, after which a
 * client derives the crown anew. For the ground contact, Start collects the detectors on the body
 * and Update turns their reports into a landing point and two opposing timers.
 */
#include "characters/combat/player_info.h"

#include <algorithm>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "combat/audio/audio_effect_mgr.h"
#include "combat/effects/battle_effects.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/core/kept_fire.h"
#include "foundation/util/utils.h"
#include "game/core/game_mgr.h"
#include "game/core/game_sharing_data.h"
#include "game/modes/wild_melee_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/render/camera.h"
#include "runtime/render/text_mesh.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

ScreenShocker* PlayerInfo::screenShocker() const { return ScreenShocker::ins(); }

void PlayerInfo::Awake() { controller = GetComponent<PlayerRootScript>(); }

// A later call changes the existing record in place, so whoever shares the pointer sees the new
// abilities. Until the first call `role` is null.
void PlayerInfo::SetBase_info_colorId(uint8_t v) {
  mbase_info_colorId = v;
  if (!role)
    role = std::make_shared<RoleAbility>(v);
  else
    role->SetAbility(v);
}

// ReadStatistics takes the fields in this same order, and each field's type sets its width: 8 + 5
// x 4 + 8 + 4 = 40 bytes. A new or retyped field has to change both methods and
// STATISTICS_PACK_TOTAL_SIZE.
void PlayerInfo::WriteStatistics(MsgStream& msg) const {
  msg.Write(_luuid).Write(kill_num).Write(kill_num_not_die).Write(continue_kill_num).Write(score);
  msg.Write(king_ids_num).Write(last_kill_timestamp).Write(king_ids_num_total);
}

void PlayerInfo::ReadStatistics(MsgStream& msg) {
  if (!msg.stream || !msg.stream->Readable(STATISTICS_PACK_TOTAL_SIZE)) return;
  if (msg.Long() != _luuid) {
    // The luuid has taken 8 bytes, so 32 remain; skipping them leaves the stream at the next
    // record.
    msg.Skip(STATISTICS_PACK_TOTAL_SIZE - 8);
    return;
  }
  kill_num = msg.Int();
  kill_num_not_die = msg.Int();
  continue_kill_num = msg.Int();
  score = msg.Int();
  king_ids_num = msg.Int();
  last_kill_timestamp = msg.Long();
  king_ids_num_total = msg.Int();
  // The crown is not part of the record, so a client derives it from the counters just read.
  if (!BattleServer::IsHost()) SyncKingType();
}

// Negative when x has the lower score: 5 against 8 gives -3.
int PlayerInfo::ComparerScore::Compare(const PlayerInfo* x, const PlayerInfo* y) const { return x->score - y->score; }

int PlayerInfo::CompareDeath::Compare(const PlayerInfo* x, const PlayerInfo* y) const {
  if (x->_luuid == y->_luuid) return 0;
  // The operands are swapped, so more deaths rank lower: x with 4 against y with 1 gives -3.
  return y->death_num - x->death_num;
}

int PlayerInfo::CompareScoreDeathUUID::Compare(const PlayerInfo* x, const PlayerInfo* y) const {
  if (x->score != y->score) return x->score - y->score;
  if (x->death_num != y->death_num) return y->death_num - x->death_num;
  // The low 32 bits of the ids break a remaining tie, the smaller id ranking higher: 7 against 10
  // gives 3. Subtracting them as unsigned avoids signed overflow.
  return int32_t(uint32_t(uint64_t(y->_luuid)) - uint32_t(uint64_t(x->_luuid)));
}

int PlayerInfo::CrownBonus(KingType type) {
  switch (type) {
    case KingType::Red1:
    case KingType::Gold2:
      return 1;
    case KingType::Purple3:
      return 2;
    default:
      return 0;
  }
}

// With MaxHerat at 3 a value of 4 is stored as 3. Without a manager the value is stored as it
// comes.
void PlayerInfo::SetDeathNum(int32_t v) {
  // Melee PK: no more deaths than lives.
  if (GameMgr::mode == BattleMode::T1PK)
    if (WildMeleeMgr* melee = WildMeleeMgr::ins()) v = std::min(v, melee->MaxHerat);
  death_num = v;
}

namespace {

KingType CrownOf(const PlayerRootScript* p) { return p && p->info ? p->info->king_type : KingType::None0; }

void AddTeamScore(const PlayerRootScript* p, int score) {
  if (p && p->teamHolder) p->teamHolder->AddTeamScore(score);
}

void PostAudio(AudioEvents e) {
  if (AudioEffectMgr* m = AudioEffectMgr::ins()) m->PostAudioEvent(e);
}

// The two medal effects of a local kill count, placed under the main camera's view.
const std::string kMedals[][2] = {{"Ui_Effects_medal_L", "Ui_Effects_medal_L2"},
                                  {"Ui_Effects_medal_R", "Ui_Effects_medal_R2"},
                                  {"Ui_Effects_medal_M", "Ui_Effects_medal_M2"}};
const std::string kNoUuid;

// A medal's two effects play once (their particles last 1 s); from the pool, back after 2 s.
void ShowMedals(int killsNotDie) {
  constexpr float kMedalSeconds = 2;
  // The table has three rows, so a fourth kill without dying shows nothing and the index below
  // stays in range.
  if (killsNotDie < 1 || killsNotDie > 3) return;
  rt::Camera* cam = rt::Camera::main();
  rt::GameObject* first = BattleEffects::Show(kMedals[killsNotDie - 1][0], rt::Vector3::zero, kMedalSeconds);
  rt::GameObject* second = BattleEffects::Show(kMedals[killsNotDie - 1][1], rt::Vector3::zero, kMedalSeconds);
  if (!cam || !first) return;
  const rt::Vector3 c = cam->transform()->position();
  const rt::Vector3 at{first->transform()->position().x, c.y - 5, c.z};
  first->transform()->SetPosition(at);
  if (second) second->transform()->SetPosition(at);
}

}  // namespace

bool PlayerInfo::KillSomeone(PlayerRootScript* who) {
  PlayerRootScript* me = controller.get();
  if (!rt::IsAlive(who) || who == me) return false;
  // The same 3 s window as kKillCreditSeconds in PlayerHealth; change them together, or a
  // knock-out could name a killer who is refused here.
  if (rt::Time::realtimeSinceStartup() - who->LastDamagerTimeStamp >= 3) return false;
  // Killing a team-mate returns true but leaves this character's counters alone. If the victim
  // wore a crown, its bonus goes to the opponents through KillSelf.
  if (GameMgr::IsTeam2V2() && me && me->IsSameTeam(who)) {
    GameMgr* mgr = GameMgr::ins();
    if (mgr && CrownOf(who) != KingType::None0) {
      for (const auto& ref : mgr->characterAllList) {
        PlayerRootScript* other = ref.get();
        if (other && other->info && !me->IsSameTeam(other)) other->info->KillSelf(who);
      }
    }
    return true;
  }
  ++kill_num;
  ++kill_num_not_die;
  const int64_t now = Utils::GetServerTimestampSeconds();
  const int64_t d = now - last_kill_timestamp;
  last_kill_timestamp = now;
  // Kills less than 9 s apart form a streak. Kills at 100, 105 and 113 make a streak of 3; one at
  // 122 is 9 s later, so the old streak is counted as ended and a new one starts at 1. The first
  // kill lands here too, as last_kill_timestamp starts at 0.
  if (d >= 9) {
    if (continue_kill_num >= 2) ++continue_kill2more_num;
    continue_kill_num = 1;
  } else if (continue_kill_num == 0) {
    // Die clears the streak but not the timestamp, so a kill soon after a death arrives here and
    // starts again at 1.
    continue_kill_num = 1;
  } else {
    ++continue_kill_num;
    PlayerInfo* victim = who->info.get();
    Base::FireLuaKept(
        "uib", "continue_kill_num",
        {rt::Variant(continue_kill_num), Base::SharedText(_uuid), rt::Variant(team_index),
         Base::SharedText(victim ? victim->uuid() : kNoUuid), rt::Variant(victim ? victim->base_info_head_type : 0)});
    if (AudioEffectMgr::ins() && (continue_kill_num == 2 || continue_kill_num == 3)) {
      GameMgr* mgr = GameMgr::ins();
      if (continue_kill_num == 2) {
        PostAudio(AudioEvents::doubleKill);
        if (mgr) mgr->BattleMapStaticDoubleKill();
      } else {
        PostAudio(AudioEvents::tripleKill);
        if (mgr) mgr->BattleMapStaticTrippleKill();
      }
    }
  }
  const bool local = PlayerRootScript::IsSelf(me);
  // These flags follow the own fighter alone and are set but not cleared here. The last one needs
  // three streaks of two or more that have already ended.
  if (local) {
    if (GameMgr::EntryMode == BattleEntryMode::T1Melee) {
      StaticData::t1melee_kill_1 = true;
      if (continue_kill_num >= 3) StaticData::t1melee_continue_kill_3 = true;
    } else if (GameMgr::EntryMode == BattleEntryMode::T2V2) {
      StaticData::t2v2_kill_1 = true;
      if (continue_kill_num >= 3) StaticData::t2v2_continue_kill_3 = true;
      if (continue_kill2more_num >= 3) StaticData::t2v2_continue_kill2more_3 = true;
    }
  }
  // The victim's crown is read now, so this has to run before the victim's Die, which derives it
  // again: a Purple3 worth 2 would by then be a Gold2 worth 1.
  const int gain = GameSharingData::ins()->KillGotScore() + CrownBonus(CrownOf(who));
  score += gain;
  AddTeamScore(me, gain);
  if (local) ShowMedals(kill_num_not_die);
  SyncKingType();
  MultiPlayerMgr::SyncKingIds();
  return true;
}

// A `who` without a crown gives 0, which also overwrites the delta of an earlier call.
void PlayerInfo::KillSelf(PlayerRootScript* who) {
  if (who == controller.get()) return;
  const int bonus = CrownBonus(CrownOf(who));
  score += bonus;
  score_kill_self_delta = bonus;
  AddTeamScore(controller.get(), bonus);
}

// Adds score but leaves king_ids_num alone, so no new crown is derived here.
void PlayerInfo::ImTheKing() {
  const int gain = GameSharingData::ins()->KingGotScore();
  score += gain;
  AddTeamScore(controller.get(), gain);
  MultiPlayerMgr::SyncKingIds();
}

void PlayerInfo::Die() {
  has_play_ani = false;
  // A running streak of two or more is counted as ended before it is cleared; KillSomeone would
  // find 0 and could no longer count it.
  if (continue_kill_num > 1) ++continue_kill2more_num;
  continue_kill_num = 0;
  kill_num_not_die = 0;
  // In the melee PK mode PlayerHealth::Death counts the death instead, so it is not counted twice.
  if (GameMgr::mode != BattleMode::T1PK) ++death_num;
  SyncKingType();
  MultiPlayerMgr::SyncKingIds();
}

void PlayerInfo::ShowDeathScore(int value) {
  PlayerRootScript* p = controller.get();
  rt::Rigidbody* torso = p ? p->rigTorso.get() : nullptr;
  if (!torso) return;
  rt::GameObject* go = BattleEffects::Show("Death_score", torso->position() + rt::Vector3(0, 0.8f, -1.2f), 3);
  if (!go) return;
  if (auto* text = go->GetComponentInChildren<rt::TextMesh>(true)) text->SetText("+" + std::to_string(value));
}

rt::Routine PlayerInfo::DelayShow() {
  co_await rt::WaitForSeconds{1};
  if (KingHead* k = kingHead.get()) k->SetKing(king_type);
}

// In the guide the crown stays as it is. Elsewhere 3 kills without dying give Red1, 2 levels in a
// row give Gold2, and both together give Purple3; a flyAble character gets none.
void PlayerInfo::SyncKingType() {
  PlayerRootScript* p = controller.get();
  if (!p || GameMgr::mode == BattleMode::Guide) return;
  KingType crown = KingType::None0;
  if (!p->flyAble) {
    if (kill_num_not_die > 2)
      crown = king_ids_num > 1 ? KingType::Purple3 : KingType::Red1;
    else if (king_ids_num > 1)
      crown = KingType::Gold2;
  }
  // The old crown is kept for comparison, so that repeated calls with the same result do not
  // repeat the sound.
  const KingType before = king_type;
  king_type = crown;
  if (KingHead* k = kingHead.get()) {
    k->SetKing(crown);
    if (crown != KingType::None0 && crown != before) PostAudio(AudioEvents::king);
  }
}

void PlayerInfo::Start() {
  // Detectors are added before they are collected below, so the list includes the new ones.
  for (auto* rb : GetComponentsInChildren<rt::Rigidbody>(true)) {
    if (!rb->GetComponent<PlayerTerrainCollisionDetector>())
      rb->gameObject()->AddComponent<PlayerTerrainCollisionDetector>();
  }
  terrainDetector.clear();
  for (auto* d : GetComponentsInChildren<PlayerTerrainCollisionDetector>(true)) terrainDetector.emplace_back(d);
  if (auto* head = GetComponentInChildren<TagPlayerHead>(true)) playerTransformForTheTop = head->transform();
  audioSource = GetComponentInChildren<rt::AudioSource>(true);
  if (!DevConfig::MemoryOrCpuUseageTypeIsTie()) {
    if (auto* p = GetComponentInChildren<TagPlayerTerrainParticle>(true)) landParticle = p->transform();
  }
  kingHead = GetComponentInChildren<KingHead>(true);
  controller = GetComponent<PlayerRootScript>();
}

void PlayerInfo::Update() {
  // Held at -10 for as long as the character is dead.
  if (isNotAlive) timeForPlayerDropFromSky = -10;
  areOnTheTerrained = false;
  rt::Transform* top = playerTransformForTheTop.get();
  for (auto& ref : terrainDetector) {
    PlayerTerrainCollisionDetector* d = ref.get();
    if (!d || !d->IsInTerrain) continue;
    float dist = top ? rt::Vector3::Distance(top->position(), d->detectPos) : 0.0f;
    // The first contact replaces the distance left from the previous frame; after it just a nearer
    // one does. Distances of 1.5, 1.2 and 1.8 to the head end with 1.2 and its point, once the
    // jump is more than 0.2 s past.
    if (dist < disFromTerrainFactor || !areOnTheTerrained) {
      disFromTerrainFactor = dist;
      landPosition = d->detectPos;
    }
    // Shortly after a jump the character never counts as standing.
    if (timeIntervalForLastJump > 0.2f) areOnTheTerrained = true;
  }
  float dt = rt::Time::deltaTime();
  // One timer grows while the other is held at 0, so a single frame without contact restarts the
  // standing time that PlayerHealth's ghost effect waits for.
  if (areOnTheTerrained) {
    timeForPlayerStanded += dt;
    timeForPlayerTouchTerrained = 0;
  } else {
    timeForPlayerTouchTerrained += dt;
    timeForPlayerStanded = 0;
  }
}
