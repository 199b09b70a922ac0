// Breakable structures: the strength a break needs, how far it reaches, how hard it throws the
// freed blocks (once, on every road), which contacts count, and the host's break on the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "characters/body/character_builder.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "combat/weapons/ballistic_collision_checker.h"
#include "combat/weapons/ballistic_simulater.h"
#include "combat/weapons/blast_object.h"
#include "game/core/game_mgr.h"
#include "maps/objects/physical_broken_clip.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using leveltest::Bytes;
using rt::Vector3;

constexpr float kBlockMass = 100;
// Blocks of a column stand this far apart in y (centre to centre), with gaps between them.
constexpr float kSpacing = 1.5f;

struct Wall {
  rt::GameObject* parent = nullptr;
  std::vector<PhysicalBrokenClip*> blocks;
  bool Freed(size_t i) const { return !blocks[i]->attachedRig->isKinematic(); }
  int FreedCount() const {
    int n = 0;
    for (size_t i = 0; i < blocks.size(); ++i) n += Freed(i);
    return n;
  }
};

// One break message read back from its bytes.
struct PieceMessage {
  int32_t id = 0;
  float y = 0, z = 0, multiplier = 0;
  uint8_t flag = 0;
};
bool IsPieceMessage(const Bytes& b) {
  return b.size() == 2 + 4 + 8 + 4 + 1 && b[1] == uint8_t(MsgType::GAME_DESTROY_PIECE);
}
PieceMessage ReadPiece(const Bytes& b) {
  PieceMessage m;
  std::memcpy(&m.id, b.data() + 2, 4);
  std::memcpy(&m.y, b.data() + 6, 4);
  std::memcpy(&m.z, b.data() + 10, 4);
  std::memcpy(&m.multiplier, b.data() + 14, 4);
  m.flag = b[18];
  return m;
}

class BreakableBlocksTest : public leveltest::LevelObjectTest {
 protected:
  // A column of `n` kinematic blocks under one parent at height 0, 1.5, 3 … of depth `z`,
  // registered with the room client (when there is one) under ids from `firstId`.
  Wall Column(int n, float z = 0, int firstId = 6, bool meshes = true) {
    Wall w;
    w.parent = rt::GameObject::Create("Wall");
    w.parent->transform()->SetPosition({0, 0, z});
    w.parent->AddComponent<PhysicalBrokenClipParent>();
    for (int i = 0; i < n; ++i) {
      auto* go = rt::GameObject::Create("Block" + std::to_string(i));
      go->SetLayer(12);
      go->transform()->SetParent(w.parent->transform(), false);
      go->transform()->SetLocalPosition({0, kSpacing * float(i), 0});
      auto* body = go->AddComponent<rt::Rigidbody>();
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
      body->SetMass(kBlockMass);
      go->AddComponent<rt::BoxCollider>()->SetSize({1, 1, 0.1f});
      if (meshes || i == 0) go->AddComponent<rt::MeshRenderer>();
      auto* block = go->AddComponent<PhysicalBrokenClip>();
      if (room) room->AddDestroyPiece(block, firstId + i);
      w.blocks.push_back(block);
    }
    if (dress) dress(w);
    Frames(1);
    return w;
  }
  // The z velocity a block shows one physics step after the frame.
  static float SpeedZ(const PhysicalBrokenClip* b) { return b->attachedRig->velocity().z; }
  std::vector<PieceMessage> SentPieces() const {
    std::vector<PieceMessage> out;
    for (const Bytes& b : session->sent)
      if (IsPieceMessage(b)) out.push_back(ReadPiece(b));
    return out;
  }
  // A heavy or light body touching the block with a given relative velocity.
  static rt::Collision Contact(rt::Collider* other, Vector3 relative) { return rt::Collision(other, relative, {}); }
  rt::Collider* Body(float mass, int layer, const char* tag = nullptr, bool ignore = false) {
    auto* go = rt::GameObject::Create("Other");
    go->transform()->SetPosition({0, 50, 50});
    go->SetLayer(layer);
    if (tag) go->SetTag(tag);
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetMass(mass);
    body->SetIsKinematic(true);
    if (ignore) go->AddComponent<TagPhysicalBrokenIgnore>();
    return go->AddComponent<rt::SphereCollider>();
  }
  // Adds to a new structure before its start.
  std::function<void(Wall&)> dress;
  void OfflineRoom() { room = rt::GameObject::Create("MultiPlayerMgr")->AddComponent<MultiPlayerMgr>(); }
};

