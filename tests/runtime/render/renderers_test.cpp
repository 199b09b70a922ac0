/*
 * Builds scene objects with GameObject::Create and Object::New, drives them through their public
 * calls and reads the state back; no pixels are compared. Where time matters, as for trails and
 * animation, a test steps the engine with Frames(n), and the expected numbers assume 1/60 s a
 * frame. EventSink is declared in the first unnamed namespace, RT_TYPE registers its methods by
 * name outside it, and the animator test reaches them through those names. Checks run in sequence
 * on the same objects, so many expected values depend on the calls above them.
 */
#include "runtime/engine/type_registry.h"
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "runtime/render/animator.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"

namespace {

using namespace rt;

class RenderersTest : public enginetest::EngineTest {};

TEST_F(RenderersTest, SharedMaterialStaysSharedUntilInstanceIsAsked) {
  auto* shared = Object::New<Material>(Shader::Find("Sprites/Default"));
  shared->SetColor(Color::green);
  auto* a = GameObject::Create("A")->AddComponent<SpriteRenderer>();
  auto* b = GameObject::Create("B")->AddComponent<SpriteRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  // The first material() call makes a's own copy and later calls return that same one, so writes
  // to inst must not show on shared, which b still uses.
  Material* inst = a->material();
  EXPECT_NE(inst, shared);
  EXPECT_EQ(a->material(), inst) << "one instance per renderer";
  EXPECT_EQ(inst->color(), Color::green);
  inst->SetColor(Color::red);
  EXPECT_EQ(b->sharedMaterial()->color(), Color::green);
  EXPECT_EQ(shared->renderQueue(), 3000);
  EXPECT_EQ(Shader::Find("Standard")->renderQueue(), 2000);
  inst->SetRenderQueue(3100);
  EXPECT_EQ(inst->renderQueue(), 3100);
  inst->SetTextureOffset("_FlowTex", {0.25f, 0.5f});
  inst->SetTextureScale("_FlowTex", {2, 3});
  EXPECT_EQ(inst->GetTextureOffset("_FlowTex"), Vector2(0.25f, 0.5f));
  EXPECT_EQ(inst->GetTextureScale("_FlowTex"), Vector2(2, 3));
  EXPECT_EQ(inst->GetTextureScale("_Other"), Vector2(1, 1));
  auto* copy = Object::New<Material>(inst);
  EXPECT_EQ(copy->GetTextureOffset("_FlowTex"), Vector2(0.25f, 0.5f));
  EXPECT_EQ(copy->renderQueue(), 3100);
  // Keep the id, not the pointer: inst is gone once its renderer is destroyed, while an id can
  // still be looked up and then resolves to null.
  ObjectId instId = inst->id();
  Object::DestroyImmediate(a->gameObject());
  EXPECT_EQ(ObjectDB::Resolve(instId), nullptr) << "the instance dies with its renderer";
  EXPECT_TRUE(IsAlive(shared));
}

TEST_F(RenderersTest, MeshNormalsBoundsAndTriangleChecks) {
  enginetest::EngineTest::ErrorCounter errors;
  auto* m = Object::New<Mesh>();
  // The fourth vertex will belong to no triangle but still stretches the bounds, down to z -1 and
  // up to (2, 3).
  m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 3, -1}});
  EXPECT_EQ(m->bounds().min(), Vector3(0, 0, -1));
  EXPECT_EQ(m->bounds().max(), Vector3(2, 3, 0));
  // Two indices are not a whole triangle, and index 9 is past the four vertices; both are refused
  // with one logged error, which makes 2.
  EXPECT_FALSE(m->SetTriangles({0, 1}));
  EXPECT_FALSE(m->SetTriangles({0, 1, 9}));
  EXPECT_EQ(errors.errors, 2);
  ASSERT_TRUE(m->SetTriangles({0, 1, 2}));
  // The edges (0, 1, 0) and (1, 0, 0) from vertex 0 have the cross product (0, 0, -1), so the
  // index order decides which side faces out.
  m->RecalculateNormals();
  EXPECT_EQ(m->normals()[0], Vector3(0, 0, -1)) << "clockwise seen from -z faces -z";
  EXPECT_EQ(m->normals()[3], Vector3::zero) << "unused vertex";
  auto* go = GameObject::Create("M");
  go->transform()->SetPosition({10, 0, 0});
  go->AddComponent<MeshFilter>()->SetSharedMesh(m);
  auto* mr = go->AddComponent<MeshRenderer>();
  // The mesh centre (1, 1.5, -0.5) moved by the object's x of 10.
  EXPECT_EQ(mr->bounds().center, Vector3(11, 1.5f, -0.5f));
  Mesh* own = go->GetComponent<MeshFilter>()->mesh();
  EXPECT_NE(own, m);
  EXPECT_EQ(own->vertices(), m->vertices());
}

