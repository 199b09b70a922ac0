#pragma once
// Harness for synced level objects: a run as host records the battle messages it sends, frame by
// frame; a later run as an ordinary client (statics reset in between, as in a second process)
// receives them at the same frames, so the two runs can be compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/resources/old_res_loader.h"
#include "maps/level/map_level_templates.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_types.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace leveltest {

using Bytes = RecordingBattleSession::Bytes;
// The messages a host sent in each frame of its run.
using Recording = std::vector<std::vector<Bytes>>;

// One map command read back from its bytes.
struct MapCommand {
  int32_t id = 0;
  int64_t cmd = 0;
  bool operator==(const MapCommand&) const = default;
};

inline bool IsMapCommand(const Bytes& b) {
  return b.size() == 2 + 4 + 8 && b[1] == uint8_t(MsgType::GAME_MAP_CUSTOM_CMD);
}

inline MapCommand ReadMapCommand(const Bytes& b) {
  MapCommand c;
  std::memcpy(&c.id, b.data() + 2, 4);
  std::memcpy(&c.cmd, b.data() + 6, 8);
  return c;
}

// Every map command of a recording, in order.
inline std::vector<MapCommand> MapCommands(const Recording& r) {
  std::vector<MapCommand> out;
  for (const auto& frame : r)
    for (const auto& b : frame)
      if (IsMapCommand(b)) out.push_back(ReadMapCommand(b));
  return out;
}

class LevelObjectTest : public enginetest::EngineTest {
 protected:
  // A networked battle scene: the facade on the recording session, and the room client (made
  // here unless the scene has one).
  void Online(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    session = RecordingBattleSession::Connect();
    if (host) server->SetHost();
    room = MultiPlayerMgr::ins();
    if (!room) room = rt::GameObject::Create("MultiPlayerMgr")->AddComponent<MultiPlayerMgr>();
  }
  // Back to a fresh process: every static and the engine start over (and the battle scene is
  // made again when the test uses one).
  void Restart() {
    rt::Statics::ResetAll();
    rt::Engine::Init();
    server = nullptr;
    room = nullptr;
    session.reset();
    if (battleScene) Battle();
  }
  // The packaged battle scene (game manager, room client, edge walls) with the old-resources loader.
  void Battle();
  // What a test adds to each new battle scene.
  virtual void OnBattle() {}
  // Runs frames as host, keeping what each frame sent; `after` gets the frame's number.
  template <class PerFrame>
  Recording RecordFrames(int n, PerFrame&& after, double dt = 1.0 / 60.0) {
    Recording out;
    for (int i = 0; i < n; ++i) {
      const size_t before = session->sent.size();
      Frames(1, dt);
      out.emplace_back(session->sent.begin() + long(before), session->sent.end());
      after(size_t(i));
    }
    return out;
  }
  Recording RecordFrames(int n, double dt = 1.0 / 60.0) {
    return RecordFrames(
        n, [](size_t) {}, dt);
  }
  // Runs one frame per recorded frame, handing the host's messages of the previous frame in first.
  // `from` skips the messages of earlier frames (a client that joins late).
  template <class PerFrame>
  void ReplayFrames(const Recording& r, PerFrame&& after, size_t from = 0, double dt = 1.0 / 60.0) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0 && i - 1 >= from)
        for (const auto& b : r[i - 1]) session->Receive(b);
      Frames(1, dt);
      after(i);
    }
  }
  void ReplayFrames(const Recording& r, size_t from = 0, double dt = 1.0 / 60.0) {
    ReplayFrames(
        r, [](size_t) {}, from, dt);
  }

  bool battleScene = false;
  BattleServer* server = nullptr;
  MultiPlayerMgr* room = nullptr;
  std::shared_ptr<RecordingBattleSession> session;
};

}  // namespace leveltest
