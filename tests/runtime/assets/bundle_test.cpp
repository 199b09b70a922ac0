// Bundles: identity of loaded assets, unloading, the loaded list, kinds and views, async opening.
#include "tests/runtime/assets/assets_fixture.h"

namespace assetstest {
namespace {

// A kind registered by this test: a counter object, with a view of another type.
struct Gadget : rt::Object {
  std::string payload;
};
// Not derived from Gadget, so a load that asks for this type cannot be met by a cast and has to go
// through the registered view.
struct GadgetLabel : rt::Object {
  std::string label;
};
// Counts loader runs. It is global and outlives a single test, so SetUp resets it.
int g_gadgetLoads = 0;

// The initializer runs before main, so the kind and its view are registered once for the whole
// program, ahead of the tests that load them.
const bool registered = [] {
  rt::AssetKinds::RegisterLoader("gadget", [](const rt::AssetLoadContext& ctx) -> rt::Object* {
    ++g_gadgetLoads;
    auto* g = rt::Object::New<Gadget>();
    g->payload.assign(ctx.bytes.begin(), ctx.bytes.end());
    return g;
  });
  rt::AssetKinds::RegisterView<GadgetLabel>(
      "gadget", [](rt::Object& main, const rt::AssetLoadContext& ctx) -> rt::Object* {
        auto* l = rt::Object::New<GadgetLabel>();
        // The cast relies on `main` being the object made by the "gadget" loader above. For
        // thing.gad, with payload "gear" and tag "x", the label becomes "gear@x"; an entry without
        // a tag gets an empty one.
        l->label = static_cast<Gadget&>(main).payload + "@" + ctx.entry.meta->value("tag", "");
        return l;
      });
  return true;
}();

class BundleTest : public AssetsTest {
 protected:
  // Writes a content folder, packs it, and leaves `file` pointing at the resulting bundle. The
  // folder bundles/ui/panel.ab becomes the bundle "ui/panel.ab", and UI/Panel/Title.txt inside it
  // is loaded as Assets/RawResources/UI/Panel/Title.txt.
  void SetUp() override {
    AssetsTest::SetUp();
    g_gadgetLoads = 0;
    content = root / "content";
    package = root / "package";
    fs::path ui = content / "bundles" / "ui" / "panel.ab";
    Write(ui / "UI" / "Panel" / "Title.txt", "Hello");
    // The explicit length keeps the bytes from the NUL onwards, which a plain literal would lose.
    Write(ui / "UI" / "Panel" / "Data.bytes", std::string("\x01\x00\x02", 3));
    Write(ui / "UI" / "Panel" / "thing.gad", "gear");
    Write(ui / "UI" / "Panel" / "ghost.holo", "?");
    // Maps file extensions to kinds. No loader is registered for "hologram", so packing accepts
    // ghost.holo but loading it must fail.
    Write(ui / "bundle.json",
          R"({"kinds": {".gad": "gadget", ".holo": "hologram"},
              "assets": {"UI/Panel/thing.gad": {"meta": {"tag": "x"}}}})");
    Pack(content, package);
    file = (package / "AssetBundles" / "ui" / "panel.ab").string();
  }
  fs::path content, package;
  std::string file;
};

TEST_F(BundleTest, LoadingAPathTwiceGivesTheSameObjectUntilUnloaded) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "ui/panel.ab");
  auto* t1 = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
  auto* t2 = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(t1->GetInstanceID(), t2->GetInstanceID());
  EXPECT_EQ(t1->text(), "Hello");
  // The object's name is the file name without its folder and extension.
  EXPECT_EQ(t1->name(), "Title");
  // Untyped and load-all reach the same object.
  EXPECT_EQ(b->LoadAsset("Assets/RawResources/UI/Panel/Title.txt"), t1);
  auto all = b->LoadAllAssets<rt::TextAsset>();
  // Title.txt and Data.bytes; the gadget and the hologram are not text assets and are left out.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(std::find(all.begin(), all.end(), t1) != all.end());

  auto* bytes = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Data.bytes");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<uint8_t>(bytes->bytes().begin(), bytes->bytes().end()), (std::vector<uint8_t>{1, 0, 2}));

  // Destroying an asset makes the next load a new object.
  int oldId = t1->GetInstanceID();
  rt::Resources::UnloadAsset(t1);
  auto* t3 = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
  ASSERT_TRUE(t3);
  EXPECT_NE(t3->GetInstanceID(), oldId);
}

