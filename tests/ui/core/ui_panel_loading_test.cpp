// The loading panel: its bar over a batch of loading tasks, drawn; frame counts of step and
// one-shot tasks, the scripts' manual mode and the background queue.
#include <gmock/gmock.h>

#include "runtime/engine/scene.h"
#include "runtime/ui/widgets.h"
#include "tests/ui/ui_canvas_fixture.h"
#include "ui/core/ui_panel_loading.h"

namespace uitest {
namespace {

// Builds the loading panel by hand on a canvas that can be drawn and measured, so tests can
// compare pixel columns as well as fields.
class PanelLoadingTest : public CanvasPixelTest {
 protected:
  void SetUp() override {
    CanvasPixelTest::SetUp();
    auto* go = rt::GameObject::Create("PanelLoading", canvas->transform());
    go->AddComponent<rt::RectTransform>();
    go->SetActive(false);  // the template's fields are set before the panel wakes
    loading = go->AddComponent<UIPanelLoading>();
    auto* visible = MakeRect("panel", go->transform(), {400, 20});
    bar = Add("bar", visible->transform(), {0, 0}, {400, 20}, rt::Color::green);
    bar->SetType(rt::Image::Type::Filled);
    bar->SetFillMethod(rt::Image::FillMethod::Horizontal);
    bar->SetFillOrigin(0);
    bar->SetFillAmount(0);
    caption = Add<rt::Text>("caption", visible->transform(), {0, 100}, {200, 20}, rt::Color::blue);
    loading->img_process = bar;
    loading->txt_info = caption;
    // The part that is shown and hidden is a child, not the object carrying UIPanelLoading, so the
    // component keeps running its queues while nothing is visible.
    loading->panel = visible->gameObject();
    go->SetActive(true);
  }
  // Frames until the loading queue is idle (at most `limit`).
  int FramesToFinish(int limit = 100) {
    // Idle needs both an empty queue and no current task, since a running task has already left
    // the queue. A result of -1 means that `limit` frames were not enough.
    for (int n = 1; n <= limit; ++n) {
      Frames(1);
      if (loading->_tasks.empty() && !loading->_current_task) return n;
    }
    return -1;
  }
  UIPanelLoading* loading = nullptr;
  rt::Image* bar = nullptr;
  rt::Text* caption = nullptr;
};

TEST_F(PanelLoadingTest, FourTasksFillTheBarByQuartersAndHideTheFrameAfter) {
  EXPECT_FALSE(loading->panel->activeSelf());
  // In the caption format {0} is the percentage and {1} the task's text.
  for (int i = 0; i < 4; ++i) loading->AddLoadingTask([] {}, "step" + std::to_string(i), "{1}: {0}%");
  EXPECT_EQ(loading->num_will_load, 4);
  // The bar is 400 wide and shows the tasks finished before the current one: during step1 that is
  // 1 of 4, so 25% and 100 columns. A full bar is not drawn, because the fifth frame hides the
  // panel.
  const int wantColumns[] = {0, 100, 200, 300};
  const char* wantCaption[] = {"step0: 0%", "step1: 25%", "step2: 50%", "step3: 75%"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Draw();
    EXPECT_TRUE(loading->panel->activeSelf());
    EXPECT_EQ(Columns(kGreen), wantColumns[i]);
    EXPECT_EQ(caption->text(), wantCaption[i]);
    EXPECT_GT(Columns(kBlue), 0);
  }
  Draw();
  EXPECT_FALSE(loading->panel->activeSelf());
  EXPECT_EQ(Columns(kGreen), 0);
  EXPECT_EQ(Columns(kBlue), 0);
  EXPECT_EQ(loading->num_will_load, 0);
}

TEST_F(PanelLoadingTest, ANewBatchOverAFullBarShowsAHundredForItsFirstTask) {
  struct Case {
    // The caption of the first task depends on the fill left from before: 0.2 and 0.1 appear as 20
    // and 10, but 0.75 appears as 100.
    float fillBefore;
    const char* caption;
  } cases[] = {{0.75f, "100"}, {0.2f, "20"}, {0.1f, "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fillBefore);
    bar->SetFillAmount(c.fillBefore);
    loading->AddLoadingTask([] {}, "", "{0}");
    loading->AddLoadingTask([] {}, "", "{0}");
    Frames(1);
    EXPECT_EQ(caption->text(), c.caption);
    // One frame for the second task and one to hide the panel, so the next case starts a new
    // batch.
    Frames(2);
    EXPECT_FALSE(loading->panel->activeSelf());
  }
}

TEST_F(PanelLoadingTest, StepTasksRunUntilTheyAnswerFalse) {
  struct Case {
    int trues;  // answers true this many times, then false
    int frames;
  } cases[] = {{0, 1}, {1, 2}, {3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trues);
    int calls = 0;
    // The task is called once a frame until it answers false. With 3 trues the calls see 0, 1, 2
    // and then 3, which makes four calls in four frames.
    loading->AddLoadingTaskAsync([&calls, c] { return calls++ < c.trues; });
    EXPECT_EQ(FramesToFinish(), c.frames);
    EXPECT_EQ(calls, c.trues + 1);
    Frames(1);
  }
  // A one-shot task and an operation.
  int ran = 0;
  loading->AddLoadingTask([&] { ++ran; });
  EXPECT_EQ(FramesToFinish(), 1);
  EXPECT_EQ(ran, 1);
  auto op = std::make_shared<rt::AsyncOperation>();
  loading->AddLoadingTaskAsyncOperation(op);
  // An operation that is not complete holds the queue for as long as it takes; it is released in
  // the frame after Complete.
  Frames(5);
  EXPECT_TRUE(loading->_current_task);
  op->Complete();
  Frames(1);
  EXPECT_FALSE(loading->_current_task);
  // Null callbacks are not queued.
  loading->AddLoadingTask(nullptr);
  loading->AddLoadingTaskAsync(nullptr);
  loading->AddLoadingTaskAsyncOperation(nullptr);
  EXPECT_TRUE(loading->_tasks.empty());
}

// SetVisible(true) hands the panel to the scripts: the queue still runs its tasks but leaves
// hasShow false and does not hide the panel at the end. SetVisible(false) gives it back, and the
// next task shows it again.
TEST_F(PanelLoadingTest, AShownPanelIsNeitherShownNorHiddenByTheQueue) {
  loading->SetVisible(true);
  EXPECT_TRUE(loading->manual);
  loading->AddLoadingTask([] {});
  Frames(3);
  EXPECT_TRUE(loading->panel->activeSelf());
  EXPECT_FALSE(loading->hasShow);
  loading->SetVisible(false);
  EXPECT_FALSE(loading->panel->activeSelf());
  loading->AddLoadingTask([] {});
  Frames(1);
  EXPECT_TRUE(loading->panel->activeSelf());
  loading->SetInfo(0.5f, "half");
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.5f);
  EXPECT_EQ(caption->text(), "half");
}

TEST_F(PanelLoadingTest, BackgroundStepTasksRunTwiceInTheirFirstFrame) {
  std::vector<std::string> log;
  int calls = 0;
  loading->AddAsyncTaskBool([&] {
    log.push_back("step" + std::to_string(++calls));
    return calls < 4;
  });
  loading->AddAsyncTask([&] { log.push_back("once"); });
  loading->AddAsyncTaskBool(nullptr);
  Frames(1);
  // Two calls in the first frame, then one a frame: the next three frames cover step3, step4,
  // which answers false, and the one-shot task queued behind it.
  EXPECT_THAT(log, ::testing::ElementsAre("step1", "step2"));
  Frames(3);
  EXPECT_THAT(log, ::testing::ElementsAre("step1", "step2", "step3", "step4", "once"));
  // An operation that is already done still needs 51 calls, made over 50 frames.
  auto op = std::make_shared<rt::AsyncOperation>();
  op->Complete();
  loading->AddAsyncLoadTaskAsyncOperation(op);
  // The first frame makes two calls, so 49 frames make 50, one short of the 51 needed; the 50th
  // frame makes the last.
  Frames(49);
  EXPECT_TRUE(loading->_current_async_task);
  Frames(1);
  EXPECT_FALSE(loading->_current_async_task);
  // Clearing leaves a task in progress running.
  calls = 0;
  loading->AddAsyncTaskBool([&] { return ++calls < 10; });
  loading->AddAsyncTask([&] { log.push_back("cleared"); });
  Frames(1);
  // The step task has left the queue by now and runs on to its tenth call, while the task still
  // waiting is dropped and does not log.
  loading->ClearAllAsyncTask();
  Frames(10);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(log.back(), "once");
}

TEST_F(PanelLoadingTest, LoadLevelAsyncHoldsTheFlagWhileTheSceneLoads) {
  rt::SceneManager::RegisterScene("Next", [](rt::Scene) {});
  loading->gameObject()->transform()->root();
  // Without this the scene change would destroy the canvas and with it the loading panel that the
  // loop below keeps reading.
  rt::Object::KeepAcrossScenes(canvas->gameObject());
  loading->LoadLevelAsync("Next");
  EXPECT_TRUE(loading->isLoading);
  // The frame limit turns a load that does not finish into a failed check instead of an endless
  // loop.
  for (int i = 0; i < 10 && loading->isLoading; ++i) Frames(1);
  EXPECT_FALSE(loading->isLoading);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Next");
}

}  // namespace
}  // namespace uitest
