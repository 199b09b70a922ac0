#pragma once
// The frame loop and the engine's internal services.
//
// Engine::Tick(dt) runs one frame:
//  1. host hooks (FrameStart), queued object messages, pending scene loads/unloads, a start pass;
//  2. per fixed step: a start pass, FixedUpdate, the physics step hook, routines waiting for it;
//  3. a start pass, Update, per-frame routines;
//  4. a start pass, LateUpdate, the render hook, end-of-frame routines;
//  5. delayed and deferred destroys, then the memory of dead objects is freed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/object.h"

namespace rt {

class Component;
class ScriptBehaviour;
class Scene;

class Engine {
 public:
  // Runs one frame of `dt` real seconds. With a manual clock installed the clock advances by dt too.
  static void Tick(double dt);
  // Runs `frames` frames of `dt`.
  static void Run(int frames, double dt);
  // Marks the calling thread as the game thread and resets time (the host calls it once).
  static void Init();

  enum class Phase { FrameStart, PhysicsStep, Render, FrameEnd };
  // Hooks of the runtime layers (physics, rendering, input). They stay across test resets.
  static int AddHook(Phase phase, std::function<void()> fn);
  static void RemoveHook(int token);

  // Application events, raised by the host.
  static void SendApplicationPause(bool paused);
  static void SendApplicationFocus(bool focused);
  static void SendApplicationQuit();
  static void SendLowMemory();

  // "Send message `method` with `text` to the object named `objectName`": any thread may post; the
  // game thread delivers at the start of the next frame.
  static void PostObjectMessage(std::string objectName, std::string method, std::string text);

  // Whether Tick advances an installed ManualClock (default on).
  static void SetAdvanceManualClock(bool on);
  // Fixed steps run in the last frame (for tests and statistics).
  static int fixedStepsLastFrame();
};

// Engine internals shared by the engine's own files.
class EngineCore {
 public:
  static void Destroy(Object* obj, float delaySeconds);
  static void DestroyImmediate(Object* obj);
  static void KeepAcrossScenes(Object* obj);

  // A component attached to an object: creation/enable callbacks if the object is active.
  static void OnAttached(Component* c);
  // The object's activity in hierarchy changed from `was` to its current value.
  static void RefreshActivity(GameObject* go);
  static void SetActiveInHierarchyFlag(GameObject* go, bool on);
  // A behaviour's enabled flag changed.
  static void OnEnabledChanged(Component* c);
  // Kills an object now: callbacks (children first), unlink, release.
  static void Kill(Object* obj);
  static void StartPass();
  static void ResetForTests();

  // Scenes (scene.cpp).
  static void ProcessSceneOps();
  static void AddRoot(GameObject* go, int sceneHandle);
  static void RemoveRoot(GameObject* go);
  static int activeSceneHandle();
  static int persistentSceneHandle();
  // The scene new root objects go to: the scene being built, else the active one.
  static int creationSceneHandle();
  static void MoveRoot(GameObject* go, int index);
  // Disable callbacks of every component in the subtree (before a scene's objects are destroyed).
  static void DisableTree(GameObject* go);
  static void ResetScenes();

  static uint16_t wants(const ScriptBehaviour* mb);
  // Template building (template.cpp): renames in place (a copy's "(Clone)"), so a name that fits
  // its room takes no new one; the object takes no callbacks until RefreshActivity wakes it.
  static void AppendToName(GameObject* go, std::string_view suffix);
  static void MakeDormant(GameObject* go, bool activeSelf);

 private:
  static void Awaken(Component* c);
  static void Enable(Component* c);
  static void Disable(Component* c);
  static void EndRoutines(Component* c);
  static void KillComponentCallbacks(Component* c);
  static void KillGameObject(GameObject* go);
};

}  // namespace rt
