// Templates, data assets and scenes served from bundles; references across bundles.
#include <nlohmann/json.hpp>

#include "runtime/assets/data_asset.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/template.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include "tests/runtime/assets/assets_fixture.h"

namespace assetstest {

// A game component that points at a texture of another bundle and at a body of its own tree.
struct Skin : rt::ScriptBehaviour {
  rt::Ref<rt::Texture2D> texture;
  rt::Ref<rt::Sprite> icon;
  rt::Ref<rt::Rigidbody> body;
  // Together with sizeAtAwake this is a probe for the tests. Neither is registered below, so
  // template data cannot set them.
  int awakeCount = 0;
  rt::Vector3 sizeAtAwake;
  // Records the collider's size as it is at this moment, which shows whether the loader had filled
  // the sibling components before the callback. Without a collider the size keeps its default.
  void Awake() override {
    ++awakeCount;
    if (auto* box = GetComponent<rt::BoxCollider>()) sizeAtAwake = box->size();
  }
};

// A data type for data assets.
struct Tuning : rt::DataAsset {
  // The initial values here count: a document that leaves a member out keeps them.
  float cooldown = 10;
  int hp = 100;
  std::vector<int> ids;
  rt::Ref<rt::Texture2D> banner;
};

}  // namespace assetstest

// The strings are the keys looked up in a component's "data" object, so renaming one means
// changing the JSON below as well. The documents name the type without its namespace, as "Skin".
RT_TYPE(assetstest::Skin, rt::ScriptBehaviour) {
  t.Field("texture", &assetstest::Skin::texture);
  t.Field("icon", &assetstest::Skin::icon);
  t.Field("body", &assetstest::Skin::body);
}
// Registered as a data asset, which lets a document with type "Tuning" be loaded on its own,
// outside any game object.
RT_TYPE(assetstest::Tuning, rt::DataAsset) {
  t.Field("cooldown", &assetstest::Tuning::cooldown);
  t.Field("hp", &assetstest::Tuning::hp);
  t.Field("ids", &assetstest::Tuning::ids);
  t.Field("banner", &assetstest::Tuning::banner);
}

namespace assetstest {
namespace {

// Asset paths carry the "Assets/RawResources/" prefix, while the bundle folder holds only the
// rest: this one is written as Tex/red.png under tex.ab.
constexpr const char* kTexPath = "Assets/RawResources/Tex/red.png";
constexpr const char* kCrate = "Assets/RawResources/Props/Crate.prefab";

// The ids number objects and components across the whole tree, so {"ref": 3} means the crate's
// Rigidbody from the Skin beside it and from the hinge on the child alike. References with
// "bundle" and "path" point outside the document. Constraints 112 must read back as
// FreezeRotation.
const char* kCrateJson = R"({"objects": [{"name": "Crate", "id": 1, "layer": 3, "components": [
  {"type": "Transform", "id": 2, "data": {"localPosition": {"x": 1, "y": 2, "z": 3}}},
  {"type": "Rigidbody", "id": 3, "data": {"mass": 4.5, "useGravity": false, "constraints": 112}},
  {"type": "BoxCollider", "id": 4, "data": {"size": {"x": 2, "y": 1, "z": 0.5}, "isTrigger": true}},
  {"type": "Skin", "id": 5, "data": {"texture": {"bundle": "tex.ab", "path": "Assets/RawResources/Tex/red.png"},
                                     "icon": {"bundle": "tex.ab", "path": "Assets/RawResources/Tex/red.png"},
                                     "body": {"ref": 3}}}],
  "children": [{"name": "Lid", "id": 6, "components": [
    {"type": "HingeJoint", "id": 7, "data": {"connectedBody": {"ref": 3}, "useLimits": true,
                                             "limits": {"min": -30, "max": 45, "bounciness": 0}}},
    {"type": "Rigidbody", "id": 8, "data": {"mass": 0.5}}]}]}]})";

