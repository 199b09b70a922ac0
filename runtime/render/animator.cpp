/*
 * Runs the timing side of animation: which state each layer is in, how long it has been there, and
 * which clip events that time passes. The controller holds the definitions, while layers_ and
 * params_ hold this animator's live values, matched to the controller's lists by index and rebuilt
 * by Rebind. Play moves a layer to another state, and Update advances the layers and delivers due
 * events by name to the game object. Those receivers may call back into the animator, replace its
 * controller or destroy it, so Update and FireEvents save what they need first and check again
 * afterwards.
 */
#include "runtime/render/animator.h"

#include "runtime/engine/crc32.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include <fmt/format.h>
#include "runtime/render/render_loop.h"

namespace rt {
namespace {}  // namespace

// A negative length becomes 0, and code that divides by the length tests for that.
AnimationClip::AnimationClip(std::string_view name, float length, bool loop)
    : length_(std::max(0.0f, length)), loop_(loop) {
  SetName(name);
}

// Keeps events_ sorted by time, which FireEvents relies on for its firing order. With events at
// 0.2 and 0.5, another at 0.5 goes last, so equal times fire in the order they were added.
void AnimationClip::AddEvent(AnimationEvent e) {
  auto it = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(it, std::move(e));
}

int AnimatorControllerParameter::nameHash() const { return Animator::StringToHash(name); }

std::vector<AnimationClip*> AnimatorController::animationClips() const {
  std::vector<AnimationClip*> out;
  for (auto& l : layers)
    for (auto& s : l.states)
      if (AnimationClip* c = s.clip.get(); c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  return out;
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
  int h = Animator::StringToHash(name);
  return h == shortNameHash || h == fullPathHash;
}

// Checksums above 0x7FFFFFFF come out negative, so a negative hash is valid and must not be used
// to mean "none".
int Animator::StringToHash(std::string_view name) { return int(Crc32(name)); }

void Animator::Awake() {
  RenderLoop::Track(this);
  // Binds only when no layers exist yet, so a state, weight or parameter set before Awake is not
  // reset.
  if (controller_ && layers_.empty()) Rebind();
}

AnimatorController* Animator::runtimeAnimatorController() const { return controller_.get(); }

// Rebinds even if the controller is the same one, which restarts its states. Null leaves the
// animator with no layers or parameters.
void Animator::SetRuntimeAnimatorController(AnimatorController* c) {
  controller_ = c;
  Rebind();
}

// Leaves speed_ and the fired event log as they are.
void Animator::Rebind() {
  layers_.clear();
  params_.clear();
  AnimatorController* c = controller_.get();
  if (!c) return;
  for (auto& l : c->layers) {
    LayerState s;
    // An out-of-range default is pulled to the nearest state: 7 among three states becomes 2. A
    // layer without states gets -1, which StateDef turns into null.
    s.state = l.states.empty() ? -1 : std::clamp(l.defaultState, 0, int(l.states.size()) - 1);
    s.weight = l.defaultWeight;
    s.fresh = true;
    layers_.push_back(s);
  }
  // Triggers share the bool slot, so their starting value comes from defaultBool.
  for (auto& p : c->parameters) params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
}

int Animator::layerCount() const { return int(layers_.size()); }

int Animator::GetLayerIndex(std::string_view name) const {
  AnimatorController* c = controller_.get();
  if (!c) return -1;
  for (size_t i = 0; i < c->layers.size(); ++i)
    if (c->layers[i].name == name) return int(i);
  return -1;
}

std::string Animator::GetLayerName(int layer) const {
  AnimatorController* c = controller_.get();
  return c && layer >= 0 && layer < int(c->layers.size()) ? c->layers[size_t(layer)].name : std::string();
}

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[size_t(layer)].weight : 0.0f;
}
void Animator::SetLayerWeight(int layer, float w) {
  if (layer >= 0 && layer < layerCount()) layers_[size_t(layer)].weight = w;
}

// Looks at the controller's definitions only. Unlike in Play, a layer of -1 does not search every
// layer but gives false.
bool Animator::HasState(int layer, int hash) const {
  AnimatorController* c = controller_.get();
  if (!c || layer < 0 || layer >= int(c->layers.size())) return false;
  const auto& l = c->layers[size_t(layer)];
  for (auto& s : l.states)
    if (StringToHash(s.name) == hash || StringToHash(l.name + "." + s.name) == hash) return true;
  return false;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Play(StringToHash(stateName), layer, normalizedTime);
}

// Takes the first match in layer and then state order and changes only that layer, even if others
// have a state of the same name.
void Animator::Play(int hash, int layer, float normalizedTime) {
  AnimatorController* c = controller_.get();
  if (!c) {
    Debug::LogWarning("Animator has no controller: cannot play a state");
    return;
  }
  // "Layer.State" hashed in three pieces: a state played mid-fight builds no name.
  auto fullHash = [](std::string_view layerName, std::string_view state) {
    return int(Crc32(state, Crc32(".", Crc32(layerName))));
  };
  // Bounded by both lists, because the controller's layers are public and may have changed in
  // number since the last Rebind.
  for (int li = 0; li < int(c->layers.size()) && li < layerCount(); ++li) {
    if (layer >= 0 && li != layer) continue;
    const auto& l = c->layers[size_t(li)];
    for (int si = 0; si < int(l.states.size()); ++si) {
      const auto& s = l.states[size_t(si)];
      if (StringToHash(s.name) != hash && fullHash(l.name, s.name) != hash) continue;
      LayerState& ls = layers_[size_t(li)];
      // Must be read before ls.state is overwritten below.
      bool same = ls.state == si;
      float len = s.clip ? s.clip->length() : 0;
      // Negative infinity is a marker, not a time, and is kept out of the multiplication below,
      // where a zero length would give NaN. If the state is already playing, time and fresh stay
      // untouched, so its start events do not fire again.
      if (std::isinf(normalizedTime) && normalizedTime < 0) {
        if (!same) {
          ls.time = 0;
          ls.fresh = true;
        }
      } else {
        // An explicit time restarts the state even if it is already playing. With a clip of 2
        // seconds, 0.25 sets the time to 0.5.
        ls.time = normalizedTime * len;
        ls.fresh = true;
      }
      ls.state = si;
      return;
    }
  }
  // Also reached when the requested layer does not exist.
  Debug::LogWarning(fmt::format("Animator.Play: state could not be found (hash {})", hash));
}

// The pointer refers into the controller's own vector, so it must not be kept across anything that
// may change the controller or its states.
const AnimatorStateDef* Animator::StateDef(int layer) const {
  AnimatorController* c = controller_.get();
  if (!c || layer < 0 || layer >= layerCount() || layer >= int(c->layers.size())) return nullptr;
  int s = layers_[size_t(layer)].state;
  const auto& states = c->layers[size_t(layer)].states;
  return s >= 0 && s < int(states.size()) ? &states[size_t(s)] : nullptr;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  const AnimatorStateDef* s = StateDef(layer);
  if (!s) return info;
  AnimationClip* clip = s->clip.get();
  info.shortNameHash = StringToHash(s->name);
  info.fullPathHash = StringToHash(controller_->layers[size_t(layer)].name + "." + s->name);
  info.length = clip ? clip->length() : 0;
  info.loop = clip && clip->isLooping();
  info.speed = s->speed;
  float t = layers_[size_t(layer)].time;
  // Not wrapped for loops: 3 seconds into a 2-second clip gives 1.5, one full pass and half of the
  // next.
  info.normalizedTime = info.length > 0 ? t / info.length : 0;
  return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
  const AnimatorStateDef* s = StateDef(layer);
  if (!s || !s->clip) return {};
  return {AnimatorClipInfo{s->clip.get(), 1}};
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
  // Static so that the returned reference stays valid when there is no controller.
  static const std::vector<AnimatorControllerParameter> none;
  AnimatorController* c = controller_.get();
  return c ? c->parameters : none;
}

// Name and type must both match, so asking for an Int parameter as a Float counts as missing. The
// index found is valid for both the definitions and params_.
int Animator::FindParam(std::string_view name, AnimatorControllerParameterType type, bool warn) const {
  const auto& ps = parameters();
  for (size_t i = 0; i < ps.size() && i < params_.size(); ++i)
    if (ps[i].name == name && ps[i].type == type) return int(i);
  if (warn) Debug::LogWarning(fmt::format("Parameter '{}' does not exist.", name));
  return -1;
}

void Animator::SetFloat(std::string_view n, float v) {
  if (int i = FindParam(n, AnimatorControllerParameterType::Float, true); i >= 0) params_[size_t(i)].f = v;
}
void Animator::SetInteger(std::string_view n, int v) {
  if (int i = FindParam(n, AnimatorControllerParameterType::Int, true); i >= 0) params_[size_t(i)].i = v;
}
void Animator::SetBool(std::string_view n, bool v) {
  if (int i = FindParam(n, AnimatorControllerParameterType::Bool, true); i >= 0) params_[size_t(i)].b = v;
}
// The trigger stays set until ResetTrigger or Rebind; Update does not consume it.
void Animator::SetTrigger(std::string_view n) {
  if (int i = FindParam(n, AnimatorControllerParameterType::Trigger, true); i >= 0) params_[size_t(i)].b = true;
}
void Animator::ResetTrigger(std::string_view n) {
  if (int i = FindParam(n, AnimatorControllerParameterType::Trigger, true); i >= 0) params_[size_t(i)].b = false;
}
float Animator::GetFloat(std::string_view n) const {
  int i = FindParam(n, AnimatorControllerParameterType::Float, true);
  return i >= 0 ? params_[size_t(i)].f : 0.0f;
}
int Animator::GetInteger(std::string_view n) const {
  int i = FindParam(n, AnimatorControllerParameterType::Int, true);
  return i >= 0 ? params_[size_t(i)].i : 0;
}
bool Animator::GetBool(std::string_view n) const {
  // The first lookup is silent because the name may belong to a trigger; a warning appears only if
  // neither type matches.
  int i = FindParam(n, AnimatorControllerParameterType::Bool, false);
  if (i < 0) i = FindParam(n, AnimatorControllerParameterType::Trigger, true);
  return i >= 0 && params_[size_t(i)].b;
}

// Covers times after `from` up to and including `to`, so an event on the border of two steps fires
// once. inclusiveStart adds `from` itself, without which an event at time 0 would be skipped on
// entering a state. Time running backwards fires nothing.
void Animator::FireEvents(const AnimatorStateDef& s, float from, float to, bool inclusiveStart) {
  AnimationClip* clip = s.clip.get();
  if (!clip || clip->events().empty() || to < from) return;
  float len = clip->length();
  auto inRange = [&](float t) { return (inclusiveStart ? t >= from : t > from) && t <= to; };
  std::vector<const AnimationEvent*> due;
  if (clip->isLooping() && len > 0) {
    // Every cycle the interval touches (bounded, so a huge step cannot spin).
    long first = long(std::floor(from / len)), last = long(std::floor(to / len));
    // With a 2-second clip, an event at 0.5 and a step from 1.8 to 4.6, cycles 0 to 2 give the
    // times 0.5, 2.5 and 4.5, of which the last two are due.
    for (long k = first; k <= last && k - first < 1000; ++k)
      for (auto& e : clip->events())
        if (inRange(float(k) * len + e.time)) due.push_back(&e);
  } else {
    for (auto& e : clip->events())
      if (inRange(e.time)) due.push_back(&e);
  }
  for (const AnimationEvent* e : due) {
    // Copy first: a receiver may change this animator's controller.
    AnimationEvent ev = *e;
    // Recorded before delivery, so the log has the event even if no component handles it.
    fired_.push_back(ev.functionName);
    gameObject()->SendMessage(ev.functionName, ev.stringParameter, SendMessageOptions::DontRequireReceiver);
    // The receiver may have destroyed this animator, in which case the remaining events are
    // dropped.
    if (!IsAlive()) return;
  }
}

void Animator::Update(float dt) {
  if (!controller_) return;
  for (int li = 0; li < layerCount(); ++li) {
    const AnimatorStateDef* s = StateDef(li);
    if (!s) continue;
    LayerState& ls = layers_[size_t(li)];
    float from = ls.time;
    bool fresh = ls.fresh;
    // A dt of 0.5 with animator speed 2 and state speed 1.5 adds 1.5 seconds.
    ls.time += dt * speed_ * s->speed;
    // Time and flag are both updated before events fire, so a Play called by a receiver is not
    // overwritten here and its start events fire on the next step.
    ls.fresh = false;
    // A copy, since a receiver may replace the controller while FireEvents is still using the
    // state.
    AnimatorStateDef copy = *s;
    FireEvents(copy, from, ls.time, fresh);
    // The loop looks up the layer count and state again on each pass, so a receiver that rebinds
    // to fewer layers is handled too.
    if (!IsAlive() || !controller_) return;
  }
}

}  // namespace rt
