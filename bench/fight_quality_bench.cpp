// The fight-quality program: runs the offline road (the client's practice fight) over seeds x
// packaged battle maps in worker processes and prints, per map, how the fighters' bodies, the
// ground, the bots and the outcomes behave, with a verdict per goal. It measures, so it is a
// benchmark program rather than a test; it is too long for the test script.
//
//   fight_quality_bench [--seeds 1-200] [--maps flat_arena,platforms] [--physics-threads 1]
//                       [--jobs 8] [--frames 9000] [--no-road-bench]
//
// Engine statics allow one fight per process at a time, so each worker process runs fights one
// after another, taking the next from a counter in shared memory and writing its result into that
// fight's slot; the parent prints the slots in their fixed order, so the figures are the same for
// any number of workers. Speed aside: so are the allocations, but for a few more or fewer where a
// process-wide room grows once in whichever worker first needs it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/client/practice_scene.h"
#include "bench/support/counting_alloc.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_system.h"
#include "characters/bots/bot_arena.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "foundation/config/const.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/prefs/player_prefs.h"
#include "tools/command_line/command_line.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Part = PlayerRigidbodiesRoot::Type;

constexpr double kFrameTime = 1.0 / 60.0;
constexpr int kSeats = 4;
constexpr int kParts = Part::Max;
constexpr const char* kPartNames[kParts] = {"H",  "N", "AL",  "EL", "HL", "AR", "ER",
                                            "HR", "T", "Hip", "LL", "KL", "LR", "KR"};
constexpr const char* kSeatNames[kSeats + 1] = {"nobody", "Player1", "Bot2", "Bot3", "Bot4"};
// Allocations count from here on (the first 2 s build and warm what the fight uses).
constexpr int kWarmFrames = 2 * 60;
// Joints are built at the first physics step: the probes start once every fighter has had a few.
constexpr int kProbeFrom = 10;
// Stuck at the frame limit: a living fighter whose hip moved less than this over the last 10 s.
constexpr float kStuckMove = 0.5f;
constexpr int kHipRing = 11;  // hip positions once a second
// Slow motion: a fighter standing alone, 2 s at normal speed, then 5 s of frames at this scale.
constexpr float kSlowScale = 0.3f;
constexpr int kSlowFrames = 300;

// Where a worst case happened: seat (from 1), a body part or joint (its two parts), game time.
struct Where {
  int seed = 0;
  int8_t seat = 0, a = -1, b = -1;
  float at = 0;
};

// What the probes count over a fight, and over a map's fights when merged.
struct Figures {
  long frames = 0;
  int knockOuts = 0, fullHpKnockOuts = 0;
  long jointFrames = 0, jointOver5cm = 0, jointOver20cm = 0;
  float maxGap = 0;
  Where maxGapAt;
  long bodyFrames = 0;
  float maxHipDistance = 0, maxExcess = 0;
  Where maxExcessAt;
  long insideFrames = 0;
  int insideRuns = 0, insideFights = 0, longestInside = 0;
  int uncheckedPieces = 0;  // solid pieces of shapes the inside test does not know
  Where longestInsideAt;
  long thinkingFrames = 0, inertFrames = 0;
  int longestInert = 0;
  Where longestInertAt;

  void Merge(const Figures& o) {
    frames += o.frames;
    knockOuts += o.knockOuts;
    fullHpKnockOuts += o.fullHpKnockOuts;
    jointFrames += o.jointFrames;
    jointOver5cm += o.jointOver5cm;
    jointOver20cm += o.jointOver20cm;
    if (o.maxGap > maxGap) maxGap = o.maxGap, maxGapAt = o.maxGapAt;
    bodyFrames += o.bodyFrames;
    maxHipDistance = std::max(maxHipDistance, o.maxHipDistance);
    if (o.maxExcess > maxExcess) maxExcess = o.maxExcess, maxExcessAt = o.maxExcessAt;
    insideFrames += o.insideFrames;
    insideRuns += o.insideRuns;
    insideFights += o.insideFights;
    uncheckedPieces = std::max(uncheckedPieces, o.uncheckedPieces);
    if (o.longestInside > longestInside) longestInside = o.longestInside, longestInsideAt = o.longestInsideAt;
    thinkingFrames += o.thinkingFrames;
    inertFrames += o.inertFrames;
    if (o.longestInert > longestInert) longestInert = o.longestInert, longestInertAt = o.longestInertAt;
  }
};

// One fight's result, written by a worker into shared memory.
struct FightResult {
  std::atomic<int> state{0};  // 0 not run, 1 running, 2 done
  bool hitLimit = false, stuckAtLimit = false;
  int winnerSeat = 0;
  uint64_t hash = 0;
  int errors = 0;
  double simSeconds = 0, wallSeconds = 0;
  long allocs = 0, steadyFrames = 0;
  Figures fig;
};

struct SlowResult {
  std::atomic<int> state{0};
  int frames = 0, upright = 0;
};

