/*
 * Feeds simulated mouse and touch input to an event system and checks which objects receive which
 * pointer events, and in what order. Mouse() sets position and button and then runs one frame; in
 * that frame the event system finds the graphic under the pointer and calls the handlers on it or
 * on a parent. A Probe on the object writes to the fixture's shared log, which Events() filters
 * for one object. A press and its release must fall in separate frames, so a click takes at least
 * two Mouse() calls.
 */
#include "runtime/ui/event_system.h"

#include <gtest/gtest.h>

#include "runtime/input/input.h"
#include "runtime/render/screen.h"
#include "runtime/ui/event_trigger.h"
#include "runtime/ui/widgets.h"
#include "tests/runtime/ui/ui_fixture.h"

namespace {

using rt::Input;
using rt::PointerEventData;
using rt::Vector2;

// Records every pointer event it receives as "<object>.<event>".
class Probe : public rt::ScriptBehaviour,
              public rt::IPointerEnterHandler,
              public rt::IPointerExitHandler,
              public rt::IPointerDownHandler,
              public rt::IPointerUpHandler,
              public rt::IPointerClickHandler,
              public rt::IBeginDragHandler,
              public rt::IDragHandler,
              public rt::IEndDragHandler {
 public:
  // Not owned: points at the fixture's log. Note uses it unchecked, so it must be set before the
  // first event arrives, as AddProbe does.
  std::vector<std::string>* log = nullptr;
  // A copy, so a test can still read the event after the event system has moved on. Later events
  // overwrite it.
  PointerEventData last;
  void Note(const char* what, PointerEventData& e) {
    last = e;
    log->push_back(name() + "." + what);
  }
  void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

class EventSystemTest : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    rt::Screen::SetResolution(800, 600);
    rt::GameObject::Create("EventSystem")->AddComponent<rt::EventSystem>();
    canvas = MakeCanvas("canvas", 0);
  }
  rt::Canvas* MakeCanvas(const char* name, int order) {
    auto* go = rt::GameObject::Create(name);
    auto* c = go->AddComponent<rt::Canvas>();
    c->SetSortingOrder(order);
    // Makes the graphics on this canvas findable by pointer position.
    go->AddComponent<rt::GraphicRaycaster>();
    return c;
  }
  // An image of `size` centred at `centre` (screen pixels) under `parent`.
  rt::Image* MakeImage(const char* name, rt::Transform* parent, Vector2 centre, Vector2 size = {100, 40}) {
    rt::RectTransform* r = uitest::MakeRect(name, parent, size);
    // World position, not anchored: on an overlay canvas one world unit is one pixel, so nested
    // images can use screen coordinates too.
    r->transform()->SetPosition({centre.x, centre.y, 0});
    return r->gameObject()->AddComponent<rt::Image>();
  }
  Probe* AddProbe(rt::Component* on) {
    auto* p = on->gameObject()->AddComponent<Probe>();
    p->log = &log;
    return p;
  }
  void Mouse(Vector2 at, bool held) {
    Input::SetMousePosition(at);
    Input::SetMouseButton(0, held);
    Frames(1);
  }
  std::vector<std::string> Events(const std::string& who) {
    std::vector<std::string> out;
    // Hover events are dropped, since they depend on where the pointer was before; the dot in the
    // prefix keeps pad from matching a longer name.
    for (const auto& e : log)
      if (e.rfind(who + ".", 0) == 0 && e.find(".enter") == std::string::npos && e.find(".exit") == std::string::npos)
        out.push_back(e.substr(who.size() + 1));
    return out;
  }

  rt::Canvas* canvas = nullptr;
  std::vector<std::string> log;
};

// The first selection is a weak handle: an object destroyed before the event system is enabled
// is not selected (and is not touched).
TEST_F(EventSystemTest, FirstSelectionIsTakenOnlyWhileItsObjectLives) {
  for (bool destroyFirst : {false, true}) {
    auto* go = rt::GameObject::Create("ES2");
    // Inactive while it is set up: the first selection is taken when the object is enabled, so it
    // must be in place by then.
    go->SetActive(false);
    auto* es = go->AddComponent<rt::EventSystem>();
    auto* first = rt::GameObject::Create("first");
    es->firstSelectedGameObject = first;
    if (destroyFirst) rt::Object::DestroyImmediate(first);
    go->SetActive(true);
    EXPECT_EQ(es->currentSelectedGameObject(), destroyFirst ? nullptr : first);
    rt::Object::DestroyImmediate(go);
  }
}

