/*
 * Logs ad events from the ad manager and keeps two timers that Update drives. Start subscribes one
 * logging method to each of the manager's seven events and stores the tokens that OnDestroy needs
 * to undo this. Register holds back a callback that runs one time once more than 1 s has passed,
 * unless Clear drops it first. RequestReward fills a queue that Update shortens from the front, at
 * intervals of more than 0.7 s. Both timers use the time since startup, and both advance only
 * while Update runs.
 */
#include "platform/ads/ad_mgr_listener.h"

#include "platform/ads/ad_mgr.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

// The callback is static and OnDestroy leaves it alone, so it needs a reset of its own.
RT_STATIC_RESET(ADMgrListener, { ADMgrListener::m_ShowADCallback = nullptr; });

RT_TYPE(ADMgrListener, rt::ScriptBehaviour) {
  t.Field("m_RewardTime", &ADMgrListener::m_RewardTime);
  t.Field("m_ShowADTime", &ADMgrListener::m_ShowADTime);
}

// A second call replaces a callback that is still waiting and restarts its 1 s wait.
void ADMgrListener::Register(std::function<void()> callback) {
  m_ShowADTime = rt::Time::realtimeSinceStartup();
  m_ShowADCallback = std::move(callback);
}

void ADMgrListener::Clear() { m_ShowADCallback = nullptr; }

void ADMgrListener::RequestReward(EADSDKType adSdkType) {
  _requestQueue.push_back(adSdkType);
  // Only a request that enters an empty queue starts the timer; restarting it on every push would
  // let a steady stream of requests hold back the front one. Three requests at 10.0 s leave just
  // after 10.7, 11.4 and 12.1 s.
  if (_requestQueue.size() == 1) m_RewardTime = rt::Time::realtimeSinceStartup();
}

void ADMgrListener::LogEvent(const char* name, EADSDKType type, const std::string& msg) {
  rt::Debug::Log(fmt::format("{}:{} Msg:{}", name, EADSDKTypeName(type), msg));
}

void ADMgrListener::OnADShow(EADSDKType type, const std::string& msg) { LogEvent("OnADShow", type, msg); }
void ADMgrListener::OnADClose(EADSDKType type, const std::string& msg) { LogEvent("OnADClose", type, msg); }
void ADMgrListener::OnADComplete(EADSDKType type, const std::string& msg) { LogEvent("OnADComplete", type, msg); }
void ADMgrListener::OnADLoadFail(EADSDKType type, const std::string& msg) { LogEvent("OnADLoadFail", type, msg); }
void ADMgrListener::OnADLoadOk(EADSDKType type, const std::string& msg) { LogEvent("OnADLoadOk", type, msg); }
void ADMgrListener::OnADClicked(EADSDKType type, const std::string& msg) { LogEvent("OnADClicked", type, msg); }
void ADMgrListener::OnADSkiped(EADSDKType type, const std::string& msg) { LogEvent("OnADSkiped", type, msg); }

void ADMgrListener::Start() {
  ADMgr* mgr = ADMgr::Instance();
  // With no manager, subscribed_ stays false and OnDestroy has no tokens to remove.
  if (!mgr) return;
  // The returned callable holds a raw pointer to this listener, so the subscriptions must be
  // removed before the listener goes away.
  auto bind = [this](void (ADMgrListener::*fn)(EADSDKType, const std::string&)) {
    return [this, fn](EADSDKType type, const std::string& msg) { (this->*fn)(type, msg); };
  };
  // The token index ties each event to its Remove call in OnDestroy; change both lists together.
  tokens_[0] = mgr->OnADClicked.Add(bind(&ADMgrListener::OnADClicked));
  tokens_[1] = mgr->OnADClose.Add(bind(&ADMgrListener::OnADClose));
  tokens_[2] = mgr->OnADComplete.Add(bind(&ADMgrListener::OnADComplete));
  tokens_[3] = mgr->OnADLoadFail.Add(bind(&ADMgrListener::OnADLoadFail));
  tokens_[4] = mgr->OnADLoadOk.Add(bind(&ADMgrListener::OnADLoadOk));
  tokens_[5] = mgr->OnADShow.Add(bind(&ADMgrListener::OnADShow));
  tokens_[6] = mgr->OnADSkiped.Add(bind(&ADMgrListener::OnADSkiped));
  subscribed_ = true;
}

void ADMgrListener::Update() {
  const float now = rt::Time::realtimeSinceStartup();
  if (m_ShowADCallback && now - m_ShowADTime > 1.0f) {
    // Dropped before it runs: the second run is the last.
    std::function<void()> walk = std::move(m_ShowADCallback);
    // A moved-from std::function has an unspecified state, hence the explicit null. Clearing
    // before the call also keeps a callback that walk itself registers.
    m_ShowADCallback = nullptr;
    walk();
  }
  if (!_requestQueue.empty() && now - m_RewardTime > 0.7f) {
    _requestQueue.pop_front();
    // Starts the wait for the next entry, so a backlog drains one entry at a time.
    m_RewardTime = now;
  }
}

void ADMgrListener::OnDestroy() {
  SingletonComponent<ADMgrListener>::OnDestroy();
  if (!subscribed_) return;
  if (ADMgr* mgr = ADMgr::Instance()) {
    mgr->OnADClicked.Remove(tokens_[0]);
    mgr->OnADClose.Remove(tokens_[1]);
    mgr->OnADComplete.Remove(tokens_[2]);
    mgr->OnADLoadFail.Remove(tokens_[3]);
    mgr->OnADLoadOk.Remove(tokens_[4]);
    mgr->OnADShow.Remove(tokens_[5]);
    mgr->OnADSkiped.Remove(tokens_[6]);
  }
}