// The memory the workers share with the parent: this, then one result per fight.
struct Shared {
  std::atomic<int> next{0};
  SlowResult slow;
  // A fighter's stretched chain lengths from the hip, as the first prepared fighter gave them.
  std::atomic<int> chainsKnown{0};
  float chains[kParts] = {};
  FightResult* fights = nullptr;

  static size_t Bytes(int fights) { return sizeof(Shared) + sizeof(FightResult) * size_t(fights); }
  // Builds the record and the results in `mem` (Bytes(fights) long).
  static Shared* Make(void* mem, int fights) {
    static_assert(sizeof(Shared) % alignof(FightResult) == 0);
    auto* s = new (mem) Shared;
    s->fights = reinterpret_cast<FightResult*>(static_cast<char*>(mem) + sizeof(Shared));
    for (int i = 0; i < fights; ++i) new (&s->fights[i]) FightResult;
    return s;
  }
};

// 64-bit FNV-1a.
uint64_t Hash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A fresh engine for one run in this worker, its data files in `dataDir`.
void StartEngine(rt::ManualClock& clock, const fs::path& dataDir, int physicsThreads) {
  rt::Statics::ResetAll();
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  rt::Application::SetPersistentDataPath(dataDir.string());
  rt::PlayerPrefs::SetFilePath((dataDir / "prefs.dat").string());
  rt::Physics::SetWorkerThreads(physicsThreads);
}

void StopEngine() {
  rt::Statics::ResetAll();
  rt::Time::SetClock(nullptr);
}

// What the probes follow of one fighter. Fixed arrays: probing allocates nothing per frame.
struct FighterProbe {
  struct Link {
    rt::Ref<rt::Joint> joint;
    int8_t a = -1, b = -1;  // the joint's body and its connected body, as parts
  };
  rt::Ref<PlayerRootScript> hub;
  rt::Ref<SimpleAI2> driver;
  std::array<rt::Ref<rt::Rigidbody>, kParts> bodies;
  std::array<Link, 2 * kParts> links;
  int linkCount = 0;
  // The length from the hip's centre to each part's centre along the joint chain held straight.
  std::array<float, kParts> chain{};
  std::array<int, kParts> insideRun{};
  std::array<float, kParts> insideFrom{};
  std::array<rt::Vector3, kHipRing> hips{};
  int hipCount = 0;
  bool prepared = false, out = false;
  float lastHp = 0, fullHp = 0;
  int inertRun = 0;
  float inertFrom = 0;
};

int PartOf(const FighterProbe& f, const rt::Rigidbody* rb) {
  for (int i = 0; i < kParts; ++i)
    if (rb && f.bodies[size_t(i)].get() == rb) return i;
  return -1;
}

Shared* g_shared = nullptr;

// The fighter's own joints (both ends among its parts) and, from their anchors, each part's
// straight chain length from the hip: hip centre to the first anchor, anchor to anchor across each
// part on the way, the last anchor to the part's centre.
void Prepare(FighterProbe& f, PlayerRootScript* p) {
  f.hub = p;
  f.prepared = true;
  f.driver = p->GetComponent<SimpleAI2>();
  for (int i = 0; i < kParts; ++i) f.bodies[size_t(i)] = p->GetRigidbody(i);
  f.fullHp = p->health ? p->health->fullHp : 0;
  f.lastHp = p->health ? p->health->hp() : 0;
  struct Edge {
    int a, b;
    rt::Vector3 onA, onB;  // the anchor on each, in the world
  };
  std::vector<Edge> edges;
  for (rt::Joint* j : p->GetComponentsInChildren<rt::Joint>(true)) {
    const int a = PartOf(f, j->GetComponent<rt::Rigidbody>()), b = PartOf(f, j->connectedBody());
    if (a < 0 || b < 0 || f.linkCount >= int(f.links.size())) continue;
    f.links[size_t(f.linkCount++)] = {j, int8_t(a), int8_t(b)};
    edges.push_back({a, b, j->transform()->TransformPoint(j->anchor()),
                     f.bodies[size_t(b)]->transform()->TransformPoint(j->connectedAnchor())});
  }
  // Breadth first from the hip: `entry` is where a part hangs on its parent, `reach` the chain
  // length from the hip's centre to that point.
  std::array<bool, kParts> seen{};
  std::array<rt::Vector3, kParts> entry{};
  std::array<float, kParts> reach{};
  f.chain.fill(-1);
  std::vector<int> queue = {Part::Hip};
  seen[Part::Hip] = true;
  f.chain[Part::Hip] = 0;
  rt::Rigidbody* hip = f.bodies[Part::Hip].get();
  if (!hip) return;
  entry[Part::Hip] = hip->position();
  for (size_t q = 0; q < queue.size(); ++q) {
    const int at = queue[q];
    for (const Edge& e : edges) {
      const bool fromA = e.a == at;
      if (!fromA && e.b != at) continue;
      const int next = fromA ? e.b : e.a;
      if (seen[size_t(next)] || !f.bodies[size_t(next)]) continue;
      const rt::Vector3 leave = fromA ? e.onA : e.onB, arrive = fromA ? e.onB : e.onA;
      seen[size_t(next)] = true;
      reach[size_t(next)] = reach[size_t(at)] + (leave - entry[size_t(at)]).magnitude();
      entry[size_t(next)] = arrive;
      f.chain[size_t(next)] = reach[size_t(next)] + (f.bodies[size_t(next)]->position() - arrive).magnitude();
      queue.push_back(next);
    }
  }
  if (g_shared && g_shared->chainsKnown.exchange(1) == 0) std::copy(f.chain.begin(), f.chain.end(), g_shared->chains);
}

