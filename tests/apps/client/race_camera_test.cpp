// The race as host against the relay, in this process, watched through the battle scene's own
// cameras: the follow camera on the own racer while a round runs, the slider once the own racer
// has finished, the finish effects and the final count in front of the camera (the winner's drawn
// by the bloom camera alone), and a picture of the screen that shows the own racer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/client/race_road.h"
#include "apps/client/screen_picture.h"
#include "bench/support/relay_road.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/parkou_camera.h"
#include "game/core/game_mgr.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/serializable/serializable.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/application.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/renderer.h"
#include "tests/apps/client/picture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PlayerRootScript* OwnRacer() {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* local = room ? room->LocalPlayerSync.get() : nullptr;
  return local ? local->controller.get() : nullptr;
}

// True while a round is being run (not between rounds nor after the last).
bool RoundRunning() {
  GameMgr* mgr = GameMgr::ins();
  ParkourGameMgr* race = ParkourGameMgr::ins();
  return mgr && race && mgr->GameHasStartForMap() && !race->HasProcessCurrentRound && !race->_has_process_game_result;
}

// Where `world` is in `cam`'s view: x and y from 0 to 1 across the picture, z the depth.
bool InView(const rt::Camera& cam, const rt::Vector3& world) {
  const rt::Vector3 v = cam.WorldToViewportPoint(world);
  return v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > cam.nearClipPlane() && v.z < cam.farClipPlane();
}

using clienttest::Picture;

Picture Shot(const std::filesystem::path& path) {
  std::string why;
  EXPECT_TRUE(WriteScreenPicture(path.string(), why)) << why;
  return Picture(path.string());
}

// Effects whose name starts with `name` hung on `cam`, each checked to be in its view.
int EffectsOnCamera(const rt::Camera& cam, const std::string& name) {
  int n = 0;
  for (rt::Transform* child : cam.transform()->children()) {
    const std::string& own = child->gameObject()->name();
    if (own.rfind(name, 0) != 0 || !child->gameObject()->activeInHierarchy()) continue;
    ++n;
    EXPECT_TRUE(InView(cam, child->position())) << own;
  }
  return n;
}

class RaceCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto settings = nlohmann::ordered_json::parse(ReadText(std::string(SOURCE_DIR) + "/tools/peers/race.json"));
    const std::string course = ReadText(std::string(SOURCE_DIR) + "/content/bundles/maps.ab/Maps/race.json");
    const auto prepare = [&] {
      rt::Application::SetPersistentDataPath((dir / "data").string());
      Serializable::SaveToFile("900001.json", course);
    };
    std::string error;
    ASSERT_TRUE(run.Start(peers::RelayConfig::FromJson(settings.at("relay")), Seed(), (dir / "prefs.dat").string(),
                          MakeRaceFlavour(), prepare, error))
        << error;
  }
  void TearDown() override { run.End(); }

  // Frames until `done` holds after one (true) or the road ends (false).
  bool FramesUntil(const std::function<bool()>& done) {
    while (run.road->Frame())
      if (done()) return true;
    return false;
  }

  // Seed 7: the own racer finishes first in no round before its first finish.
  virtual int Seed() const { return 7; }
  testsupport::TempDir dir{"race_camera"};
  bench::RelayRoadRun run;
};

