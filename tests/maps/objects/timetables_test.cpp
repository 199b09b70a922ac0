/*
 * Runs timed map objects frame by frame, at 60 frames to the second, and checks at which frame
 * they switch. A lamp timetable and a swinging arm first run as the host while their messages are
 * recorded; after a restart the same object is built as a client and fed the recording. What each
 * frame shows is then compared, with the client one frame behind. The remaining tests cover
 * destruction, a blinking list, reading angles back and a jaw that runs without going online.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "maps/objects/map_object_active.h"
#include "maps/objects/rotate_cmd_with_angle.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/math/quaternion.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using leveltest::MapCommand;
using leveltest::MapCommands;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class TimetablesTest : public leveltest::LevelObjectTest {
 protected:
  // Three steps, each showing its own lamp and hiding the others; step 1 lasts 0.01 s.
  MapObjectActive* Timetable(bool loop, std::vector<rt::GameObject*>& lamps) {
    lamps.clear();
    for (int i = 0; i < 3; ++i) lamps.push_back(rt::GameObject::Create("lamp" + std::to_string(i)));
    auto* go = rt::GameObject::Create("timetable");
    // Activation waits until the fields and the step list are filled in, so the component does not
    // start on an empty timetable.
    go->SetActive(false);
    auto* t = go->AddComponent<MapObjectActive>();
    t->id = 6;
    t->startTime = 1;
    t->isLoop = loop;
    // The 0.01 s of step 1 is shorter than a frame (about 0.0167 s), so steps 1 and 2 fall in the
    // same frame.
    const float times[] = {1, 0.01f, 0.5f};
    for (int i = 0; i < 3; ++i) {
      ObjectActiveData_1 step;
      step.time = times[i];
      ObjectActiveData_0 on, off;
      on.isActive = true;
      // The null entry checks that a step copes with an empty slot in its object list.
      on.gameObjects = {lamps[size_t(i)], nullptr};
      for (int j = 0; j < 3; ++j)
        if (j != i) off.gameObjects.emplace_back(lamps[size_t(j)]);
      step.mObjectActiveData_0s = {off, on};
      t->mObjectActiveData_1s.push_back(step);
    }
    go->SetActive(true);
    if (room) room->AddSyncMapObject(t);
    return t;
  }
  // Gives the index of the one lit lamp, -1 when none is lit and -2 when two or more are, so an
  // overlap cannot pass for a valid step.
  static int Lit(const std::vector<rt::GameObject*>& lamps) {
    int lit = -1;
    for (size_t i = 0; i < lamps.size(); ++i)
      if (lamps[i]->activeSelf()) lit = lit == -1 ? int(i) : -2;
    return lit;
  }
  RotateCmdWithAngle* Arm() {
    auto* go = rt::GameObject::Create("arm");
    go->SetActive(false);
    auto* arm = go->AddComponent<RotateCmdWithAngle>();
    arm->id = 7;
    arm->minAngel = -30;
    arm->maxAngel = 30;
    arm->rotateSpeed = 4;
    go->transform()->SetEulerAngles({0, 270, 0});
    go->SetActive(true);
    arm->IsActive = true;
    if (room) room->AddSyncMapObject(arm);
    return arm;
  }
};

TEST_F(TimetablesTest, TheHostPacesTheStepsAndAReplayedClientShowsTheSame) {
  for (bool loop : {true, false}) {
    Online(true);
    std::vector<rt::GameObject*> lamps;
    Timetable(loop, lamps);
    std::vector<int> host;
    const leveltest::Recording sent = RecordFrames(60 * 5, [&](size_t) { host.push_back(Lit(lamps)); });
    // Step 0 at 1 s, step 1 at 2 s with step 2 at once after it, then back to 0 at 2.5 s; without
    // the loop the step past the last is sent once and nothing follows.
    std::vector<std::pair<int64_t, size_t>> when;
    for (size_t f = 0; f < sent.size(); ++f)
      for (const auto& b : sent[f])
        if (leveltest::IsMapCommand(b)) when.emplace_back(leveltest::ReadMapCommand(b).cmd, f);
    ASSERT_GE(when.size(), 4u);
    EXPECT_EQ(when[0], std::make_pair(int64_t(0), size_t(60)));
    EXPECT_EQ(when[1], std::make_pair(int64_t(1), size_t(120)));
    EXPECT_EQ(when[2], std::make_pair(int64_t(2), size_t(120)));
    EXPECT_EQ(when[3], std::make_pair(loop ? int64_t(0) : int64_t(3), size_t(150)));
    if (loop) {
      // In 300 frames the commands fall at 60, 120, 120, 150, 210, 210 and 240; the next, at 300,
      // is just outside the recording.
      EXPECT_EQ(when.size(), 7u);  // 0, 1, 2 every 1.5 s
    } else {
      EXPECT_EQ(when.size(), 4u);
      // Command 3 names no step, so lamp 2 stays lit to the end.
      EXPECT_EQ(host.back(), 2);
    }
    EXPECT_EQ(host[100], 0);
    EXPECT_EQ(host[130], 2);

    Restart();
    Online(false);
    Timetable(loop, lamps);
    std::vector<int> guest;
    ReplayFrames(sent, [&](size_t) { guest.push_back(Lit(lamps)); });
    // A replayed frame shows what the host showed one frame earlier, so frame 0 has no counterpart
    // and is skipped.
    for (size_t f = 1; f < host.size(); ++f) EXPECT_EQ(guest[f], host[f - 1]) << f;
    Restart();
  }
}

TEST_F(TimetablesTest, DestroyingTheTimetableStopsItsRoutines) {
  std::vector<rt::GameObject*> lamps;
  MapObjectActive* t = Timetable(true, lamps);
  Frames(70);
  ASSERT_EQ(Lit(lamps), 0);
  // Just the component goes, not its object. Step 1 was due at frame 120, well inside the next 200
  // frames, so a surviving routine would change the lamp.
  rt::Object::Destroy(t);
  Frames(200);
  EXPECT_EQ(Lit(lamps), 0);
}

TEST_F(TimetablesTest, ABlinkingListShowsFirstOnceItsActiveTimePassesTheStart) {
  auto* lamp = rt::GameObject::Create("lamp");
  lamp->SetActive(false);
  auto* go = rt::GameObject::Create("blink");
  go->SetActive(false);
  auto* b = go->AddComponent<SetObjectActiveNegative>();
  b->startTime = 1;
  b->showTime = 0.5f;
  b->disableTime = 0.25f;
  b->gameObjects = {lamp, nullptr};
  go->SetActive(true);
  int started = 0;
  const int token = rt::LogEvents::AddThreaded(
      [&](const std::string& text, const std::string&, rt::LogType) { started += text == "startcor"; });
  std::vector<std::pair<bool, int>> changes;
  for (int f = 0; f < 60 * 3; ++f) {
    Frames(1);
    if (changes.empty() || changes.back().first != lamp->activeSelf()) changes.emplace_back(lamp->activeSelf(), f);
  }
  rt::LogEvents::Remove(token);
  EXPECT_EQ(started, 1);
  // On for 0.5 s is 30 frames (60 to 90) and off for 0.25 s is 15 (90 to 105); the next switch
  // would come at 180, after the last frame.
  EXPECT_THAT(changes, ElementsAre(std::pair{false, 0}, std::pair{true, 60}, std::pair{false, 90}, std::pair{true, 105},
                                   std::pair{false, 135}, std::pair{true, 150}));
  b->OnSyncMapCustomCmd(3);  // not a blink command
  EXPECT_TRUE(lamp->activeSelf());
}

TEST_F(TimetablesTest, TheEulerAnglesOfAnArmReadBackAsSet) {
  for (float z : {-30.0f, -1.0f, 0.0f, 4.0f, 29.5f, 30.0f, 90.0f, 179.0f, 181.0f, 330.0f}) {
    const rt::Vector3 e = rt::Quaternion::Euler(0, 270, z).eulerAngles();
    // std::fmod keeps the sign of its argument, so 360 is added first: -30 becomes 330, while 90
    // stays 90.
    const float expected = std::fmod(z + 360, 360.0f);
    EXPECT_NEAR(e.z, expected, 1e-3f) << z;
    EXPECT_NEAR(e.y, 270, 1e-3f) << z;
    // An x just under 360 counts as near zero: 359.9995 becomes 539.9995, then 179.9995, then
    // -0.0005.
    EXPECT_NEAR(std::fmod(e.x + 180, 360.0f) - 180, 0, 1e-3f) << z;
  }
}

TEST_F(TimetablesTest, AnArmTurnsTwoHundredFortyDegreesASecondAndRestsThreeSecondsAtEachLimit) {
  Online(true);
  RotateCmdWithAngle* arm = Arm();
  std::vector<float> host;
  auto angle = [](RotateCmdWithAngle* a) {
    const float z = a->transform()->eulerAngles().z;
    // Makes the angle signed, so 330 becomes -30 and compares with the limits directly.
    return z > 180 ? z - 360 : z;
  };
  const leveltest::Recording sent = RecordFrames(60 * 12, [&](size_t) { host.push_back(angle(arm)); });
  std::vector<std::pair<int64_t, size_t>> when;
  for (size_t f = 0; f < sent.size(); ++f)
    for (const auto& b : sent[f])
      if (leveltest::IsMapCommand(b)) when.emplace_back(leveltest::ReadMapCommand(b).cmd, f);
  // Start after 2 s of active time; the first rest runs from creation, so it turns at 3 s.
  ASSERT_GE(when.size(), 4u);
  EXPECT_EQ(when[0], std::make_pair(int64_t(3), size_t(120)));
  EXPECT_EQ(host[179], 0);
  EXPECT_NEAR(host[181] - host[180], -4, 1e-3f);  // 4 degrees a frame: 240 a second
  EXPECT_EQ(when[1].first, 1);                    // past -30 after about 1/8 s
  // Integer division gives 30 / 4 = 7, so frame 188 is expected, give or take one.
  EXPECT_NEAR(double(when[1].second), 180 + 30 / 4 + 1, 1);
  // At rest on -30 for 3 s, then 60 degrees up in a quarter second.
  const size_t low = when[1].second;
  for (size_t f = low; f < low + 180; ++f) EXPECT_EQ(host[f], -30) << f;
  EXPECT_NEAR(host[low + 181], -26, 1e-3f);
  EXPECT_EQ(when[2].first, 2);
  // The full swing takes 60 / 4 = 15 turns after the rest, so about 196 frames after the first
  // reversal.
  EXPECT_NEAR(double(when[2].second - low), 180 + 60 / 4 + 1, 1);
  const size_t high = when[2].second;
  // The reversal's frame still turns once from the upper limit; then it rests 3 s.
  for (size_t f = high + 1; f < high + 180; ++f) EXPECT_EQ(host[f], host[high]) << f;
  // Set to the limit of 30, then turned by -4 in the same frame.
  EXPECT_NEAR(host[high], 26, 1e-3f);
  EXPECT_EQ(when[3].first, 1);

  // A client replaying the host's commands swings in step (its angle is set at each reversal).
  Restart();
  Online(false);
  RotateCmdWithAngle* copy = Arm();
  std::vector<float> guest;
  ReplayFrames(sent, [&](size_t) { guest.push_back(angle(copy)); });
  // One frame's turn is 4 degrees, so the tolerance lets the copy be off by a single turn.
  for (size_t f = 1; f < host.size(); ++f) EXPECT_NEAR(guest[f], host[f - 1], 4.01f) << f;
  EXPECT_EQ(MapCommands({session->sent}).size(), 0u);
}

TEST_F(TimetablesTest, AJawHoldsWhileNotHandledAndRestartsItsClockWhenItShuts) {
  auto* go = rt::GameObject::Create("jaw");
  go->SetActive(false);
  auto* jaw = go->AddComponent<ClincherCmd>();
  jaw->minAngel = -20;
  jaw->maxAngel = 20;
  jaw->canHandle = false;
  go->transform()->SetEulerAngles({0, 270, 0});
  go->SetActive(true);
  Frames(60 * 5);
  // Five seconds exceed the 3 s rest, so a jaw that moved in spite of canHandle would show in ro.
  EXPECT_TRUE(jaw->canMove);
  EXPECT_EQ(jaw->ro, 0);

  jaw->canHandle = true;
  std::vector<int> restarts;
  std::vector<float> angles;
  for (int f = 0; f < 60 * 12; ++f) {
    const float before = jaw->CurrentTime;
    Frames(1);
    angles.push_back(jaw->ro);
    // A clock lower than before the frame marks the frame in which the jaw shut.
    if (jaw->CurrentTime < before) {
      restarts.push_back(f);
      EXPECT_EQ(jaw->CurrentTime, 0);   // command 2 came inside this frame's own step
      EXPECT_NEAR(jaw->ro, 16, 1e-3f);  // set to the shut limit, then turned once
    }
  }
  // After each shut it rests until its restarted clock passes 3 s.
  ASSERT_GE(restarts.size(), 2u);
  for (int r : restarts) {
    for (int f = r + 1; f < r + 180 && f < int(angles.size()); ++f) {
      EXPECT_EQ(angles[size_t(f)], angles[size_t(r)]) << f;
    }
    // Two frames of slack past the 180 let the clock exceed 3 s; a restart near the end of the run
    // has no such frame to read.
    if (r + 182 < int(angles.size())) {
      EXPECT_NE(angles[size_t(r + 182)], angles[size_t(r)]);
    }
  }
  EXPECT_TRUE(jaw->hasFinishedFirst);
}

}  // namespace