// The point lies inside the collider's shape. Worked out here rather than through a physics
// query: a query brings the world's broad phase up to date first, and running one after every
// frame changes the order of later contacts, so the probed fight would no longer be the client's.
// Only boxes, spheres and capsules (all the level pieces are boxes); false for any other shape.
bool PointInside(const rt::Collider* c, const rt::Vector3& p) {
  const rt::Transform* t = c->transform();
  const rt::Vector3 local = t->InverseTransformPoint(p);
  if (const auto* box = dynamic_cast<const rt::BoxCollider*>(c)) {
    const rt::Vector3 d = local - box->center(), half = box->size() * 0.5f;
    return std::fabs(d.x) < std::fabs(half.x) && std::fabs(d.y) < std::fabs(half.y) &&
           std::fabs(d.z) < std::fabs(half.z);
  }
  // Round shapes in the world, their radius scaled by the largest axis as the engine does.
  const rt::Vector3 scale = t->lossyScale();
  const float most = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  if (const auto* sphere = dynamic_cast<const rt::SphereCollider*>(c))
    return (p - t->TransformPoint(sphere->center())).magnitude() < sphere->radius() * most;
  if (const auto* capsule = dynamic_cast<const rt::CapsuleCollider*>(c)) {
    rt::Vector3 axis;
    axis[capsule->direction()] = 1;
    const float r = capsule->radius() * most;
    const float half = std::max(0.0f, capsule->height() * std::fabs(scale[capsule->direction()]) / 2 - r);
    const rt::Vector3 mid = t->TransformPoint(capsule->center()), dir = t->TransformDirection(axis).normalized();
    const float along = std::clamp(rt::Vector3::Dot(p - mid, dir), -half, half);
    return (p - (mid + dir * along)).magnitude() < r;
  }
  return false;
}

// The solid pieces (static or moved by script, not triggers) there were when the probes started,
// and their world boxes this frame: a point is tested against a piece only inside its box.
struct Solids {
  std::array<rt::Ref<rt::Collider>, 128> pieces;
  std::array<rt::Bounds, 128> boxes;
  int count = 0, unchecked = 0;

  static bool Solid(const rt::Collider* c) {
    const rt::Rigidbody* rb = c->attachedRigidbody();
    constexpr int kPlayers = 20, kLastPlayer = 30;  // the characters' layers
    const int layer = c->gameObject()->layer();
    return !c->isTrigger() && (!rb || rb->isKinematic()) && (layer < kPlayers || layer > kLastPlayer);
  }
  void Find() {
    count = unchecked = 0;
    for (rt::Collider* c : rt::FindObjectsOfType<rt::Collider>()) {
      if (!Solid(c) || count >= int(pieces.size())) continue;
      const bool known = dynamic_cast<rt::BoxCollider*>(c) || dynamic_cast<rt::SphereCollider*>(c) ||
                         dynamic_cast<rt::CapsuleCollider*>(c);
      if (!known) ++unchecked;
      pieces[size_t(count++)] = c;
    }
  }
  void Update() {
    for (int i = 0; i < count; ++i)
      if (const rt::Collider* c = pieces[size_t(i)].get()) boxes[size_t(i)] = c->bounds();
  }
  bool Holds(const rt::Vector3& at) const {
    for (int i = 0; i < count; ++i) {
      const rt::Collider* c = pieces[size_t(i)].get();
      if (c && c->enabled() && c->gameObject()->activeInHierarchy() && boxes[size_t(i)].Contains(at) &&
          PointInside(c, at))
        return true;
    }
    return false;
  }
};

// A bot whose driver thinks this frame sits in a finished step-and-punch leaf of Idle: it does
// nothing until Idle draws another leaf.
bool Inert(const SimpleAI2& d) {
  AAIBehavior* b = d.aISystem->CurrentBehavior();
  if (!b || b->ID() != EBehavior::Idle) return false;
  const AAIBehavior* leaf = static_cast<AIBehaviorIdle*>(b)->CurrentBehavior();
  if (!leaf || (leaf->ID() != EBehavior::LeafAttackL && leaf->ID() != EBehavior::LeafAttackR)) return false;
  return !static_cast<const IdleLeafAttack*>(leaf)->m_isCountDown;
}

bool Thinking(const SimpleAI2* d, const PlayerRootScript* p) {
  return d && d->runAI && d->aISystem && p->info && !p->info->isNotAlive && d->aISystem->CurrentBehavior();
}

