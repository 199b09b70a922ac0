/*
 * Carries out the steps shared by the ad adapters: binding a Java bridge, passing events to the
 * manager and tracking completions. m_IsCompleted marks a completion whose reward is still to be
 * settled, and completionsThisShow_ limits the complete trigger to one per accepted show. A normal
 * ad goes through Accepted, FireComplete and FireCloseWithReward in that order;
 * SettlePendingCompletion covers an ad whose close never came.
 */
#include "platform/ads/cad_manager.h"

#include "platform/ads/ad_mgr.h"
#include "platform/ads/ad_mgr_listener.h"
#include "runtime/engine/log.h"

bool ADAdapterCore::ADShow() {
  SettlePendingCompletion();
  // The base has no ad to show; adapters call it for the settling and ignore this answer.
  return false;
}

void ADAdapterCore::DebugLog(std::string_view text) const {
  if (m_IsDebug) rt::Debug::Log(fmt::format("from android/ios, {}", text));
}

void ADAdapterCore::FireLoadOk(const std::string& msg) const {
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADLoadOk(SDKType(), msg);
}
void ADAdapterCore::FireLoadFail(const std::string& msg) const {
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADLoadFail(SDKType(), msg);
}
void ADAdapterCore::FireShow(const std::string& msg) const {
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADShow(SDKType(), msg);
}
void ADAdapterCore::FireClose(const std::string& msg) const {
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADClose(SDKType(), msg);
}
void ADAdapterCore::FireSkiped(const std::string& msg) const {
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADSkiped(SDKType(), msg);
}

void ADAdapterCore::FireComplete(const std::string& msg) {
  m_IsCompleted = true;
  // For a skip followed by a completion, the first call raises the count from 0 to 1 and fires;
  // the second finds 1 and only logs.
  if (completionsThisShow_ > 0) {
    rt::Debug::Log(fmt::format("{} completion already reported for this ad", ObjectName()));
    return;
  }
  ++completionsThisShow_;
  if (ADMgr* m = ADMgr::Instance()) m->TriggerADComplete(SDKType(), msg);
}

void ADAdapterCore::FireCloseWithReward(const std::string& msg) {
  FireClose(msg);
  if (!m_IsCompleted) return;
  if (ADMgrListener* l = ADMgrListener::Instance()) l->RequestReward(SDKType());
  // Cleared even when no listener exists, so the request is not carried over to a later close.
  m_IsCompleted = false;
}

void ADAdapterCore::SettlePendingCompletion() {
  if (!m_IsCompleted) return;
  // The close of the completed ad never came: its reward is asked for now, once.
  if (MakesRewardRequests())
    if (ADMgrListener* l = ADMgrListener::Instance()) l->RequestReward(SDKType());
  m_IsCompleted = false;
}

bool ADAdapterCore::Accepted(bool shown) {
  if (shown) {
    // Adapters that don't call the base ADShow settle here instead. After a base call the flag is
    // already clear and this does nothing. A refused show changes neither the flag nor the count.
    SettlePendingCompletion();
    completionsThisShow_ = 0;
  }
  return shown;
}

rt::AndroidJavaObject ADAdapterCore::CurrentActivity() {
  rt::AndroidJavaClass player(rt::kJavaPlayerClass);
  return player.GetStatic<rt::AndroidJavaObject>("currentActivity");
}

void ADAdapterCore::Write(Level level, std::string_view text) {
  switch (level) {
    case Level::Plain:
      rt::Debug::Log(text);
      break;
    case Level::Warning:
      rt::Debug::LogWarning(text);
      break;
    case Level::Error:
      rt::Debug::LogError(text);
      break;
  }
}

void ADAdapterCore::Bind(rt::AndroidJavaObject& handle, const BindSteps& s) {
  try {
    rt::AndroidJavaObject read = CurrentActivity();
    // Both arms are lvalues, so this refers to the kept object or the local one without a copy.
    // After the move, read must not be used.
    rt::AndroidJavaObject& activity = s.keepActivity ? (*s.keepActivity = std::move(read)) : read;
    if (!activity && s.stopWithoutActivity) {
      rt::Debug::Log(fmt::format("{}: no current activity; the ad network stays unbound", ObjectName()));
      // Leaves before the handle is assigned, and neither start nor failed runs.
      return;
    }
    if (s.instanceBridge)
      handle = rt::AndroidJavaObject(s.bridgeClass);
    else
      handle = rt::AndroidJavaClass(s.bridgeClass);
    if (!handle) {
      if (s.noHandleLine) rt::Debug::LogError(s.noHandleLine);
      return;
    }
    using D = BindSteps::Debug;
    if (s.enableDebug == D::Always || (s.enableDebug == D::WhenDebug && m_IsDebug)) {
      if (s.instanceBridge)
        handle.Call("enableDebug", m_IsDebug, m_IsDebug);
      else
        handle.CallStatic("enableDebug", m_IsDebug, m_IsDebug);
    } else if (s.enableDebug == D::OneTrue) {
      handle.CallStatic("enableDebug", true);
    }
    // start and failed must both be set: an empty start would throw into the catch below, but an
    // empty failed would throw out of Bind.
    s.start(handle, activity);
  } catch (const std::exception& e) {
    s.failed(e.what());
  }
}
