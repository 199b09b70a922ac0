/*
 * Holds requested animator states and starts one per frame, without waiting for the previous one
 * to finish, and passes animation events on to Lua.
 */
#include "combat/effects/animator_queue.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "ui/lua/lua_mgr.h"

void AnimatorQueue::Awake() {
  ani = GetComponentInChildren<rt::Animator>(true);
  queue.clear();
}

void AnimatorQueue::Play(const std::string& aniName) {
  if (!ani || aniName.empty()) return;
  while (queueSize > 0 && int(queue.size()) >= queueSize) queue.pop_front();
  // A queueSize of 0 or less sets no limit. With 2, adding C to A and B leaves B and C.
  queue.push_back(aniName);
}

void AnimatorQueue::Update() {
  rt::Animator* a = ani.get();
  if (!a || queue.empty()) return;
  // Taken out before pop_front, which destroys the front element.
  const std::string next = std::move(queue.front());
  queue.pop_front();
  a->Play(next);
}

void AnimHelper::AniEnd(const std::string& functionName) {
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalFunction("ANIM_NOTIFY", {rt::Variant(functionName)});
}

RT_TYPE(AnimatorQueue, rt::ScriptBehaviour) {
  t.Field("queueSize", &AnimatorQueue::queueSize);
  t.Method("Play", &AnimatorQueue::Play);
}

RT_TYPE(AnimHelper, rt::ScriptBehaviour) { t.Method("AniEnd", &AnimHelper::AniEnd); }
