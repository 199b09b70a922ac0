/*
 * Wraps two Java bridge singletons behind static calls, logs push callbacks and ties the push
 * alias to an account id. Each bridge handle is fetched on first use and kept in a static; the
 * wrappers get it from plugin() and return a neutral value when it is null. Java exceptions are
 * logged and swallowed, except in the on, off and resume calls, which throw them again. An account
 * id flows from QMVSDKMgr::BindUUID to bindAlias, and PushStatics::Reset clears the handles, the
 * instance and the last id together.
 */
#include "platform/sdk/gt_push_binding.h"

#include "platform/sdk/android_activity.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GTPush::GTPushBinding, rt::ScriptBehaviour) {}
// The strings are the names under which the callbacks are looked up, so renaming a C++ method must
// leave its string unchanged.
RT_TYPE(GetuiPushDemo, rt::ScriptBehaviour) {
  t.Field("isDebug", &GetuiPushDemo::isDebug);
  t.Method("onReceiveClientId", &GetuiPushDemo::onReceiveClientId);
  t.Method("onReceiveMessage", &GetuiPushDemo::onReceiveMessage);
  t.Method("onNotificationMessageArrived", &GetuiPushDemo::onNotificationMessageArrived);
  t.Method("onNotificationMessageClicked", &GetuiPushDemo::onNotificationMessageClicked);
  t.Method("onReceiveGiuid", &GetuiPushDemo::onReceiveGiuid);
}
RT_TYPE(QMVSDKMgr, rt::ScriptBehaviour) {}

// The handles, the instance and the last id are private; their classes name this struct as a
// friend so that one reset can reach them.
struct PushStatics {
  static void Reset() {
    GTPush::GTPushBinding::_plugin.reset();
    GInsightBinding::_plugin.reset();
    QMVSDKMgr::_instance = nullptr;
    QMVSDKMgr::_lastUUID.reset();
    QMVSDKMgr::IsLogEnable = false;
  }
};
RT_STATIC_RESET(GTPushBinding, { PushStatics::Reset(); });

namespace {

// The bridge class's getInstance(), once; a failure leaves a null handle for good.
rt::AndroidJavaObject Fetch(const char* bridge, const char* warning) {
  // The class lookup and the call both sit inside the try, so a failure in either ends as a
  // warning and a null handle.
  try {
    rt::AndroidJavaClass c(bridge);
    return c.CallStatic<rt::AndroidJavaObject>("getInstance");
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(std::string(warning) + e.what());
    return rt::AndroidJavaObject();
  }
}

void Error(const char* what, const std::exception& e) {
  rt::Debug::LogError(std::string("[GTPushBinding] ") + what + " error : " + e.what());
}

}  // namespace

