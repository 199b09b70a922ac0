// The practice fight in this process over many seeds: knock-backs keep the fighters in the side-on
// plane, so nobody falls off the side of the map's 20-deep floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "apps/client/practice_scene.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/rt_engine.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace {

// The floor of the practice map reaches 10 units either side of x = 0.
constexpr float kFloorHalfDepth = 10;
using Part = PlayerRigidbodiesRoot::Type;

struct Depth {
  float hip = 0;   // largest |x| of a hip
  float part = 0;  // largest |x| of any body part
  float seconds = 0;
  bool finished = false;
};

// A fresh engine on `clock` with the practice fight of `seed` loading, its preferences and map
// store in `dir`.
void StartFight(rt::ManualClock& clock, const std::filesystem::path& dir, int seed) {
  rt::Statics::ResetAll();
  rt::Time::SetClock(&clock);
  rt::Engine::Init();
  rt::PlayerPrefs::SetFilePath((dir / "prefs.dat").string());
  rt::Application::SetPersistentDataPath(dir.string());
  practice::Register();
  practice::SeedRun(clock, seed);
  rt::SceneManager::LoadScene("Practice");
}

void EndFight() {
  rt::Statics::ResetAll();
  rt::Time::SetClock(nullptr);
}

Depth RunFight(int seed, const std::filesystem::path& dir) {
  rt::ManualClock clock;
  StartFight(clock, dir, seed);
  Depth d;
  int f = 0;
  for (; f < 150 * 60 && !practice::Finished(); ++f) {
    rt::Engine::Tick(1.0 / 60.0);
    for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) {
      for (int part = 0; part < Part::Max; ++part) {
        rt::Rigidbody* rb = p->GetRigidbody(part);
        if (!rb) continue;
        const float x = std::fabs(rb->position().x);
        d.part = std::max(d.part, x);
        if (part == Part::Hip) d.hip = std::max(d.hip, x);
      }
    }
  }
  d.seconds = f / 60.0f;
  d.finished = practice::Finished();
  EndFight();
  return d;
}

TEST(PracticeFight, KnockBacksKeepTheFightersOnTheFloorsDepth) {
  const testsupport::TempDir dir("practice_fight");
  for (int seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Depth d = RunFight(seed, dir.path());
    EXPECT_TRUE(d.finished) << "no knock-out in " << d.seconds << " s";
    EXPECT_LT(d.hip, 0.01f);
    // A limb flung by a punch stretches its joints for a moment, but stays well over the floor.
    EXPECT_LT(d.part, kFloorHalfDepth / 2);
  }
}

// The last fighters can go out on one frame: the fight ends with nobody left, and says so.
TEST(PracticeFight, FightersGoingOutOnOneFrameLeaveNobody) {
  const testsupport::TempDir dir("practice_fight");
  rt::ManualClock clock;
  StartFight(clock, dir.path(), 1);
  for (int f = 0; f < 30; ++f) rt::Engine::Tick(1.0 / 60.0);
  ASSERT_FALSE(practice::Finished());
  int fighters = 0;
  for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>())
    if (p->info) {
      p->info->isNotAlive = true;
      ++fighters;
    }
  ASSERT_EQ(fighters, 4);
  rt::Engine::Tick(1.0 / 60.0);
  EXPECT_TRUE(practice::Finished());
  testing::internal::CaptureStdout();
  practice::Report();
  const std::string out = testing::internal::GetCapturedStdout();
  EndFight();
  EXPECT_NE(out.find("practice: nobody is left, at 0.52 s\n"), std::string::npos) << out;
  EXPECT_NE(out.find("practice: Bot4 was knocked out at 0.52 s by the arena, round text \"\" (missed by the kill "
                     "handling), left: nobody\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("is the last one left"), std::string::npos) << out;
}

// Whoever is left standing is the winner, by seat; nobody before the end.
TEST(PracticeFight, TheWinnerIsTheSeatLeftStanding) {
  const testsupport::TempDir dir("practice_fight");
  for (int left = 1; left <= 4; ++left) {
    SCOPED_TRACE("seat " + std::to_string(left) + " left");
    rt::ManualClock clock;
    StartFight(clock, dir.path(), 1);
    for (int f = 0; f < 30; ++f) rt::Engine::Tick(1.0 / 60.0);
    EXPECT_EQ(practice::WinnerSeat(), 0);
    std::string name;
    for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) {
      ASSERT_TRUE(p->info);
      if (p->info->id_in_room == left)
        name = p->info->base_info_name;
      else
        p->info->isNotAlive = true;
    }
    rt::Engine::Tick(1.0 / 60.0);
    EXPECT_TRUE(practice::Finished());
    EXPECT_EQ(practice::WinnerSeat(), left);
    testing::internal::CaptureStdout();
    practice::Report();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("practice: " + name + " is the last one left"), std::string::npos) << out;
    EndFight();
  }
}

}  // namespace
