/*
 * Breaks map objects with direct blows and checks what follows: events, effects, sounds, messages,
 * physics and neighbours. The first fixture covers crates with a single value, spent by blows, by
 * hit points or by time. Messages recorded on the host are replayed to a second client, which must
 * reach the same values. The chain fixture builds on it, with links that take others down and a
 * controller that joins several chains. The last fixture covers objects with several counters,
 * whose break is acted on by setter components added to the same object.
 */
#include <gmock/gmock.h>

#include <climits>
#include <cstring>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "app/resources/map_loader.h"
#include "maps/level/map_level_templates.h"
#include "maps/objects/config_damage_holder.h"
#include "maps/objects/map_object_destructible.h"
#include "maps/objects/map_object_joint_controller.h"
#include "maps/objects/map_object_of_destructible.h"
#include "maps/objects/map_object_of_destructible_of_set_property_base.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "tests/maps/level_object_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Way = MapObjectDestructible::DestroyWay;
using Counter = MapObjectOfDestructible::CalculateData;
using CounterWay = MapObjectOfDestructible::CalculateWay;

// A break is seen through destroyEvents, the number of effects in the scene and the one-shot
// sounds on the local character. LocalCharacter must run before Crate, because Crate hands over
// clips that LocalCharacter creates.
class Destructibles : public leveltest::LevelObjectTest {
 protected:
  // A destructible with id 50 (registered in the room when there is one) whose destruction shows
  // an effect (marked to go with the scene) and sounds.
  MapObjectDestructible* Crate(Way way, int value) {
    auto* go = rt::GameObject::Create("crate");
    // Kept inactive until the fields are filled, so that code run on activation finds the id, way
    // and value of the test and not the defaults.
    go->SetActive(false);
    auto* d = go->AddComponent<MapObjectDestructible>();
    d->id = 50;
    d->eDestroyWay = way;
    d->value = value;
    d->onDestroyEffectTemplate = Effect();
    d->calculateAudioClip = hitClip;
    d->onDestroyAudioClip = breakClip;
    go->SetActive(true);
    if (room) room->AddSyncMapObject(d);
    // Counts handler calls, which the tests tell apart from replays of the effect: a blow after
    // the break shows the effect again but must not raise this count.
    d->AddDestroyEvent([this](MapObjectDestructible*) { ++destroyEvents; });
    return d;
  }
  rt::Prefab* Effect() {
    // Captured once and shared by later crates.
    if (effect) return effect.get();
    auto* look = rt::GameObject::Create("dust");
    look->AddComponent<DestroyWhenSceneChanged>();
    effect = rt::Object::New<rt::Prefab>(rt::Template::Capture(look));
    // The model carries the same component that Effects counts, so it has to go at once or each
    // total would be one too high.
    rt::Object::DestroyImmediate(look);
    return effect.get();
  }
  static size_t Effects() { return rt::FindObjectsOfType<DestroyWhenSceneChanged>().size(); }
  // The local character, with a source to hear the sounds on.
  void LocalCharacter() {
    auto* go = rt::GameObject::Create("me");
    auto* p = go->AddComponent<PlayerRootScript>();
    source = go->AddComponent<rt::AudioSource>();
    p->audioSource = source;
    PlayerRootScript::SetSelf(p);
    hitClip = rt::AudioClip::Create("hit", 100, 1, 1000);
    breakClip = rt::AudioClip::Create("break", 100, 1, 1000);
  }
  // Counts the one-shot voices on the source that play exactly this clip; each match adds 1.
  // Without a local character the answer is 0.
  size_t Played(const rt::Ref<rt::AudioClip>& clip) const {
    size_t n = 0;
    if (source)
      for (const rt::AudioVoice& v : source->voices()) n += v.oneShot && v.clip == clip.get();
    return n;
  }
  // Sends an empty hit and no second argument, so the damage number is all that differs between
  // two blows.
  static void Blow(BombTicker* t, int damage) { t->Calculate(damage, nullptr, rt::RaycastHit{}, rt::Vector3::forward); }

