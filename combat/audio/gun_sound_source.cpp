/*
 * Turns a call to Play into scheduled audio sources: per layer one looping source and at most one
 * current tail. Play rebuilds the layers if the setting changed, picks those in the environment
 * mask and starts them together. A counted burst schedules its switch to the tails at once, while
 * an endless one sets _needStop and leaves the switch to Stop; both go through MakeLoopEndSwitch.
 * Update then keeps the layer volumes in line with the listener's distance. Elements call back
 * into their owner to clone sources, fade and destroy, so they must not outlive it.
 */
#include "combat/audio/gun_sound_source.h"

#include <algorithm>
#include <limits>

#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/math/math.h"
#include "runtime/math/random.h"

namespace AimSound {

RT_STATIC_RESET(GunSoundSource, { GunSoundSource::_audioListener.reset(); });

namespace {

// The result is null for an empty list and for an unfilled slot, so callers check it before
// reading the length.
rt::AudioClip* RandomClip(const GunSoundSetting::ClipArray& clips) {
  return clips.empty() ? nullptr : clips[size_t(rt::Random::Range(0, int(clips.size())))].get();
}

}  // namespace

// ---- one layer ----

GunSoundSourceElement::GunSoundSourceElement(GunSoundSetting* s, int i, GunSoundSource* owner)
    : soundSetting(s), index(i), source(owner) {
  GunSoundSetting::GunSoundElement& layer = s->sounds[size_t(i)];
  rt::GameObject* go = rt::GameObject::Create(layer.name, owner->transform());
  go->hideFlags = rt::HideFlags::HideAndDontSave;
  gameObject = go;
  rt::AudioSource* loop = owner->CloneAudioSource(layer, go);
  loop->SetLoop(true);
  loopAudioSource = loop;
  // The end clip is picked at random later, so the longest one has to bound the wait before a
  // destroyAfterStop object goes.
  for (const auto& c : layer.endClips)
    if (c) _maxEndSoundDuration = std::max(_maxEndSoundDuration, c->length());
  if (layer.useLowPassFilter) AddFilter(go, layer);
}

// Resolved on each call instead of being kept as a pointer, so a destroyed setting or a shortened
// layer list gives null.
GunSoundSetting::GunSoundElement* GunSoundSourceElement::setting() const {
  GunSoundSetting* s = soundSetting.get();
  return s && size_t(index) < s->sounds.size() ? &s->sounds[size_t(index)] : nullptr;
}

void GunSoundSourceElement::AddFilter(rt::GameObject* go, const GunSoundSetting::GunSoundElement& layer) {
  auto* f = go->GetComponent<rt::AudioLowPassFilter>();
  // An existing filter is reused, so repeated calls refresh its values and do not stack a second
  // one.
  if (!f) f = go->AddComponent<rt::AudioLowPassFilter>();
  f->lowpassResonanceQ = layer.lowpassResonanceQ;
  f->customCutoffCurve = layer.lowPassFilterCurve;
}

template <class F>
void GunSoundSourceElement::ForBothSources(F&& f) {
  if (rt::AudioSource* loop = loopAudioSource.get()) f(loop);
  if (rt::AudioSource* end = endAudioSource.get()) f(end);
}

void GunSoundSourceElement::PlayLoopSound(double startTime, float interval) {
  if (rt::AudioSource* loop = loopAudioSource.get()) loop->Stop();
  if (rt::AudioSource* end = endAudioSource.get()) source->_FadeOutAndDestroyObject(end, interval);
  // The reference is dropped while the old tail is still fading; otherwise the volume set on each
  // Update would overwrite the fade.
  endAudioSource.reset();
  GunSoundSetting::GunSoundElement* layer = setting();
  rt::AudioSource* loop = loopAudioSource.get();
  if (!layer || !loop || layer->loopClips.empty()) return;
  rt::AudioClip* clip = RandomClip(layer->loopClips);
  // A burst begins at a random shot of the recording.
  int shots = rt::Math::RoundToInt(clip ? clip->length() / interval : 1.0f);
  // A 1.0 s clip at an interval of 0.1 s holds 10 shots, and k = 3 starts it 0.3 s in. A clip
  // shorter than half an interval rounds to 0 shots and starts at its beginning.
  int k = shots == 0 ? 0 : rt::Random::Range(0, shots);
  loop->SetClip(clip);
  loop->SetTime(float(k) * interval);
  loop->PlayScheduled(startTime);
  looping = true;
}

void GunSoundSourceElement::MakeLoopOver(double switchTime) {
  if (rt::AudioSource* loop = loopAudioSource.get()) loop->SetScheduledEndTime(switchTime);
  // Cleared as soon as the end is scheduled, although the loop may sound until switchTime.
  looping = false;
}

void GunSoundSourceElement::PlayOneShotSound() {
  if (rt::AudioSource* end = endAudioSource.get()) source->_FadeOutAndDestroyObject(end, 0.1f);
  endAudioSource.reset();
  GunSoundSetting::GunSoundElement* layer = setting();
  if (!layer) return;
  rt::AudioSource* end = CreateAudioSourceObject(layer->endClips, "end");
  if (!end) return;
  endAudioSource = end;
  end->Play();
  rt::AudioClip* clip = end->clip();
  // The tail has its own child object, so removing it leaves the layer's loop source in place. A
  // 0.8 s clip is removed after 0.9 s.
  source->_DestroyAudioSourceObject(end->gameObject(), (clip ? clip->length() : 0.0f) + 0.1f);
}

rt::AudioSource* GunSoundSourceElement::CreateAudioSourceObject(const GunSoundSetting::ClipArray& clips,
                                                                const std::string& name) {
  rt::GameObject* parent = gameObject.get();
  if (!parent || !setting()) return nullptr;
  return CreateAudioSourceOn(rt::GameObject::Create(name, parent->transform()), clips);
}

rt::AudioSource* GunSoundSourceElement::CreateAudioSource(const GunSoundSetting::ClipArray& clips) {
  return CreateAudioSourceOn(gameObject.get(), clips);
}

rt::AudioSource* GunSoundSourceElement::CreateAudioSourceOn(rt::GameObject* go,
                                                            const GunSoundSetting::ClipArray& clips) {
  GunSoundSetting::GunSoundElement* layer = setting();
  if (!layer || !go) return nullptr;
  rt::AudioSource* src = source->CloneAudioSource(*layer, go);
  if (clips.empty()) return src;
  src->SetClip(RandomClip(clips));
  if (layer->useLowPassFilter) AddFilter(go, *layer);
  return src;
}

// Callers pass a factor without the layer's own volume, which is multiplied in here: a layer at
// 0.5 with v = 0.4 plays at 0.2.
void GunSoundSourceElement::SetVolume(float v) {
  GunSoundSetting::GunSoundElement* layer = setting();
  if (!layer) return;
  ForBothSources([&](rt::AudioSource* s) { s->SetVolume(layer->volume * v); });
}

void GunSoundSourceElement::SetOutputAudioMixerGroup(const std::string& group) {
  ForBothSources([&](rt::AudioSource* s) { s->SetOutputAudioMixerGroup(group); });
}
void GunSoundSourceElement::SetPriority(int p) {
  ForBothSources([&](rt::AudioSource* s) { s->SetPriority(p); });
}
void GunSoundSourceElement::SetMaxDistance(float d) {
  ForBothSources([&](rt::AudioSource* s) { s->SetMaxDistance(d); });
}
void GunSoundSourceElement::SetMinDistance(float d) {
  ForBothSources([&](rt::AudioSource* s) { s->SetMinDistance(d); });
}

void GunSoundSourceElement::UpdateAudioSource() {
  GunSoundSetting::GunSoundElement* layer = setting();
  if (rt::AudioSource* loop = loopAudioSource.get(); layer && loop)
    GunSoundSource::ParseAudioSource(*layer, loop, source->volume());
  UpdateLowPassFilter();
}

// Uses the plain source volume, without distance or reverb; the next ApplyElementVolumes puts
// those factors back.
void GunSoundSourceElement::UpdateAudioVolume() {
  GunSoundSetting::GunSoundElement* layer = setting();
  if (rt::AudioSource* loop = loopAudioSource.get(); layer && loop) loop->SetVolume(layer->volume * source->volume());
}

// Lets a changed filter flag take effect on a layer already built. Only the layer object is
// touched, so a tail on its child keeps the filter it was made with.
void GunSoundSourceElement::UpdateLowPassFilter() {
  GunSoundSetting::GunSoundElement* layer = setting();
  rt::GameObject* go = gameObject.get();
  if (!layer || !go) return;
  if (layer->useLowPassFilter)
    AddFilter(go, *layer);
  else if (auto* f = go->GetComponent<rt::AudioLowPassFilter>())
    rt::Object::DestroyImmediate(f);
}

void GunSoundSourceElement::StopEnd() {
  if (rt::AudioSource* end = endAudioSource.get()) end->Stop();
}

void GunSoundSourceElement::Destroy() {
  if (rt::GameObject* go = gameObject.get()) rt::Object::DestroyImmediate(go);
  gameObject.reset();
  loopAudioSource.reset();
  endAudioSource.reset();
}

// ---- the source ----

void GunSoundSource::Awake() {
  if (GunSoundSetting* s = setting.get()) s->GetEditorClips();
  if (playOnAwake) Play(shot);
}

void GunSoundSource::Update() { UpdateDistanceVolume(); }

float GunSoundSource::shotLoopInterval() const {
  const GunSoundSetting* s = setting.get();
  return s ? s->shotLoopInterval : 0.0f;
}

void GunSoundSource::SetOutputAudioMixerGroup(const std::string& group) {
  // Stored for sources cloned later and passed on to those that exist now; priority and maximum
  // distance work the same way.
  _outputAudioMixerGroup = group;
  for (auto& e : elements) e->SetOutputAudioMixerGroup(group);
}

void GunSoundSource::SetPriority(int p) {
  _priority = p;
  for (auto& e : elements) e->SetPriority(p);
}

void GunSoundSource::SetMaxDistance(float d) {
  // ApplyElementVolumes divides by this too, so the layer volumes shift when they are next
  // computed.
  _maxDistance = d;
  for (auto& e : elements) e->SetMaxDistance(d);
}

void GunSoundSource::SetVolume(float v) {
  _volume = rt::Math::Clamp01(v);
  // Uses the last known distance, so the change is heard without waiting for Update.
  ApplyElementVolumes();
}

void GunSoundSource::SetReverbVolume(float v) {
  _reverbVolume = rt::Math::Clamp01(v);
  ApplyElementVolumes();
}

void GunSoundSource::SetSetting(GunSoundSetting* s) {
  // Play rebuilds only when `setting` differs from this, so the layers are kept from one burst to
  // the next.
  lastSetting = s;
  // Elements hold only references to their objects, so clearing the list alone would leave those
  // objects behind.
  for (auto& e : elements) e->Destroy();
  elements.clear();
  _maxEndSoundDuration = 0;
  if (!s) return;
  // Must come before the elements are built, since each constructor measures the run-time end
  // clips.
  s->GetEditorClips();
  for (size_t i = 0; i < s->sounds.size(); ++i) {
    elements.push_back(std::make_unique<GunSoundSourceElement>(s, int(i), this));
    _maxEndSoundDuration = std::max(_maxEndSoundDuration, elements.back()->_maxEndSoundDuration);
  }
}

void GunSoundSource::Play(int shots) {
  // Tested before the rebuild, so a setting changed during an endless burst does not tear down the
  // running loops.
  if (_needStop) return;
  if (setting.get() != lastSetting.get()) SetSetting(setting.get());
  GunSoundSetting* s = setting.get();
  if (!s) return;
  // One clock reading serves all layers, which keeps their loops in step.
  startTime = rt::AudioSettings::dspTime();
  uint64_t mask = s->GetEnvironmentMask(_environmentType);
  float interval = s->shotLoopInterval;
  if (interval > 0) {
    for (size_t i = 0; i < elements.size(); ++i)
      if (TakesPart(i, mask)) elements[i]->PlayLoopSound(startTime, interval);
    if (shots <= 0) {
      // No end is known yet, so the largest value stands in until Stop works one out.
      switchTime = std::numeric_limits<double>::max();
      _needStop = true;
    } else {
      // Five shots at 0.1 s from clock time 20.0 switch at 20.5. With a longest tail of 1.2 s the
      // object goes after 0.5 + 1.2 + 1 = 2.7 s, the last second being a margin.
      float burst = interval * float(shots);
      switchTime = startTime + burst;
      for (size_t i = 0; i < elements.size(); ++i)
        if (TakesPart(i, mask)) MakeLoopEndSwitch(*elements[i], switchTime);
      if (destroyAfterStop) Destroy(gameObject(), burst + _maxEndSoundDuration + 1);
    }
  } else {
    for (size_t i = 0; i < elements.size(); ++i)
      if (TakesPart(i, mask)) elements[i]->PlayOneShotSound();
    if (destroyAfterStop) Destroy(gameObject(), _maxEndSoundDuration + 1);
  }
  // Stop reads this mask, so an environment changed during an endless burst does not alter which
  // layers get a tail.
  lastEnvironmentMask = mask;
  // New one-shot tails were cloned at the plain source volume; this applies distance and reverb
  // without waiting for the next Update.
  UpdateDistanceVolume();
}

void GunSoundSource::Stop() {
  if (!_needStop) return;
  _needStop = false;
  double now = rt::AudioSettings::dspTime();
  // The interval the running loops were started with.
  const GunSoundSetting* built = lastSetting.get();
  float interval = built ? built->shotLoopInterval : 0.0f;
  if (interval > 0) {
    // Truncation counts the whole shots elapsed and one more gives the next boundary: started at
    // 10.0 with an interval of 0.25, a stop at 10.6 has n = 2 and switches at 10.75. A stop
    // exactly at 10.5 also waits for 10.75.
    auto n = int64_t((now - startTime) / double(interval));
    switchTime = startTime + double(interval * float(n + 1));
  } else {
    // Without an interval, for instance because the setting has gone, there is no boundary to wait
    // for.
    switchTime = now;
  }
  for (size_t i = 0; i < elements.size(); ++i) {
    if (TakesPart(i, lastEnvironmentMask))
      MakeLoopEndSwitch(*elements[i], switchTime);
    else if (elements[i]->looping)
      elements[i]->MakeLoopOver(switchTime);
  }
  if (destroyAfterStop) Destroy(gameObject(), _maxEndSoundDuration + float(switchTime - now) + 1);
}

// The loop's end and the tail's start get the same clock time, so neither a gap nor an overlap is
// scheduled between them.
void GunSoundSource::MakeLoopEndSwitch(GunSoundSourceElement& e, double at) {
  e.MakeLoopOver(at);
  GunSoundSetting::GunSoundElement* layer = e.setting();
  if (!layer) return;
  if (rt::AudioSource* end = e.CreateAudioSourceObject(layer->endClips, "end")) {
    e.endAudioSource = end;
    end->PlayScheduled(at);
  }
  // The tail was cloned at the plain source volume, so the distance and reverb factors must be set
  // before it sounds.
  e.SetVolume(ElementVolume(e));
  e.SetPriority(_priority);
  e.SetMaxDistance(_maxDistance);
  e.SetOutputAudioMixerGroup(_outputAudioMixerGroup);
}

rt::AudioSource* GunSoundSource::CloneAudioSource(GunSoundSetting::GunSoundElement& layer, rt::GameObject* go) {
  auto* src = go->AddComponent<rt::AudioSource>();
  src->SetPlayOnAwake(false);
  // Tails need this off; the element constructor turns it on for its loop source.
  src->SetLoop(false);
  src->SetDopplerLevel(0);
  ParseAudioSource(layer, src, _volume);
  src->SetOutputAudioMixerGroup(_outputAudioMixerGroup);
  src->SetPriority(_priority);
  src->SetMaxDistance(_maxDistance);
  return src;
}

void GunSoundSource::ParseAudioSource(GunSoundSetting::GunSoundElement& layer, rt::AudioSource* src, float volume) {
  src->SetVolume(layer.volume * volume);
  src->SetRolloffMode(rt::AudioRolloffMode::Custom);
  // The curves must be closed before they are handed over below. They belong to the setting, so
  // other sources playing it see the added keys too.
  AddCurveEnd(layer.volumeCurve);
  AddCurveEnd(layer.spatialBlendCurve);
  // Not used by the audio source itself; closing it here means AddFilter, which runs after
  // cloning, gets the closed curve.
  AddCurveEnd(layer.lowPassFilterCurve);
  src->SetCustomCurve(rt::AudioSourceCurveType::CustomRolloff, layer.volumeCurve);
  src->SetCustomCurve(rt::AudioSourceCurveType::SpatialBlend, layer.spatialBlendCurve);
}

void GunSoundSource::AddCurveEnd(rt::AnimationCurve& curve) {
  if (curve.length() == 0) return;
  int last = curve.length() - 1;
  rt::Keyframe k = curve[last];
  if (k.time > 1) return;
  // A last key at 0.6 with value 0.2 gets a partner at 1 with the same value, and the zero
  // tangents hold the span flat. k is a copy, so the new tangent only counts once MoveKey writes
  // it back.
  k.outTangent = 0;
  curve.MoveKey(last, k);
  curve.AddKey(rt::Keyframe(1, k.value, 0, 0));
}

float GunSoundSource::ElementVolume(const GunSoundSourceElement& e) const {
  const GunSoundSetting::GunSoundElement* layer = e.setting();
  return layer && layer->isReverb ? lastElementVolume * _reverbVolume : lastElementVolume;
}

void GunSoundSource::ApplyElementVolumes() {
  // A maximum distance of 0 or less counts as fully away and avoids the division. At 125 of 500
  // the ratio is 0.25, and the default roll-off leaves 0.75 of _volume.
  float ratio = _maxDistance > 0 ? lastDistanceFromListener / _maxDistance : 1.0f;
  lastElementVolume = _volume * rolloff.Evaluate(rt::Math::Clamp01(ratio));
  for (auto& e : elements) e->SetVolume(ElementVolume(*e));
}

void GunSoundSource::UpdateDistanceVolume() {
  rt::AudioListener* listener = _audioListener.get();
  // The cached listener is shared by all sources and looked up again once it is gone or inactive.
  if (!listener || !listener->gameObject()->activeInHierarchy()) {
    listener = rt::AudioListener::current();
    _audioListener = listener;
  }
  // Without a listener the last distance and volumes stay in force.
  if (!listener) return;
  lastDistanceFromListener = rt::Vector3::Distance(listener->transform()->position(), transform()->position());
  ApplyElementVolumes();
}

// ---- authoring ----

rt::AudioSource* GunSoundSource::_UpdateElementAudioSource(int index) {
  if (index < 0 || size_t(index) >= elements.size()) return nullptr;
  GunSoundSourceElement& e = *elements[size_t(index)];
  e.UpdateAudioSource();
  return e.loopAudioSource.get();
}

void GunSoundSource::_UpdateElementAudioVolume(int index) {
  if (index >= 0 && size_t(index) < elements.size()) elements[size_t(index)]->UpdateAudioVolume();
}

void GunSoundSource::_UpdateElementLowpassFilter(int index) {
  if (index >= 0 && size_t(index) < elements.size()) elements[size_t(index)]->UpdateLowPassFilter();
}

void GunSoundSource::_Clear() {
  // Stop has to clear _needStop, which SetSetting leaves alone; while it is set, Play returns at
  // once.
  Stop();
  SetSetting(nullptr);
}

rt::Routine GunSoundSource::_DestroyInTime(rt::Ref<rt::GameObject> obj, float time) {
  co_await rt::WaitForSeconds(time);
  // The object may have been destroyed during the wait, so the reference is resolved only now.
  if (rt::GameObject* go = obj.get()) DestroyImmediate(go);
}

void GunSoundSource::_DestroyAudioSourceObject(rt::GameObject* obj, float time) {
  if (obj) Destroy(obj, time);
}

void GunSoundSource::_FadeOutAndDestroyObject(rt::AudioSource* src, float time) {
  if (!src) return;
  if (gameObject()->activeInHierarchy())
    StartRoutine(_FadeOut(src, time, true));
  else
    Destroy(src->gameObject());  // no routine runs on an inactive object
}

rt::Routine GunSoundSource::_FadeOut(rt::Ref<rt::AudioSource> src, float time, bool destroy) {
  rt::AudioSource* s = src.get();
  if (!s) co_return;
  float from = s->volume();
  double end = rt::Time::timeAsDouble() + time;
  // With 0.04 s left of 0.1 s the volume is 0.4 of its starting value. A time of 0 or less skips
  // the loop, and with it the division, and silences the source immediately.
  for (double now = rt::Time::timeAsDouble(); now < end; now = rt::Time::timeAsDouble()) {
    // Resolved again each frame, because the source can be destroyed between frames.
    s = src.get();
    if (!s) co_return;
    s->SetVolume(from * float((end - now) / time));
    co_await rt::NextFrame{};
  }
  if ((s = src.get())) {
    s->SetVolume(0);
    // Removes the whole object, so a destroying fade suits only a source that has an object to
    // itself, as the tails do.
    if (destroy) Destroy(s->gameObject());
  }
}

}  // namespace AimSound
