#pragma once
// The push service and its user-insight service through their Java bridges, the receiver of the
// push callbacks, and the alias binding of the player's account id.
#include <optional>
#include <string>

#include "runtime/android/android_java.h"
#include "runtime/engine/component.h"

struct PushStatics;

namespace GTPush {

class GTPushBinding : public rt::ScriptBehaviour {
 public:
  static void initPush(const std::string& gameObject);
  static void setPushMode(bool turnOn);
  static std::string getVersion();
  static std::string getClientId();
  static bool isPushTurnOn();
  // These three log a failing call and pass it on.
  static void turnOnPush();
  static void turnOffPush();
  static void resume();
  static bool setTag(const std::string& tags);
  static bool bindAlias(const std::string& alias);
  static bool unBindAlias(const std::string& alias);
  static void setChannelId(const std::string&) {}
  static void destroy() {}
  static void voipRegistration() {}

  // The bridge instance, fetched on first use; null without a bridge.
  static rt::AndroidJavaObject* plugin();

 private:
  static inline std::optional<rt::AndroidJavaObject> _plugin;
  friend struct ::PushStatics;
};

}  // namespace GTPush

class GInsightBinding {
 public:
  // A build setting: the application id the insight service issued.
  static inline std::string appId = "gInsightAppIdForGame01";
  static void init();
  static rt::AndroidJavaObject* plugin();

 private:
  static inline std::optional<rt::AndroidJavaObject> _plugin;
  friend struct ::PushStatics;
};

// Receives the push service's callbacks by method name; logs them while `isDebug` is on.
class GetuiPushDemo : public rt::ScriptBehaviour {
 public:
  bool isDebug = false;
  void onReceiveClientId(const std::string& clientId);
  void onReceiveMessage(const std::string& payloadJsonData);
  void onNotificationMessageArrived(const std::string& msg);
  void onNotificationMessageClicked(const std::string& msg);
  void onReceiveGiuid(const std::string& giuid);
};

struct BindAliasActionType {
  static inline const std::string kGtResponseBindType = "bindAlias";
  static inline const std::string kGtResponseUnBindType = "unbindAlias";
};

class QMVSDKMgr : public rt::ScriptBehaviour {
 public:
  static QMVSDKMgr* Instance();
  static QMVSDKMgr* GetInstance() { return Instance(); }
  void Awake() override { _instance = this; }
  // Binds the push alias to a new, non-empty id; the same id twice in a row binds once.
  static void BindUUID(const std::string& uuid);

  static inline bool IsLogEnable = false;

 private:
  static inline rt::Ref<QMVSDKMgr> _instance;
  static inline std::optional<std::string> _lastUUID;
  friend struct ::PushStatics;
};