  rt::Ref<rt::Prefab> effect;
  rt::Ref<rt::AudioSource> source;
  rt::Ref<rt::AudioClip> hitClip, breakClip;
  int destroyEvents = 0;
};

// Each row runs twice. First the host takes the blows and its messages are recorded; then a fresh
// non-host client with an equal crate gets those messages and must break at the same point without
// any blow of its own.
TEST_F(Destructibles, ADestructibleBreaksWhenItsValueIsSpentOnTheHostsCommandOnEveryClient) {
  struct Case {
    Way way;
    int value;
    std::vector<int> blows;
    // The value left after each blow. It is not held at zero: 100 less three blows of 40 goes 60,
    // 20, -20, and the last one breaks the crate.
    std::vector<int64_t> sent;
  };
  // The last row is the extreme one: 5 - 2147483647 is -2147483642, which still fits the 32-bit
  // value. The expected number is worked out in 64 bits.
  const Case cases[] = {
      {Way::Times, 3, {1, 500, 2}, {2, 1, 0}},  // the third blow, whatever the damage
      {Way::HP, 100, {40, 40, 40}, {60, 20, -20}},
      {Way::HP, 100, {99, 1}, {1, 0}},
      {Way::HP, 5, {INT_MAX}, {5 - int64_t(INT_MAX)}},  // the black hole's blow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Restart();
    // The counter belongs to the fixture and not to the scene, so Restart does not clear the break
    // of the previous row.
    destroyEvents = 0;
    Online(true);
    LocalCharacter();
    MapObjectDestructible* crate = Crate(c.way, c.value);
    Frames(1);
    for (size_t i = 0; i < c.blows.size(); ++i) {
      Blow(crate, c.blows[i]);
      const bool last = i + 1 == c.blows.size();
      EXPECT_EQ(destroyEvents, last ? 1 : 0);
      EXPECT_EQ(Effects(), last ? 1u : 0u);
    }
    // The breaking blow plays the break sound in place of the hit sound, so three blows give two
    // hit sounds and one break sound.
    EXPECT_EQ(Played(hitClip), c.blows.size() - 1);
    EXPECT_EQ(Played(breakClip), 1u);
    // Taken before the extra blow below, so it holds the messages of this row's blows alone and
    // can be replayed after the restart.
    const leveltest::Recording recording{session->sent};
    std::vector<int64_t> values;
    for (const auto& m : leveltest::MapCommands(recording)) {
      EXPECT_EQ(m.id, 50);
      values.push_back(m.cmd);
    }
    EXPECT_THAT(values, ElementsAreArray(c.sent));
    // A blow after the break plays the destruction again, but its handlers were called once.
    Blow(crate, 1);
    EXPECT_EQ(Effects(), 2u);
    EXPECT_EQ(destroyEvents, 1);

    // Another client: its own blows change only its local value; the host's values break it.
    Restart();
    destroyEvents = 0;
    Online(false);
    LocalCharacter();
    // Same id and same starting value as on the host, so the recorded messages address this crate.
    crate = Crate(c.way, c.value);
    Frames(1);
    for (size_t i = 0; i < recording[0].size(); ++i) {
      // One packet carries one value, so the index i serves both the recording and the expected
      // values. The frame after it lets the message take effect.
      session->Receive(recording[0][i]);
      Frames(1);
      // The client takes the host's number as it is, including a negative one, and breaks only
      // with the last.
      EXPECT_EQ(crate->value, int32_t(c.sent[i]));
      EXPECT_EQ(destroyEvents, i + 1 == c.sent.size() ? 1 : 0);
    }
    EXPECT_EQ(Played(breakClip), 1u);
    // Applying the host's values must not send anything back.
    EXPECT_TRUE(session->sent.empty());
  }
}