// Writes a small content tree, packs it into bundles and lets each test open the ones it needs.
// Which bundles are open is part of what is tested, so SetUp opens none.
class AssetGlueTest : public AssetsTest {
 protected:
  void SetUp() override {
    AssetsTest::SetUp();
    fs::path content = root / "content", package = root / "package";
    rt::Texture2D tex(2, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) tex.SetPixel(x, y, rt::Color::red);
    // Real PNG bytes, so the texture goes through the image decoder when it is loaded.
    WriteBytes(content / "bundles" / "tex.ab" / "Tex" / "red.png", tex.EncodeToPNG());
    Write(content / "bundles" / "props.ab" / "Props" / "Crate.prefab", kCrateJson);
    Write(content / "bundles" / "props.ab" / "Props" / "Tuning.asset",
          R"({"type": "Tuning", "data": {"cooldown": 2.5, "ids": [3, 1],
              "banner": {"bundle": "tex.ab", "path": "Assets/RawResources/Tex/red.png"}}})");
    // Has no "type" of its own; the bundle.json below supplies it through the entry's meta.
    Write(content / "bundles" / "props.ab" / "Props" / "Meta.asset", R"({"data": {"hp": 7}})");
    // Skin is a registered type but no data asset, so this document is well formed and must still
    // be refused.
    Write(content / "bundles" / "props.ab" / "Props" / "Mismatch.asset", R"({"type": "Skin", "data": {}})");
    Write(content / "bundles" / "props.ab" / "Props" / "Broken.asset", R"({"type": "Tuning", "data": {"hp": "many"}})");
    // Declares that props.ab needs tex.ab. Opening the dependency remains the caller's job.
    Write(content / "bundles" / "props.ab" / "bundle.json",
          R"({"dependencies": ["tex.ab"], "assets": {"Props/Meta.asset": {"meta": {"type": "Tuning"}}}})");
    Write(
        content / "bundles" / "levels" / "arena.ab" / "Scenes" / "Arena.scene",
        R"({"objects": [{"name": "Floor", "components": [{"type": "BoxCollider", "data": {"size": {"x": 9, "y": 1, "z": 9}}}]},
                          {"name": "Sun"}]})");
    // Packs what is on disk at this point, so all files have to be written before it.
    Pack(content, package);
    bundles = package / "AssetBundles";
  }
  // Takes the name relative to the bundle folder, including subfolders as in "levels/arena.ab".
  rt::AssetBundle* Open(const std::string& name) { return rt::AssetBundle::LoadFromFile((bundles / name).string()); }
  fs::path bundles;
};

// Follows one template from the bundle to live objects: component values, references inside the
// tree, references into another bundle, a second copy, and the way back to text.
TEST_F(AssetGlueTest, TemplateInstantiatesWithPhysicsAndCrossBundleReferencesResolved) {
  // Opened before the instantiation, because references are resolved only in bundles that are open
  // by then.
  rt::AssetBundle* tex = Open("tex.ab");
  rt::AssetBundle* props = Open("props.ab");
  ASSERT_TRUE(tex && props);
  auto* prefab = props->LoadAsset<rt::Prefab>(kCrate);
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab, props->LoadAsset<rt::Prefab>(kCrate));  // one object per path
  EXPECT_EQ(prefab->name(), "Crate");

  rt::GameObject* go = rt::Object::Instantiate(prefab);
  ASSERT_TRUE(go);
  EXPECT_EQ(go->name(), "Crate(Clone)");
  EXPECT_EQ(go->layer(), 3);
  // The crate has no parent, so its localPosition is also its world position.
  EXPECT_EQ(go->transform()->position(), rt::Vector3(1, 2, 3));
  auto* rb = go->GetComponent<rt::Rigidbody>();
  auto* box = go->GetComponent<rt::BoxCollider>();
  auto* skin = go->GetComponent<Skin>();
  ASSERT_TRUE(rb && box && skin);
  EXPECT_FLOAT_EQ(rb->mass(), 4.5f);
  EXPECT_FALSE(rb->useGravity());
  EXPECT_EQ(rb->constraints(), rt::RigidbodyConstraints::FreezeRotation);
  EXPECT_TRUE(box->isTrigger());
  EXPECT_EQ(box->size(), rt::Vector3(2, 1, 0.5f));
  EXPECT_EQ(skin->sizeAtAwake, rt::Vector3(2, 1, 0.5f));  // fields set before the first creation callback
  EXPECT_EQ(skin->awakeCount, 1);
  // Asset references resolve in the other open bundle, to the very objects it serves.
  auto* texture = tex->LoadAsset<rt::Texture2D>(kTexPath);
  ASSERT_TRUE(texture);
  EXPECT_EQ(skin->texture.get(), texture);
  // One path serves two types: the sprite and the texture are different objects made from the same
  // file.
  EXPECT_EQ(skin->icon.get(), tex->LoadAsset<rt::Sprite>(kTexPath));  // a view of the same asset
  EXPECT_TRUE(skin->icon);
  EXPECT_EQ(skin->body.get(), rb);  // an internal reference points into the copy
  auto* lid = go->transform()->Find("Lid");
  ASSERT_TRUE(lid);
  auto* hinge = lid->GetComponent<rt::HingeJoint>();
  ASSERT_TRUE(hinge);
  // The reference crosses from the child to its parent, so it can be resolved only once the whole
  // tree exists.
  EXPECT_EQ(hinge->connectedBody(), rb);
  EXPECT_TRUE(hinge->useLimits());
  EXPECT_FLOAT_EQ(hinge->limits().max, 45);

  // A second copy is its own tree.
  auto* go2 = rt::Object::Instantiate(prefab, rt::Vector3(0, 5, 0), rt::Quaternion::identity);
  ASSERT_TRUE(go2);
  // Compared with the second copy's own body; a reference left pointing at the template or the
  // first copy would fail here.
  EXPECT_EQ(go2->GetComponent<Skin>()->body.get(), go2->GetComponent<rt::Rigidbody>());
  // The position passed in replaces the template's (1, 2, 3).
  EXPECT_EQ(go2->transform()->position(), rt::Vector3(0, 5, 0));

  // Written back, the texture reference names its bundle and path.
  std::string written = rt::Template::Write(go, rt::NumberFormat::RoundTrip(), -1);
  // The search text has no space after the colon, which matches the compact form that an indent of
  // -1 produces.
  EXPECT_NE(written.find(R"("bundle":"tex.ab")"), std::string::npos) << written;
  EXPECT_NE(written.find(kTexPath), std::string::npos);
}

