/*
 * Checks how synchronized map objects split work between host and guests, with a recording
 * subclass that notes each hook call and a session double that collects the sent bytes. Commands
 * and hits enter through a Send method on the acting client or a Sync method on a receiving one,
 * and both end in the same hooks. Objects made offline are active at once, while those made after
 * Networked wait for IsActive, so the order of Networked and Make matters. The last tests follow
 * transforms, from a guest's lerping to the host's batched messages.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "maps/objects/common_health_handler.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/battle_session_double.h"

namespace {

using ::testing::ElementsAre;

// Records what the base hands its hooks.
class RecordingMapObject : public SyncableMapObject {
 public:
  std::vector<int32_t> commands;
  std::vector<int64_t> damaged, died;
  int updates = 0;
  void OnSyncMapCustomCmd(int32_t cmd) override { commands.push_back(cmd); }
  void TakeDamaged(int64_t uuid) override { damaged.push_back(uuid); }
  void Die(int64_t uuid) override { died.push_back(uuid); }
  void OnUpdate() override { ++updates; }
};

class SyncableMapObjectTest : public enginetest::EngineTest {
 protected:
  // The default id 9 is what the command test expects to find in the sent bytes.
  RecordingMapObject* Make(int id = 9) {
    auto* o = rt::GameObject::Create("obj")->AddComponent<RecordingMapObject>();
    o->id = id;
    return o;
  }
  // Call it before Make to get an object that starts inactive. Without SetHost the client is a
  // guest; a test can promote it later through server.
  void Networked(bool host) {
    server = rt::GameObject::Create("BattleServer")->AddComponent<BattleServer>();
    session = RecordingBattleSession::Connect();
    if (host) server->SetHost();
  }
  BattleServer* server = nullptr;
  std::shared_ptr<RecordingBattleSession> session;
};

TEST_F(SyncableMapObjectTest, CommandsRunOnTheHostAndGoToTheRoomOnlyWhenNetworked) {
  RecordingMapObject* offline = Make();
  EXPECT_TRUE(offline->IsActive);
  offline->SendMapCustomCmd(5);
  EXPECT_THAT(offline->commands, ElementsAre(5));

  Networked(false);
  RecordingMapObject* guest = Make();
  EXPECT_FALSE(guest->IsActive);  // online objects wait for the level to start
  guest->SendMapCustomCmd(5);
  EXPECT_TRUE(guest->commands.empty());
  EXPECT_TRUE(session->sent.empty());
  // A received command reaches the handler even while inactive, as its low 32 bits.
  guest->SyncMapCustomCmd((int64_t(1) << 32) + 7);
  guest->SyncMapCustomCmd(int64_t(0x80000001u));
  EXPECT_THAT(guest->commands, ElementsAre(7, int32_t(0x80000001u)));

  // From here the same object acts as the host's: the command runs locally and is also sent.
  server->SetHost();
  guest->SendMapCustomCmd(3);
  EXPECT_THAT(guest->commands, ElementsAre(7, int32_t(0x80000001u), 3));
  ASSERT_EQ(session->sent.size(), 1u);
  const auto& bytes = session->sent[0];
  // Two header bytes, the id in four and the command in eight, which is wider than the 32 bits the
  // handler gets.
  ASSERT_EQ(bytes.size(), 2u + 4 + 8);
  EXPECT_EQ(bytes[1], uint8_t(MsgType::GAME_MAP_CUSTOM_CMD));
  int32_t id;
  int64_t cmd;
  // Copied instead of cast, because offset 2 is not aligned for an int32_t.
  std::memcpy(&id, bytes.data() + 2, 4);
  std::memcpy(&cmd, bytes.data() + 6, 8);
  EXPECT_EQ(id, 9);
  EXPECT_EQ(cmd, 3);
}

TEST_F(SyncableMapObjectTest, HitsGoThroughTheHealthComponentAndItsDeathOnce) {
  RecordingMapObject* o = Make();
  o->SyncTakeDamage(1, 77, 10);  // no health component: nothing
  EXPECT_TRUE(o->damaged.empty());

  auto* go = rt::GameObject::Create("destructible");
  // Inactive while the parts are added, so that both components are present when the object wakes.
  go->SetActive(false);
  auto* health = go->AddComponent<CommonHealthHandler>();
  auto* obj = go->AddComponent<RecordingMapObject>();
  go->SetActive(true);
  obj->SendTakeDamage(1, 77, 0);  // offline: nothing
  EXPECT_TRUE(obj->damaged.empty());
  Networked(true);
  // The last argument is the health left, not the damage: 40, then 0, then -5, which hp ends on.
  // The object dies at 0, and the hit at -5 still reports damage but no second death.
  obj->SendTakeDamage(1, 77, 40);
  obj->SyncTakeDamage(1, 78, 0);
  obj->SyncTakeDamage(1, 79, -5);
  EXPECT_EQ(health->hp, -5);
  EXPECT_THAT(obj->damaged, ElementsAre(77, 78, 79));
  EXPECT_THAT(obj->died, ElementsAre(78));
  // The two received hits are applied without being sent on.
  EXPECT_EQ(session->sent.size(), 1u);
}

TEST_F(SyncableMapObjectTest, OnlyActiveObjectsRunAndLerpObjectsFollowTheHost) {
  Networked(false);
  RecordingMapObject* o = Make();
  // The type is a set of flags; this object both lerps and takes commands.
  o->mSyncMapObjectType = int32_t(SyncMapObjectType::Lerp_Linear) | int32_t(SyncMapObjectType::Cmd);
  auto* body = o->gameObject()->AddComponent<rt::Rigidbody>();
  body->SetUseGravity(false);
  // Inactive objects get no updates and their clock stands still.
  Frames(10);
  EXPECT_EQ(o->updates, 0);
  EXPECT_EQ(o->CurrentTime, 0);
  o->IsActive = true;
  Frames(10);
  EXPECT_EQ(o->updates, 10);
  // On a guest the body is kinematic, so physics does not pull against the received positions.
  EXPECT_TRUE(body->isKinematic());
  // Lerping settles on the last received position.
  o->method = SyncableMapObject::RotationMethod::Lerping;
  o->SyncNewTransform({0, 2, 3}, rt::Vector3::up);
  // Two seconds, enough for the lerp to come within 0.001 of the target.
  Frames(120);
  EXPECT_NEAR(o->transform()->position().y, 2, 1e-3);
  EXPECT_NEAR(o->transform()->position().z, 3, 1e-3);
  // The host's physics moves it: dynamic every frame, and it ignores receipts.
  server->SetHost();
  Frames(1);
  EXPECT_FALSE(body->isKinematic());
  o->SendNewTransform();
  // Sending marks the transform for the next batch and remembers the position it was marked with.
  EXPECT_TRUE(o->WillSendNewTransform);
  EXPECT_EQ(o->lastSendPosition.z, o->transform()->position().z);
}

TEST_F(SyncableMapObjectTest, TheHostsBatchCarriesAtMostFortyOneTransformsAMessage) {
  Networked(true);
  auto* room = rt::GameObject::Create("room")->AddComponent<MultiPlayerMgr>();
  // One more than a message holds, so the batch must split into 41 and 1.
  for (int i = 0; i < 42; ++i) {
    RecordingMapObject* o = Make(100 + i);
    o->mSyncMapObjectType = int32_t(SyncMapObjectType::Lerp_Linear);
    room->AddSyncMapObject(o);
  }
  RecordingMapObject* commandsOnly = Make(200);
  // Has no lerp flag, so it must not appear in the batch; it would make the second message one
  // entry longer.
  commandsOnly->mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  room->AddSyncMapObject(commandsOnly);
  Frames(6);  // 0.1 s of unscaled time
  ASSERT_EQ(session->sent.size(), 2u);
  // 14 bytes an object, so the full message has 2 + 41 * 14 = 576 bytes and the second 16.
  const size_t entry = 2 + 4 + 4 + 2 + 2;
  EXPECT_EQ(session->sent[0].size(), 2 + 41 * entry);
  EXPECT_EQ(session->sent[1].size(), 2 + 1 * entry);
  EXPECT_EQ(session->sent[0][1], uint8_t(MsgType::UPDATE_TRANSFORM));
}

}  // namespace