// After each frame: every living fighter's joints, parts and bot state.
void Probe(std::array<FighterProbe, kSeats>& fighters, Solids& solids, int seed, Figures& r) {
  solids.Update();
  const float t = rt::Time::time();
  for (int s = 0; s < kSeats; ++s) {
    FighterProbe& f = fighters[size_t(s)];
    PlayerRootScript* p = f.hub.get();
    if (f.out || !f.prepared) continue;
    if (BotArena::KnockedOut(p)) {
      f.out = true;
      ++r.knockOuts;
      if (f.fullHp > 0 && f.lastHp >= f.fullHp) ++r.fullHpKnockOuts;
      continue;
    }
    if (p->health) f.lastHp = p->health->hp();
    const auto where = [&](int a, int b) { return Where{seed, int8_t(s + 1), int8_t(a), int8_t(b), t}; };

    for (int i = 0; i < f.linkCount; ++i) {
      const FighterProbe::Link& l = f.links[size_t(i)];
      rt::Joint* j = l.joint.get();
      rt::Rigidbody* other = f.bodies[size_t(l.b)].get();
      if (!j || !other) continue;
      const float gap =
          (j->transform()->TransformPoint(j->anchor()) - other->transform()->TransformPoint(j->connectedAnchor()))
              .magnitude();
      ++r.jointFrames;
      r.jointOver5cm += gap > 0.05f;
      r.jointOver20cm += gap > 0.2f;
      if (gap > r.maxGap) {
        r.maxGap = gap;
        r.maxGapAt = where(l.a, l.b);
      }
    }

    const rt::Rigidbody* hip = f.bodies[Part::Hip].get();
    for (int i = 0; i < kParts; ++i) {
      const rt::Rigidbody* rb = f.bodies[size_t(i)].get();
      if (!rb) continue;
      const rt::Vector3 at = rb->position();
      ++r.bodyFrames;
      if (hip && f.chain[size_t(i)] >= 0) {
        const float d = (at - hip->position()).magnitude();
        r.maxHipDistance = std::max(r.maxHipDistance, d);
        if (d - f.chain[size_t(i)] > r.maxExcess) {
          r.maxExcess = d - f.chain[size_t(i)];
          r.maxExcessAt = where(i, -1);
        }
      }
      int& run = f.insideRun[size_t(i)];
      if (solids.Holds(at)) {
        ++r.insideFrames;
        if (r.insideFrames == 1) ++r.insideFights;
        if (run++ == 0) {
          ++r.insideRuns;
          f.insideFrom[size_t(i)] = t;
        }
        if (run > r.longestInside) {
          r.longestInside = run;
          r.longestInsideAt = Where{seed, int8_t(s + 1), int8_t(i), -1, f.insideFrom[size_t(i)]};
        }
      } else {
        run = 0;
      }
    }
    if (hip && rt::Time::frameCount() % 60 == 0) f.hips[size_t(f.hipCount++ % kHipRing)] = hip->position();

    if (Thinking(f.driver.get(), p)) {
      ++r.thinkingFrames;
      if (Inert(*f.driver)) {
        ++r.inertFrames;
        if (f.inertRun++ == 0) f.inertFrom = t;
        if (f.inertRun > r.longestInert) {
          r.longestInert = f.inertRun;
          r.longestInertAt = Where{seed, int8_t(s + 1), -1, -1, f.inertFrom};
        }
      } else {
        f.inertRun = 0;
      }
    }
  }
}

// At the frame limit: a living fighter with a part inside a solid piece, or whose hip has hardly
// moved in the last 10 s.
bool AnyStuck(const std::array<FighterProbe, kSeats>& fighters) {
  for (const FighterProbe& f : fighters) {
    if (f.out || !f.prepared || !f.hub) continue;
    for (int run : f.insideRun)
      if (run > 0) return true;
    if (f.hipCount >= kHipRing) {
      const rt::Vector3 now = f.hips[size_t((f.hipCount - 1) % kHipRing)], then = f.hips[size_t(f.hipCount % kHipRing)];
      if ((now - then).magnitude() < kStuckMove) return true;
    }
  }
  return false;
}