TEST_F(BreakableBlocksTest, ABreakNeedsMoreThanFifteenAndFreesTheBlocksStrictlyInsideItsRadius) {
  OfflineRoom();
  struct Case {
    float strength, multiplier;
    bool broken;
    int freedNeighbours;  // of blocks 1.5, 3 and 4.5 away
  };
  const Case cases[] = {
      {15, 1, false, 0},     // exactly the threshold
      {15.01f, 1, true, 0},  // just above: the block alone (radius about 1)
      {10, 1.6f, true, 0},   // the multiplier counts toward the threshold
      {10, 1.5f, false, 0},  // 15 again
      {30, 1, true, 1},      // radius 2
      {45, 1, true, 1},      // radius 3: the block exactly 3 away stays
      {60, 1, true, 2},      // radius 4
      {30, 3, true, 3},      // radius 6
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strength << " x " << c.multiplier);
    z += 50;
    Wall w = Column(4, z, int(z));
    w.blocks[0]->CheckBrokenable({0, 0, c.strength}, c.multiplier, false);
    EXPECT_EQ(w.Freed(0), c.broken);
    EXPECT_EQ(w.blocks[0]->isSended, c.broken);
    EXPECT_EQ(w.FreedCount() - int(w.Freed(0)), c.freedNeighbours);
  }
  // Without a room client the request is applied at once, whatever its strength.
  rt::Object::DestroyImmediate(room->gameObject());
  room = nullptr;
  Wall w = Column(4, z + 50);
  w.blocks[0]->CheckBrokenable({0, 0, 3}, 1, false);
  EXPECT_TRUE(w.Freed(0));
  EXPECT_EQ(w.FreedCount(), 1);
}

TEST_F(BreakableBlocksTest, FreedBlocksAreThrownOnceOnEveryRoad) {
  // Strength 30 gives radius 2: the block 1.5 away takes 30 x (1 - 1.5 / 2) x 300.1 as an impulse.
  const float expected = 30 * (1 - kSpacing / 2) * PhysicalBrokenClip::POWER_F / kBlockMass;
  enum Road { OfflineAlone, OfflineWithRoom, NetworkedHost };
  for (Road road : {OfflineAlone, OfflineWithRoom, NetworkedHost}) {
    SCOPED_TRACE(int(road));
    if (road == OfflineWithRoom) OfflineRoom();
    if (road == NetworkedHost) Online(true);
    Wall w = Column(3);
    w.blocks[0]->CheckBrokenable({0, 0, 30}, 1, false);
    Frames(3);
    EXPECT_NEAR(SpeedZ(w.blocks[1]), expected, 1e-3f);
    EXPECT_FLOAT_EQ(SpeedZ(w.blocks[0]), 0) << "the struck block is freed but not thrown";
    EXPECT_TRUE(w.Freed(0));
    EXPECT_FALSE(w.Freed(2));
    if (road == NetworkedHost) {
      ASSERT_EQ(SentPieces().size(), 1u);
      const PieceMessage m = SentPieces()[0];
      EXPECT_EQ(m.id, 6);
      EXPECT_FLOAT_EQ(m.y, 0);
      EXPECT_FLOAT_EQ(m.z, 30);
      EXPECT_FLOAT_EQ(m.multiplier, 1);
      EXPECT_EQ(m.flag, 1);
    }
    Restart();
  }
  // A client applies the host's message once; a request of its own does nothing.
  Online(false);
  Wall w = Column(3);
  w.blocks[1]->CheckBrokenable({0, 0, 500}, 1, false);
  EXPECT_EQ(w.FreedCount(), 0);
  EXPECT_TRUE(SentPieces().empty());
  auto msg = MsgStream::Create(MsgType::GAME_DESTROY_PIECE, CustomMsgType::none);
  msg->WriteInt32(6).Write(Vector3(0, 0, 30)).WriteFloat(1).WriteBool(true);
  session->Receive(*msg);
  Frames(3);
  EXPECT_NEAR(SpeedZ(w.blocks[1]), expected, 1e-3f);
  EXPECT_TRUE(w.Freed(0));
  EXPECT_FALSE(w.Freed(2));
}

