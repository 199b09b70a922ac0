#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/runtime/physics/physics_fixture.h"

extern char** environ;

namespace physicstest {
using namespace rt;

namespace {
// A small pile of boxes and capsules jointed in a chain, pushed every step; returns the raw bits of
// every final position and rotation.
std::vector<uint32_t> RunScene() {
  PhysicsTest::Ground();
  std::vector<Rigidbody*> bodies = PhysicsTest::JointedChain({0, 1, 0});
  for (int s = 0; s < 300; ++s) {
    for (size_t i = 0; i < bodies.size(); ++i) {
      bodies[i]->AddForce({0, 0, (s % 50 < 25 ? 3.f : -3.f) * float(i + 1)}, ForceMode::Acceleration);
      bodies[i]->AddTorque({0.3f, 0, 0.1f * float(i)});
    }
    rt::Engine::Run(1, 0.02);
  }
  // The run did move things (a scene at rest would pass any comparison).
  EXPECT_GT(Vector3::Distance(bodies.back()->position(), {0.5f, 5.5f, 0.25f}), 0.5f);
  std::vector<uint32_t> bits;
  for (Rigidbody* rb : bodies) {
    Vector3 p = rb->position();
    Quaternion q = rb->rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      bits.push_back(u);
    }
  }
  return bits;
}
}  // namespace

TEST_F(PhysicsTest, SameSceneInTwoFreshWorldsGivesBitIdenticalPoses) {
  auto first = RunScene();
  Statics::ResetAll();
  Time::SetClock(&clock);
  Engine::Init();
  auto second = RunScene();
  EXPECT_EQ(first, second);
}

}  // namespace physicstest

namespace physicstest {
namespace {
// Set in the child process: where it writes the bits of its run.
constexpr const char* kChildOutput = "RT_PHYSICS_DETERMINISM_OUT";
}  // namespace

// The other half of the cross-process check; on its own it has nothing to compare with.
TEST_F(PhysicsTest, SceneRunForAnotherProcess) {
  const char* out = std::getenv(kChildOutput);
  if (!out) GTEST_SKIP() << "run by SameSceneInAnotherProcessGivesBitIdenticalPoses";
  std::ofstream f(out);
  for (uint32_t u : RunScene()) f << u << '\n';
  ASSERT_TRUE(f.good());
}

// A fresh process has its own address layout and heap: poses must not depend on either.
TEST_F(PhysicsTest, SameSceneInAnotherProcessGivesBitIdenticalPoses) {
  ASSERT_EQ(std::getenv(kChildOutput), nullptr);
  auto here = RunScene();

  char path[] = "/tmp/rt_physics_determinism_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string filter = "--gtest_filter=PhysicsTest.SceneRunForAnotherProcess";
  std::string var = kChildOutput;
  var += "=";
  var += path;
  char* argv[] = {const_cast<char*>("rt_physics_tests"), filter.data(), nullptr};
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(var.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child run failed";

  std::vector<uint32_t> there;
  std::ifstream f(path);
  for (uint32_t u; f >> u;) there.push_back(u);
  std::remove(path);
  ASSERT_EQ(there.size(), here.size()) << "the child wrote no complete run";
  EXPECT_EQ(here, there);
}

}  // namespace physicstest
