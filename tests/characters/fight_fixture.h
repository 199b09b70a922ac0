#pragma once
// Harness for fight tests: fighters seated in a room client, the battle server facade with the
// recording session for networked cases, contacts made by hand, and the script events recorded.
#include <memory>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters_fixture.h"
#include "foundation/config/static_data.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/lua/lua_state.h"
#include "runtime/physics/collider.h"
#include "tests/support/battle_session_double.h"
#include "tests/support/script_event_log.h"
#include "ui/lua/lua_mgr.h"

namespace chartest {

class FightTest : public CharacterTest {
 protected:
  using Bytes = RecordingBattleSession::Bytes;

  void SetUp() override {
    CharacterTest::SetUp();
    AddRunner();
    room = scene->AddComponent<MultiPlayerMgr>();
  }

  // A fighter on seat `seat` (synced id and player layer follow it) with account 1000 + seat.
  PlayerRootScript* Fighter(int seat, float z, int colour = 1, bool local = false) {
    CharacterBuilder::Spawn s;
    s.hipPosition = {0, 0.98f, z};
    s.layer = 19 + seat;
    s.luuid = 1000 + seat;
    s.colorId = colour;
    s.local = local;
    // The local character takes the session's colour shortly after it starts.
    if (local) StaticData::colorId = uint8_t(colour);
    PlayerRootScript* p = CharacterBuilder::CreateCharacter(s);
    p->syncPlayer->id = seat;
    room->AddSyncPlayer(p->syncPlayer.get());
    return p;
  }
  // Past the half second after creation in which damage and deaths are dropped.
  void Settle() { Frames(40); }

  // A networked battle through the recording session; `host` names this client host.
  std::shared_ptr<RecordingBattleSession> Network(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    server->ishost = host;
    return RecordingBattleSession::Connect();
  }
  // A session that is not connected: offline, and any send would be recorded.
  std::shared_ptr<RecordingBattleSession> Offline() {
    auto s = RecordingBattleSession::Connect();
    s->disposed = true;
    return s;
  }
  static std::vector<Bytes> OfType(const RecordingBattleSession& s, MsgType type) {
    std::vector<Bytes> out;
    for (const Bytes& b : s.sent)
      if (b.size() >= 2 && b[1] == uint8_t(type)) out.push_back(b);
    return out;
  }
  static void PutInt(Bytes& b, int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
  }
  // PLAYER_TAKE_DAMAGE as the host sends it.
  static Bytes DamageMessage(int victim, int attacker, int hp, int damage) {
    Bytes b{1, uint8_t(MsgType::PLAYER_TAKE_DAMAGE)};
    for (int v : {victim, attacker, hp, damage}) PutInt(b, v);
    return b;
  }

  // The swing's force just turned on: the striking body is inside its window.
  static void Swinging(PlayerRootScript* attacker, float sinceForce = 0.05f) {
    attacker->aggress->timeStampRun = sinceForce;
  }
  // `striker` touches `target` at `speed` relative to it.
  static void Touch(rt::ScriptBehaviour* striker, rt::Collider* target, float speed = 10) {
    rt::ContactPoint cp;
    cp.point = target->transform()->position();
    cp.normal = {0, 0, -1};
    rt::Collision c(target, {0, 0, -speed}, {&cp, 1});
    striker->OnCollisionEnter(c);
  }
  static PlayerStampingHit* RightHand(PlayerRootScript* p) {
    return p->GetRigidbody(Part::HR)->GetComponent<PlayerStampingHit>();
  }
  static rt::Collider* PartCollider(PlayerRootScript* p, int part) {
    return p->GetRigidbody(part)->GetComponent<rt::Collider>();
  }
  static float Hp(PlayerRootScript* p) { return p->health->hp(); }

  // Script events, recorded (tests/support/script_event_log.h).
  void RecordScriptEvents() {
    lua = scripttest::InstallScriptEventLog();
    Frames(1);
  }
  std::vector<std::string> Fired() const { return scripttest::Fired(lua); }
  std::vector<std::string> FiredStarting(const std::string& prefix) const {
    return scripttest::FiredStarting(lua, prefix);
  }

  MultiPlayerMgr* room = nullptr;
  BattleServer* server = nullptr;
  LuaMgr* lua = nullptr;
};

}  // namespace chartest