// The steps bracket two moments: the break at 5 s and the removal at 15 s. No blow is struck, so
// the clock alone does the work.
TEST_F(Destructibles, ATimedDestructibleIsDestroyedOnceAtTheEndOfItsSecondsAndRemovedTenSecondsLater) {
  Online(true);
  MapObjectDestructible* crate = Crate(Way::Time, 5);
  // Watches the component itself, since the raw pointer cannot tell when it has been removed.
  const rt::Ref<MapObjectDestructible> held = crate;
  // 294 frames are 4.9 s, and the 12 recorded next reach 5.1 s. The one message, value 0 for id
  // 50, must fall in that gap.
  const leveltest::Recording before = RecordFrames(int(4.9 * 60));
  EXPECT_TRUE(leveltest::MapCommands(before).empty());
  EXPECT_EQ(destroyEvents, 0);
  const leveltest::Recording at = RecordFrames(12);
  EXPECT_THAT(leveltest::MapCommands(at), ElementsAre(leveltest::MapCommand{50, 0}));
  EXPECT_EQ(destroyEvents, 1);
  // 306 + 588 = 894 frames, or 14.9 s: broken but still present. Twelve more reach 15.1 s, when
  // the object and its entry in the room are both gone.
  const leveltest::Recording after = RecordFrames(int(9.8 * 60));
  EXPECT_TRUE(leveltest::MapCommands(after).empty());
  EXPECT_TRUE(held);
  Frames(12);
  EXPECT_FALSE(held);
  EXPECT_EQ(room->GetSyncMapObject(50), nullptr);
  EXPECT_EQ(destroyEvents, 1);
}

// Chains of hanging links: each link a kinematic body on a hinge, a destructible of one hit.
class JointChains : public Destructibles {
 protected:
  static constexpr int kLinks = 6;
  // Builds a chain from top to bottom, with links 2 units apart and each hinge tied to the link
  // above. The first link has no connected body. The order of the node list is the index the tests
  // use to choose a link.
  MapObjectJoint* Chain(const std::string& name) {
    auto* chain = rt::GameObject::Create(name)->AddComponent<MapObjectJoint>();
    rt::Rigidbody* previous = nullptr;
    for (int j = 0; j < kLinks; ++j) {
      auto* go = rt::GameObject::Create(name + "." + std::to_string(j));
      // The chain number sets z: 0, 3, 6 and so on. It comes from the size of chains, so a chain
      // must be added to that list before the next one is built.
      go->transform()->SetPosition({0, 20.0f - 2 * float(j), float(chains.size()) * 3});  // apart: no contacts
      auto* body = go->AddComponent<rt::Rigidbody>();
      // Held still until it breaks. Broken reads this flag to tell a loose link from a whole one.
      body->SetIsKinematic(true);
      body->SetUseGravity(false);
      go->AddComponent<rt::BoxCollider>();
      auto* hinge = go->AddComponent<rt::HingeJoint>();
      if (previous) hinge->SetConnectedBody(previous);
      auto* node = go->AddComponent<MapObjectJointNode>();
      // A single blow of 1 is enough to break a link.
      node->value = 1;
      chain->mMapObjectJointNodes.emplace_back(node);
      previous = body;
    }
    chains.emplace_back(chain);
    return chain;
  }
  // The position in top becomes the number kept in topMapObjectJointIndexHashSet, so {left, right}
  // gives 0 and 1.
  MapObjectJointController* Controller(std::vector<MapObjectJoint*> top, std::vector<MapObjectJoint*> other) {
    auto* c = rt::GameObject::Create("structure")->AddComponent<MapObjectJointController>();
    for (auto* j : top) c->topMapObjectJoints.emplace_back(j);
    for (auto* j : other) c->otherMapObjectJoints.emplace_back(j);
    return c;
  }
  // Which links of a chain are broken: its entry cleared, the body loose, the joint gone and the
  // removal under way.
  std::vector<bool> Broken(size_t chain) {
    std::vector<bool> out;
    // Walks the copy saved by Started, because the chain's own list loses its broken links and
    // could no longer be indexed by position.
    for (const auto& node : nodes[chain]) {
      const bool cleared =
          std::find(chains[chain]->mMapObjectJointNodes.begin(), chains[chain]->mMapObjectJointNodes.end(), node) ==
          chains[chain]->mMapObjectJointNodes.end();
      // A removal time below kNever means that removal has been scheduled.
      const bool loose = !node->mRigidbody->isKinematic() && !node->mJoint &&
                         node->delayRemoveMarkTime < MapObjectDestructible::kNever;
      // The two signs must agree for each link, so a link that is loose but still listed, or the
      // reverse, fails here.
      EXPECT_EQ(cleared, loose);
      out.push_back(cleared && loose);
    }
    return out;
  }
  // Call it after the chains and their controller are built and before the first blow. The frame
  // lets the components start, and the copy must be taken while every link is still in its list.
  void Started() {
    Frames(1);
    nodes.clear();
    for (auto* chain : chains) {
      std::vector<rt::Ref<MapObjectJointNode>> links(chain->mMapObjectJointNodes.begin(),
                                                     chain->mMapObjectJointNodes.end());
      nodes.push_back(links);
    }
  }
  std::vector<MapObjectJoint*> chains;
  std::vector<std::vector<rt::Ref<MapObjectJointNode>>> nodes;
};