TEST_F(BreakableBlocksTest, TheHostDecidesOneBreakPerBlockAndClientsDropBadOrUnknownBreaks) {
  Online(true);
  Wall w = Column(4, 0, 20);
  w.blocks[0]->CheckBrokenable({0, 0, 30}, 1, false);
  w.blocks[0]->CheckBrokenable({0, 0, 300}, 1, false);
  EXPECT_EQ(SentPieces().size(), 1u) << "a block already broken sends nothing";
  // Its neighbour was thrown, not decided: a hit on it still breaks.
  w.blocks[3]->CheckBrokenable({0, 0, 20}, 1, false);
  ASSERT_EQ(SentPieces().size(), 2u);
  EXPECT_EQ(SentPieces()[1].id, 23);
  // A block that ignores every break.
  w.blocks[2]->hasDestroy = true;
  w.blocks[2]->CheckBrokenable({0, 0, 300}, 1, false);
  EXPECT_EQ(SentPieces().size(), 2u);

  Restart();
  Online(false);
  Wall c = Column(2, 0, 6);
  auto send = [&](int id, Vector3 v, float multiplier) {
    auto msg = MsgStream::Create(MsgType::GAME_DESTROY_PIECE, CustomMsgType::none);
    msg->WriteInt32(id).Write(v).WriteFloat(multiplier).WriteBool(true);
    session->Receive(*msg);
    Frames(1);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  send(99, {0, 0, 30}, 1);
  send(6, {0, nan, 30}, 1);
  send(6, {0, 0, 30}, std::numeric_limits<float>::infinity());
  EXPECT_EQ(c.FreedCount(), 0);
  send(7, {0, 0, 1}, 1);
  EXPECT_TRUE(c.Freed(1)) << "an applied break needs no strength";
  EXPECT_FALSE(c.Freed(0));
}

TEST_F(BreakableBlocksTest, OnlyHeavyBodiesBreakByContactAndTheirSpeedSetsTheRadius) {
  OfflineRoom();
  struct Case {
    const char* name;
    float mass;
    int layer;
    const char* tag;
    bool ignore;
    float speed;
    bool broken;
    int freedNeighbours;
  };
  const Case cases[] = {
      {"400 at 13.5", 400, 0, nullptr, false, 13.5f, false, 0},
      {"400 at 13.6", 400, 0, nullptr, false, 13.6f, true, 0},
      {"400 at 27 (radius 2)", 400, 0, nullptr, false, 27, true, 1},
      {"400 at 41 (radius 3.04)", 400, 0, nullptr, false, 41, true, 2},
      {"exactly 311.1", 311.1f, 0, nullptr, false, 100, false, 0},
      {"light scenery", 100, 0, nullptr, false, 100, false, 0},
      {"a character's part", 5, 22, nullptr, false, 1000, false, 0},
      {"a heavy ignored body", 400, 0, nullptr, true, 100, false, 0},
  };
  float z = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    z += 50;
    Wall w = Column(4, z, int(z));
    w.blocks[0]->OnCollisionEnter(Contact(Body(c.mass, c.layer, c.tag, c.ignore), {0, 0, c.speed}));
    EXPECT_EQ(w.Freed(0), c.broken);
    EXPECT_EQ(w.FreedCount() - int(w.Freed(0)), c.freedNeighbours);
    EXPECT_TRUE(w.blocks[0]->gameObject()->activeSelf());
  }
  // Whatever touches it, a "Death" object puts the block away.
  Wall w = Column(2, z + 50, 900);
  w.blocks[0]->OnCollisionEnter(Contact(Body(1, 0, "Death"), {0, 0, 1}));
  EXPECT_FALSE(w.blocks[0]->gameObject()->activeSelf());
  EXPECT_EQ(w.FreedCount(), 0);
}

