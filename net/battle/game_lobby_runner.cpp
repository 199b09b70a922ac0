/*
 * Runs the battle scene's lobby phase. Start claims the shared instance and hands the room data to
 * the battle server; LateUpdate then polls the game manager each frame until the lobby state ends
 * and tidies up once. OnDestroy gives the instance up again.
 */
#include "net/battle/game_lobby_runner.h"

#include <charconv>
#include <string>

#include "foundation/config/settings.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/public_data.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

struct GameLobbyRunnerReset {
  static void Run() { GameLobbyRunner::ins_.reset(); }
};
RT_STATIC_RESET(GameLobbyRunner, { GameLobbyRunnerReset::Run(); });

RT_TYPE(GameLobbyRunner, rt::ScriptBehaviour) {
  t.Field("object_to_destory_when_start", &GameLobbyRunner::object_to_destory_when_start);
  t.Field("room_ingame", &GameLobbyRunner::room_ingame);
  t.Field("hasDestory", &GameLobbyRunner::hasDestory).Ignore();
  t.StaticProperty("ins", [] { return GameLobbyRunner::ins(); });
}

void GameLobbyRunner::Start() {
  if (Settings::ins()) Settings::SetQualityLevel(Settings::_QualityLevel);
  rt::Time::SetTimeScale(1);
  if (!ins_)
    ins_ = this;
  else
    rt::Debug::LogError("error ");
  // The connection goes to the relay of the last match-found push; the room data rides along.
  if (BattleServer* server = BattleServer::ins()) {
    const PublicData& room = *PublicData::ins();
    // Stays 0 when the room id text does not start with a number, and Connect is still called.
    int64_t rid = 0;
    std::from_chars(room.room_rid.data(), room.room_rid.data() + room.room_rid.size(), rid);
    server->Connect(room.ip, room.port, rid, std::to_string(room.token));
  }
}

void GameLobbyRunner::LateUpdate() {
  if (hasDestory) return;
  GameMgr* mgr = GameMgr::ins();
  // Without a game manager the tidying waits, as the flag is not yet set.
  if (!mgr || mgr->IsInLobby) return;
  hasDestory = true;
  for (const rt::Ref<rt::GameObject>& o : object_to_destory_when_start)
    if (rt::GameObject* go = o.get()) rt::Object::Destroy(go);
  if (rt::Text* label = room_ingame.get()) label->SetText("");
}

void GameLobbyRunner::OnDestroy() {
  // A second runner was never stored, so its end must not clear the first one's entry.
  if (ins_.get() == this) ins_.reset();
}