// Leaves tex.ab closed although props.ab lists it as a dependency. The object is still created;
// only the reference is null, and the log names the bundle to open.
TEST_F(AssetGlueTest, AReferenceIntoAClosedBundleIsNullWithAnErrorLine) {
  rt::AssetBundle* props = Open("props.ab");
  ASSERT_TRUE(props);
  auto* prefab = props->LoadAsset<rt::Prefab>(kCrate);
  ASSERT_TRUE(prefab);
  LogCapture log;
  auto* go = prefab->Instantiate();
  ASSERT_TRUE(go);
  EXPECT_FALSE(go->GetComponent<Skin>()->texture);
  // At least one and not exactly one: the texture and the icon both point into the closed bundle.
  EXPECT_GE(log.ErrorCount(), 1);
  EXPECT_NE(log.Last().find("tex.ab"), std::string::npos) << log.Last();
}

TEST_F(AssetGlueTest, DataAssetsFillTheirRecordType) {
  rt::AssetBundle* tex = Open("tex.ab");
  rt::AssetBundle* props = Open("props.ab");
  ASSERT_TRUE(tex && props);
  auto* t = props->LoadAsset<Tuning>("Assets/RawResources/Props/Tuning.asset");
  ASSERT_TRUE(t);
  // Loading a path again gives the same object, so a change made through one pointer is seen
  // through the other.
  EXPECT_EQ(t, props->LoadAsset<Tuning>("Assets/RawResources/Props/Tuning.asset"));
  EXPECT_FLOAT_EQ(t->cooldown, 2.5f);
  EXPECT_EQ(t->hp, 100);  // absent members keep their defaults
  EXPECT_EQ(t->ids, (std::vector<int>{3, 1}));
  // A data asset's references resolve as a component's do, to the object that the other bundle
  // serves.
  EXPECT_EQ(t->banner.get(), tex->LoadAsset<rt::Texture2D>(kTexPath));
  // The type may come from the entry's meta.
  auto* m = props->LoadAsset<Tuning>("Assets/RawResources/Props/Meta.asset");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->hp, 7);

  // Refused: a type that is no data type, a member of the wrong type.
  for (const char* bad : {"Assets/RawResources/Props/Mismatch.asset", "Assets/RawResources/Props/Broken.asset"}) {
    LogCapture log;
    // Loaded without naming a type, so the refusal comes from the document itself and not from a
    // failed cast.
    EXPECT_FALSE(props->LoadAsset(bad)) << bad;
    // The capture is opened anew for each document, so the count is one line per refusal.
    EXPECT_EQ(log.ErrorCount(), 1) << bad;
  }
  // Empty records by type name.
  auto* empty = dynamic_cast<Tuning*>(rt::DataAsset::CreateInstance("Tuning"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->hp, 100);
  LogCapture log;
  // The name is registered, but for a component; knowing the type is not enough to make a data
  // asset of it.
  EXPECT_FALSE(rt::DataAsset::CreateInstance("Skin"));
  EXPECT_EQ(log.ErrorCount(), 1);
}