// The client's offline fight of `seed` on `map`, probed after every frame.
void RunFight(const std::string& map, int seed, int frameLimit, int physicsThreads, const fs::path& dataDir,
              int reportFd, FightResult& r) {
  rt::ManualClock clock;
  StartEngine(clock, dataDir, physicsThreads);
  int errors = 0;
  rt::LogEvents::AddGameThread([&](const std::string&, const std::string&, rt::LogType type) {
    if (type == rt::LogType::Error || type == rt::LogType::Exception || type == rt::LogType::Assert) ++errors;
  });
  practice::Register();
  if (!practice::SetMap(map)) {
    ++errors;
    StopEngine();
    r.errors = errors;
    return;
  }
  practice::SeedRun(clock, seed);
  rt::SceneManager::LoadScene("Practice");

  std::array<FighterProbe, kSeats> fighters{};
  Solids solids;
  double start = 0;
  long warm = 0;
  Clock::time_point t0;
  int f = 0;
  for (; f < frameLimit && !practice::Finished(); ++f) {
    rt::Engine::Tick(kFrameTime);
    if (f == 0) {
      // The scene is built on the first frame; the clock starts after it.
      start = rt::Time::timeAsDouble();
      t0 = Clock::now();
    }
    if (f + 1 == kProbeFrom) {
      for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>())
        if (p->info && p->info->id_in_room >= 1 && p->info->id_in_room <= kSeats)
          Prepare(fighters[size_t(p->info->id_in_room - 1)], p);
      solids.Find();
      r.fig.uncheckedPieces = solids.unchecked;
    }
    if (f + 1 == kWarmFrames) {
      warm = bench::AllocCount();
      bench::SampleAllocSites(true);
    }
    if (f + 1 >= kProbeFrom) Probe(fighters, solids, seed, r.fig);
  }
  const auto t1 = Clock::now();
  bench::SampleAllocSites(false);
  r.fig.frames = f;
  if (f >= kWarmFrames) {
    r.allocs = bench::AllocCount() - warm;
    r.steadyFrames = f - kWarmFrames;
  }
  r.simSeconds = rt::Time::timeAsDouble() - start;
  r.wallSeconds = std::chrono::duration<double>(t1 - t0).count();
  r.hitLimit = !practice::Finished();
  r.stuckAtLimit = r.hitLimit && AnyStuck(fighters);
  r.winnerSeat = practice::WinnerSeat();

  // The printed fight, as the client prints it after the run (its own summary line names the seed
  // and is left out), hashed.
  std::fflush(stdout);
  if (ftruncate(reportFd, 0) == 0 && lseek(reportFd, 0, SEEK_SET) == 0) {
    practice::Report();
    std::fflush(stdout);
    std::string text(size_t(std::max<off_t>(0, lseek(reportFd, 0, SEEK_END))), '\0');
    if (pread(reportFd, text.data(), text.size(), 0) == ssize_t(text.size()))
      r.hash = Hash(text) ^ Hash(std::to_string(f));
  }
  r.errors = errors;
  StopEngine();
}

// A fighter standing alone on a floor: 2 s at normal speed, then 5 s of frames at the knock-outs'
// slow motion; the frames with its head above its hip.
void RunSlowMotion(int physicsThreads, const fs::path& dataDir, SlowResult& r) {
  rt::ManualClock clock;
  StartEngine(clock, dataDir, physicsThreads);
  BotArena arena = BotArena::Build();
  PlayerRootScript* p = arena.AddFighter(1, 0, false);
  for (int i = 0; i < 120; ++i) rt::Engine::Tick(kFrameTime);
  rt::Time::SetTimeScale(kSlowScale);
  const rt::Rigidbody* head = p ? p->GetRigidbody(Part::H) : nullptr;
  const rt::Rigidbody* hip = p ? p->GetRigidbody(Part::Hip) : nullptr;
  for (int i = 0; i < kSlowFrames; ++i) {
    rt::Engine::Tick(kFrameTime);
    ++r.frames;
    if (head && hip && head->position().y > hip->position().y) ++r.upright;
  }
  StopEngine();
}

// The work of one worker process: fights by the shared counter, then the slow-motion scene if no
// other worker has taken it.
[[noreturn]] void Work(Shared& shared, const std::vector<std::string>& maps, int firstSeed, int seeds, int frameLimit,
                       int physicsThreads, const fs::path& dataDir, bool logs) {
  // The fights' reports go to a file of their own; engine logs go nowhere unless asked for.
  const int reportFd = memfd_create("fight_report", 0);
  if (reportFd < 0 || dup2(reportFd, STDOUT_FILENO) < 0) _exit(3);
  if (!logs && !std::getenv("BENCH_ALLOC_SITES")) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
  }
  const int fights = int(maps.size()) * seeds;
  for (;;) {
    const int i = shared.next.fetch_add(1);
    if (i < fights) {
      FightResult& r = shared.fights[i];
      r.state = 1;
      RunFight(maps[size_t(i / seeds)], firstSeed + i % seeds, frameLimit, physicsThreads, dataDir, reportFd, r);
      r.state = 2;
    } else if (i == fights) {
      shared.slow.state = 1;
      RunSlowMotion(physicsThreads, dataDir, shared.slow);
      shared.slow.state = 2;
    } else {
      break;
    }
  }
  std::fflush(stdout);
  // With BENCH_ALLOC_SITES set: where the steady frames of this worker's fights allocated.
  bench::PrintAllocSites();
  _exit(0);
}

// The packaged battle maps, read in a child process so that this one never starts an engine
// before it forks its workers.
std::optional<std::vector<std::string>> ListMaps() {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    rt::ManualClock clock;
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
    std::string list;
    if (rt::Application::CheckPackageFolder().empty())
      for (const std::string& m : practice::BattleMaps()) list += m + "\n";
    if (write(fds[1], list.data(), list.size()) != ssize_t(list.size())) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  std::vector<std::string> maps;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) maps.push_back(line);
  return maps;
}

