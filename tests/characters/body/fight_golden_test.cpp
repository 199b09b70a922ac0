// A scripted fight of two fighters for 10 s, hashed at the end: any change to the physics layer or
// the body systems that moves a body by one bit changes the hash.
//
// The stored hash is checked in the default build only (other builds may round differently); every
// build checks that the fight repeats bit for bit. A change that alters the simulation on purpose
// updates kFightHash, with the reason and the largest hip deviation in its commit message:
// FIGHT_TRACE=file writes every frame's hip positions, so two runs can be compared.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/body/player_root_script.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

constexpr uint64_t kFightHash = 0xacbbd47c4c26b34bull;

constexpr int kFrames = 600;  // 10 s at 60 frames/s

// What the two fighters do at time t: the local one by its stick and jump key, the other by the
// motivation bits a relay would deliver for it.
struct Inputs {
  float stickX = 0;
  bool jumpKey = false;
  MotivationStatus otherBits = MotivationStatus::Nothing;
};

Inputs ScriptAt(int frame) {
  const float t = float(frame) / 60.0f;
  Inputs in;
  // The local fighter: a step toward +z and back, a jump, then a walk into the other fighter.
  if (t >= 1 && t < 1.4f)
    in.stickX = -0.5f;
  else if (t >= 1.4f && t < 1.8f)
    in.stickX = 0.5f;
  else if (t >= 4)
    in.stickX = 0.5f;
  in.jumpKey = frame == 150;
  // The other fighter: a step away and back and a jump, then it stands its ground.
  if (t >= 1 && t < 1.4f)
    in.otherBits = MotivationStatus::GoRSide;
  else if (t >= 1.4f && t < 1.8f)
    in.otherBits = MotivationStatus::GoLSide;
  else if (frame == 180)
    in.otherBits = MotivationStatus::TerrainJump;
  // Attacks join the script here once the fighters can punch.
  return in;
}

uint64_t Fnv(uint64_t h, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) {
    h ^= (bits >> (8 * i)) & 0xffu;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Counts the contacts its body part made with parts on the local fighter's layer.
class TouchRecorder : public rt::ScriptBehaviour {
 public:
  void OnCollisionEnter(const rt::Collision& c) override {
    if (c.gameObject() && c.gameObject()->layer() == 20) ++*touches;
  }
  int* touches = nullptr;
};

class FightGolden : public CharacterTest {
 protected:
  struct Result {
    uint64_t hash = 0xcbf29ce484222325ull;
    int touches = 0;  // contacts of the other fighter's parts with the local fighter's
    float localMinZ = 1e9f, localMaxZ = -1e9f;
    float localTopY = 0, otherTopY = 0;
  };

  // Builds the arena and runs the scripted fight; the fixture's arena is the first run's.
  Result Fight() {
    AddRunner();
    PlayerRootScript* local = Create(true, {0, 0.98f, 0}, 20, 1001);
    PlayerRootScript* other = Create(false, {0, 0.98f, -5}, 21, 2002);
    std::FILE* trace = nullptr;
    if (const char* path = std::getenv("FIGHT_TRACE")) trace = std::fopen(path, "w");
    Result r;
    for (int i = 0; i < Part::Max; ++i)
      other->GetRigidbody(i)->gameObject()->AddComponent<TouchRecorder>()->touches = &r.touches;
    for (int f = 0; f < kFrames; ++f) {
      Inputs in = ScriptAt(f);
      stick->ForceMoveX(in.stickX);
      stick->PCJumpPressed = in.jumpKey;
      other->AssignMotivationStatus(uint8_t(in.otherBits));
      Frames(1);
      rt::Vector3 a = Pos(local, Part::Hip), b = Pos(other, Part::Hip);
      r.localMinZ = std::min(r.localMinZ, a.z);
      r.localMaxZ = std::max(r.localMaxZ, a.z);
      r.localTopY = std::max(r.localTopY, a.y);
      r.otherTopY = std::max(r.otherTopY, b.y);
      if (trace) std::fprintf(trace, "%d %.9g %.9g %.9g %.9g %.9g %.9g\n", f, a.x, a.y, a.z, b.x, b.y, b.z);
    }
    if (trace) std::fclose(trace);
    for (PlayerRootScript* p : {local, other})
      for (int i = 0; i < Part::Max; ++i) {
        rt::Rigidbody* rb = p->GetRigidbody(i);
        rt::Vector3 pos = rb->position();
        rt::Quaternion q = rb->rotation();
        for (float v : {pos.x, pos.y, pos.z, q.x, q.y, q.z, q.w}) r.hash = Fnv(r.hash, v);
      }
    return r;
  }

  // A second fight in a fresh arena.
  Result FightAgain() {
    TearDown();
    SetUp();
    return Fight();
  }
};

TEST_F(FightGolden, ScriptedFightEndsInTheStoredPoses) {
  Result r = Fight();
  // The script did what it says: both ways along the plane, jumps, and the fighters met.
  EXPECT_GT(r.localMaxZ, 2.0f);
  EXPECT_LT(r.localMinZ, -10.0f);
  EXPECT_GT(r.localTopY, 1.5f);
  EXPECT_GT(r.otherTopY, 1.2f);
  EXPECT_GT(r.touches, 0);
#ifdef RT_GOLDEN_VALUES
  EXPECT_EQ(r.hash, kFightHash) << std::hex << "fight hash 0x" << r.hash;
#else
  EXPECT_EQ(r.hash, FightAgain().hash) << "the fight did not repeat";
#endif
}

}  // namespace
}  // namespace chartest