// Feeds documents straight to the loader, without packing a bundle. Each must give null and
// exactly one error line, whichever stage refuses it: parsing, finding the type or filling the
// members.
TEST_F(AssetGlueTest, MalformedDataDocumentsAreRefused) {
  struct Case {
    const char* json;
    // The entry's meta, which can name the type when the document does not. Where both name one
    // they have to agree.
    const char* meta;
  };
  const Case cases[] = {
      {"not json", "{}"},
      {"[1, 2]", "{}"},
      {R"({"data": {}})", "{}"},                         // no type anywhere
      {R"({"type": 5})", "{}"},                          // type not a string
      {R"({"type": "Tuning", "data": [1]})", "{}"},      // data not an object
      {R"({"type": "Tuning"})", R"({"type": "Skin"})"},  // document and meta disagree
      {R"({"type": "NoSuchType"})", "{}"},
      {R"({"type": "Tuning", "data": {"ids": [1, "x"]}})", "{}"},
  };
  for (const Case& c : cases) {
    rt::AssetEntry entry{"Assets/RawResources/X.asset", "data", rt::Json::parse(c.meta)};
    // The view points into the literal, which outlives the context built from it below.
    std::string_view text(c.json);
    LogCapture log;
    rt::AssetLoadContext ctx{entry, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, nullptr, "test"};
    EXPECT_FALSE(rt::AssetKinds::LoadMain(ctx)) << c.json;
    EXPECT_EQ(log.ErrorCount(), 1) << c.json;
  }
}

// A scene is found by its bare name through the bundles that are open, so closing the bundle takes
// the name away and opening it again brings it back.
TEST_F(AssetGlueTest, ABundleSceneLoadsOnlyWhileItsBundleIsOpen) {
  rt::AssetBundle* arena = Open("levels/arena.ab");
  ASSERT_TRUE(arena);
  rt::SceneManager::LoadScene("Arena");
  // LoadScene does not switch at once; the new scene is active after the next frame.
  Frames(1);
  EXPECT_EQ(rt::SceneManager::GetActiveScene().name(), "Arena");
  ASSERT_TRUE(rt::GameObject::Find("Floor"));
  EXPECT_EQ(rt::GameObject::Find("Floor")->GetComponent<rt::BoxCollider>()->size(), rt::Vector3(9, 1, 9));
  EXPECT_TRUE(rt::GameObject::Find("Sun"));

  arena->Unload(false);
  LogCapture log;
  // Once the bundle is closed there is no load operation to wait for: the result is null, and the
  // error names the bundle that held the scene.
  EXPECT_FALSE(rt::SceneManager::LoadSceneAsync("Arena"));
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_NE(log.Last().find("levels/arena.ab"), std::string::npos) << log.Last();

  ASSERT_TRUE(Open("levels/arena.ab"));
  EXPECT_TRUE(rt::SceneManager::LoadSceneAsync("Arena"));
}

TEST_F(AssetGlueTest, RectTransformValuesApplyParentsFirst) {
  // A child anchored to its parent's right edge; the parent's size must be final before the
  // child's anchored position is set, or the child would be moved by the parent's resize.
  auto tpl = rt::Template::Parse(R"({"objects": [{"name": "Panel", "components": [
      {"type": "RectTransform", "data": {"sizeDelta": {"x": 400, "y": 200}, "anchoredPosition": {"x": 10, "y": 0}}}],
    "children": [{"name": "Close", "components": [
      {"type": "RectTransform", "data": {"anchorMin": {"x": 1, "y": 1}, "anchorMax": {"x": 1, "y": 1},
                                         "sizeDelta": {"x": 20, "y": 20}, "anchoredPosition": {"x": -15, "y": -15}}},
      {"type": "Image", "data": {"color": {"r": 1, "g": 0, "b": 0, "a": 1}, "fillAmount": 0.5}},
      {"type": "Button", "data": {"interactable": false}}]},
     {"name": "Pick", "components": [
      {"type": "Dropdown", "data": {"options": [{"text": "a"}, {"text": "b"}, {"text": "c"}], "value": 2}}]}]}]})");
  ASSERT_TRUE(tpl);
  auto* go = tpl->Instantiate();
  ASSERT_TRUE(go);
  auto* panel = go->GetComponent<rt::RectTransform>();
  auto* close = go->transform()->Find("Close")->GetComponent<rt::RectTransform>();
  ASSERT_TRUE(panel && close);
  EXPECT_EQ(panel->sizeDelta(), rt::Vector2(400, 200));
  EXPECT_EQ(panel->anchoredPosition(), rt::Vector2(10, 0));
  EXPECT_EQ(close->anchoredPosition(), rt::Vector2(-15, -15));
  // The panel measures 400 by 200 with its origin at the centre, so its top right corner lies at
  // (200, 100). The anchored offset of -15 on both axes puts the child at (185, 85).
  EXPECT_EQ(close->transform()->localPosition(), rt::Vector3(200 - 15, 100 - 15, 0));
  auto* image = close->GetComponent<rt::Image>();
  ASSERT_TRUE(image);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.5f);
  EXPECT_FALSE(close->GetComponent<rt::Button>()->interactable());
  auto* pick = go->transform()->Find("Pick")->GetComponent<rt::Dropdown>();
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->options().size(), 3u);
  // The index counts from 0, so 2 is the last of the three options; both the list and the choice
  // must have been applied.
  EXPECT_EQ(pick->value(), 2);
}

}  // namespace
}  // namespace assetstest