TEST_F(BreakableBlocksTest, AHeavyBodyFallingOnABlockBreaksItOnlyOnceTheGameHasStarted) {
  Battle();
  room = MultiPlayerMgr::ins();
  ASSERT_NE(room, nullptr);
  auto drop = [&](float z, float mass) {
    Wall w = Column(1, z, int(z) + 1);
    auto* go = rt::GameObject::Create("Boulder");
    go->transform()->SetPosition({0, 3, z});
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetMass(mass);
    body->SetVelocity({0, -20, 0});
    go->AddComponent<rt::SphereCollider>()->SetRadius(0.5f);
    Frames(30);
    return w;
  };
  EXPECT_FALSE(drop(0, 400).Freed(0)) << "before the start of play";
  GameMgr::ins()->GameHasStartForMap(true);
  EXPECT_TRUE(drop(40, 400).Freed(0));
  EXPECT_FALSE(drop(80, 300).Freed(0)) << "too light";
}

TEST_F(BreakableBlocksTest, AFighterCrashingOntoAWallBreaksNothing) {
  ASSERT_TRUE(CharacterBuilder::ApplyPhysicsSettings());
  OfflineRoom();
  Wall w = Column(3);
  CharacterBuilder::Spawn s;
  s.hipPosition = {0, 6, 0};
  s.layer = 22;
  PlayerRootScript* p = CharacterBuilder::CreateCharacter(s);
  ASSERT_NE(p, nullptr);
  for (const auto& ref : p->allRigidbodies)
    if (rt::Rigidbody* b = ref.get()) b->SetVelocity({0, -40, 0});
  Frames(90);
  EXPECT_EQ(w.FreedCount(), 0);
  EXPECT_GT(p->hip->transform()->position().y, 3.5f) << "the fighter landed on the wall";
}

TEST_F(BreakableBlocksTest, SnowNearTheBreakBurstsAndTheDecorationsGoAtTheFirstBreak) {
  OfflineRoom();
  rt::BoxCollider* parentBox = nullptr;
  rt::GameObject* snow = nullptr;
  CleanSnowWhenDestroy* clean = nullptr;
  PhysicalBrokenSnownPiece *near = nullptr, *far = nullptr;
  // Pieces 3.05 and 3.2 from the block; the break of strength 16.5 has radius 1.1, so pieces
  // within 3.11 burst.
  auto piece = [](rt::GameObject* parent, float y) {
    auto* go = rt::GameObject::Create("Piece");
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalPosition({0, -y, 0});
    auto* fx = rt::GameObject::Create("Particles");
    fx->transform()->SetParent(go->transform(), false);
    auto* p = go->AddComponent<PhysicalBrokenSnownPiece>();
    p->part = fx->AddComponent<rt::ParticleSystem>();
    return p;
  };
  dress = [&](Wall& w) {
    parentBox = w.parent->AddComponent<rt::BoxCollider>();
    snow = rt::GameObject::Create("Snow");
    clean = w.parent->AddComponent<CleanSnowWhenDestroy>();
    clean->SnowToDestroy = snow;
    near = piece(w.parent, 3.05f);
    far = piece(w.parent, 3.2f);
  };
  Wall w = Column(3);
  rt::Ref<rt::ParticleSystem> burst = near->part.get();
  rt::Ref<PhysicalBrokenSnownPiece> nearRef = near, farRef = far;
  rt::Ref<rt::GameObject> snowRef = snow;
  rt::Ref<CleanSnowWhenDestroy> cleanRef = clean;
  EXPECT_FALSE(parentBox->enabled()) << "the parent's own collider is off from the start";

  w.blocks[0]->CheckBrokenable({0, 0, 16.5f}, 1, false);
  Frames(1);
  EXPECT_EQ(w.FreedCount(), 1) << "no other block within the radius";
  EXPECT_FALSE(nearRef) << "the near piece burst";
  EXPECT_TRUE(farRef);
  ASSERT_TRUE(burst);
  EXPECT_EQ(burst->transform()->parent(), nullptr);
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_FALSE(snowRef) << "the decoration went with the first break";
  EXPECT_FALSE(cleanRef);
  Frames(60 * 3 + 2);
  EXPECT_FALSE(burst) << "the particles go 3 s later";
  // A later break of another block of the structure finds nothing more to clean.
  w.blocks[2]->CheckBrokenable({0, 0, 20}, 1, false);
  EXPECT_TRUE(w.Freed(2));
}