TEST_F(RenderersTest, LineSkinnedAndTrailState) {
  auto* go = GameObject::Create("L");
  go->transform()->SetPosition({0, 5, 0});
  auto* line = go->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  line->SetPosition(1, {4, 0, 0});
  line->SetPosition(7, {9, 9, 9});  // out of range: ignored
  line->SetUseWorldSpace(false);
  EXPECT_EQ(line->WorldPosition(1), Vector3(4, 5, 0));
  line->SetStartWidth(1);
  line->SetEndWidth(3);
  EXPECT_FLOAT_EQ(line->WidthAt(0.5f), 2);

  auto* bone = GameObject::Create("Bone");
  auto* smr = GameObject::Create("Skin")->AddComponent<SkinnedMeshRenderer>();
  smr->SetBones({bone->transform()});
  smr->SetRootBone(bone->transform());
  EXPECT_EQ(smr->drawTransform(), bone->transform());
  // Destroying the bone empties its slot instead of removing it, so the list keeps its length.
  Object::DestroyImmediate(bone);
  EXPECT_EQ(smr->rootBone(), nullptr);
  EXPECT_EQ(smr->bones(), std::vector<Transform*>{nullptr});

  auto* mover = GameObject::Create("Mover");
  auto* trail = mover->AddComponent<TrailRenderer>();
  trail->SetTime(0.05f);
  trail->SetMinVertexDistance(0.5f);
  // The first frame lays a point at the start. It is two frames, about 0.033 s, old when the
  // second point is laid, still under the 0.05 s limit, so both are counted.
  Frames(1);
  mover->transform()->SetPosition({0.2f, 0, 0});  // too close for a new point
  Frames(1);
  EXPECT_EQ(trail->positionCount(), 1);
  mover->transform()->SetPosition({1, 0, 0});
  Frames(1);
  EXPECT_EQ(trail->positionCount(), 2);
  // With emission off no new point replaces the old ones, and four frames, 0.067 s, outlast even
  // the newest.
  trail->SetEmitting(false);
  Frames(4);  // points expire after 0.05 s
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(RenderersTest, SortingLayersKeepDrawOrderAndNames) {
  EXPECT_EQ(SortingLayer::NameToID("Default"), 0);
  int fx = SortingLayer::Add("Effects");
  int ui = SortingLayer::Add("UI");
  // Adding a known name again returns its id and leaves the order as it was, so UI still has value
  // 2.
  EXPECT_EQ(SortingLayer::Add("Effects"), fx);
  EXPECT_EQ(SortingLayer::GetLayerValueFromID(fx), 1);
  EXPECT_EQ(SortingLayer::GetLayerValueFromName("UI"), 2);
  auto* r = GameObject::Create("R")->AddComponent<SpriteRenderer>();
  r->SetSortingLayerName("UI");
  EXPECT_EQ(r->sortingLayerID(), ui);
  r->SetSortingLayerName("Unknown");
  EXPECT_EQ(r->sortingLayerName(), "Default");
}

TEST_F(RenderersTest, ParticleSystemsPlayStopClearEmitWithChildren) {
  auto* root = GameObject::Create("FX");
  auto* ps = root->AddComponent<ParticleSystem>();
  auto* child = GameObject::Create("Sub", root->transform())->AddComponent<ParticleSystem>();
  ASSERT_NE(root->GetComponent<ParticleSystemRenderer>(), nullptr);
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake by default";
  ps->Stop();
  EXPECT_TRUE(child->isStopped());
  ps->main.maxParticles = 10;
  // Emit works on a stopped system too, and 4 + 20 is cut to the maximum of 10.
  ps->Emit(4);
  ps->Emit(20);
  EXPECT_EQ(ps->particleCount(), 10);
  ps->Play(false);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(child->isStopped());
  ps->Pause();
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(child->isPaused()) << "a stopped child does not pause";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Emit(3);
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->main.startColor = Color::yellow;
  root->GetComponent<ParticleSystemRenderer>()->SetSortingOrder(7);
  EXPECT_EQ(root->GetComponent<Renderer>()->sortingOrder(), 7);
}

// Receives animation events by name.
class EventSink : public ScriptBehaviour {
 public:
  // Calls in order of arrival; AniEnd adds its argument, so a test also sees that the event's
  // string was passed on.
  std::vector<std::string> got;
  void AniEnd(const std::string& arg) { got.push_back("AniEnd:" + arg); }
  void Step() { got.push_back("Step"); }
};
}  // namespace

// Clip events name their target as text, so these strings must equal the ones given to AddEvent in
// the test below.
RT_TYPE(EventSink, rt::ScriptBehaviour) {
  t.Method("AniEnd", &EventSink::AniEnd);
  t.Method("Step", &EventSink::Step);
}

