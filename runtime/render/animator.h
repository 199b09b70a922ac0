#pragma once
// Animators: states by name and hash per layer, parameters, clips with lengths and events.
// No poses are animated; the state machine's time and events run so callers see what plays.
// Animators advance once a frame after the late callbacks, by the scaled frame time times speed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/math/math.h"

namespace rt {

struct AnimationEvent {
  float time = 0;            // seconds into the clip
  std::string functionName;  // method reached by name on the animator's object
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

class AnimationClip final : public Object {
 public:
  AnimationClip(std::string_view name, float length, bool loop = false);
  float length() const { return length_; }
  bool isLooping() const { return loop_; }
  float frameRate = 60;
  const std::vector<AnimationEvent>& events() const { return events_; }
  void AddEvent(AnimationEvent e);

 private:
  float length_;
  bool loop_;
  std::vector<AnimationEvent> events_;
};

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
  int nameHash() const;
};

struct AnimatorStateDef {
  std::string name;
  Ref<AnimationClip> clip;  // may be empty: the state then has length 0
  float speed = 1;
};

struct AnimatorLayerDef {
  std::string name;
  std::vector<AnimatorStateDef> states;
  int defaultState = 0;
  float defaultWeight = 1;
};

class AnimatorController final : public Object {
 public:
  std::vector<AnimatorLayerDef> layers;
  std::vector<AnimatorControllerParameter> parameters;
  // Every clip its states use, once each, in first-use order.
  std::vector<AnimationClip*> animationClips() const;
};

struct AnimatorStateInfo {
  int fullPathHash = 0;   // hash of "Layer.State"
  int shortNameHash = 0;  // hash of "State"
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view name) const;
};

struct AnimatorClipInfo {
  AnimationClip* clip = nullptr;
  float weight = 1;
};

class Animator final : public Behaviour {
 public:
  // The engine's name hash (CRC-32 of the UTF-8 bytes).
  static int StringToHash(std::string_view name);

  AnimatorController* runtimeAnimatorController() const;
  void SetRuntimeAnimatorController(AnimatorController* c);

  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }
  int layerCount() const;
  int GetLayerIndex(std::string_view layerName) const;
  std::string GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float w);
  bool HasState(int layer, int stateHash) const;

  // Switches to the state at once. layer -1 searches every layer; normalizedTime -infinity keeps the
  // current time when the state is already playing, else starts it at 0. Unknown states log a
  // warning and change nothing.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = -Math::Infinity);
  void Play(int stateHash, int layer = -1, float normalizedTime = -Math::Infinity);
  // Cross-fades complete at once here (no blending is modelled).
  void CrossFade(std::string_view stateName, float duration, int layer = -1, float normalizedTime = -Math::Infinity) {
    Play(stateName, layer, normalizedTime);
  }

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;

  // Unknown parameters log a warning; reads of them give the type's zero.
  void SetFloat(std::string_view name, float v);
  void SetInteger(std::string_view name, int v);
  void SetBool(std::string_view name, bool v);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  const std::vector<AnimatorControllerParameter>& parameters() const;

  // Back to the default states at time 0 and parameters to their defaults.
  void Rebind();
  // Advances every layer by dt × speed and fires the events passed, in time order.
  void Update(float dt);

  // Fired events, also delivered by name to the object's components (tests read the log).
  const std::vector<std::string>& firedEvents() const { return fired_; }

  void Awake() override;

 private:
  struct LayerState {
    int state = -1;
    float time = 0;  // seconds into the state
    float weight = 1;
    bool fresh = true;  // an event at the start time still fires on the next step
  };
  struct Param {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  const AnimatorStateDef* StateDef(int layer) const;
  int FindParam(std::string_view name, AnimatorControllerParameterType type, bool warn) const;
  void FireEvents(const AnimatorStateDef& s, float from, float to, bool inclusiveStart);

  Ref<AnimatorController> controller_;
  float speed_ = 1;
  std::vector<LayerState> layers_;
  std::vector<Param> params_;
  std::vector<std::string> fired_;
};

}  // namespace rt