TEST_F(BundleTest, MissingPathsAndOtherTypesGiveNullWithoutALogLine) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  LogCapture log;
  EXPECT_EQ(b->LoadAsset("Assets/RawResources/UI/Panel/Nope.txt"), nullptr);
  EXPECT_EQ(b->LoadAsset("Assets/RawResources/ui/panel/title.txt"), nullptr);  // case is kept
  // The asset exists but is text, and text has no view of type Gadget. Asking for the wrong type
  // is treated like a missing path, not as an error.
  EXPECT_EQ(b->LoadAsset<Gadget>("Assets/RawResources/UI/Panel/Title.txt"), nullptr);
  EXPECT_TRUE(log.Lines().empty()) << log.Last();
  EXPECT_TRUE(b->Contains("Assets/RawResources/UI/Panel/Title.txt"));
  EXPECT_FALSE(b->Contains("Assets/RawResources/UI/Panel/Nope.txt"));
}

TEST_F(BundleTest, UnknownKindGivesNullAndOneErrorLine) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  LogCapture log;
  EXPECT_EQ(b->LoadAsset("Assets/RawResources/UI/Panel/ghost.holo"), nullptr);
  // Unlike a missing path, a listed asset that cannot be built is reported, and the line names the
  // kind.
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_NE(log.Last().find("hologram"), std::string::npos) << log.Last();
}

TEST_F(BundleTest, RegisteredKindsLoadOnceAndViewsAreCachedPerType) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  const char* path = "Assets/RawResources/UI/Panel/thing.gad";
  auto* g = b->LoadAsset<Gadget>(path);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->payload, "gear");
  auto* label = b->LoadAsset<GadgetLabel>(path);
  ASSERT_TRUE(label);
  EXPECT_EQ(label->label, "gear@x");  // the view sees the entry's settings
  EXPECT_EQ(b->LoadAsset<GadgetLabel>(path), label);
  EXPECT_EQ(b->LoadAsset<Gadget>(path), g);
  // Four loads through two types ran the loader once: the view was built from the cached Gadget,
  // and later requests returned the cached objects.
  EXPECT_EQ(g_gadgetLoads, 1);
  EXPECT_EQ(b->FindEntry(path)->kind, "gadget");
}

TEST_F(BundleTest, UnloadTrueKillsLoadedAssetsAndFalseKeepsThem) {
  struct Case {
    bool unloadObjects;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.unloadObjects);
    // Held through Ref because a Ref tests false once its object is destroyed, which a raw pointer
    // could not show.
    rt::Ref<rt::AssetBundle> b = rt::AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(b);
    rt::Ref<rt::TextAsset> text = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
    rt::Ref<GadgetLabel> view = b->LoadAsset<GadgetLabel>("Assets/RawResources/UI/Panel/thing.gad");
    rt::Ref<Gadget> gadget = b->LoadAsset<Gadget>("Assets/RawResources/UI/Panel/thing.gad");
    ASSERT_TRUE(text && view && gadget);
    int oldId = text->GetInstanceID();
    EXPECT_EQ(rt::AssetBundle::GetAllLoadedAssetBundles(), std::vector<rt::AssetBundle*>{b.get()});

    b->Unload(c.unloadObjects);
    // The bundle object itself is destroyed in both cases; the flag decides only about the assets
    // loaded from it.
    EXPECT_FALSE(b);
    EXPECT_TRUE(rt::AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(rt::AssetBundle::FindLoaded("ui/panel.ab"), nullptr);
    EXPECT_EQ(bool(text), !c.unloadObjects);
    EXPECT_EQ(bool(view), !c.unloadObjects);
    EXPECT_EQ(bool(gadget), !c.unloadObjects);

    // Opened again, the bundle gives new objects; kept ones stay as they were.
    rt::AssetBundle* again = rt::AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(again);
    auto* fresh = again->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->GetInstanceID(), oldId);
    if (!c.unloadObjects) {
      EXPECT_EQ(text->text(), "Hello");
    }
    // Frees the name so that the second pass can open the same file.
    again->Unload(true);
    Frames(1);
  }
}