namespace {
using namespace rt;

TEST_F(RenderersTest, AnimatorStatesParametersAndTimedEvents) {
  auto* idle = Object::New<AnimationClip>("idle", 1.0f, true);
  idle->AddEvent({0.5f, "Step", "", 0, 0});
  auto* hit = Object::New<AnimationClip>("hit", 0.5f, false);
  hit->AddEvent({0.25f, "AniEnd", "hit", 0, 0});
  auto* ctrl = Object::New<AnimatorController>();
  // A state gives its name, clip and speed. Hit runs at speed 2, and Blink has no clip, so the
  // controller's three states yield two animation clips below.
  ctrl->layers = {{"Base Layer", {{"Idle", idle, 1}, {"Hit", hit, 2}}, 0, 1}, {"Face", {{"Blink", nullptr, 1}}, 0, 0}};
  ctrl->parameters = {{"run", AnimatorControllerParameterType::Bool},
                      {"go", AnimatorControllerParameterType::Trigger},
                      {"speed", AnimatorControllerParameterType::Float, 1.5f}};
  auto* go = GameObject::Create("Anim");
  auto* sink = go->AddComponent<EventSink>();
  auto* an = go->AddComponent<Animator>();
  an->SetRuntimeAnimatorController(ctrl);

  EXPECT_EQ(an->layerCount(), 2);
  EXPECT_EQ(an->GetLayerIndex("Face"), 1);
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
  EXPECT_TRUE(an->HasState(0, Animator::StringToHash("Hit")));
  EXPECT_FALSE(an->HasState(1, Animator::StringToHash("Hit")));
  EXPECT_EQ(Animator::StringToHash("Idle"), an->GetCurrentAnimatorStateInfo(0).shortNameHash);
  EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("idle"));
  ASSERT_EQ(ctrl->animationClips().size(), 2u);
  EXPECT_FLOAT_EQ(ctrl->animationClips()[1]->length(), 0.5f);

  // A looping clip fires its event once per cycle: 151 frames (2.517 s) cross 0.5, 1.5 and 2.5 s.
  Frames(151);
  EXPECT_EQ(sink->got, (std::vector<std::string>{"Step", "Step", "Step"}));
  // Loops are counted, not wrapped: 2.517 s on a 1 s clip reads 2.517.
  EXPECT_NEAR(an->GetCurrentAnimatorStateInfo(0).normalizedTime, 151 / 60.0f, 1e-3f);

  sink->got.clear();
  an->Play("Hit");  // state speed 2: the event at 0.25 s of clip time comes after 0.125 s
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Hit"));
  // Seven frames at speed 2 reach 0.233 s of clip time, and the eighth reaches 0.267 s, past the
  // event at 0.25 s.
  Frames(7);  // 0.1167 s
  EXPECT_TRUE(sink->got.empty());
  Frames(1);
  EXPECT_EQ(sink->got, std::vector<std::string>{"AniEnd:hit"});
  Frames(60);  // a clip that does not loop fires once
  EXPECT_EQ(sink->got.size(), 1u);
  EXPECT_GT(an->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);

  an->Play("Hit", 0, 0.0f);  // restart explicitly
  an->SetSpeed(0);
  Frames(30);
  EXPECT_EQ(sink->got.size(), 1u) << "speed 0 holds the state";
  EXPECT_FLOAT_EQ(an->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);

  an->SetBool("run", true);
  an->SetTrigger("go");
  EXPECT_TRUE(an->GetBool("run"));
  EXPECT_TRUE(an->GetBool("go"));
  an->ResetTrigger("go");
  EXPECT_FALSE(an->GetBool("go"));
  EXPECT_FLOAT_EQ(an->GetFloat("speed"), 1.5f);
  enginetest::EngineTest::ErrorCounter errors;
  an->SetFloat("missing", 1);  // a warning, not an error
  an->Play("NoSuchState");
  EXPECT_EQ(errors.errors, 0);
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Hit"));
  // Rebind returns to the starting state and, as the check after the second one shows, leaves run
  // false as well.
  an->Rebind();
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
  an->Play("Base Layer.Hit");  // by the full name, past a state that is not it
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(0).IsName("Hit"));
  // The layer part of the name selects layer 1 without a layer argument.
  an->Play("Face.Blink");
  EXPECT_TRUE(an->GetCurrentAnimatorStateInfo(1).IsName("Blink"));
  an->Rebind();
  EXPECT_FALSE(an->GetBool("run"));

  auto* light = GameObject::Create("Sun")->AddComponent<Light>();
  light->type = LightType::Directional;
  light->intensity = 0.8f;
  EXPECT_EQ(go->GetComponent<Light>(), nullptr);
}

}  // namespace