namespace GTPush {

rt::AndroidJavaObject* GTPushBinding::plugin() {
  // An empty optional means not tried yet, while one holding a null handle means tried and failed.
  // The second case is not fetched again until Reset empties the optional, so the warning is
  // logged once.
  if (!_plugin) _plugin.emplace(Fetch("com.brask.qmv.getui.HGTPushBridge", "GTPushBinding ctor fail: "));
  return *_plugin ? &*_plugin : nullptr;
}

void GTPushBinding::initPush(const std::string& gameObject) {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return;
  try {
    // The activity is looked up on each call; without one the Java call is skipped.
    rt::AndroidJavaObject activity = sdkdetail::CurrentActivity();
    if (!activity) return;
    p->Call("initPush", activity, gameObject);
  } catch (const std::exception& e) {
    Error("initPush()", e);
  }
}

void GTPushBinding::setPushMode(bool turnOn) {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return;
  try {
    p->Call("setPushMode", turnOn);
  } catch (const std::exception& e) {
    Error("setPushMode()", e);
  }
}

std::string GTPushBinding::getVersion() {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return {};
  try {
    return p->Call<std::string>("getVersion");
  } catch (const std::exception& e) {
    Error("getVersion()", e);
    return {};
  }
}

std::string GTPushBinding::getClientId() {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return {};
  try {
    return p->Call<std::string>("getClientId");
  } catch (const std::exception& e) {
    Error("getClientId()", e);
    return {};
  }
}

bool GTPushBinding::isPushTurnOn() {
  rt::AndroidJavaObject* p = plugin();
  // False stands for a missing bridge and a failed call as well as for push being off.
  if (!p) return false;
  try {
    return p->Call<bool>("isPushTurnOn");
  } catch (const std::exception& e) {
    Error("isPushTurnOn()", e);
    return false;
  }
}

namespace {
// `what` labels the log line and `method` is the Java name. The two differ for resume, which runs
// the Java method turnOnPush. A missing bridge returns quietly, without an exception.
void PassedOn(const char* what, const char* method) {
  rt::AndroidJavaObject* p = GTPushBinding::plugin();
  if (!p) return;
  try {
    p->Call(method);
  } catch (const std::exception& e) {
    Error(what, e);
    throw;
  }
}
}  // namespace

void GTPushBinding::turnOnPush() { PassedOn("turnOnPush()", "turnOnPush"); }
void GTPushBinding::turnOffPush() { PassedOn("turnOffPush()", "turnOffPush"); }
void GTPushBinding::resume() { PassedOn("resume()", "turnOnPush"); }

bool GTPushBinding::setTag(const std::string& tags) {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return false;
  try {
    // The Java method answers with a number, and zero alone counts as success here.
    return p->Call<int32_t>("setTag", tags) == 0;
  } catch (const std::exception& e) {
    Error("setTag()", e);
    return false;
  }
}

bool GTPushBinding::bindAlias(const std::string& alias) {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return false;
  try {
    return p->Call<bool>("bindAlias", alias);
  } catch (const std::exception& e) {
    Error("bindAlias()", e);
    return false;
  }
}

bool GTPushBinding::unBindAlias(const std::string& alias) {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return false;
  try {
    return p->Call<bool>("unBindAlias", alias);
  } catch (const std::exception& e) {
    Error("unBindAlias()", e);
    return false;
  }
}

}  // namespace GTPush

rt::AndroidJavaObject* GInsightBinding::plugin() {
  if (!_plugin) _plugin.emplace(Fetch("com.brask.qmv.getui.ginsight.HGInsightBridge", "GInsightBinding "));
  return *_plugin ? &*_plugin : nullptr;
}

void GInsightBinding::init() {
  rt::AndroidJavaObject* p = plugin();
  if (!p) return;
  try {
    rt::AndroidJavaObject activity = sdkdetail::CurrentActivity();
    if (!activity) return;
    p->Call("init", activity, appId);
  } catch (const std::exception& e) {
    rt::Debug::LogError(std::string("[GInsightBinding] init() error: ") + e.what());
  }
}

void GetuiPushDemo::onReceiveClientId(const std::string& clientId) {
  if (isDebug) rt::Debug::Log("GeTuiSdkDidRegisterClient clientId : " + clientId);
}
void GetuiPushDemo::onReceiveMessage(const std::string& payload) {
  if (isDebug) rt::Debug::Log("GeTuiSdkDidReceivePayloadData payload JsonData : " + payload);
}
void GetuiPushDemo::onNotificationMessageArrived(const std::string& msg) {
  if (isDebug) rt::Debug::Log("onNotificationMessageArrived : " + msg);
}
void GetuiPushDemo::onNotificationMessageClicked(const std::string& msg) {
  if (isDebug) rt::Debug::Log("onNotificationMessageClicked : " + msg);
}
void GetuiPushDemo::onReceiveGiuid(const std::string& giuid) {
  if (isDebug) rt::Debug::Log("onReceiveGiuid : " + giuid);
}

// Creates the manager on demand: a hidden object kept across scenes gets the component, and the
// stored reference serves later calls. When that reference gives null, the next call builds a new
// object.
QMVSDKMgr* QMVSDKMgr::Instance() {
  if (QMVSDKMgr* live = _instance.get()) return live;
  rt::GameObject* go = rt::GameObject::Create("QMVSDKMgr");
  go->hideFlags = rt::HideFlags::HideInHierarchy;
  rt::Object::KeepAcrossScenes(go);
  _instance = go->AddComponent<QMVSDKMgr>();
  return _instance.get();
}

void QMVSDKMgr::BindUUID(const std::string& uuid) {
  // Just the latest id is remembered, so the order A, A, B, A binds A, B and A again. An empty id
  // is dropped without touching the remembered one.
  if (uuid.empty() || (_lastUUID && *_lastUUID == uuid)) return;
  _lastUUID = uuid;
  GTPush::GTPushBinding::bindAlias(uuid);
}
