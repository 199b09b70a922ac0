// The parkour edge panel in the shipped editor scene of a race map: edges pushed by twice the
// typed step within their limits (reversed with the minus key held), the edge box following, the
// camera panned by five steps with the grid behind it, and a typed step that is no finite number
// moving nothing.
#include <gmock/gmock.h>

#include "editor/core/map_editor_config.h"
#include "editor/core/map_editor_stroage_data.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "editor_panels/panels/ui_panel_map_editor_parkour.h"
#include "maps/serializable/serializable.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/ui/widgets.h"
#include "tests/editor/core/editor_scene_fixture.h"

namespace {

// Drives the race map's edge panel as a user would, by typing a step, holding the minus key and
// clicking buttons, then reads the edges, the stored edge box, the camera and the grid. A typed
// step reaches the panel's inputNumber when the field is left, and the next click uses it, so text
// has to be entered before clicking. The edge box values are static and outlive a click, which is
// why the table test sets them afresh for each case.
class ParkourPanelTest : public editortest::EditorSceneTest {
 protected:
  void SetUp() override {
    EditorSceneTest::SetUp();
    // The mode must be set before the editor opens, since the main panel decides from it whether
    // to open this one.
    MapEditorConfig::CurrentMapGameMode = MapGameMode::Parkour;
    ASSERT_TRUE(OpenEditor());
    Frames(1);
    panel = MapEditorUIMgr::GetPanel<UIPanelMapEditorParkour>();
    ASSERT_TRUE(panel) << "the main panel opens it for race maps";
  }
  void TearDown() override {
    // Input state is global, so a key still held when an assertion ends a test early would carry
    // over into the next test.
    rt::Input::Reset();
    EditorSceneTest::TearDown();
  }
  // Types `text` into the step field and leaves it.
  void Type(const std::string& text) {
    // The field is emptied first because Append adds to what is there. Append goes through the
    // field's character filter as typing does, and leaving the field is what hands the value to
    // the panel.
    rt::InputField* f = panel->InputField.get();
    f->SetText("");
    f->ActivateInputField();
    f->Append(text);
    f->DeactivateInputField();
  }
  void Click(const char* path) {
    rt::Transform* t = panel->transform()->Find(path);
    ASSERT_TRUE(t) << path;
    t->gameObject()->GetComponent<rt::Button>()->onClick().Invoke();
  }
  void HoldMinus(bool held) {
    rt::Input::SetKey(static_cast<rt::KeyCode>(UIPanelMapEditorParkour::kMinusKey), held);
    // A frame runs after each change so that the new key state is in force before a button is
    // clicked.
    Frames(1);
  }
  rt::Transform* Edge(const char* name) { return panel->obj_MapEdge->transform()->Find(name); }
  UIPanelMapEditorParkour* panel = nullptr;
};

TEST_F(ParkourPanelTest, EdgesMoveByTwiceTheStepWithinTheirLimits) {
  ASSERT_TRUE(panel->obj_MapEdge);
  EXPECT_FLOAT_EQ(Edge("left")->position().z, 44.87f) << "placed at the edge box";
  EXPECT_FLOAT_EQ(Edge("up")->position().y, 39.8f);
  struct Case {
    const char* button;
    const char* edge;
    bool z;
    float from;
    const char* step;  // typed, or null for the default
    bool minus;
    float to;
  } cases[] = {
      {"WidthHeight/btn_width_left", "left", true, 25, "0.5", false, 26},
      {"WidthHeight/btn_width_left", "left", true, 25, "0.5", true, 24},
      {"WidthHeight/btn_width_left", "left", true, 24, "0.5", true, 24},  // 23 refused
      {"WidthHeight/btn_width_right", "right", true, -44.3f, nullptr, false, -46.3f},
      {"WidthHeight/btn_width_right", "right", true, -24, "1", true, -24},  // -22 refused
      {"WidthHeight/btn_height_up", "up", false, 23, "2", true, 23},  // 19 refused
      {"WidthHeight/btn_height_up", "up", false, 23, "1.5", false, 26},
      {"WidthHeight/btn_height_down", "down", false, -40, "1", false, -42},
      {"WidthHeight/btn_height_down", "down", false, -22, "1", true, -22},  // -20 refused
      {"WidthHeight/btn_height_down", "down", false, -10, "1", false, -10},  // still inside the limit: -12 refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.from));
    MapEditorStroageData::edgebox_left = 44.87f;
    MapEditorStroageData::edgebox_right = -44.3f;
    MapEditorStroageData::edgebox_down = -40;
    MapEditorStroageData::edgebox_up = 39.8f;
    // A reference, not a copy: it places the edge before the click and shows the stored value the
    // click left behind.
    float& box = c.edge[0] == 'l' ? MapEditorStroageData::edgebox_left
                 : c.edge[0] == 'r' ? MapEditorStroageData::edgebox_right
                 : c.edge[0] == 'd' ? MapEditorStroageData::edgebox_down
                                    : MapEditorStroageData::edgebox_up;
    box = c.from;
    // Reset comes after the edge box is written, because it puts the edge objects where those
    // values say.
    panel->Reset();
    // The step used by cases that type nothing: right at -44.3 moves by 2 to -46.3.
    panel->inputNumber = 1;
    if (c.step) Type(c.step);
    HoldMinus(c.minus);
    Click(c.button);
    const rt::Vector3 at = Edge(c.edge)->position();
    EXPECT_FLOAT_EQ(c.z ? at.z : at.y, c.to);
    EXPECT_FLOAT_EQ(box, c.to) << "the edge box follows";
    HoldMinus(false);
  }
}

TEST_F(ParkourPanelTest, AStepThatIsNoFiniteNumberMovesNothingAndTheMapReadsBack) {
  const float left = Edge("left")->position().z;
  Type("nan");  // the field takes digits only: nothing is left of it
  EXPECT_EQ(panel->inputNumber, 0);
  // Set to 1 again so that each 0 below has to come from leaving the field, at least for the first
  // text.
  panel->inputNumber = 1;
  for (const char* text : {"NaN", "Infinity", "-Infinity", "abc", ""}) {
    SCOPED_TRACE(text);
    // The text is set whole here instead of being appended as in Type(), so that words such as
    // "Infinity" reach the panel's own parsing.
    panel->InputField->SetText(text);
    panel->InputField->ActivateInputField();
    panel->InputField->DeactivateInputField();
    EXPECT_EQ(panel->inputNumber, 0);
    Click("WidthHeight/btn_width_left");
    EXPECT_FLOAT_EQ(Edge("left")->position().z, left);
  }
  // The map must still serialize to text that parses after the refused steps.
  const std::string json = MapObjectRoot::ins()->SerializeToJson();
  EXPECT_TRUE(Serializable::ToObject<Serializable::Map>(json));
  Type("1.5");
  EXPECT_FLOAT_EQ(panel->inputNumber, 1.5f);
  Click("WidthHeight/btn_width_left");
  EXPECT_FLOAT_EQ(Edge("left")->position().z, left + 3);
}

// With the step at 1, a click pans by 5. Three clicks left give z + 15, while the grid moves only
// 14, the next even number below.
TEST_F(ParkourPanelTest, TheCameraPansByFiveStepsWithTheGridFollowingInEvenSteps) {
  rt::Camera* cam = rt::Camera::main();
  ASSERT_TRUE(cam);
  ASSERT_EQ(panel->main_camera.get(), cam);
  UIPanelMapEditor* main = MapEditorUIMgr::GetPanel<UIPanelMapEditor>();
  ASSERT_TRUE(main && main->objGrid) << "the scene's grid";
  const rt::Vector3 start = cam->transform()->position();
  const rt::Vector3 grid = main->objGrid->transform()->position();
  for (int i = 0; i < 3; ++i) Click("CameraView/btn_left");
  EXPECT_FLOAT_EQ(cam->transform()->position().z, start.z + 15);
  EXPECT_FLOAT_EQ(main->objGrid->transform()->position().z - main->originGridPos.z, 14) << "15 lowered to even";
  Click("CameraView/btn_up");
  Click("CameraView/btn_right");
  Click("CameraView/btn_down");
  Click("CameraView/btn_down");
  // One click up and two down make 5 - 10 = -5 on y; one click right takes the 15 on z back to 10.
  EXPECT_FLOAT_EQ(cam->transform()->position().y, start.y - 5);
  EXPECT_FLOAT_EQ(cam->transform()->position().z, start.z + 10);
  Click("CameraView/btn_reset");
  // Reset moves the camera to a fixed point, not to where it stood at the start of the test.
  EXPECT_EQ(cam->transform()->position(), rt::Vector3(-10000, 0, 0));
  EXPECT_EQ(main->objGrid->transform()->position(), grid) << "the grid back at its origin";
}

// SetUp has already opened the editor for a race map, so each mode here is set and the editor
// opened again. The lookup then also shows that the earlier panel does not linger.
TEST_F(ParkourPanelTest, OnlyRaceAndSharedMapsShowThePanel) {
  for (MapGameMode mode : {MapGameMode::Normal, MapGameMode::Creation}) {
    MapEditorConfig::CurrentMapGameMode = mode;
    ASSERT_TRUE(OpenEditor());
    Frames(1);
    EXPECT_FALSE(MapEditorUIMgr::GetPanel<UIPanelMapEditorParkour>()) << int(mode);
  }
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Share;
  ASSERT_TRUE(OpenEditor());
  Frames(1);
  EXPECT_TRUE(MapEditorUIMgr::GetPanel<UIPanelMapEditorParkour>());
}

}  // namespace
