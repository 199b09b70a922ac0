// The physics settings asset: the shipped one applies, malformed ones are refused whole.
#include "characters/body/character_physics_settings.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

TEST_F(CharacterTest, ShippedSettingsSeparateEachCharactersOwnParts) {
  EXPECT_EQ(rt::Physics::defaultSolverIterations(), 12);
  EXPECT_EQ(rt::Physics::defaultSolverVelocityIterations(), 2);
  // A character's parts share one layer, so a layer that ignores itself keeps limbs from colliding
  // with their own body. Different characters still hit each other, as the pair 20 and 21 shows,
  // and so does layer 13.
  for (int layer = 20; layer <= 29; ++layer) EXPECT_TRUE(rt::Physics::GetIgnoreLayerCollision(layer, layer));
  EXPECT_FALSE(rt::Physics::GetIgnoreLayerCollision(20, 21));
  EXPECT_FALSE(rt::Physics::GetIgnoreLayerCollision(20, 13));
}

TEST(CharacterPhysicsSettingsParse, AcceptsPartialDocumentsAndRefusesBadOnes) {
  struct Case {
    const char* json;
    bool ok;
  };
  // Missing keys are fine, but one bad value refuses the document. Iterations must be whole and at
  // least 1, a layer pair needs two numbers, and layers run from 0 to 31, so 32 and -1 fail both
  // in pairs and as names.
  const Case cases[] = {
      {R"({})", true},
      {R"({"solverIterations": 6})", true},
      {R"({"ignoreLayerCollisions": [[20, 21]]})", true},
      {R"([])", false},
      {R"({"solverIterations": 6)", false},
      {R"({"solverIterations": "6"})", false},
      {R"({"solverIterations": 0})", false},
      {R"({"solverIterations": 1.5})", false},
      {R"({"sleepThreshold": -1})", false},
      {R"({"ignoreLayerCollisions": [[20]]})", false},
      {R"({"ignoreLayerCollisions": [[20, 32]]})", false},
      {R"({"ignoreLayerCollisions": [[-1, 3]]})", false},
      {R"({"ignoreLayerCollisions": {"a": 1}})", false},
      {R"({"layerNames": {"13": "Terrain"}})", true},
      {R"({"layerNames": {"32": "Terrain"}})", false},
      {R"({"layerNames": {"-1": "Terrain"}})", false},
      {R"({"layerNames": {"x": "Terrain"}})", false},
      {R"({"layerNames": {"13": ""}})", false},
      {R"({"layerNames": {"13": 5}})", false},
      {R"({"layerNames": ["Terrain"]})", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CharacterPhysicsSettings s;
    // No row contains 99, so finding it again proves that a refused document wrote nothing, even
    // if the bad entry came late.
    s.solverIterations = 99;
    bool ok = CharacterPhysicsSettings::Parse(c.json, s);
    EXPECT_EQ(ok, c.ok) << c.json;
    // A refused document leaves the target as it was.
    if (!ok) {
      EXPECT_EQ(s.solverIterations, 99) << c.json;
    }
  }
  CharacterPhysicsSettings s;
  ASSERT_TRUE(CharacterPhysicsSettings::Parse(R"({"solverIterations": 6, "ignoreLayerCollisions": [[20, 21]]})", s));
  EXPECT_EQ(s.solverIterations, 6);
  // The document does not mention this key, so the default stays.
  EXPECT_EQ(s.solverVelocityIterations, 2);
  ASSERT_EQ(s.ignoreLayerCollisions.size(), 1u);
  EXPECT_EQ(s.ignoreLayerCollisions[0], std::make_pair(20, 21));
}

// Code that looks layers up by name depends on these entries. Renaming one in the settings, or
// moving it to another number, breaks the lookup without a compile error.
TEST_F(CharacterTest, ShippedSettingsNameTheLayersLookedUpByName) {
  EXPECT_EQ(rt::LayerMask::NameToLayer("Terrain"), 13);
  EXPECT_EQ(rt::LayerMask::NameToLayer("FixedTerrain"), 14);
  EXPECT_EQ(rt::LayerMask::NameToLayer("Effects"), 10);
}

}  // namespace
}  // namespace chartest