TEST_F(EventSystemTest, ClickFiresOnlyWhenReleasedOnThePressedButton) {
  auto* button = MakeImage("button", canvas->transform(), {400, 300})->gameObject()->AddComponent<rt::Button>();
  // A label inside the button: presses on it bubble up to the button.
  MakeImage("label", button->transform(), {380, 300}, {30, 20});
  int clicks = 0;
  button->onClick().AddListener([&] { ++clicks; });

  struct Case {
    const char* what;
    Vector2 press, release;
    int clicks;
  };
  // The button covers 350..450 by 280..320 and its label 365..395 by 290..310. The second case
  // moves 60 px, past the drag threshold, and still clicks because nothing here handles drags.
  const Case cases[] = {
      {"press and release on the button", {420, 310}, {430, 305}, 1},
      {"press on the label, release on the button", {380, 300}, {440, 300}, 1},
      {"released outside", {420, 310}, {600, 500}, 0},
      {"pressed outside, released on it", {600, 500}, {420, 310}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    // Hover first with the button up, then press, move while held and release, a frame for each
    // step, so the cases differ in their two points alone.
    Mouse(c.press, false);
    Mouse(c.press, true);
    Mouse(c.release, true);
    Mouse(c.release, false);
    Frames(1);
    EXPECT_EQ(clicks, c.clicks);
  }
  button->SetInteractable(false);
  clicks = 0;
  Mouse({420, 310}, true);
  Mouse({420, 310}, false);
  EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, DragPastTheThresholdFiresBeginDragEndInOrder) {
  Probe* p = AddProbe(MakeImage("pad", canvas->transform(), {400, 300}, {200, 200}));
  Mouse({400, 300}, false);
  Mouse({400, 300}, true);
  Mouse({405, 300}, true);  // within the 10 px threshold: no drag yet
  EXPECT_EQ(Events("pad"), (std::vector<std::string>{"down"}));
  Mouse({420, 300}, true);
  // The press position stays fixed while delta is the step since the last frame, 420 - 405.
  EXPECT_EQ(p->last.pressPosition, Vector2(400, 300));
  EXPECT_EQ(p->last.delta, Vector2(15, 0));
  EXPECT_TRUE(p->last.dragging);
  Mouse({440, 310}, true);
  Mouse({440, 310}, false);
  // Released over the object that took the press: the click comes between up and end.
  EXPECT_EQ(Events("pad"), (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "click", "end"}));
  // The probe's last event is now the end of the drag: the pressed object is already cleared by
  // then, the click count is not.
  EXPECT_EQ(p->last.pointerPress, nullptr);
  EXPECT_EQ(p->last.clickCount, 1);
}

TEST_F(EventSystemTest, DragHandledByAParentTakesThePressAwayFromTheChild) {
  auto* list = MakeImage("list", canvas->transform(), {400, 300}, {300, 300});
  Probe* listProbe = AddProbe(list);
  auto* item = MakeImage("item", list->transform(), {400, 300}, {100, 40})->gameObject()->AddComponent<rt::Button>();
  int clicks = 0;
  item->onClick().AddListener([&] { ++clicks; });
  (void)listProbe;
  log.clear();
  Mouse({400, 300}, true);
  Mouse({400, 330}, true);  // 30 px: the list starts dragging
  Mouse({400, 330}, false);
  EXPECT_EQ(clicks, 0);
  // No down or up here: the button inside took the press, and just the drag went up to the list.
  EXPECT_EQ(Events("list"), (std::vector<std::string>{"begin", "drag", "end"}));
}

TEST_F(EventSystemTest, TopmostRaycastTargetTakesThePress) {
  struct Case {
    const char* what;
    bool topIsTarget;
    bool topInBlockingGroup;
    const char* expected;
  };
  const Case cases[] = {
      {"later sibling is on top", true, false, "top"},
      {"not a raycast target", false, false, "bottom"},
      {"inside a group that does not block raycasts", true, true, "bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    // One parent per case, so that destroying it clears both images before the next.
    auto* root = uitest::MakeRect("root", canvas->transform(), {800, 600});
    Probe* bottom = AddProbe(MakeImage("bottom", root->transform(), {400, 300}));
    rt::Transform* topParent = root->transform();
    if (c.topInBlockingGroup) {
      auto* g = uitest::MakeRect("group", root->transform(), {800, 600});
      g->gameObject()->AddComponent<rt::CanvasGroup>()->SetBlocksRaycasts(false);
      topParent = g->transform();
    }
    auto* topImage = MakeImage("top", topParent, {420, 300});
    topImage->SetRaycastTarget(c.topIsTarget);
    AddProbe(topImage);
    (void)bottom;
    // x 410 lies in both images, 350..450 for bottom and 370..470 for top.
    Mouse({410, 300}, true);
    Mouse({410, 300}, false);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Events(c.expected), (std::vector<std::string>{"down", "up", "click"}));
    rt::Object::DestroyImmediate(root->gameObject());
  }
}

TEST_F(EventSystemTest, HigherSortingOrderCanvasWinsAndHoverIsReported) {
  rt::Canvas* front = MakeCanvas("front", 5);
  Probe* under = AddProbe(MakeImage("under", canvas->transform(), {400, 300}));
  Probe* over = AddProbe(MakeImage("over", front->transform(), {400, 300}));
  (void)under;
  Mouse({400, 300}, false);
  // The whole log is compared: under, at the same spot on the canvas with order 0, must not get an
  // enter.
  EXPECT_EQ(log, (std::vector<std::string>{"over.enter"}));
  EXPECT_TRUE(rt::EventSystem::current()->IsPointerOverGameObject());
  Mouse({10, 10}, false);
  EXPECT_EQ(log.back(), "over.exit");
  EXPECT_FALSE(rt::EventSystem::current()->IsPointerOverGameObject());
  EXPECT_EQ(over->last.pointerEnter, over->gameObject());  // exit still names what was left
}