// Link 3 of six is hit. With the flag the break starts one link higher and takes 2 to 5; without
// it, 3 to 5. The links above keep hanging in both cases.
TEST_F(JointChains, ABrokenLinkBreaksItsChainFromThePreviousLinkOrFromItselfToTheEndAndIsBlownAway) {
  for (bool previous : {true, false}) {
    SCOPED_TRACE(previous);
    Restart();
    // The pointers belong to the scene just dropped. Clearing them also puts the next chain back
    // at z 0 and index 0.
    chains.clear();
    MapObjectJoint* chain = Chain("rope");
    Controller({chain}, {});
    for (auto& n : chain->mMapObjectJointNodes) n->isCanAutoDetroyPreviousIndex = previous;
    Started();
    Blow(nodes[0][3].get(), 1);
    Frames(1);
    const std::vector<bool> broken = Broken(0);
    if (previous) {
      EXPECT_THAT(broken, ElementsAre(false, false, true, true, true, true));
    } else {
      EXPECT_THAT(broken, ElementsAre(false, false, false, true, true, true));
    }
    // Four frames later every broken link is thrown upward; the others do not move.
    Frames(2);
    // Three frames after the blow the link is loose but still at rest, so the throw is a separate,
    // later step.
    EXPECT_EQ(nodes[0][4]->mRigidbody->velocity(), rt::Vector3::zero);
    Frames(4);
    for (int j = 0; j < kLinks; ++j) {
      SCOPED_TRACE(j);
      const float up = nodes[0][size_t(j)]->mRigidbody->velocity().y;
      // The broken flags were read before the throw; the comparison shows that exactly those links
      // were pushed.
      if (broken[size_t(j)]) {
        EXPECT_GT(up, 1.0f);
      } else {
        EXPECT_EQ(up, 0.0f);
      }
    }
  }
}

TEST_F(JointChains, TheOtherChainsFallOnlyWhenTheLastOfTwoOrMoreTopChainsBreaks) {
  // Two top chains: the others hold after the first breaks and fall with the second.
  MapObjectJoint* left = Chain("left");
  MapObjectJoint* right = Chain("right");
  MapObjectJoint* net = Chain("net");
  MapObjectJoint* lamp = Chain("lamp");
  MapObjectJointController* structure = Controller({left, right}, {net, lamp});
  Started();
  EXPECT_THAT(structure->topMapObjectJointIndexHashSet, ElementsAre(0, 1));
  const std::vector<bool> intact(kLinks, false), fallen(kLinks, true);
  // Link 0 has no link above it, so the break starts at 0 and all six links fall.
  Blow(nodes[0][0].get(), 1);
  Frames(1);
  EXPECT_THAT(structure->topMapObjectJointIndexHashSet, ElementsAre(1));
  EXPECT_EQ(Broken(0), fallen);
  // Index 1 is still in the set, so one top chain is enough to hold the others up.
  EXPECT_EQ(Broken(2), intact);
  // A link of an other chain breaks only its own chain.
  Blow(nodes[3][4].get(), 1);
  Frames(1);
  EXPECT_THAT(Broken(3), ElementsAre(false, false, false, true, true, true));
  EXPECT_EQ(Broken(2), intact);
  // A hit on link 2 breaks from link 1 down. Link 0 of this chain stays, yet the chain counts as
  // broken and the set becomes empty.
  Blow(nodes[1][2].get(), 1);
  Frames(1);
  EXPECT_TRUE(structure->topMapObjectJointIndexHashSet.empty());
  EXPECT_THAT(Broken(1), ElementsAre(false, true, true, true, true, true));
  EXPECT_EQ(Broken(2), fallen);
  // The lamp had already lost links 3 to 5; the fall takes the remaining three as well.
  EXPECT_EQ(Broken(3), fallen);

  // A single top chain never leaves the set: the others stay.
  Restart();
  chains.clear();
  MapObjectJoint* only = Chain("only");
  MapObjectJoint* hanging = Chain("hanging");
  MapObjectJointController* single = Controller({only}, {hanging});
  Started();
  Blow(nodes[0][0].get(), 1);
  Frames(1);
  EXPECT_EQ(Broken(0), fallen);
  EXPECT_EQ(Broken(1), intact);
  // The index stays in the set even though all links of that chain fell, which is why the hanging
  // chain holds.
  EXPECT_THAT(single->topMapObjectJointIndexHashSet, ElementsAre(0));
}

