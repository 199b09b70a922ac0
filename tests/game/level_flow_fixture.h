#pragma once
// Harness for the level flow: the packaged battle template (game manager, room client, edge
// walls) with the loaders that level scenes need, fighters seated as the room client seats them,
// the script events recorded, and frames stepped at 1/60 s while real time moves with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resources/scene_loader.h"
#include "characters/body/character_builder.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/settings.h"
#include "foundation/entities/entity_mgr.h"
#include "maps/level/map_level_templates.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/lua/lua_state.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/render/animator.h"
#include "tests/support/battle_session_double.h"
#include "tests/support/script_event_log.h"
#include "tests/support/temp_dir.h"
#include "ui/lua/lua_mgr.h"

class GameMgr;
class PlayerRootScript;

namespace leveltest {

class LevelFlowTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override;
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
    rt::PlayerPrefs::SetFilePath("");
  }

  void Frames(int n) { rt::Engine::Run(n, kFrame); }
  // Steps until `done` holds (at most `seconds` of real time); false when it never did.
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    for (int i = 0; i < int(seconds / kFrame); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  double Now() const { return rt::Time::realtimeSinceStartupAsDouble(); }

  // A fighter on `seat` (its synced id and room seat), standing in the lobby, listed by the game
  // manager as the room client lists it.
  PlayerRootScript* Seat(int seat, bool local = false, bool bot = false);

  // A networked battle through the recording session; `host` names this client host.
  std::shared_ptr<RecordingBattleSession> Network(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    server->ishost = host;
    return RecordingBattleSession::Connect();
  }
  // The custom commands sent, by their type byte.
  static std::vector<RecordingBattleSession::Bytes> Custom(const RecordingBattleSession& s, CustomMsgType type) {
    std::vector<RecordingBattleSession::Bytes> out;
    for (const auto& b : s.sent)
      if (b.size() >= 3 && b[1] == uint8_t(MsgType::CUSTOM_CMD) && b[2] == uint8_t(type)) out.push_back(b);
    return out;
  }

  // Script events, recorded (tests/support/script_event_log.h).
  void RecordScriptEvents() {
    lua = scripttest::InstallScriptEventLog();
    Frames(1);
  }
  std::vector<std::string> Fired() const { return scripttest::Fired(lua); }
  std::vector<std::string> FiredStarting(const std::string& prefix) const {
    return scripttest::FiredStarting(lua, prefix);
  }

  // How many loaded scenes carry `name`.
  static int ScenesNamed(const std::string& name) {
    int n = 0;
    for (int i = 0; i < rt::SceneManager::sceneCount(); ++i)
      if (rt::SceneManager::GetSceneAt(i).name() == name) ++n;
    return n;
  }
  // The state the level's animator plays now ("" without an animator).
  static std::string LevelState(SceneLevelInfo* level) {
    rt::Animator* ani = level ? level->GetComponentInChildren<rt::Animator>(true) : nullptr;
    if (!ani) return "";
    for (const char* s : {"idle", "ru", "chu"})
      if (ani->GetCurrentAnimatorStateInfo(0).IsName(s)) return s;
    return "?";
  }
  static rt::Vector3 Hip(PlayerRootScript* p);
  static rt::Vector3 StartPoint(SceneLevelInfo* level, int seat) {
    return level->playerInitedPos[size_t(seat - 1)]->position();
  }

  rt::ManualClock clock;
  testsupport::TempDir root{"level_flow"};
  std::filesystem::path prefsPath = root / "prefs.dat";
  std::filesystem::path dataPath = root / "data";

  rt::GameObject* services = nullptr;
  GameMgr* mgr = nullptr;
  MultiPlayerMgr* room = nullptr;
  BattleServer* server = nullptr;
  LuaMgr* lua = nullptr;
};

}  // namespace leveltest
