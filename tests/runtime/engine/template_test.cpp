/*
 * Checks how a tree of game objects described in JSON is parsed, copied into live objects, written
 * back and loaded as a scene. Parse checks a document once and gives a template; each Instantiate
 * then builds a separate copy, points references at objects inside that copy, and asks the asset
 * resolver for objects outside it. The component and record types here hold references and values
 * in many shapes, so a copy that shares data with the template or with another copy is noticed.
 * The fixtures install the resolver and locator and remove them again. Creation callbacks write
 * into the engine log, which shows their order.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "runtime/engine/template.h"
#include "runtime/math/animation_curve.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace enginetest;
using ::testing::ElementsAre;

namespace tpltest {

// An asset-like engine object living in some bundle.
class Icon : public rt::Object {
 public:
  // A registered plain member, used to show that copying an engine object carries its members
  // over.
  int pixels = 0;
};

// Has one reference of each kind a document can fill: a component, a game object, a transform, an
// asset and a list of components.
class Link : public rt::ScriptBehaviour {
 public:
  int value = 0;
  rt::Ref<Link> other;
  rt::Ref<rt::GameObject> owner;
  rt::Ref<rt::Transform> child;
  rt::Ref<Icon> icon;
  std::vector<rt::Ref<Link>> all;
  // What the callbacks saw.
  void Awake() override {
    // Reads its fields during Awake, so the log shows whether values and references were in place
    // before the callback ran.
    Record(name() + ".Awake value=" + std::to_string(value) + " other=" + (other ? other->name() : "none"));
  }
  void OnEnable() override { Record(name() + ".OnEnable"); }
};

// Instantiates another template from inside its creation callback.
class Spawner : public rt::ScriptBehaviour {
 public:
  // Static, so it is not part of any copy. A test sets it before instantiating, and the fixture's
  // TearDown clears it.
  static std::shared_ptr<const rt::Template> inner;
  void Awake() override {
    Record(name() + ".Awake");
    // The nested copy goes under this object, so it becomes a further child next to those named in
    // the document.
    if (inner) inner->Instantiate(transform());
  }
};
std::shared_ptr<const rt::Template> Spawner::inner;

// A record a component holds by value, or through a shared pointer.
struct Spread {
  float angle = 0;
  // The list and the text own memory of their own, so a copy that shared it would show another
  // copy's changes.
  std::vector<float> steps;
  std::string sound;
};

// Members with number rules: a break force may be infinite, never NaN; points must be finite.
class Limits : public rt::ScriptBehaviour {
 public:
  float breakForce = 0;
  std::vector<rt::Vector3> points;
  // Registered without a rule, so even NaN is accepted here.
  float anything = 0;
  Spread spread;
  std::vector<Spread> spreads;
  std::shared_ptr<Spread> shared;
};

// Records that hold references: into the copy, to assets, in lists of their own (Squad), and
// through a shared pointer of their own (Crew).
struct Mark {
  rt::Ref<rt::GameObject> owner;
};
// Mixes plain values, references, a nested record and a curve, so copying it as plain data alone
// would leave its references pointing to the wrong place.
struct Aim {
  float angle = 0;
  rt::Ref<Link> target;
  rt::Ref<Icon> icon;
  Mark mark;
  rt::AnimationCurve fade;
};
struct Squad {
  std::vector<rt::Ref<Link>> members;
  std::vector<Mark> marks;
};
struct Crew {
  std::shared_ptr<Mark> lead;
};
class Sights : public rt::ScriptBehaviour {
 public:
  Aim aim;
  std::vector<Aim> aims;
  std::shared_ptr<Aim> shared;
  Squad squad;
  Crew crew;
  std::vector<rt::Ref<Icon>> icons;
};

// Names a template asset to copy and an icon, as a weapon names its bullet and its sound.
class Launcher : public rt::ScriptBehaviour {
 public:
  // In the test that uses this type, shot can be resolved and spare cannot.
  rt::Ref<rt::Prefab> shot, spare;
  rt::Ref<Icon> icon;
};

}  // namespace tpltest

RT_TYPE(tpltest::Launcher, rt::ScriptBehaviour) {
  using tpltest::Launcher;
  t.Field("shot", &Launcher::shot);
  t.Field("spare", &Launcher::spare);
  t.Field("icon", &Launcher::icon);
}
RT_TYPE(tpltest::Limits, rt::ScriptBehaviour) {
  using tpltest::Limits;
  // NotNaN still accepts an infinite value, while Finite on the next line refuses infinity too and
  // looks at each vector in the list. The rules apply when a document is parsed, not when a live
  // object is copied.
  t.Field("breakForce", &Limits::breakForce).NotNaN();
  t.Field("points", &Limits::points).Finite();
  t.Field("anything", &Limits::anything);
  t.Field("spread", &Limits::spread);
  t.Field("spreads", &Limits::spreads);
  t.Field("shared", &Limits::shared);
}
RT_TYPE(tpltest::Mark) { t.Field("owner", &tpltest::Mark::owner); }
RT_TYPE(tpltest::Aim) {
  using tpltest::Aim;
  t.Field("angle", &Aim::angle);
  t.Field("target", &Aim::target);
  t.Field("icon", &Aim::icon);
  t.Field("mark", &Aim::mark);
  t.Field("fade", &Aim::fade);
}
RT_TYPE(tpltest::Squad) {
  t.Field("members", &tpltest::Squad::members);
  t.Field("marks", &tpltest::Squad::marks);
}
RT_TYPE(tpltest::Crew) { t.Field("lead", &tpltest::Crew::lead); }
RT_TYPE(tpltest::Sights, rt::ScriptBehaviour) {
  using tpltest::Sights;
  t.Field("aim", &Sights::aim);
  t.Field("aims", &Sights::aims);
  t.Field("shared", &Sights::shared);
  t.Field("squad", &Sights::squad);
  t.Field("crew", &Sights::crew);
  t.Field("icons", &Sights::icons);
}
RT_TYPE(tpltest::Spread) {
  t.Field("angle", &tpltest::Spread::angle);
  t.Field("steps", &tpltest::Spread::steps);
  t.Field("sound", &tpltest::Spread::sound);
}
RT_TYPE(tpltest::Icon, rt::Object) { t.Field("pixels", &tpltest::Icon::pixels); }
// These names are the keys under "data" in the documents, and they also appear in error lines such
// as "Link.value".
RT_TYPE(tpltest::Link, rt::ScriptBehaviour) {
  using tpltest::Link;
  t.Field("value", &Link::value);
  t.Field("other", &Link::other);
  t.Field("owner", &Link::owner);
  t.Field("child", &Link::child);
  t.Field("icon", &Link::icon);
  t.Field("all", &Link::all);
}
// Nothing to fill in from a document, but the type must be registered so that "Spawner" can be
// created by name.
RT_TYPE(tpltest::Spawner, rt::ScriptBehaviour) {}

namespace {

using tpltest::Icon;
using tpltest::Link;

// Three nested objects whose links point at each other and at an icon in the "ui" bundle.
const char* kTree = R"({"objects": [{
  "name": "Root", "id": 1,
  "components": [
    {"type": "Transform", "id": 2, "data": {"localPosition": {"x": 1, "y": 2, "z": 3}}},
    {"type": "Link", "id": 3, "data": {"value": 10, "other": {"ref": 13}, "owner": {"ref": 11}, "child": {"ref": 12},
                                       "icon": {"bundle": "ui", "path": "Assets/RawResources/ui/icon.png"},
                                       "all": [{"ref": 3}, {"ref": 8}, {"ref": 13}]}}],
  "children": [{
    "name": "Mid", "id": 6, "tag": "Player", "layer": 8,
    "components": [{"type": "Link", "id": 8, "data": {"value": 20, "other": {"ref": 3}}}],
    "children": [{
      "name": "Leaf", "id": 11,
      "components": [{"type": "Transform", "id": 12}, {"type": "Link", "id": 13, "data": {"value": 30, "other": {"ref": 8}}}]
    }]
  }]
}]})";

// Gives the templates one asset, the icon, and both directions of lookup for it: from path to
// object for copying, and from object to path for writing.
class TemplateTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    icon = rt::Object::New<Icon>();
    icon->SetName("icon");
    // Answers for the icon's path and nothing else. It ignores the type asked for, which lets a
    // test hand an Icon to a member that expects a Link.
    rt::TemplateAssets::SetResolver([this](const rt::AssetPath& where, const rt::TypeInfo*) -> rt::Object* {
      // Counted before the lookup, so asks that find nothing count as well.
      ++asks;
      return where.bundle == "ui" && where.path == "Assets/RawResources/ui/icon.png" ? icon : nullptr;
    });
    // The reverse lookup, needed when a live tree is written out. Returning false means that the
    // object has no known path.
    rt::TemplateAssets::SetLocator([this](const rt::Object* o, rt::AssetPath& where) {
      if (o != icon) return false;
      where = {"ui", "Assets/RawResources/ui/icon.png"};
      return true;
    });
  }
  void TearDown() override {
    // Both functions capture this fixture, so they must go before it is destroyed.
    rt::TemplateAssets::SetResolver(nullptr);
    rt::TemplateAssets::SetLocator(nullptr);
    // The static would otherwise keep the template alive into later tests.
    tpltest::Spawner::inner.reset();
    EngineTest::TearDown();
  }
  // The three links of a copy, root first.
  static std::vector<Link*> Links(rt::GameObject* root) { return root->GetComponentsInChildren<Link>(true); }

  Icon* icon = nullptr;
  int asks = 0;  // resolver calls
};

// Checks a copy of kTree. The links form a ring, Root to Leaf, Leaf to Mid and Mid to Root, so
// each must point at a component of this same copy. A failed ASSERT here leaves only this helper,
// and the calling test goes on.
void ExpectLinkedWithin(rt::GameObject* root, Icon* icon) {
  auto links = root->GetComponentsInChildren<Link>(true);
  ASSERT_EQ(links.size(), 3u);
  Link *r = links[0], *m = links[1], *l = links[2];
  EXPECT_EQ(r->other.get(), l);
  EXPECT_EQ(m->other.get(), r);
  EXPECT_EQ(l->other.get(), m);
  EXPECT_EQ(r->owner.get(), l->gameObject());
  EXPECT_EQ(r->child.get(), l->transform());
  EXPECT_EQ(r->icon.get(), icon);
  ASSERT_EQ(r->all.size(), 3u);
  // The document lists the ids 3, 8 and 13, which are the links of Root, Mid and Leaf, in that
  // order.
  EXPECT_EQ(r->all[0].get(), r);
  EXPECT_EQ(r->all[1].get(), m);
  EXPECT_EQ(r->all[2].get(), l);
  EXPECT_EQ(m->gameObject()->tag(), "Player");
  EXPECT_EQ(m->gameObject()->layer(), 8);
}

TEST_F(TemplateTest, InstantiatedCopiesReferenceIntoThemselvesAndKeepOutsideReferences) {
  auto tpl = rt::Template::Parse(kTree, "tree");
  ASSERT_NE(tpl, nullptr);
  // Counts game objects, not their components.
  EXPECT_EQ(tpl->objectCount(), 3u);
  rt::GameObject* a = tpl->Instantiate();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Root(Clone)");
  EXPECT_EQ(a->transform()->Find("Mid/Leaf")->name(), "Leaf");  // only the root is renamed
  ExpectLinkedWithin(a, icon);
  EXPECT_EQ(a->transform()->position(), rt::Vector3(1, 2, 3));

  // A live copy of the copy: internal references remapped, the asset and an outside object kept.
  auto* outside = rt::GameObject::Create("outside")->AddComponent<Link>();
  // Mid pointed at Root until now. Pointing it outside the tree gives the live copy below one
  // reference that it must keep and not remap.
  Links(a)[1]->other = outside;
  rt::GameObject* b = rt::Object::Instantiate(a);
  ASSERT_NE(b, nullptr);
  // The suffix is added to the current name of the original, so a copy of a copy carries it twice.
  EXPECT_EQ(b->name(), "Root(Clone)(Clone)");
  auto lb = Links(b);
  ASSERT_EQ(lb.size(), 3u);
  EXPECT_EQ(lb[0]->other.get(), lb[2]);
  EXPECT_EQ(lb[2]->other.get(), lb[1]);
  EXPECT_EQ(lb[1]->other.get(), outside);
  EXPECT_EQ(lb[0]->icon.get(), icon);
  // Each link found must sit under b, so no object of the first copy was taken over.
  for (Link* x : lb) EXPECT_EQ(x->gameObject()->transform()->root(), b->transform());
  // The copies are independent.
  lb[0]->value = 99;
  // Changes a value, a list and a tag in the second copy; the first copy is then checked to still
  // hold its own.
  lb[0]->all.clear();
  b->transform()->Find("Mid")->gameObject()->SetTag("Changed");
  EXPECT_EQ(Links(a)[0]->value, 10);
  EXPECT_EQ(Links(a)[0]->all.size(), 3u);
  EXPECT_EQ(a->transform()->Find("Mid")->gameObject()->tag(), "Player");
  // A second copy from the same template is as the first was.
  rt::GameObject* c = tpl->Instantiate();
  // The first copy's link was redirected earlier, so an intact ring here shows that the template
  // does not follow its copies.
  ExpectLinkedWithin(c, icon);
  EXPECT_NE(Links(c)[0], Links(a)[0]);
}

// Every copy takes the document's values, whatever earlier copies did to theirs (lists, texts and
// records included), references point into each copy, and an asset is looked up again once the
// one found is gone or the bundles changed.
TEST_F(TemplateTest, EachCopyTakesTheDocumentsValuesWhateverEarlierCopiesChanged) {
  auto tpl = rt::Template::Parse(R"({"objects": [{"name": "Gun", "id": 1, "components": [
      {"type": "Limits", "id": 2, "data": {"breakForce": 5, "anything": 2,
                                           "points": [{"x": 1, "y": 2, "z": 3}, {"x": 4, "y": 5, "z": 6}],
                                           "spread": {"angle": 3, "steps": [1, 2], "sound": "Assets/Sounds/a-long-shot-name.wav"},
                                           "spreads": [{"angle": 4, "steps": [3]}, {"angle": 5}],
                                           "shared": {"angle": 6, "steps": [4, 5]}}},
      {"type": "Link", "id": 3, "data": {"value": 10, "other": {"ref": 3},
                                         "icon": {"bundle": "ui", "path": "Assets/RawResources/ui/icon.png"}}}]}]})",
                                 "gun");
  ASSERT_NE(tpl, nullptr);
  // What happens just before a copy is made, to see when the asset found earlier may still be
  // used.
  enum class Before { Nothing, AssetReloaded, BundlesChanged };
  struct Case {
    Before before;
    bool asked;  // whether the copy had to ask the resolver
  };
  // The first copy has to ask and the second reuses the answer. A destroyed icon or a changed set
  // of bundles forces one new ask, and the copy after each shows that the new answer is kept as
  // well.
  const Case cases[] = {{Before::Nothing, true},  {Before::Nothing, false},       {Before::AssetReloaded, true},
                        {Before::Nothing, false}, {Before::BundlesChanged, true}, {Before::Nothing, false}};
  // Holds the previous copy's record so that its memory stays in use; a new record therefore
  // cannot land on the same address and look shared by accident.
  std::shared_ptr<tpltest::Spread> earlierShared;
  for (size_t copy = 0; copy < std::size(cases); ++copy) {
    SCOPED_TRACE(copy);
    if (cases[copy].before == Before::AssetReloaded) {
      // The new icon answers to the same path because the resolver reads the fixture's member at
      // the time of the call.
      rt::Object::DestroyImmediate(icon);
      icon = rt::Object::New<Icon>();
    }
    // The icon is still alive here, so only this notice can cause the new ask.
    if (cases[copy].before == Before::BundlesChanged) rt::TemplateAssets::Changed();
    const int asked = asks;
    rt::GameObject* go = tpl->Instantiate();
    ASSERT_NE(go, nullptr);
    // The document names the icon once, so a copy that has to ask does so exactly once.
    EXPECT_EQ(asks - asked, cases[copy].asked ? 1 : 0);
    EXPECT_EQ(go->name(), "Gun(Clone)");
    auto* limits = go->GetComponent<tpltest::Limits>();
    auto* link = go->GetComponent<Link>();
    ASSERT_TRUE(limits && link);
    EXPECT_EQ(limits->breakForce, 5);
    EXPECT_EQ(limits->anything, 2);
    EXPECT_THAT(limits->points, ElementsAre(rt::Vector3(1, 2, 3), rt::Vector3(4, 5, 6)));
    EXPECT_EQ(limits->spread.angle, 3);
    EXPECT_THAT(limits->spread.steps, ElementsAre(1, 2));
    EXPECT_EQ(limits->spread.sound, "Assets/Sounds/a-long-shot-name.wav");
    ASSERT_EQ(limits->spreads.size(), 2u);
    EXPECT_EQ(limits->spreads[0].angle, 4);
    EXPECT_THAT(limits->spreads[0].steps, ElementsAre(3));
    EXPECT_EQ(limits->spreads[1].angle, 5);
    // The second entry gives no steps and must not inherit those of the first.
    EXPECT_TRUE(limits->spreads[1].steps.empty());
    ASSERT_NE(limits->shared, nullptr);
    EXPECT_NE(limits->shared, earlierShared);  // each copy its own record
    EXPECT_EQ(limits->shared->angle, 6);
    EXPECT_THAT(limits->shared->steps, ElementsAre(4, 5));
    EXPECT_EQ(link->value, 10);
    EXPECT_EQ(link->other.get(), link);
    EXPECT_EQ(link->icon.get(), icon);
    // From here on nearly every value of this copy is changed. The checks at the top of the next
    // round fail if any of it reached the template.
    limits->breakForce = -1;
    limits->points[0].x = 100;
    limits->points.push_back({7, 8, 9});
    limits->spread.angle = 90;
    limits->spread.steps.push_back(7);
    limits->spread.sound[0] = 'X';
    limits->spreads[0].steps[0] = 70;
    limits->spreads.emplace_back();
    limits->shared->angle = 60;
    limits->shared->steps.clear();
    earlierShared = limits->shared;
    link->value = 99;
    go->SetName("renamed");
  }
}

// References held inside records (by value, in lists of them, through a shared pointer, nested)
// and in lists point into each copy, or at the asset, on every copy; no copy shares them with
// another, and an asset found to be of another type is refused on every copy alike.
TEST_F(TemplateTest, ReferencesInsideRecordsAndListsPointIntoEachCopy) {
  // Builds the same document with a chosen value for aim.target, so the good and the bad template
  // differ in that one place. Braces are doubled for fmt, while the icon text is passed as an
  // argument and keeps single ones.
  const auto doc = [](const char* target) {
    return fmt::format(R"({{"objects": [{{"name": "Gun", "id": 1, "components": [
      {{"type": "Link", "id": 2, "data": {{"value": 1}}}},
      {{"type": "Sights", "id": 3, "data": {{
        "aim": {{"angle": 3, "target": {target}, "icon": {icon}, "mark": {{"owner": {{"ref": 4}}}}}},
        "aims": [{{"angle": 4, "target": {{"ref": 5}}, "fade": {{"keys": [{{"time": 0, "value": 1}}, {{"time": 2, "value": 0}}]}}}},
                 {{"angle": 5, "target": null, "mark": {{"owner": {{"ref": 1}}}}}}],
        "shared": {{"target": {{"ref": 5}}, "icon": {icon}, "fade": {{"keys": [{{"time": 1, "value": 3}}], "postWrapMode": 2}}}},
        "squad": {{"members": [{{"ref": 2}}, {{"ref": 5}}], "marks": [{{"owner": {{"ref": 4}}}}, {{}}]}},
        "crew": {{"lead": {{"owner": {{"ref": 1}}}}}},
        "icons": [{icon}, null, {{"bundle": "ui", "path": "Assets/RawResources/ui/missing.png"}}]}}}}],
      "children": [{{"name": "Barrel", "id": 4, "components": [{{"type": "Link", "id": 5, "data": {{"value": 2}}}}]}}]}}]}})",
                       fmt::arg("target", target),
                       fmt::arg("icon", R"({"bundle": "ui", "path": "Assets/RawResources/ui/icon.png"})"));
  };
  auto tpl = rt::Template::Parse(doc(R"({"ref": 2})"), "gun");
  ASSERT_NE(tpl, nullptr);
  // Kept so that earlier copies can be looked at again after later ones were made and changed.
  std::vector<rt::GameObject*> copies;
  std::shared_ptr<tpltest::Aim> earlierShared;
  std::shared_ptr<tpltest::Mark> earlierLead;
  for (int copy = 0; copy < 3; ++copy) {
    SCOPED_TRACE(copy);
    rt::GameObject* go = tpl->Instantiate();
    ASSERT_NE(go, nullptr);
    copies.push_back(go);
    auto* sights = go->GetComponent<tpltest::Sights>();
    auto* root = go->GetComponent<Link>();
    rt::GameObject* barrel = go->transform()->Find("Barrel")->gameObject();
    auto* inner = barrel->GetComponent<Link>();
    ASSERT_TRUE(sights && root && inner);
    EXPECT_EQ(sights->aim.angle, 3);
    EXPECT_EQ(sights->aim.target.get(), root);
    EXPECT_EQ(sights->aim.icon.get(), icon);
    EXPECT_EQ(sights->aim.mark.owner.get(), barrel);
    ASSERT_EQ(sights->aims.size(), 2u);
    EXPECT_EQ(sights->aims[0].angle, 4);
    EXPECT_EQ(sights->aims[0].target.get(), inner);
    // The document gives this entry no mark, so its reference stays empty.
    EXPECT_FALSE(sights->aims[0].mark.owner);
    EXPECT_THAT(sights->aims[0].fade.keys(), ElementsAre(rt::Keyframe(0, 1), rt::Keyframe(2, 0)));
    // No curve in the document means a curve without keys, even though the entry before it has
    // one.
    EXPECT_EQ(sights->aims[1].fade.length(), 0);
    EXPECT_FALSE(sights->aims[1].target);
    EXPECT_EQ(sights->aims[1].mark.owner.get(), go);
    ASSERT_NE(sights->shared, nullptr);
    EXPECT_NE(sights->shared, earlierShared);
    EXPECT_EQ(sights->shared->target.get(), inner);
    EXPECT_EQ(sights->shared->icon.get(), icon);
    EXPECT_THAT(sights->shared->fade.keys(), ElementsAre(rt::Keyframe(1, 3)));
    // The document gives the wrap mode as the number 2, which reads as Loop.
    EXPECT_EQ(sights->shared->fade.postWrapMode, rt::WrapMode::Loop);
    ASSERT_EQ(sights->squad.members.size(), 2u);
    EXPECT_EQ(sights->squad.members[0].get(), root);
    EXPECT_EQ(sights->squad.members[1].get(), inner);
    ASSERT_EQ(sights->squad.marks.size(), 2u);
    EXPECT_EQ(sights->squad.marks[0].owner.get(), barrel);
    EXPECT_FALSE(sights->squad.marks[1].owner);
    ASSERT_NE(sights->crew.lead, nullptr);
    EXPECT_EQ(sights->crew.lead->owner.get(), go);
    EXPECT_NE(sights->crew.lead, earlierLead);
    // A null and an asset that cannot be found each leave an empty slot, so the list keeps its
    // length and the icon its position.
    ASSERT_EQ(sights->icons.size(), 3u);
    EXPECT_EQ(sights->icons[0].get(), icon);
    EXPECT_FALSE(sights->icons[1]);
    EXPECT_FALSE(sights->icons[2]);
    // What this copy does to its values is not seen by the next.
    sights->aim.target = nullptr;
    sights->aim.angle = 90;
    // Redirects references and edits curves at each depth of nesting, including slots that were
    // empty, so data shared with the next copy would be noticed there.
    sights->aims[0].target = root;
    sights->aims[0].fade.AddKey(1, 5);
    sights->shared->fade.RemoveKey(0);
    sights->aims.emplace_back();
    sights->shared->target = root;
    sights->squad.members.clear();
    sights->squad.marks[1].owner = go;
    sights->crew.lead->owner = barrel;
    sights->icons[1] = icon;
    // Keeping the old records alive makes the pointer comparisons in the next round meaningful,
    // since their addresses cannot be reused.
    earlierShared = sights->shared;
    earlierLead = sights->crew.lead;
  }
  // Earlier copies still point into themselves.
  EXPECT_EQ(copies[0]->GetComponent<tpltest::Sights>()->aims[0].target.get(), copies[0]->GetComponent<Link>());
  // The last round redirected other members, but each copy's untouched references must still lead
  // to its own Barrel.
  EXPECT_EQ(copies[1]->GetComponent<tpltest::Sights>()->aim.mark.owner.get(),
            copies[1]->transform()->Find("Barrel")->gameObject());

  // The resolver hands an object of another type: every copy is refused with the same line.
  auto wrong = rt::Template::Parse(doc(R"({"bundle": "ui", "path": "Assets/RawResources/ui/icon.png"})"), "wrong");
  // Parsing succeeds, because the type of an asset is seen only once the resolver has handed it
  // over for a copy.
  ASSERT_NE(wrong, nullptr);
  // Done twice so that an asset remembered from the first attempt cannot slip past the type check
  // on the second.
  for (int copy = 0; copy < 2; ++copy) {
    std::vector<std::string> lines;
    int token = rt::LogEvents::AddGameThread([&](const std::string& m, const std::string&, rt::LogType t) {
      if (t == rt::LogType::Error) lines.push_back(m);
    });
    EXPECT_EQ(wrong->Instantiate(), nullptr);
    rt::LogEvents::Remove(token);
    // The line names the component's member first, then the record type and the member inside it.
    EXPECT_THAT(lines, ElementsAre(::testing::StartsWith("Template 'wrong': Sights.aim: Aim.target: Invalid cast")));
  }
}

TEST_F(TemplateTest, CallbacksRunInPreOrderAfterTheWholeCopyExistsAndBeforeTheCloneName) {
  auto tpl = rt::Template::Parse(kTree, "tree");
  rt::GameObject* copy = tpl->Instantiate();
  // Each creation callback sees its fields set and its reference targets already there.
  EXPECT_THAT(Take(), ElementsAre("Root.Awake value=10 other=Leaf", "Root.OnEnable", "Mid.Awake value=20 other=Root",
                                  "Mid.OnEnable", "Leaf.Awake value=30 other=Mid", "Leaf.OnEnable"));
  Frames(1);
  (void)copy;
  // A live original works the same: the copy's callbacks see the original's name.
  rt::Object::Instantiate(copy);
  // The live original is already called "Root(Clone)". Its copy wakes under that name and gets its
  // second suffix afterwards.
  EXPECT_EQ(Take().front(), "Root(Clone).Awake value=10 other=Leaf");

  // Nested: a creation callback that instantiates runs the inner copy's callbacks inside its own.
  tpltest::Spawner::inner = rt::Template::Parse(R"({"objects":[{"name":"Inner","components":[{"type":"Link"}]}]})");
  auto outer = rt::Template::Parse(
      R"({"objects":[{"name":"Outer","components":[{"type":"Spawner"},{"type":"Link"}],
                      "children":[{"name":"Kid","components":[{"type":"Link"}]}]}]})");
  rt::GameObject* o = outer->Instantiate();
  // Spawner comes first on Outer, so its Awake makes the inner copy and runs that copy's callbacks
  // before the Link beside it wakes. Kid wakes last, although it existed already.
  EXPECT_THAT(Take(), ElementsAre("Outer.Awake", "Inner.Awake value=0 other=none", "Inner.OnEnable",
                                  "Outer.Awake value=0 other=none", "Outer.OnEnable", "Kid.Awake value=0 other=none",
                                  "Kid.OnEnable"));
  // Kid comes from the document and was built before any callback ran, so it is child 0 and the
  // spawned copy is child 1.
  EXPECT_EQ(o->transform()->GetChild(1)->name(), "Inner(Clone)");
}

TEST_F(TemplateTest, InactiveRootOrParentDefersCreationCallbacks) {
  auto tpl = rt::Template::Parse(
      R"({"objects":[{"name":"Off","active":false,"components":[{"type":"Link","data":{"value":5}}]}]})");
  rt::GameObject* off = tpl->Instantiate();
  EXPECT_EQ(off->name(), "Off(Clone)");
  EXPECT_FALSE(off->activeSelf());
  // An inactive root gets no creation callbacks at all, but its fields are already filled in.
  EXPECT_TRUE(Take().empty());
  off->SetActive(true);
  // The callbacks run long after the copy was made, so they see the finished name with the suffix.
  EXPECT_THAT(Take(), ElementsAre("Off(Clone).Awake value=5 other=none", "Off(Clone).OnEnable"));

  auto* parent = rt::GameObject::Create("P");
  parent->SetActive(false);
  auto on = rt::Template::Parse(R"({"objects":[{"name":"On","components":[{"type":"Link"}]}]})");
  rt::GameObject* child = on->Instantiate(parent->transform());
  // The copy itself is active; the inactive parent is what holds its callbacks back.
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(Take().empty());
  parent->SetActive(true);
  // One Awake and one OnEnable, both released by activating the parent.
  EXPECT_EQ(Take().size(), 2u);
}

TEST_F(TemplateTest, ParentAndPoseForms) {
  auto tpl = rt::Template::Parse(kTree, "tree");
  auto* parent = rt::GameObject::Create("P");
  parent->transform()->SetPosition({10, 0, 0});
  rt::GameObject* local = tpl->Instantiate(parent->transform());
  EXPECT_EQ(local->transform()->parent(), parent->transform());
  // With a parent alone, the document's position counts as local to it, so the world position is
  // (11, 2, 3).
  EXPECT_EQ(local->transform()->localPosition(), rt::Vector3(1, 2, 3));
  rt::GameObject* world = tpl->Instantiate(parent->transform(), true);
  // With true the document's position is kept as the world position, which under a parent at (10,
  // 0, 0) means a local position of (-9, 2, 3).
  EXPECT_EQ(world->transform()->position(), rt::Vector3(1, 2, 3));
  rt::Quaternion q = rt::Quaternion::Euler(0, 90, 0);
  rt::GameObject* placed = tpl->Instantiate(rt::Vector3(0, 5, 0), q);
  // The pose passed in replaces the root position from the document.
  EXPECT_EQ(placed->transform()->position(), rt::Vector3(0, 5, 0));
  // Compared as an angle with a small tolerance, because computing the rotation rounds.
  EXPECT_NEAR(rt::Quaternion::Angle(placed->transform()->rotation(), q), 0, 1e-3);
  // A live original under a parent: the copy at the root keeps its world pose.
  rt::GameObject* again = rt::Object::Instantiate(local);
  EXPECT_EQ(again->transform()->parent(), nullptr);
  // The original is at local (1, 2, 3) under the parent at (10, 0, 0), and the copy without a
  // parent takes over the sum.
  EXPECT_EQ(again->transform()->position(), rt::Vector3(11, 2, 3));
  // A component original returns the copy's matching component.
  Link* mid = Links(local)[1];
  Link* midCopy = rt::Object::Instantiate(mid);
  ASSERT_NE(midCopy, nullptr);
  EXPECT_NE(midCopy, mid);
  // The object that owns the component is copied and renamed, not the whole tree above it.
  EXPECT_EQ(midCopy->gameObject()->name(), "Mid(Clone)");
  EXPECT_EQ(midCopy->value, 20);
  EXPECT_EQ(midCopy->other.get(), mid->other.get());  // its target was outside the copied tree
  // Other engine objects copy member by member.
  icon->pixels = 64;
  Icon* iconCopy = rt::Object::Instantiate(icon);
  ASSERT_NE(iconCopy, nullptr);
  EXPECT_EQ(iconCopy->pixels, 64);
  EXPECT_EQ(iconCopy->name(), "icon(Clone)");
}

TEST_F(TemplateTest, WrittenTreesReadBackWithAssetReferences) {
  auto tpl = rt::Template::Parse(kTree, "tree");
  rt::GameObject* a = tpl->Instantiate();
  std::string text = rt::Template::Write(a);
  // The asset is written as its bundle and path, which come from the fixture's locator.
  EXPECT_THAT(text, ::testing::HasSubstr(R"("bundle": "ui")"));
  auto back = rt::Template::Parse(text, "written");
  ASSERT_NE(back, nullptr) << text;
  rt::GameObject* b = back->Instantiate();
  ExpectLinkedWithin(b, icon);
  // The text holds the live name "Root(Clone)", so the copy made from it carries the suffix twice.
  EXPECT_EQ(b->name(), "Root(Clone)(Clone)");
  // Written again, the same text (stable ids and order).
  b->SetName(a->name());
  // The name was put back just before, since the added suffix would otherwise make the texts
  // differ.
  EXPECT_EQ(rt::Template::Write(b), text);
}

TEST_F(TemplateTest, MalformedTemplatesAreRefusedWithOneErrorLine) {
  struct Row {
    std::string json;
    const char* error;
  };
  // Each row breaks one rule. Objects and components share one set of ids, so using 1 for both is
  // refused. The number 1e39 is beyond the range of a float and therefore counts as not finite. In
  // the last row the valid document takes offsets 0 to 16, so the NUL is at 17 of 20 bytes.
  const std::vector<Row> rows = {
      {"{", "parse error"},
      {"[]", "not a JSON object"},
      {R"({"roots": []})", "no \"objects\" array"},
      {R"({"objects": [{}, {}]})", "exactly one root"},
      {R"({"objects": [{"name": 5}]})", "\"name\" must be a string"},
      {R"({"objects": [{"layer": 40}]})", "layer out of range"},
      {R"({"objects": [{"components": [{"type": "Nope"}]}]})", "unknown component type 'Nope'"},
      {R"({"objects": [{"components": [{"type": "ScriptBehaviour"}]}]})", "cannot be created"},
      {R"({"objects": [{"components": [{"type": "Transform"}, {"type": "Transform"}]}]})", "two transforms"},
      {R"({"objects": [{"id": 1, "components": [{"type": "Link", "id": 1}]}]})", "id 1 is out of range or used twice"},
      {R"({"objects": [{"components": [{"type": "Link", "data": {"other": {"ref": 9}}}]}]})",
       "Link.other: ref 9 names nothing"},
      {R"({"objects": [{"id": 1, "components": [{"type": "Link", "data": {"other": {"ref": 1}}}]}]})",
       "ref 1 is a game object, not a Link"},
      {R"({"objects": [{"components": [{"type": "Link", "data": {"value": "x"}}]}]})",
       "Link.value: expected an integer"},
      {R"({"objects": [{"components": [{"type": "Link", "data": {"icon": {"$live": [1, 1]}}}]}]})", "needs \"ref\""},
      {R"({"objects": [{"components": [{"type": "Transform", "data": {"localScale": [1]}}]}]})",
       "Transform.localScale: expected an object"},
      // Values physics cannot take are refused at load, not found frame after frame.
      {R"({"objects": [{"components": [{"type": "Transform", "data": {"localPosition": {"x": "NaN"}}}]}]})",
       "Transform.localPosition: must be finite, got {\"x\":\"NaN\"}"},
      {R"({"objects": [{"components": [{"type": "Transform", "data": {"localScale": {"x": 1e39}}}]}]})",
       "Transform.localScale: must be finite"},
      {R"({"objects": [{"components": [{"type": "Limits", "data": {"breakForce": "NaN"}}]}]})",
       "Limits.breakForce: must be a number, got \"NaN\""},
      {R"({"objects": [{"components": [{"type": "Limits", "data": {"points": [{"x": 1}, {"y": "-Infinity"}]}}]}]})",
       "Limits.points: must be finite"},
      {R"({"objects": [{"children": [{"components": [{"type": "Limits", "data": {"points": [{"z": "Infinity"}]}}]}]}]})",
       "Limits.points: must be finite"},
      {std::string(R"({"objects": [)") + std::string(600, '[') + std::string(600, ']') + "]}",
       "nested deeper than 512 levels"},
      {std::string("{\"objects\": [{}]}\0\x01\x02", 20), "a NUL byte at offset 17"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> lines;
    int token = rt::LogEvents::AddGameThread(
        [&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
    EXPECT_EQ(rt::Template::Parse(r.json, "bad"), nullptr) << r.json;
    // Comes before the ASSERT, which would leave the function with a callback still pointing at
    // this row's list.
    rt::LogEvents::Remove(token);
    // One line for each refusal, so a bad document does not fill the log with follow-up errors.
    ASSERT_EQ(lines.size(), 1u) << r.json;
    EXPECT_THAT(lines[0], ::testing::HasSubstr(r.error)) << r.json;
  }
  std::string deep = R"({"objects":[)";
  // Each level adds an object and an array, so 100 levels come to 202 levels of JSON. That is
  // below the JSON limit of 512, so the refusal here comes from a limit on the tree itself.
  for (int i = 0; i < 100; ++i) deep += R"({"children":[)";
  for (int i = 0; i < 100; ++i) deep += "]}";
  deep += "]}";
  ErrorCounter errors;
  EXPECT_EQ(rt::Template::Parse(deep), nullptr);
  EXPECT_EQ(errors.errors, 1);
  // Refused documents must not leave any objects behind, including those named before the fault
  // was met.
  EXPECT_EQ(rt::ObjectDB::liveCount(), 1u);  // the icon only: nothing half-built

  // What the rules allow: infinite break forces, plain floats with no rule at all.
  auto ok = rt::Template::Parse(R"({"objects": [{"components": [{"type": "Limits", "data":
      {"breakForce": "Infinity", "points": [{"x": 1, "y": -2}], "anything": "NaN"}}]}]})");
  ASSERT_TRUE(ok);
  rt::GameObject* g = ok->Instantiate();
  auto* limits = g->GetComponent<tpltest::Limits>();
  // The rule on this member excludes NaN only, so "Infinity" in the document becomes a real
  // infinity.
  EXPECT_TRUE(std::isinf(limits->breakForce));
  EXPECT_TRUE(std::isnan(limits->anything));
  // A copy of a live object carries its values as they are.
  limits->points = {{std::nanf(""), 0, 0}};
  rt::GameObject* copy = rt::Object::Instantiate(g);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->GetComponent<tpltest::Limits>()->points.size(), 1u);
  // The finite rule would refuse this value in a document, but copying a live object does not
  // apply it, and the error count below stays at 1.
  EXPECT_TRUE(std::isnan(copy->GetComponent<tpltest::Limits>()->points[0].x));
  EXPECT_EQ(errors.errors, 1);
}

// ---- scenes as data ----

class DataSceneTest : public TemplateTest {
 protected:
  // Sets up a package folder with a Scenes directory and makes it the engine's package path, so
  // scene files written by a test are found by name.
  void SetUp() override {
    TemplateTest::SetUp();
    std::filesystem::create_directories(dir / "Scenes");
    // The path belongs to the application and not to this fixture, so the old one is kept and put
    // back in TearDown.
    oldPackage = rt::Application::packagePath();
    rt::Application::SetPackagePath(dir.string());
  }
  void TearDown() override {
    rt::Application::SetPackagePath(oldPackage);
    // A finder may refer to variables of the test body, which are gone by now, so it must be
    // removed before anything asks for a scene again.
    for (int t : finders) rt::SceneSources::Remove(t);
    TemplateTest::TearDown();
  }
  void WriteScene(const std::string& name, const std::string& json) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a test loads it.
    std::ofstream(dir / "Scenes" / (name + ".json")) << json;
  }
  testsupport::TempDir dir{"rt_scenes"};
  std::string oldPackage;

  // Tokens of the finders a test registers; TearDown removes whatever is listed here.
  std::vector<int> finders;
};

TEST_F(DataSceneTest, PackageAndBundleScenesLoadTheirRootsAndAClosedBundleIsRefused) {
  WriteScene("Lobby", R"({"objects":[{"name":"A","components":[{"type":"Link","data":{"value":1}}]},
                                      {"name":"B","components":[{"type":"Link","data":{"other":{"ref":7}}}],
                                       "children":[{"name":"C","components":[{"type":"Link","id":7}]}]}]})");
  // The scene was never registered; its file in the package folder is enough.
  EXPECT_TRUE(rt::SceneManager::HasScene("Lobby"));
  rt::SceneManager::LoadScene("Lobby");
  Frames(1);
  rt::Scene s = rt::SceneManager::GetActiveScene();
  EXPECT_EQ(s.name(), "Lobby");
  auto roots = s.GetRootGameObjects();
  // A scene may have several roots, while a template must have exactly one.
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name(), "A");  // scene objects keep their names
  // Id 7 is the link on C, a child of B, so the reference points further down the same tree.
  EXPECT_EQ(roots[1]->GetComponent<Link>()->other.get(),
            roots[1]->transform()->GetChild(0)->gameObject()->GetComponent<Link>());
  std::vector<std::string> ev = Take();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front(), "A.Awake value=1 other=none");

  // Captured by reference in the finder below, so changing it later plays the part of the bundle
  // being loaded.
  bool open = false;
  finders.push_back(rt::SceneSources::Register([&](std::string_view name) {
    rt::SceneSource src;
    // For other names the untouched result is returned, which leaves them to be found elsewhere or
    // not at all.
    if (name != "BundledArena") return src;
    src.bundle = "scene/bundledarena";
    // Reporting that the bundle is not loaded, and naming it, is what lets the error line say
    // which bundle is needed.
    src.status = open ? rt::SceneSource::Status::Found : rt::SceneSource::Status::BundleNotLoaded;
    if (open) src.json = R"({"objects":[{"name":"Floor"}]})";
    return src;
  }));
  {
    std::vector<std::string> lines;
    int token = rt::LogEvents::AddGameThread(
        [&](const std::string& m, const std::string&, rt::LogType) { lines.push_back(m); });
    // The refusal comes from the call itself, with no operation returned and no frame run.
    EXPECT_EQ(rt::SceneManager::LoadSceneAsync("BundledArena"), nullptr);
    rt::LogEvents::Remove(token);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("bundle 'scene/bundledarena' is not loaded"));
  }
  open = true;
  // The same finder now supplies the text, and the additive mode leaves Lobby loaded.
  auto op = rt::SceneManager::LoadSceneAsync("BundledArena", rt::LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(rt::SceneManager::GetSceneByName("BundledArena").GetRootGameObjects().at(0)->name(), "Floor");
}

TEST_F(DataSceneTest, BadSceneFilesAndNamesAreRefused) {
  WriteScene("Broken", R"({"objects":[{"components":[{"type":"Ghost"}]}]})");
  ErrorCounter errors;
  // The file exists but names an unknown component type, so it is refused when the load is
  // requested, not in a later frame.
  EXPECT_EQ(rt::SceneManager::LoadSceneAsync("Broken"), nullptr);
  EXPECT_EQ(rt::SceneManager::LoadSceneAsync("../Scenes/Broken"), nullptr);  // read by its base name only
  EXPECT_EQ(rt::SceneManager::LoadSceneAsync(".."), nullptr);
  // Each of the three refused calls logs exactly one error.
  EXPECT_EQ(errors.errors, 3);
  EXPECT_FALSE(rt::SceneManager::HasScene("Missing"));
}

// Resolving a template's assets ahead asks for every asset its members name and, through the
// templates among them, theirs (each template walked once, even when they name each other); a
// later copy then holds exactly the assets a copy made without it holds.
TEST_F(EngineTest, ResolvingAssetsAheadWalksNamedTemplatesOnceAndCopiesHoldTheSameAssets) {
  auto* icon = rt::Object::New<Icon>();
  // Builds a document with the same three asset names whatever the object is called. Used for both
  // the gun and the shot, it makes the shot name itself.
  const auto launcher = [](const char* name) {
    return fmt::format(
        R"({{"objects": [{{"name": "{}", "id": 1, "components": [{{"type": "Launcher", "id": 2, "data": {{
      "shot": {{"bundle": "fx", "path": "shot.prefab"}}, "spare": {{"bundle": "fx", "path": "missing.prefab"}},
      "icon": {{"bundle": "ui", "path": "icon.png"}}}}}}]}}]}})",
        name);
  };
  // The shot names itself, the icon and a missing asset too.
  auto* shot = rt::Object::New<rt::Prefab>(rt::Template::Parse(launcher("Shot"), "shot"));
  // Counts the asks for each path, including those that find nothing.
  std::map<std::string, int> asked;
  rt::TemplateAssets::SetResolver([&](const rt::AssetPath& where, const rt::TypeInfo*) -> rt::Object* {
    ++asked[where.path];
    if (where.path == "shot.prefab") return shot;
    return where.path == "icon.png" ? icon : nullptr;
  });
  auto gun = rt::Template::Parse(launcher("Gun"), "gun");
  ASSERT_TRUE(gun && shot->tree());

  // Copied before anything is resolved ahead, to compare with the copy made afterwards.
  auto* plain = gun->Instantiate()->GetComponent<tpltest::Launcher>();
  // Leaves only the asks made by ResolveAssets in the counts below.
  asked.clear();
  // Each of the two templates names three assets and finds two, which makes 4; the missing one is
  // asked for but not counted.
  EXPECT_EQ(gun->ResolveAssets(), 4) << "the gun's shot and icon, the shot's own shot and icon";
  // Each path is asked for twice, once for the gun and once for the shot. The shot names itself,
  // but it is not walked again, or the walk would never end.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"icon.png", 2}, {"missing.prefab", 2}, {"shot.prefab", 2}}));
  auto* ahead = gun->Instantiate()->GetComponent<tpltest::Launcher>();
  // The copy made after resolving ahead must hold the same assets as the one made before, with the
  // missing one still empty.
  for (auto* copy : {plain, ahead}) {
    EXPECT_EQ(copy->shot.get(), shot);
    EXPECT_EQ(copy->icon.get(), icon);
    EXPECT_FALSE(copy->spare);
  }
  // The resolver also captures local variables of this test, so it must be gone before they are.
  rt::TemplateAssets::SetResolver(nullptr);
  EXPECT_EQ(gun->ResolveAssets(), 0) << "without a resolver nothing is found";
}

}  // namespace