TEST_F(RaceCameraTest, TheSceneCamerasFollowTheOwnRacerAndShowTheFinishInFrontOfThem) {
  // Three seconds into the first round the start is behind the racers.
  ASSERT_TRUE(FramesUntil([] { return RoundRunning() && GameMgr::ins()->gameLevelTime > 3; }));
  GameMgr* mgr = GameMgr::ins();
  ASSERT_EQ(mgr->cameras.size(), 2u) << "the scene's cameras";
  EXPECT_EQ(mgr->cameras[0]->name(), "MainCamera");
  EXPECT_EQ(mgr->cameras[1]->name(), "BloomCamera");
  rt::Camera* main = rt::Camera::main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->gameObject(), mgr->cameras[0].get());
  PlayerRootScript* own = OwnRacer();
  ASSERT_TRUE(own && own->hip);
  rt::Transform* hip = own->hip->transform();
  ASSERT_EQ(mgr->_cameras_parkour.size(), 2u) << "a follow camera on each scene camera";
  for (const auto& ref : mgr->_cameras_parkour) {
    auto* follow = dynamic_cast<ParkouCamera*>(ref.get() ? ref.get()->Attach() : nullptr);
    ASSERT_NE(follow, nullptr) << "the race's follow camera, not the melee's";
    EXPECT_EQ(follow->_target.get(), hip) << "it follows the own racer";
  }
  EXPECT_TRUE(mgr->_cameras_parkour_slider.empty());
  EXPECT_TRUE(InView(*main, hip->position()));
  EXPECT_EQ(mgr->cameras[1]->transform()->position(), main->transform()->position()) << "both cameras move together";

  // The picture is taken through the scene's camera: without the own racer's drawn parts it
  // differs around the racer's hip.
  const rt::Vector3 at = main->WorldToScreenPoint(hip->position());
  const Picture with = Shot(dir / "with.png");
  std::vector<rt::Renderer*> hidden;
  for (rt::Renderer* r : own->GetComponentsInChildren<rt::Renderer>())
    if (r->enabled()) hidden.push_back(r);
  for (rt::Renderer* r : hidden) r->SetEnabled(false);
  const Picture without = Shot(dir / "without.png");
  for (rt::Renderer* r : hidden) r->SetEnabled(true);
  ASSERT_TRUE(with.ok() && without.ok());
  EXPECT_GT(with.Differing(without, int(at.x), with.height() - 1 - int(at.y), 40), 60)
      << "the own racer drawn around " << at.x << "," << at.y;
  EXPECT_EQ(with.Differing(without, with.width() - 40, with.height() / 2, 40), 0) << "and nowhere near the right edge";

  // On to the own racer's first finish. A round it does not finish shows its effect in front of
  // the camera at the round's end; a racer ahead starts the final count, which shows there too;
  // the own finish gives the slider and the finish effect in front of the camera.
  ParkourGameMgr* race = ParkourGameMgr::ins();
  bool countSeen = false, roundClosed = false;
  ASSERT_TRUE(FramesUntil([&] {
    if (rt::GameObject* count = race->count_down_10.get(); count && count->activeInHierarchy() && !countSeen) {
      countSeen = true;
      EXPECT_EQ(count->transform()->parent(), main->transform()) << "the final count rides with the camera";
      EXPECT_TRUE(InView(*main, count->transform()->position())) << "and shows in front of it";
    }
    if (race->HasProcessCurrentRound && !roundClosed) {
      roundClosed = true;
      EXPECT_EQ(EffectsOnCamera(*main, "Effects_unfinished"), 1) << "the own unfinished round's effect";
    }
    if (!race->HasProcessCurrentRound) roundClosed = false;
    return race->self_reach_final && !race->HasProcessCurrentRound;
  })) << "the own racer finishes a round with seed "
      << Seed();
  EXPECT_TRUE(countSeen) << "another racer finished first in a round before";
  EXPECT_TRUE(mgr->_cameras_parkour.empty());
  ASSERT_EQ(mgr->_cameras_parkour_slider.size(), 2u) << "the slider on each scene camera";
  for (const auto& slider : mgr->_cameras_parkour_slider) EXPECT_TRUE(slider && slider->ENABLE) << "with its edges";
  EXPECT_EQ(EffectsOnCamera(*main, "Effects_NO1") + EffectsOnCamera(*main, "Effects_finish"), 1)
      << "the own finish's effect";

  // The next round follows the own racer again.
  const int round = race->RoundNum;
  ASSERT_TRUE(FramesUntil([&] { return race->RoundNum > round && RoundRunning(); }));
  ASSERT_EQ(mgr->_cameras_parkour.size(), 2u);
  EXPECT_TRUE(mgr->_cameras_parkour_slider.empty());
  EXPECT_EQ(dynamic_cast<ParkouCamera*>(mgr->_cameras_parkour[0].get()->Attach())->_target.get(),
            OwnRacer()->hip->transform());
}

// Seed 5: the own racer wins the first round.
class RaceCameraFirstFinishTest : public RaceCameraTest {
 protected:
  int Seed() const override { return 5; }
};

// The first finisher's effect goes to layer 8, which the bloom camera alone draws: it shows once,
// over the main camera's picture.
TEST_F(RaceCameraFirstFinishTest, TheWinnersEffectIsDrawnByTheBloomCameraAlone) {
  ParkourGameMgr* race = nullptr;
  ASSERT_TRUE(FramesUntil([&] {
    race = ParkourGameMgr::ins();
    return race && race->self_reach_final && !race->HasProcessCurrentRound;
  }));
  ASSERT_FALSE(race->_all_final_datas.empty());
  ASSERT_EQ(race->_all_final_datas.front().who.get(), OwnRacer()) << "the own racer won the round";
  rt::Camera* main = rt::Camera::main();
  ASSERT_NE(main, nullptr);
  rt::GameObject* bloomObject = rt::GameObject::Find("BloomCamera");
  rt::Camera* bloom = bloomObject ? bloomObject->GetComponent<rt::Camera>() : nullptr;
  ASSERT_NE(bloom, nullptr);
  ASSERT_EQ(EffectsOnCamera(*main, "Effects_NO1"), 1);
  constexpr int kWinnerLayer = 8;
  int parts = 0;
  for (rt::Transform* child : main->transform()->children()) {
    if (child->gameObject()->name().rfind("Effects_NO1", 0) != 0) continue;
    for (rt::Transform* part : child->GetComponentsInChildren<rt::Transform>(true)) {
      if (part == child) continue;
      ++parts;
      const int layer = part->gameObject()->layer();
      EXPECT_EQ(layer, kWinnerLayer) << part->gameObject()->name();
      EXPECT_TRUE(bloom->cullingMask() & (1 << layer)) << "the bloom camera draws it";
      EXPECT_FALSE(main->cullingMask() & (1 << layer)) << "the main camera does not";
    }
  }
  EXPECT_GT(parts, 0);
  EXPECT_GT(bloom->depth(), main->depth()) << "drawn after the main camera's picture";
  EXPECT_EQ(bloom->clearFlags(), rt::CameraClearFlags::Depth) << "over it, not over a cleared screen";
}

}  // namespace