TEST_F(JointChains, TheShippedLampAndSpikesComeFromTheirComponentTableEntries) {
  ASSERT_TRUE(MapLevelTemplates::LoadComponentTable());
  // Reports the id and returns null when there is no template, so the assertion at each call stops
  // the test before a null piece is used.
  auto piece = [](int id, rt::Vector3 at) {
    rt::Prefab* tpl = MapLoader::ins()->LoadMapObjectById(id);
    EXPECT_NE(tpl, nullptr) << id;
    rt::GameObject* go = tpl ? rt::Object::Instantiate(tpl) : nullptr;
    if (go) go->transform()->SetPosition(at);
    return go;
  };
  // The lamp: a blow on its middle link drops the whole chain (the link above goes with it).
  rt::GameObject* lamp = piece(1022, {0, 8, -5});
  ASSERT_NE(lamp, nullptr);
  Frames(1);
  auto* chain = lamp->GetComponentInChildren<MapObjectJoint>();
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->mMapObjectJointNodes.size(), 3u);
  // The lamp was not made by Chain, so the two lists that Broken reads are filled by hand, before
  // the blow empties the chain's own list.
  chains = {chain};
  nodes = {{chain->mMapObjectJointNodes.begin(), chain->mMapObjectJointNodes.end()}};
  for (const auto& n : nodes[0]) {
    ASSERT_TRUE(n->mRigidbody && n->mJoint);
    EXPECT_TRUE(n->mRigidbody->isKinematic());
  }
  // Confirms that link 1 hangs from link 0. A hit on link 1 therefore starts the break at 0 and
  // takes all three.
  EXPECT_EQ(nodes[0][1]->mJoint->connectedBody(), nodes[0][0]->mRigidbody.get());
  Blow(nodes[0][1].get(), 10);
  Frames(1);
  EXPECT_THAT(Broken(0), ElementsAre(true, true, true));

  // The spikes hurt each character once with ten points.
  rt::GameObject* spikes = piece(1021, {0, 0, 10});
  ASSERT_NE(spikes, nullptr);
  auto* holder = spikes->GetComponent<ConfigDamageHolder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->damage, 10);
  EXPECT_EQ(holder->damage_per, 1);
}