TEST_F(BundleTest, UnloadUnusedAssetsSweepsOrphansButNotFlaggedOrClaimedOnes) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  rt::Ref<rt::TextAsset> plain = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Title.txt");
  rt::Ref<rt::TextAsset> flagged = b->LoadAsset<rt::TextAsset>("Assets/RawResources/UI/Panel/Data.bytes");
  rt::Ref<Gadget> claimed = b->LoadAsset<Gadget>("Assets/RawResources/UI/Panel/thing.gad");
  flagged->hideFlags = rt::HideFlags::DontUnloadUnusedAsset;
  // An object is claimed when the probe returns true for it. The lambda refers to the local
  // `claimed`, so it has to be removed before this test ends.
  int probe = rt::Resources::AddInUseProbe([&](const rt::Object& o) { return &o == claimed.get(); });

  // Assets of an open bundle are not swept.
  rt::Resources::UnloadUnusedAssets();
  EXPECT_TRUE(plain && flagged && claimed);

  // Leaves the three assets alive but without a bundle, which makes them candidates for the sweep.
  b->Unload(false);
  auto op = rt::Resources::UnloadUnusedAssets();
  EXPECT_TRUE(op->isDone());
  // It was swept although `plain` still refers to it: holding a Ref does not count as use.
  EXPECT_FALSE(plain);
  EXPECT_TRUE(flagged);
  EXPECT_TRUE(claimed);
  rt::Resources::RemoveInUseProbe(probe);
  rt::Resources::UnloadUnusedAssets();
  // With the probe gone nothing claims the gadget any more, while the flag goes on protecting the
  // other asset.
  EXPECT_FALSE(claimed);
  EXPECT_TRUE(flagged);
}

TEST_F(BundleTest, ABundleNameOpensOnceAtATime) {
  rt::AssetBundle* b = rt::AssetBundle::LoadFromFile(file);
  ASSERT_TRUE(b);
  // A copy of the same bundle elsewhere (as a patched copy would be) is refused while it is open.
  fs::path copy = root / "patch" / "ui" / "panel.ab";
  WriteBytes(copy, Read(file));
  {
    LogCapture log;
    EXPECT_EQ(rt::AssetBundle::LoadFromFile(copy.string()), nullptr);
    EXPECT_EQ(log.ErrorCount(), 1);
  }
  // Closing the bundle is enough to free its name, even when its assets are kept.
  b->Unload(false);
  rt::AssetBundle* c = rt::AssetBundle::LoadFromFile(copy.string());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->filePath(), copy.string());
}