// road_bench, next to this program, on `threads` physics threads: its simulated seconds per wall
// second, or nothing (it has no run for that count, or is not there).
std::optional<double> RoadBenchRate(int threads) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path road = self.parent_path() / "road_bench";
  if (ec || !fs::exists(road)) return std::nullopt;
  const std::string cmd =
      "'" + road.string() + "' --benchmark_filter='/physics_threads:" + std::to_string(threads) + "/' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  const size_t at = out.find("sim_s_per_wall_s=");
  if (at == std::string::npos) return std::nullopt;
  return std::strtod(out.c_str() + at + 17, nullptr);
}

std::string Format(const char* format, auto... args) {
  char line[512];
  std::snprintf(line, sizeof line, format, args...);
  return line;
}

std::string Describe(const Where& w) {
  std::string part = w.a < 0 ? "" : kPartNames[w.a];
  if (w.b >= 0) part += std::string("-") + kPartNames[w.b];
  return Format("seed %d, %s%s%s at %.2f s", w.seed, kSeatNames[w.seat], part.empty() ? "" : " ", part.c_str(), w.at);
}

double Share(long part, long whole) { return whole > 0 ? double(part) / double(whole) : 0; }

// One goal's verdict for the summary at the end.
struct Verdict {
  explicit Verdict(std::string g) : goal(std::move(g)) {}
  std::string goal;
  bool pass = true;
  std::string worst;  // the failing maps and figures
  void Check(bool ok, const std::string& what) {
    if (ok) return;
    pass = false;
    worst += (worst.empty() ? "" : "; ") + what;
  }
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "The fight-quality program: the offline road over seeds and packaged battle maps, with a verdict per goal.",
      "fight_quality_bench"};
  cmdline::Prepare(app);
  std::string seedsText = "1-200";
  std::vector<std::string> maps;
  int physicsThreads = 1;
  int jobs = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  int frameLimit = 9000;
  bool noRoadBench = false, logs = false;
  app.add_option("--seeds", seedsText, "seeds to run, A-B or A")->type_name("A-B");
  app.add_option("--maps", maps, "packaged battle maps, comma-separated")
      ->delimiter(',')
      ->type_name("NAME,...")
      ->default_str("every one");
  app.add_option("--physics-threads", physicsThreads, "physics worker threads of each fight")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, 64));
  app.add_option("--jobs", jobs, "worker processes")->type_name("N")->check(cmdline::WholeNumber(1, 256));
  app.add_option("--frames", frameLimit, "frame limit of a fight (the client's own)")
      ->type_name("N")
      ->check(cmdline::WholeNumber(1, 1000000));
  app.add_flag("--no-road-bench", noRoadBench, "skip running road_bench afterwards for the speed comparison");
  app.add_flag("--logs", logs, "let the fights' engine logs through to stderr");
  if (auto code = cmdline::Parse(app, argc, argv)) return *code;

  int firstSeed = 0, lastSeed = 0;
  {
    char dash = 0;
    std::istringstream in(seedsText);
    in >> firstSeed;
    if (!(in >> dash))
      lastSeed = firstSeed;
    else if (dash != '-' || !(in >> lastSeed))
      firstSeed = lastSeed = -1;
    std::string rest;
    if (in >> rest || !in.eof() || firstSeed < 0 || lastSeed < firstSeed) {
      std::fprintf(stderr, "fight_quality: --seeds: '%s' is not A-B with 0 <= A <= B\n", seedsText.c_str());
      return 2;
    }
  }
  const int seeds = lastSeed - firstSeed + 1;

  const std::optional<std::vector<std::string>> known = ListMaps();
  if (!known || known->empty()) {
    std::fprintf(stderr, "fight_quality: cannot read the packaged battle maps (is the package built?)\n");
    return 1;
  }
  std::string knownList;
  for (const std::string& m : *known) knownList += (knownList.empty() ? "" : ", ") + m;
  if (maps.empty()) maps = *known;
  for (const std::string& m : maps)
    if (std::find(known->begin(), known->end(), m) == known->end()) {
      std::fprintf(stderr, "fight_quality: --maps: no battle map '%s'; the maps: %s\n", m.c_str(), knownList.c_str());
      return 2;
    }

  const int fights = int(maps.size()) * seeds;
  const size_t bytes = Shared::Bytes(fights);
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    std::perror("fight_quality: mmap");
    return 1;
  }
  Shared& shared = *Shared::Make(mem, fights);
  g_shared = &shared;

  std::printf(
      "fight_quality: seeds %d-%d on %s, frame limit %d, %d physics thread%s per fight, %d worker process%s\n",
      firstSeed, lastSeed,
      [&] {
        std::string s;
        for (const std::string& m : maps) s += (s.empty() ? "" : ", ") + m;
        return s;
      }()
          .c_str(),
      frameLimit, physicsThreads, physicsThreads == 1 ? "" : "s", jobs, jobs == 1 ? "" : "es");
  std::fflush(stdout);
  const auto began = Clock::now();
  const fs::path dataRoot = fs::temp_directory_path() / ("fight_quality_" + std::to_string(::getpid()));
  std::vector<pid_t> workers;
  for (int w = 0; w < std::min(jobs, fights + 1); ++w) {
    const fs::path dataDir = dataRoot / std::to_string(w);
    fs::create_directories(dataDir);
    const pid_t pid = fork();
    if (pid == 0) Work(shared, maps, firstSeed, seeds, frameLimit, physicsThreads, dataDir, logs);
    if (pid > 0) workers.push_back(pid);
  }
  // road_bench runs beside the workers, under the same load, once they are all started (a fork
  // while another thread runs could copy a held lock).
  std::optional<double> roadRate;
  std::thread road;
  if (!noRoadBench) road = std::thread([&] { roadRate = RoadBenchRate(physicsThreads); });
  int crashedWorkers = 0;
  for (pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    crashedWorkers += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  const double took = std::chrono::duration<double>(Clock::now() - began).count();
  if (road.joinable()) road.join();
  std::error_code ec;
  fs::remove_all(dataRoot, ec);

  Verdict gap{"stretch: joint anchor gaps under 0.05 m in 99.9% of joint-frames, never over 0.2 m"};
  Verdict chain{"stretch: no part farther from the hip than its stretched chain + 0.1 m"};
  Verdict ground{"ground: no living part centre inside a solid piece for more than 5 frames running"};
  Verdict limit{"ground: no fight at the frame limit with a fighter stuck"};
  Verdict footing{"footing: knock-outs at full hp under 2% on the arena, under 5% elsewhere"};
  Verdict inert{"bots: inert bot frames under 1%"};
  Verdict seats{"bots: on every map no seat wins more than 40% of the seeds"};
  Verdict distinct{"seeds: every seed a fight of its own"};
  Verdict crashes{"runs: every fight ran to its end"};
  double sim = 0, wall = 0;
  long allocs = 0, steady = 0;
  int errorFights = 0;
  for (size_t m = 0; m < maps.size(); ++m) {
    Figures total;
    int ran = 0, limits = 0, stuck = 0, errors = 0;
    std::array<int, kSeats + 1> wins{};
    std::set<uint64_t> outcomes;
    std::string limitSeeds, unfinished;
    for (int k = 0; k < seeds; ++k) {
      const FightResult& r = shared.fights[m * size_t(seeds) + size_t(k)];
      if (r.state != 2) {
        unfinished += (unfinished.empty() ? "" : ", ") + std::to_string(firstSeed + k);
        continue;
      }
      ++ran;
      errors += r.errors > 0;
      limits += r.hitLimit;
      stuck += r.stuckAtLimit;
      if (r.hitLimit)
        limitSeeds +=
            (limitSeeds.empty() ? "" : ", ") + std::to_string(firstSeed + k) + (r.stuckAtLimit ? " (stuck)" : "");
      ++wins[size_t(std::clamp(r.winnerSeat, 0, kSeats))];
      outcomes.insert(r.hash);
      sim += r.simSeconds;
      wall += r.wallSeconds;
      allocs += r.allocs;
      steady += r.steadyFrames;
      total.Merge(r.fig);
    }
    errorFights += errors;
    const std::string& name = maps[m];
    const bool arena = name == "flat_arena";
    std::printf("\nmap %s: %d fight%s, %ld frames\n", name.c_str(), ran, ran == 1 ? "" : "s", total.frames);
    const double over5 = Share(total.jointOver5cm, total.jointFrames),
                 over20 = Share(total.jointOver20cm, total.jointFrames);
    std::printf(
        "  joint anchor gap         largest %.3f m%s; over 0.05 m in %.3f%% of %ld joint-frames, over 0.2 m in %.3f%%\n",
        total.maxGap, total.maxGap > 0 ? (" (" + Describe(total.maxGapAt) + ")").c_str() : "", 100 * over5,
        total.jointFrames, 100 * over20);
    std::printf("  part to hip              largest %.2f m; worst excess over the stretched chain %.3f m%s\n",
                total.maxHipDistance, total.maxExcess,
                total.maxExcess > 0 ? (" (" + Describe(total.maxExcessAt) + ")").c_str() : "");
    std::printf("  inside a solid piece     %ld part-frames, %d stretches in %d fights; longest %d frames%s\n",
                total.insideFrames, total.insideRuns, total.insideFights, total.longestInside,
                total.longestInside > 0 ? (" (" + Describe(total.longestInsideAt) + ", from then)").c_str() : "");
    std::printf("  frame limit              %d fights%s%s%s, %d with a fighter stuck\n", limits,
                limits ? " (seeds " : "", limitSeeds.c_str(), limits ? ")" : "", stuck);
    const double fullHp = Share(total.fullHpKnockOuts, total.knockOuts);
    std::printf("  knock-outs at full hp    %d of %d (%.1f%%)\n", total.fullHpKnockOuts, total.knockOuts, 100 * fullHp);
    std::printf("  distinct outcomes        %zu of %d\n", outcomes.size(), ran);
    std::printf("  winners by seat          Player1 %d, Bot2 %d, Bot3 %d, Bot4 %d, nobody or no winner %d\n", wins[1],
                wins[2], wins[3], wins[4], wins[0]);
    const double inertShare = Share(total.inertFrames, total.thinkingFrames);
    std::printf("  inert bot frames         %.2f%% of %ld thinking bot-frames; longest %d frames (%.2f s)%s\n",
                100 * inertShare, total.thinkingFrames, total.longestInert, total.longestInert * kFrameTime,
                total.longestInert > 0 ? (" (" + Describe(total.longestInertAt) + ")").c_str() : "");
    if (total.uncheckedPieces)
      std::printf("  (%d solid pieces of other shapes than boxes, spheres and capsules were not looked into)\n",
                  total.uncheckedPieces);
    if (errors) std::printf("  fights that logged errors %d\n", errors);
    if (!unfinished.empty())
      std::printf("  fights that did not finish (worker crashed): seeds %s\n", unfinished.c_str());

    gap.Check(over5 <= 0.001 && total.maxGap <= 0.2f,
              Format("%s %.3f%% over 0.05 m, largest %.2f m", name.c_str(), 100 * over5, total.maxGap));
    chain.Check(total.maxExcess <= 0.1f, Format("%s %.2f m over", name.c_str(), total.maxExcess));
    ground.Check(total.longestInside <= 5, Format("%s %d frames", name.c_str(), total.longestInside));
    limit.Check(stuck == 0, Format("%s %d fights", name.c_str(), stuck));
    footing.Check(fullHp < (arena ? 0.02 : 0.05), Format("%s %.1f%%", name.c_str(), 100 * fullHp));
    inert.Check(inertShare < 0.01, Format("%s %.2f%%", name.c_str(), 100 * inertShare));
    const int most = *std::max_element(wins.begin() + 1, wins.end());
    seats.Check(ran == 0 || most <= ran * 0.4, Format("%s %d of %d", name.c_str(), most, ran));
    distinct.Check(int(outcomes.size()) == ran, Format("%s %zu of %d", name.c_str(), outcomes.size(), ran));
    crashes.Check(unfinished.empty(), Format("%s seeds %s", name.c_str(), unfinished.c_str()));
  }

  const SlowResult& slow = shared.slow;
  const double upright = Share(slow.upright, slow.frames);
  std::printf("\nslow motion: a fighter standing through %d frames at time scale %.1f: head above hip in %d (%.1f%%)\n",
              kSlowFrames, kSlowScale, slow.upright, 100 * upright);
  Verdict slowGoal{"slow motion: upright in at least 95% of the frames"};
  slowGoal.Check(slow.state == 2 && upright >= 0.95, Format("%.1f%%", 100 * upright));

  if (shared.chainsKnown) {
    std::printf("stretched chains from the hip (m):");
    for (int i = 0; i < kParts; ++i) std::printf(" %s %.3f", kPartNames[i], shared.chains[i]);
    std::printf("\n");
  }
  const double rate = wall > 0 ? sim / wall : 0;
  const double perFrame = steady > 0 ? double(allocs) / double(steady) : 0;
  std::printf(
      "speed: %.1f simulated s per wall s in the fights (probes included, %d physics thread%s, %d worker%s side "
      "by side); %ld allocations in %ld frames after each fight's first 2 s (%.5f per frame); %.1f s in all\n",
      rate, physicsThreads, physicsThreads == 1 ? "" : "s", jobs, jobs == 1 ? "" : "s", allocs, steady, perFrame, took);
  Verdict speed{"speed: per simulated second at least as fast as road_bench beside it, same physics threads"};
  Verdict quiet{"speed: 0 allocations per frame in steady state"};
  quiet.Check(allocs == 0, Format("%ld allocations in %ld frames", allocs, steady));
  if (!noRoadBench) {
    if (roadRate) {
      std::printf("road_bench beside it (%d physics thread%s): %.1f simulated s per wall s\n", physicsThreads,
                  physicsThreads == 1 ? "" : "s", *roadRate);
      speed.Check(rate >= *roadRate, Format("%.1f against %.1f", rate, *roadRate));
    } else {
      speed.Check(false, "no road_bench figure for this physics thread count (it runs 1 and 4)");
    }
  }
  if (errorFights) std::printf("fights that logged errors: %d\n", errorFights);
  crashes.Check(crashedWorkers == 0, Format("%d worker processes failed", crashedWorkers));

  std::printf("\ngoals\n");
  std::vector<const Verdict*> all = {&gap,   &chain, &ground,   &limit,    &footing,
                                     &inert, &seats, &distinct, &slowGoal, &quiet};
  if (!noRoadBench) all.push_back(&speed);
  all.push_back(&crashes);
  int failed = 0;
  for (const Verdict* v : all) {
    failed += !v->pass;
    std::printf("  %-4s %s%s%s\n", v->pass ? "pass" : "FAIL", v->goal.c_str(), v->pass ? "" : ": ", v->worst.c_str());
  }
  std::printf("%d of %zu goals met\n", int(all.size()) - failed, all.size());
  munmap(mem, bytes);
  return 0;
}
