#include "characters/combat/player_info.h"

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_terrain_collision_detector.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/dev_config.h"
#include "net/battle/msg_stream.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

void PlayerInfo::Awake() { controller = GetComponent<PlayerRootScript>(); }

void PlayerInfo::SetBase_info_colorId(uint8_t v) {
  mbase_info_colorId = v;
  if (!role) role = std::make_shared<RoleAbility>(v);
  else role->SetAbility(v);
}

void PlayerInfo::WriteStatistics(MsgStream& msg) const {
  msg.Write(_luuid).Write(kill_num).Write(kill_num_not_die).Write(continue_kill_num).Write(score);
  msg.Write(king_ids_num).Write(last_kill_timestamp).Write(king_ids_num_total);
}

void PlayerInfo::ReadStatistics(MsgStream& msg) {
  if (!msg.stream || !msg.stream->Readable(STATISTICS_PACK_TOTAL_SIZE)) return;
  if (msg.Long() != _luuid) {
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
}

void PlayerInfo::Start() {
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
  controller = GetComponent<PlayerRootScript>();
}

void PlayerInfo::Update() {
  if (isNotAlive) timeForPlayerDropFromSky = -10;
  areOnTheTerrained = false;
  rt::Transform* top = playerTransformForTheTop.get();
  for (auto& ref : terrainDetector) {
    PlayerTerrainCollisionDetector* d = ref.get();
    if (!d || !d->IsInTerrain) continue;
    float dist = top ? rt::Vector3::Distance(top->position(), d->detectPos) : 0.0f;
    if (dist < disFromTerrainFactor || !areOnTheTerrained) {
      disFromTerrainFactor = dist;
      landPosition = d->detectPos;
    }
    // Shortly after a jump the character never counts as standing.
    if (timeIntervalForLastJump > 0.2f) areOnTheTerrained = true;
  }
  float dt = rt::Time::deltaTime();
  if (areOnTheTerrained) {
    timeForPlayerStanded += dt;
    timeForPlayerTouchTerrained = 0;
  } else {
    timeForPlayerTouchTerrained += dt;
    timeForPlayerStanded = 0;
  }
}
