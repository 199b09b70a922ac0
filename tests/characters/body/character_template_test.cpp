// A character template is checked at load for what the character code reads of it.
#include <gmock/gmock.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "characters/body/character_builder.h"
#include "runtime/assets/asset_bundle.h"
#include "runtime/assets/bundle_archive.h"
#include "runtime/engine/template.h"
#include "tests/characters/characters_fixture.h"

namespace chartest {
namespace {

// Calls `f` on every object of a template document, depth first.
void EachObject(rt::Json& object, const std::function<void(rt::Json&)>& f) {
  f(object);
  // Objects without children may lack the key. Looking it up with find leaves the document
  // unchanged, where the index operator would insert a null.
  if (auto c = object.find("children"); c != object.end())
    for (rt::Json& child : *c) EachObject(child, f);
}

// The object named `name` in the shipped template's document.
rt::Json* Named(rt::Json& doc, const std::string& name) {
  // A later match replaces an earlier one, so names should be unique; null means none was found.
  // The pointer leads into the document itself, so changes through it edit the template.
  rt::Json* found = nullptr;
  EachObject(doc["objects"][0], [&](rt::Json& o) {
    if (o.value("name", "") == name) found = &o;
  });
  return found;
}

// Gives the first component of that type, or null. It points into the list, so it must not be kept
// across a Remove on the same object.
rt::Json* Component(rt::Json& object, const std::string& type) {
  for (rt::Json& c : object["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

void Remove(rt::Json& object, const std::string& type) {
  auto& list = object["components"];
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)["type"] == type) {
      // Erasing invalidates the iterator, so the function returns at once. Only the first match
      // goes, and a missing type changes nothing.
      list.erase(it);
      return;
    }
}

// A reference into the document, so assigning to it or erasing from it damages the template
// directly. The root must still have its PlayerRigidbodiesRoot, since the lookup is dereferenced
// unchecked.
rt::Json& Bodies(rt::Json& doc) { return (*Component(doc["objects"][0], "PlayerRigidbodiesRoot"))["data"]["rigidies"]; }

class CharacterTemplateTest : public CharacterTest {};

TEST_F(CharacterTemplateTest, TemplatesLackingBodiesJointsOrMarkersAreRefusedWithTheReason) {
  const rt::Json shipped = rt::Json::parse(CharacterBuilder::WriteTemplate());
  struct Row {
    const char* what;
    std::function<void(rt::Json&)> damage;
    const char* reason;
  };
  // Each row makes one kind of damage and names the reason expected for it. Indices follow the
  // body order in the first reason: 0 is H, 1 is N and 13 is KR. Copying entry 0 over entry 1 or
  // nulling entry 13 keeps the list at fourteen, so the count check passes and the check on the
  // entries themselves is reached.
  const std::vector<Row> rows = {
      {"empty body list", [](rt::Json& d) { Bodies(d) = rt::Json::array(); },
       "its body list holds 0 bodies, not the fourteen (H, N, AL, EL, HL, AR, ER, HR, T, Hip, LL, KL, LR, KR)"},
      {"thirteen bodies", [](rt::Json& d) { Bodies(d).erase(Bodies(d).begin() + 13); }, "holds 13 bodies"},
      {"a body named twice", [](rt::Json& d) { Bodies(d)[1] = Bodies(d)[0]; }, "bodies H and N are one object"},
      {"a null body", [](rt::Json& d) { Bodies(d)[13] = nullptr; },
       "body 13 (KR) of its body list is not a rigid body of the template"},
      {"no body list", [](rt::Json& d) { Remove(d["objects"][0], "PlayerRigidbodiesRoot"); },
       "the root has no PlayerRigidbodiesRoot"},
      {"a shin without its joint", [](rt::Json& d) { Remove(*Named(d, "KL"), "ConfigurableJoint"); },
       "body KL has no joint to another of its bodies"},
      {"a joint to nothing",
       [](rt::Json& d) { (*Component(*Named(d, "H"), "ConfigurableJoint"))["data"]["connectedBody"] = nullptr; },
       "body H has no joint to another of its bodies"},
      {"a hip without its marker", [](rt::Json& d) { Remove(*Named(d, "Hip"), "TagPlayerHip"); },
       "body Hip lacks its marker TagPlayerHip"},
      {"a hand without its marker", [](rt::Json& d) { Remove(*Named(d, "HR"), "TagPlayerRightHand"); },
       "body HR lacks its marker TagPlayerRightHand"},
  };
  std::string why;
  auto good = rt::Template::FromJson(shipped, "shipped");
  ASSERT_TRUE(good);
  // The undamaged template must pass first; otherwise the refusals below could come from something
  // other than the damage.
  EXPECT_TRUE(CharacterBuilder::CheckTemplate(*good, &why)) << why;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh copy per row, so that damage does not add up.
    rt::Json doc = shipped;
    r.damage(doc);
    auto t = rt::Template::FromJson(doc, "damaged");
    ASSERT_TRUE(t);  // a well-formed template, only not a character
    // Emptied so that the reason of an earlier row cannot satisfy this one.
    why.clear();
    EXPECT_FALSE(CharacterBuilder::CheckTemplate(*t, &why));
    EXPECT_THAT(why, ::testing::HasSubstr(r.reason));
  }
}

// Through the loader, as the room client and the practice ground make fighters: one clear line,
// no character, and nothing reaches for the missing bodies.
TEST_F(CharacterTemplateTest, AFighterFromATemplateWithoutBodiesIsRefusedOnceAndNothingBreaks) {
  rt::Json doc = rt::Json::parse(CharacterBuilder::WriteTemplate());
  Bodies(doc) = rt::Json::array();
  const std::string text = doc.dump();
  // The damaged template is packed under the real bundle and asset names and loaded before any
  // character is made, so that Create finds it by its usual path.
  rt::BundleWriter w(CharacterBuilder::kBundle);
  w.AddAsset({CharacterBuilder::kAsset, "template", {}}, std::vector<uint8_t>(text.begin(), text.end()));
  std::string error;
  ASSERT_TRUE(rt::AssetBundle::LoadFromMemory(w.Finish(&error), "character.ab")) << error;
  AddRunner();
  std::vector<std::string> errors;
  // Only errors and exceptions are collected. The callback holds a reference to the local list, so
  // it has to be removed before the list goes out of scope.
  int token = rt::LogEvents::AddGameThread([&](const std::string& m, const std::string&, rt::LogType t) {
    if (t == rt::LogType::Error || t == rt::LogType::Exception) errors.push_back(m);
  });
  EXPECT_EQ(Create(true), nullptr);
  // A second attempt, now for a fighter that is not local: it is refused too, but must add no
  // second error line.
  EXPECT_EQ(Create(false, {0, 0.98f, -4}, 21, 2002), nullptr);
  // Gives the running systems half a second in which any use of the missing bodies would show up
  // as a further error.
  Frames(30);
  rt::LogEvents::Remove(token);
  // Stops the test here on any other count, so that the index below cannot reach into an empty
  // list.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::string("Character template ") + CharacterBuilder::kAsset + " in " +
                           CharacterBuilder::kBundle +
                           " refused: its body list holds 0 bodies, not the fourteen (H, N, AL, EL, HL, AR, ER, HR, T, "
                           "Hip, LL, KL, LR, KR)");
}

}  // namespace
}  // namespace chartest