// Each piece carries its own list of counters. Setters are added afterwards with With and must
// find the object they serve by themselves.
class DestructibleCounters : public leveltest::LevelObjectTest {
 protected:
  MapObjectOfDestructible* Piece(std::vector<Counter> counters, bool perfect, rt::Vector3 at = rt::Vector3::zero) {
    auto* go = rt::GameObject::Create("piece");
    go->SetActive(false);
    go->SetLayer(14);
    go->transform()->SetPosition(at);
    auto* body = go->AddComponent<rt::Rigidbody>();
    // Without gravity a velocity changes only through the push under test, and with a mass of 100
    // a push of 5000 gives a speed of 50.
    body->SetUseGravity(false);
    body->SetMass(100);
    go->AddComponent<rt::BoxCollider>();
    auto* d = go->AddComponent<MapObjectOfDestructible>();
    d->mCalculateDatas = std::move(counters);
    d->isPerfectMatch = perfect;
    go->SetActive(true);
    return d;
  }
  template <class Setter>
  Setter* With(MapObjectOfDestructible* d) {
    return d->gameObject()->AddComponent<Setter>();
  }
  // Fills the hit with the object's own position, transform and collider. The range search needs
  // this, as the blast with an empty hit shows later.
  static void Blow(MapObjectOfDestructible* d, int damage, rt::Vector3 forward = rt::Vector3::up) {
    rt::RaycastHit hit;
    hit.point = d->transform()->position();
    hit.transform = d->transform();
    hit.collider = d->GetComponent<rt::Collider>();
    d->Calculate(damage, nullptr, hit, forward);
  }
};

TEST_F(DestructibleCounters, AnObjectBreaksWhenAnyCounterOrEveryCounterIsSpent) {
  struct Case {
    bool perfect;
    std::vector<int> blows;
    size_t breaksAt;  // 0: never
  };
  // Both counters start fresh in each row: two hits and 100 points. With a perfect match a single
  // 100 leaves one hit unspent, so nothing breaks. In 10, 10, 80 the hits run out on the second
  // blow and the points on the third.
  const Case cases[] = {
      {false, {10, 10}, 2},                                              // two hits
      {false, {100}, 1},                                                 // or 100 damage, whichever comes first
      {true, {10, 10, 80}, 3},                                           // both used up
      {true, {100, 5}, 2},     {true, {100}, 0}, {false, {INT_MAX}, 1},  // the black hole breaks any hit points at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.blows));
    MapObjectOfDestructible* d = Piece({{CounterWay::Times, 2}, {CounterWay::HP, 100}}, c.perfect);
    int calculated = 0, destroyed = 0;
    size_t brokeAt = 0;
    d->calculateEvent.Add([&](MapObjectOfDestructible*) { ++calculated; });
    d->destroyEvent.Add([&](MapObjectOfDestructible*) { ++destroyed; });
    for (size_t i = 0; i < c.blows.size(); ++i) {
      Blow(d, c.blows[i]);
      // Keeps the first breaking blow, counted from 1, because 0 stands for no break.
      if (d->hasBeenDestroyed && !brokeAt) brokeAt = i + 1;
    }
    EXPECT_EQ(brokeAt, c.breaksAt);
    // The event is expected at the breaking blow and again at each one after it. The rows here end
    // on their break or never break, so the result is 1 or 0.
    EXPECT_EQ(destroyed, c.breaksAt ? int(c.blows.size() - c.breaksAt + 1) : 0);  // lists are kept
    // A blow raises one of the two events, not both: 10, 10, 80 gives two calculated and one
    // destroyed.
    EXPECT_EQ(calculated + destroyed, int(c.blows.size()));
  }
}