TEST_F(BundleTest, AsyncOpenCompletesAtTheNextFrameOrWhenAskedFor) {
  auto req = rt::AssetBundle::LoadFromFileAsync(file);
  bool called = false;
  req->OnCompleted([&](rt::AsyncOperation&) { called = true; });
  EXPECT_FALSE(req->isDone());
  // The request alone opens nothing; the work waits for the next frame.
  EXPECT_TRUE(rt::AssetBundle::GetAllLoadedAssetBundles().empty());
  Frames(1);
  EXPECT_TRUE(req->isDone());
  EXPECT_TRUE(called);
  EXPECT_FLOAT_EQ(req->progress(), 1.0f);
  ASSERT_TRUE(req->assetBundle());
  EXPECT_EQ(req->assetBundle()->name(), "ui/panel.ab");
  req->assetBundle()->Unload(true);

  // Reading the bundle before the frame opens it at once, and the frame does not open it again.
  auto eager = rt::AssetBundle::LoadFromFileAsync(file);
  rt::AssetBundle* b = eager->assetBundle();
  ASSERT_TRUE(b);
  EXPECT_TRUE(eager->isDone());
  LogCapture log;
  Frames(1);
  // A second open would be refused because the name is taken, and would log an error here.
  EXPECT_EQ(log.ErrorCount(), 0) << log.Last();
  EXPECT_EQ(rt::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

  // A missing file completes with no bundle and an error line.
  auto missing = rt::AssetBundle::LoadFromFileAsync((root / "none.ab").string());
  Frames(1);
  EXPECT_TRUE(missing->isDone());
  // Failure still completes the request, so a caller has to check the bundle and not just
  // isDone().
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
}

TEST_F(BundleTest, ManifestListsBundlesAndDependencies) {
  // a -> b -> c -> a (a cycle), d -> c; e alone.
  auto bundle = [&](const std::string& name, const std::string& deps) {
    Write(content / "bundles" / name / "x.txt", name);
    Write(content / "bundles" / name / "bundle.json", R"({"dependencies": [)" + deps + "]}");
  };
  bundle("a.ab", R"("b.ab")");
  bundle("b.ab", R"("c.ab")");
  bundle("c.ab", R"("a.ab")");
  bundle("sub/d.ab", R"("c.ab", "b.ab")");
  Write(content / "bundles" / "sub" / "e.ab" / "y.txt", "e");
  Pack(content, package);

  rt::AssetBundle* mb = rt::AssetBundle::LoadFromFile((package / "AssetBundles" / "AssetBundles").string());
  ASSERT_TRUE(mb);
  auto* m = mb->LoadAsset<rt::AssetBundleManifest>(rt::AssetBundleManifest::kAssetPath);
  ASSERT_TRUE(m);
  // The list is sorted, holds ui/panel.ab from SetUp because the same content folder is packed
  // again, and leaves out the bundle that carries the manifest.
  EXPECT_EQ(m->GetAllAssetBundles(),
            (std::vector<std::string>{"a.ab", "b.ab", "c.ab", "sub/d.ab", "sub/e.ab", "ui/panel.ab"}));
  // The content listed c.ab before b.ab; packing put them in order.
  EXPECT_EQ(m->GetDirectDependencies("sub/d.ab"), (std::vector<std::string>{"b.ab", "c.ab"}));
  EXPECT_EQ(m->GetDirectDependencies("sub/e.ab"), std::vector<std::string>{});
  EXPECT_EQ(m->GetDirectDependencies("unknown.ab"), std::vector<std::string>{});
  // Following the cycle a, b, c ends back at a.ab, which is not listed as its own dependency.
  EXPECT_EQ(m->GetAllDependencies("a.ab"), (std::vector<std::string>{"b.ab", "c.ab"}));
  // This list is not sorted: a.ab comes last because it is reached only through c.ab.
  EXPECT_EQ(m->GetAllDependencies("sub/d.ab"), (std::vector<std::string>{"b.ab", "c.ab", "a.ab"}));

  // Each bundle also carries its own dependencies.
  rt::AssetBundle* d = rt::AssetBundle::LoadFromFile((package / "AssetBundles" / "sub" / "d.ab").string());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->dependencies(), (std::vector<std::string>{"b.ab", "c.ab"}));
  // The bundle.json in the content folder sets up the packing and is not itself an asset.
  EXPECT_EQ(d->GetAllAssetNames(), std::vector<std::string>{"Assets/RawResources/x.txt"});
}

}  // namespace
}  // namespace assetstest