TEST_F(EventSystemTest, TouchesAreSeparatePointers) {
  Probe* left = AddProbe(MakeImage("left", canvas->transform(), {200, 300}));
  Probe* right = AddProbe(MakeImage("right", canvas->transform(), {600, 300}));
  // Without this the mouse would be one more pointer beside the two touches.
  Input::SetMousePresent(false);
  Input::SetTouch(1, {200, 300});
  Input::SetTouch(2, {600, 300});
  Frames(1);
  // Touch 2 ends first and touch 1 a frame later, so each must keep its own press to get its
  // click.
  Input::EndTouch(2);
  Frames(1);
  Input::EndTouch(1);
  Frames(1);
  EXPECT_EQ(Events("left"), (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(Events("right"), (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_EQ(left->last.pointerId, 1);
  EXPECT_EQ(right->last.pointerId, 2);
}

TEST_F(EventSystemTest, CameraCanvasMapsPressesThroughItsCamera) {
  auto* camGo = rt::GameObject::Create("cam");
  auto* cam = camGo->AddComponent<rt::Camera>();
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(3);
  camGo->transform()->SetPosition({0, 0, -10});
  // Remove the overlay canvas from SetUp, so that presses can reach the camera canvas alone; the
  // member is then set anew since its old object is gone.
  rt::Object::DestroyImmediate(canvas->gameObject());
  canvas = MakeCanvas("camera canvas", 0);
  canvas->SetRenderMode(rt::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(cam);
  canvas->SetPlaneDistance(5);
  // The canvas is placed and scaled to the camera during a frame, so run one before reading its
  // transform.
  Frames(1);
  // The canvas fills the 6-unit-high view 5 units in front of the camera.
  auto* crt = canvas->GetComponent<rt::RectTransform>();
  // The rect stays in pixels and the scale shrinks it: 6 units over 600 pixels is 0.01. Plane
  // distance 5 from z -10 gives -5.
  EXPECT_TRUE(uitest::Near(crt->rect().size(), {800, 600}));
  EXPECT_NEAR(crt->transform()->lossyScale().y, 6.0f / 600.0f, 1e-6f);
  EXPECT_NEAR(crt->transform()->position().z, -5, 1e-4f);

  // With anchors and pivot at the upper right corner, the square covers 700..800 by 500..600.
  auto* r = uitest::MakeRect("corner", canvas->transform(), {100, 100});
  r->SetAnchorMin({1, 1});
  r->SetAnchorMax({1, 1});
  r->SetPivot({1, 1});
  r->SetAnchoredPosition({0, 0});
  Probe* p = AddProbe(r->gameObject()->AddComponent<rt::Image>());
  Mouse({750, 550}, true);  // inside the top-right 100x100 pixels
  Mouse({750, 550}, false);
  EXPECT_EQ(p->last.pressEventCamera(), cam);
  Mouse({500, 300}, true);  // outside it
  Mouse({500, 300}, false);
  EXPECT_EQ(Events("corner"), (std::vector<std::string>{"down", "up", "click"}));
}

// Catches pointer events without drawing.
class Catcher : public rt::MaskableGraphic {
 public:
  // An empty mesh shows nothing, yet the rect still takes presses.
  void OnPopulateMesh(rt::VertexHelper& vh) const override { vh.Clear(); }
};

TEST_F(EventSystemTest, EventTriggerEntriesGetTheirKindOfEvent) {
  auto* r = uitest::MakeRect("pad", canvas->transform(), {100, 100});
  r->gameObject()->AddComponent<Catcher>();
  auto* trigger = r->gameObject()->AddComponent<rt::EventTrigger>();
  std::vector<std::string> got;
  for (auto [id, name] :
       {std::pair{rt::EventTriggerType::PointerDown, "down"}, std::pair{rt::EventTriggerType::PointerClick, "click"},
        std::pair{rt::EventTriggerType::Select, "select"}}) {
    rt::EventTrigger::Entry e;
    e.eventID = id;
    // Each listener keeps its own copy of the name, while got is shared by reference and must
    // outlive the calls.
    e.callback.AddListener([&got, name = std::string(name)](rt::BaseEventData&) { got.push_back(name); });
    trigger->triggers.push_back(std::move(e));
  }
  Mouse({400, 300}, true);
  Mouse({400, 300}, false);
  // The press did not select the pad, which has no selectable widget; the select entry fires on
  // the explicit call below.
  EXPECT_EQ(got, (std::vector<std::string>{"down", "click"}));
  rt::EventSystem::current()->SetSelectedGameObject(r->gameObject());
  EXPECT_EQ(got.back(), "select");
}

}  // namespace