TEST_F(DestructibleCounters, SettersPushLoosenResyncAndDamageNeighboursOnTheBreak) {
  // The push: default values, damage 200 along up -> (0, 5000, 0), again at every destroy event.
  MapObjectOfDestructible* pushed = Piece({{CounterWay::HP, 1}}, false, {0, 5, -20});
  auto* push = With<MapObjectOfDestructibleOfAddForce>(pushed);
  EXPECT_EQ(push->targetMapObjectOfDestructible.get(), pushed);
  Blow(pushed, 200);
  Frames(2);  // a physics step
  EXPECT_NEAR(pushed->mRigidbody->velocity().y, 5000.0f / 100, 0.01f);
  EXPECT_NEAR(pushed->mRigidbody->velocity().z, 0, 0.01f);
  // The object is already broken, yet it is pushed again, now along -z. The upward 50 from the
  // first push remains and -50 in z joins it.
  Blow(pushed, 200, {0, 0, -1});
  Frames(2);
  EXPECT_NEAR(pushed->mRigidbody->velocity().y, 50, 0.01f);
  EXPECT_NEAR(pushed->mRigidbody->velocity().z, -50, 0.01f);

  // The body and the sync flags change once.
  MapObjectOfDestructible* loose = Piece({{CounterWay::HP, 1}}, false, {0, 5, 20});
  // Set by hand so that the break has something to undo.
  loose->mRigidbody->SetIsKinematic(true);
  With<MapObjectOfDestructibleOfSetRigidbody>(loose);
  With<MapObjectOfDestructibleOfSetSyncMapObjectType>(loose);
  EXPECT_EQ(loose->mSyncMapObjectType, int32_t(SyncMapObjectType::Cmd));
  Blow(loose, 1);
  EXPECT_FALSE(loose->mRigidbody->isKinematic());
  EXPECT_TRUE(loose->mRigidbody->useGravity());
  EXPECT_EQ(loose->mSyncMapObjectType, 6);
  // The changed values are put back before the second blow. If a setter ran again, they would
  // change once more.
  loose->mRigidbody->SetIsKinematic(true);
  loose->mSyncMapObjectType = 2;
  Blow(loose, 1);
  EXPECT_TRUE(loose->mRigidbody->isKinematic());
  EXPECT_EQ(loose->mSyncMapObjectType, 2);

  // The range: damage 200 searches 1.8 (4 clamped) around the hit; a blast's empty hit finds nothing.
  auto* ranger = rt::GameObject::Create("ranger")->AddComponent<MapObjectOfDestructibleOfRangeDestroy>();
  EXPECT_FLOAT_EQ(ranger->RangeOf(200), 1.8f);
  // The two results fit damage divided by 50: 50 gives 1, while 200 would give 4 and is cut to
  // 1.8.
  EXPECT_FLOAT_EQ(ranger->RangeOf(50), 1.0f);
  rt::Object::DestroyImmediate(ranger->gameObject());
  MapObjectOfDestructible* centre = Piece({{CounterWay::HP, 1}}, false, {0, 40, 0});
  // Its centre is 2.2 away, beyond the range of 1.8, so it is found because its box reaches into
  // the range. The one at 2.5 stays outside.
  MapObjectOfDestructible* near = Piece({{CounterWay::HP, 300}, {CounterWay::Times, 5}}, false, {0, 40, 2.2f});
  MapObjectOfDestructible* far = Piece({{CounterWay::HP, 1}}, false, {0, 40, -2.5f});
  MapObjectOfDestructible* blasted = Piece({{CounterWay::HP, 1}}, false, {0, 40, -4});  // far is within its reach
  // Kinematic bodies stay where they were placed, so the distances above hold at the moment of the
  // search.
  for (MapObjectOfDestructible* d : {centre, near, far, blasted}) d->mRigidbody->SetIsKinematic(true);
  With<MapObjectOfDestructibleOfRangeDestroy>(centre);
  With<MapObjectOfDestructibleOfRangeDestroy>(blasted);
  int nearDamage = 0;
  // A blow raises just one of these events, depending on whether it breaks the object, so both are
  // watched to catch the damage either way.
  near->calculateEvent.Add([&](MapObjectOfDestructible* d) { nearDamage = d->damage; });
  near->destroyEvent.Add([&](MapObjectOfDestructible* d) { nearDamage = d->damage; });
  Frames(1);
  Blow(centre, 200);
  EXPECT_TRUE(centre->hasBeenDestroyed);
  EXPECT_TRUE(near->hasBeenDestroyed);  // the largest of its counters: 300
  // The neighbour does not receive the 200 of the blow but its own largest counter, 300 against 5,
  // which is enough to use it up.
  EXPECT_EQ(nearDamage, 300);
  EXPECT_FALSE(far->hasBeenDestroyed);
  // The target is only 1.5 from the far piece, so the empty hit is what keeps that piece whole.
  blasted->Calculate(200, nullptr, rt::RaycastHit{}, rt::Vector3::zero);
  EXPECT_TRUE(blasted->hasBeenDestroyed);
  EXPECT_FALSE(far->hasBeenDestroyed);
}

}  // namespace
