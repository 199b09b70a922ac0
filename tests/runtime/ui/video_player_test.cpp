// The film of numbered pictures and the button's call by method name.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "runtime/engine/rt_engine.h"
#include "runtime/render/texture.h"
#include "runtime/ui/button_message.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/video_player.h"
#include "runtime/ui/widgets.h"
#include "tests/runtime/engine/engine_fixture.h"

namespace {

class VideoPlayerTest : public enginetest::EngineTest {
 protected:
  // A film of three pictures at 10 a second, shown in a picture of its own object.
  rt::VideoPlayer* Film(bool looping) {
    rt::GameObject* go = rt::GameObject::Create("Film");
    // Activation starts the film, so the object stays inactive until its pictures, rate and target
    // are set.
    go->SetActive(false);
    image = go->AddComponent<rt::RawImage>();
    auto* player = go->AddComponent<rt::VideoPlayer>();
    for (int i = 0; i < 3; ++i) {
      pictures[i] = rt::Object::New<rt::Texture2D>(2, 2);
      player->frames.emplace_back(pictures[i]);
    }
    player->frameRate = 10;
    player->isLooping = looping;
    player->targetImage = image;
    go->SetActive(true);  // plays from its creation
    return player;
  }
  // Holds the picture of the latest Film call only; a test with two films must copy it after each
  // call.
  rt::RawImage* image = nullptr;
  rt::Texture2D* pictures[3] = {};
};

TEST_F(VideoPlayerTest, ShowsThePictureDueAndStopsOnTheLastOrStartsOver) {
  struct Case {
    double at;  // seconds played (frames of 1/20 s)
    int once, looping;
  };
  // The picture due is the time times 10, rounded down. At 0.45 s that is 4: the looping film
  // shows 4 - 3 = 1, while the other stays on its last picture, 2.
  const Case cases[] = {{0, 0, 0}, {0.05, 0, 0}, {0.1, 1, 1}, {0.25, 2, 2}, {0.3, 2, 0}, {0.45, 2, 1}};
  rt::VideoPlayer* once = Film(false);
  rt::RawImage* onceImage = image;
  rt::VideoPlayer* loop = Film(true);
  rt::RawImage* loopImage = image;
  double played = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // Summed steps of 0.05 can end a hair below the target time; the tolerance keeps that from
    // running one frame too many.
    while (played < c.at - 1e-9) {
      Frames(1, 0.05);
      played += 0.05;
    }
    EXPECT_EQ(once->frame(), c.once);
    EXPECT_EQ(onceImage->texture(), once->frames[size_t(c.once)].get());
    EXPECT_EQ(loop->frame(), c.looping);
    EXPECT_EQ(loopImage->texture(), loop->frames[size_t(c.looping)].get());
  }
  EXPECT_FALSE(once->isPlaying()) << "a film that does not loop ends on its last picture";
  EXPECT_TRUE(loop->isPlaying());
}

// A film file: its steps when it opens, its end, its closing, and a missing file.
TEST_F(VideoPlayerTest, OpenedFilmsReportTheirSteps) {
  rt::VideoPlayer* film = Film(false);
  std::vector<std::pair<rt::VideoPlayerEvent, rt::VideoError>> heard;
  film->onEvent().AddListener([&](rt::VideoPlayerEvent e, rt::VideoError err) { heard.emplace_back(e, err); });
  using E = rt::VideoPlayerEvent;
  const std::string file = ::testing::TempDir() + "/video_player_test_film.mp4";
  // A few letters are enough here: the events are expected although the file holds no real film.
  std::ofstream(file) << "film";
  struct Case {
    std::string path;
    bool stopEarly;
    std::vector<E> events;
  };
  const std::vector<Case> cases = {
      {file, false, {E::MetaDataReady, E::ReadyToPlay, E::Started, E::FirstFrameReady, E::FinishedPlaying}},
      {file, true, {E::MetaDataReady, E::ReadyToPlay, E::Started, E::FirstFrameReady, E::Closing}},
      {file + ".missing", false, {E::Error}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Drops what the previous case raised, so each case compares only its own events.
    heard.clear();
    film->Open(c.path);
    EXPECT_EQ(film->url(), c.path);
    // Stop comes before any frame has run, yet the four opening events are still expected, with
    // Closing in place of FinishedPlaying.
    if (c.stopEarly) film->Stop();
    // One second in all, enough for the unstopped film to reach its end.
    Frames(20, 0.05);
    std::vector<E> kinds;
    for (const auto& [e, err] : heard) kinds.push_back(e);
    EXPECT_EQ(kinds, c.events);
    EXPECT_EQ(heard.back().second, c.events.back() == E::Error ? rt::VideoError::LoadFailed : rt::VideoError::None);
    EXPECT_FALSE(film->isPlaying());
  }
  std::remove(file.c_str());
}

TEST_F(VideoPlayerTest, AButtonSendsItsMethodToTheTargetOrItsOwnObject) {
  rt::GameObject* target = rt::GameObject::Create("Target");
  target->SetActive(false);
  auto* film = target->AddComponent<rt::VideoPlayer>();
  // Keeps activation from starting the film, so that only the button can be what makes it play.
  film->playOnAwake = false;
  target->SetActive(true);
  rt::GameObject* go = rt::GameObject::Create("Button");
  // The message gets its target and method while its object is inactive, so both are in place when
  // activation runs its start-up code.
  go->SetActive(false);
  auto* button = go->AddComponent<rt::Button>();
  auto* message = go->AddComponent<rt::ButtonMessage>();
  message->target = target;
  message->method = "Play";
  go->SetActive(true);
  EXPECT_FALSE(film->isPlaying());
  button->onClick().Invoke();
  EXPECT_TRUE(film->isPlaying());
  // The test adds no listener itself: the single persistent one comes from the message component,
  // and a second would mean it had registered twice.
  EXPECT_EQ(button->onClick().GetPersistentEventCount(), 1);
}

}  // namespace