TEST_F(BreakableBlocksTest, AStructureWithABlockWithoutALookStopsItsBreakAtThatBlock) {
  OfflineRoom();
  Wall w = Column(3, 0, 6, /*meshes=*/false);
  w.blocks[0]->CheckBrokenable({0, 0, 100}, 1, false);
  EXPECT_TRUE(w.Freed(0));
  EXPECT_EQ(w.FreedCount(), 1) << "the break stopped at the first block without a mesh renderer";
  EXPECT_FALSE(w.blocks[0]->isSended);
  // A block without a look of its own ignores breaks altogether.
  w.blocks[1]->CheckBrokenable({0, 0, 100}, 1, true);
  EXPECT_FALSE(w.Freed(1));
}

TEST_F(BreakableBlocksTest, BulletsAndBlastsBreakBlocks) {
  OfflineRoom();
  // A bullet: its forward x its damage, twice that below 15 damage.
  struct Case {
    int damage;
    bool broken;
  };
  float z = 0;
  for (const Case& c : {Case{7, false}, Case{8, true}, Case{14, true}, Case{15, false}, Case{16, true}}) {
    SCOPED_TRACE(c.damage);
    z += 50;
    Wall w = Column(1, z, int(z));
    auto* go = rt::GameObject::Create("Bullet");
    auto* sim = go->AddComponent<BallisticSimulater>();
    auto* checker = go->AddComponent<BallisticCollisionChecker>();
    checker->damage = c.damage;
    sim->Init(nullptr, {0, 0, z - 3}, {0, 0, 1});
    sim->sinceLaunch = 1;
    rt::RaycastHit hit;
    hit.collider = w.blocks[0]->GetComponent<rt::Collider>();
    hit.rigidbody = w.blocks[0]->attachedRig.get();
    hit.transform = w.blocks[0]->transform();
    hit.point = {0, 0, z - 0.05f};
    hit.normal = {0, 0, -1};
    EXPECT_TRUE(checker->HitObject(hit));
    EXPECT_EQ(w.Freed(0), c.broken);
    rt::Object::DestroyImmediate(go);
  }
  // A plain blast (200 x 5 along the way out) and an extended one break the whole column.
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    z += 50;
    Wall w = Column(3, z, int(z));
    auto* go = rt::GameObject::Create("Blast");
    go->SetActive(false);
    go->transform()->SetPosition({0, 1.5f, z - 1});
    BlastObject* blast = extended ? go->AddComponent<BlastObjectExtra>() : go->AddComponent<BlastObject>();
    blast->blastSelfAct = true;
    blast->rangeHalfRaius = 3;
    go->SetActive(true);
    Frames(80);
    EXPECT_EQ(w.FreedCount(), 3);
  }
}

}  // namespace
