// Physics components read from stored templates: values the solver cannot take are refused at load.
#include <gmock/gmock.h>

#include <cmath>

#include "runtime/engine/template.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {
namespace {

// One object with a rigid body, a box and the named component holding `data`.
std::string Doc(const char* type, const std::string& data) {
  // The data text is pasted in verbatim, so a caller must pass a complete JSON object; the type
  // name gets its quotes here. Ids 1 to 4 go to the object, the body, the box and the component
  // under test.
  std::string doc = R"({"objects": [{"id": 1, "components": [)";
  doc += R"({"type": "Rigidbody", "id": 2}, {"type": "BoxCollider", "id": 3}, )";
  doc += R"({"type": ")";
  doc += type;
  doc += R"(", "id": 4, "data": )";
  doc += data;
  // Closes, in order, the last component, the components array, the object, the objects array and
  // the document.
  doc += "}]}]}";
  return doc;
}

TEST_F(PhysicsTest, NaNAndInfiniteValuesInATemplateAreRefusedAtLoad) {
  struct Row {
    const char* type;
    std::string data;
    const char* error;  // nullptr: accepted
  };
  // Nested values are reported under their struct's name, such as JointLimits.min, not the
  // component's. The breakForce message differs because infinity is allowed there and only NaN is
  // refused. 1e40 is an ordinary double but lies beyond the float maximum of about 3.4e38, so it
  // counts as infinite.
  const std::vector<Row> rows = {
      {"SphereCollider", R"({"radius": "NaN"})", "SphereCollider.radius: must be finite"},
      {"CapsuleCollider", R"({"height": "Infinity"})", "CapsuleCollider.height: must be finite"},
      {"BoxCollider", R"({"center": {"x": "-Infinity"}})", "BoxCollider.center: must be finite"},
      {"HingeJoint", R"({"anchor": {"y": "NaN"}})", "HingeJoint.anchor: must be finite"},
      {"HingeJoint", R"({"breakForce": "NaN"})", "HingeJoint.breakForce: must be a number"},
      {"HingeJoint", R"({"limits": {"min": "NaN"}})", "JointLimits.min: must be finite"},
      {"ConfigurableJoint", R"({"xDrive": {"positionSpring": 1e40}})", "JointDrive.positionSpring: must be finite"},
      {"ConfigurableJoint", R"({"targetRotation": {"w": "NaN"}})", "ConfigurableJoint.targetRotation: must be finite"},
      {"SpringJoint", R"({"minDistance": "Infinity"})", "SpringJoint.minDistance: must be finite"},
      // "No limit" stays expressible.
      {"HingeJoint", R"({"breakForce": "Infinity", "breakTorque": "Infinity"})", nullptr},
      {"SpringJoint", R"({"maxDistance": "Infinity"})", nullptr},
      {"ConfigurableJoint", R"({"xDrive": {"maximumForce": "Infinity"}})", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.data);
    std::vector<std::string> lines;
    // The handler captures this iteration's lines by reference, so it has to be removed before the
    // iteration ends; doing so right after the parse covers the continue and the ASSERT below.
    int token = rt::LogEvents::AddGameThread(
        [&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
    auto t = rt::Template::Parse(Doc(r.type, r.data), "body");
    rt::LogEvents::Remove(token);
    if (!r.error) {
      EXPECT_TRUE(t);
      // The streamed operand is evaluated only when the check fails, so front() is never called on
      // an empty vector.
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    EXPECT_FALSE(t);
    // A refusal logs exactly one message; the ASSERT also guards the index below.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr(r.error));
  }
  // The body's own values: mass, drag and angular drag must be finite; the angular speed cap may be infinite.
  const std::pair<std::string, bool> bodies[] = {
      {R"({"mass": "NaN"})", false},
      {R"({"drag": "Infinity"})", false},
      {R"({"angularDrag": "-Infinity"})", false},
      {R"({"maxAngularVelocity": "NaN"})", false},
      {R"({"maxAngularVelocity": "Infinity", "mass": 2})", true},
  };
  for (const auto& [data, accepted] : bodies) {
    SCOPED_TRACE(data);
    const std::string doc = R"({"objects": [{"components": [{"type": "Rigidbody", "data": )" + data + "}]}]}";
    // Console output is off only around the parse, since four of these rows are meant to be
    // refused.
    rt::Debug::SetConsoleOutput(false);
    auto t = rt::Template::Parse(doc, "body");
    rt::Debug::SetConsoleOutput(true);
    EXPECT_EQ(bool(t), accepted);
  }
  // What is accepted steps without a NaN in sight.
  auto t = rt::Template::Parse(Doc("HingeJoint", R"({"breakForce": "Infinity"})"), "body");
  ASSERT_TRUE(t);
  Ground();
  // The ground's top is at y = 0, so the body starts 2 above it and runs for 50 * 0.02 = 1 second.
  rt::GameObject* g = t->Instantiate(rt::Vector3(0, 2, 0), rt::Quaternion::identity);
  Steps(50);
  EXPECT_TRUE(std::isfinite(g->GetComponent<rt::Rigidbody>()->position().y));
}

}  // namespace
}  // namespace physicstest
