#pragma once
// The walkable lobby's portals in the menu scene: the practice character walks into one and the
// scripts hear that it stands there (room list, mode selection, hero path, map editor), the
// character is pushed back out, or it is told the feature is closed. Each portal class has one
// class-wide switch `canwork` (the lobby's hiding component turns most off while the scripts
// change scenes) and, per object, the game time of its last accepted contact: contacts closer
// together than the portal's gap are ignored. Also the two walkers that let a character walk into
// a portal on its own.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class PlayerRootScript;

// What one portal class does; `Self` supplies kGap, kEnter, kExit, kPushZ and Walker (void for none).
template <class Self>
class LobbyPortal : public rt::ScriptBehaviour {
 public:
  // Class-wide: the portal fires its events.
  static inline bool canwork = true;
  // Game time of the last accepted contact.
  float time = 0;

  void OnTriggerEnter(rt::Collider* other) override { static_cast<Self*>(this)->Contact(other); }
  void OnTriggerExit(rt::Collider* other) override { Exit(other); }
  void OnCollisionEnter(const rt::Collision& c) override;
  void OnCollisionExit(const rt::Collision& c) override;

  // The common contact: the gap, the enter event for the practice character, the push, the walker.
  void Contact(rt::Collider* other);
  void Exit(rt::Collider* other);

 protected:
  // Steps 1 to 3 of a contact: false when the gap swallows it; `root` gets the character found.
  bool Accept(rt::Collider* other, PlayerRootScript*& root);
};

class GoGameRoom : public LobbyPortal<GoGameRoom> {
 public:
  static constexpr float kGap = 1;
  static constexpr const char* kEnter = "GAME_LOGIN_ROOM_ENTER";
  static constexpr const char* kExit = "GAME_LOGIN_ROOM_EXIT";
  static constexpr float kPushZ = -300;
};

class GoGameSelector : public LobbyPortal<GoGameSelector> {
 public:
  static constexpr float kGap = 2;
  static constexpr const char* kEnter = "GAME_LOGIN_GAME_SELECTOR_ENTER";
  static constexpr const char* kExit = "GAME_LOGIN_GAME_SELECTOR_EXIT";
  static constexpr float kPushZ = -2000;
};

class GoHeroWay : public LobbyPortal<GoHeroWay> {
 public:
  static constexpr float kGap = 1;
  static constexpr const char* kEnter = "GAME_LOGIN_HERO_WAY_ENTER";
  static constexpr const char* kExit = "GAME_LOGIN_HERO_WAY_EXIT";
  static constexpr float kPushZ = 300;
};

// No push: the body is pulled back onto its container's vertical axis instead.
class GoMapEditorEntry : public LobbyPortal<GoMapEditorEntry> {
 public:
  static constexpr float kGap = 1;
  static constexpr const char* kEnter = "GAME_LOGIN_MAP_EDITOR_ENTER";
  static constexpr const char* kExit = "GAME_LOGIN_MAP_EDITOR_EXIT";
  static constexpr float kPushZ = 0;
  void Contact(rt::Collider* other);
};

// A feature not open yet: a pop-up and a push, no events.
class GoLanGame : public LobbyPortal<GoLanGame> {
 public:
  static constexpr float kGap = 1;
  static constexpr const char* kEnter = nullptr;
  static constexpr const char* kExit = nullptr;
  static constexpr float kPushZ = 300;
  void Contact(rt::Collider* other);
};

// Back to the menu scene, once per object.
class GoGameLogin : public rt::ScriptBehaviour {
 public:
  bool hasGo = false;
  void OnTriggerEnter(rt::Collider* other) override { Contact(other); }
  void OnCollisionEnter(const rt::Collision& c) override;
  void Contact(rt::Collider* other);
};

// A walker: its character moves right every frame; when it goes (a portal removes it), the
// scripts hear ("ui", "GameLoginGuide_TargetPlayerDestroy").
class LobbyWalker : public rt::ScriptBehaviour {
 public:
  // The character of the walker's own object, taken at creation.
  rt::Ref<PlayerRootScript> controller;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

// Removed by GoGameRoom and GoGameSelector.
class GoGameSelectAndRemove : public LobbyWalker {};
// Removed by GoHeroWay.
class GoHeroWayAndRemove : public LobbyWalker {};
