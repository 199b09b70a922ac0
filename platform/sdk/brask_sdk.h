/*
 * Splits the SDK access into interfaces for callers, a component that implements them and a static
 * class that holds the events. A caller adds its handlers to the BraskSDKEngine events, takes the
 * facade from BraskSDKEngine::Instance() and starts with InitQXSDK, which also registers the
 * listener. An event keeps nothing for later, so a handler added after a result was raised misses
 * that result.
 */
#pragma once
// The bridge to the maker's account SDK, a native library with C entry points. Calls go out one
// entry point per operation; the library answers later with a result text sent to the
// "BraskSDKListener" method of the bridge's object, which becomes one static event per result kind.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdk/brask_sdk_util.h"
#include "runtime/engine/component.h"
#include "runtime/engine/game_object.h"

// The numbers are matched against the "what" field of a message, so they are fixed by the library
// and need not be consecutive. A new kind also needs a case in BraskSDKListener, or it is ignored.
enum class BraskSDKType : int32_t {
  MORVEL_LOGIN = 1,
  MORVEL_QUIT = 4,
  MORVEL_LOGOUT = 7,
  MORVEL_INIT = 8,
  MORVEL_SCANCODE_LOGIN = 25,
  MORVEL_OFFLINE_LOGIN = 32,
  MORVEL_ACCOUNT_BIND = 33,
  MORVEL_THIRD_PARY_LOGIN = 38,
  MORVEL_QX_SENDMOBILE_CODE = 53,
  MORVEL_CALL_FUNCTION = 81,
  MORVEL_SHARE = 82,
  MORVEL_XG_PUSH = 97,
};

// A static event: handlers are added and removed from any thread (the list is swapped whole
// under a lock); raising takes the list once and calls that list outside the lock, so a handler
// may add or remove handlers.
template <class... Args>
class BraskSDKEvent {
 public:
  using Handler = std::function<void(Args...)>;
  // Returns the token to remove the handler with.
  int Add(Handler h) {
    // Tokens count up from 1. The number is taken before the lock, so when two threads add at once
    // the list order can differ from the token order.
    const int token = next_.fetch_add(1) + 1;
    // The same function added twice makes two entries with separate tokens and runs twice per
    // raise.
    Swap([&](List& l) { l.push_back({token, std::move(h)}); });
    return token;
  }
  void Remove(int token) {
    // An unknown or already removed token removes nothing. A Raise running on another thread may
    // still call the handler after Remove returns, so whatever the handler uses must outlive that.
    Swap([&](List& l) { std::erase_if(l, [token](const Entry& e) { return e.token == token; }); });
  }
  void Raise(Args... args) const {
    // The shared pointer keeps this list alive to the end of the loop even if it is replaced
    // meanwhile. With handlers 1 and 2, if 1 removes 2, this raise still calls 2 and the next one
    // calls 1 alone.
    const auto list = Load();
    if (!list) return;
    // The arguments are not moved, because the next handler needs them too. An exception from a
    // handler leaves the loop, and the handlers after it are not called.
    for (const Entry& e : *list) e.handler(args...);
  }
  size_t size() const {
    const auto list = Load();
    return list ? list->size() : 0;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    // The token counter is not set back, so a token from before Clear does not match a handler
    // added afterwards.
    list_.reset();
  }

 private:
  struct Entry {
    int token;
    Handler handler;
  };
  using List = std::vector<Entry>;
  // Null until the first change and again after Clear, so callers test it. The lock covers just
  // the copying of the pointer.
  std::shared_ptr<const List> Load() const {
    std::lock_guard lock(mutex_);
    return list_;
  }
  template <class F>
  void Swap(F change) {
    // Held from the copy to the publishing, so of two changes at the same time neither is lost.
    // The change runs under the lock and must not call back into this event, since the mutex is
    // not recursive.
    std::lock_guard lock(mutex_);
    // The change is made on a fresh copy. A published list is not altered any more, which is why
    // Raise can walk it without the lock.
    auto next = std::make_shared<List>(list_ ? *list_ : List{});
    change(*next);
    list_ = std::move(next);
  }
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_;
  std::atomic<int> next_{0};
};

class IBraskSDKExtend {
 public:
  using Maps = BraskSDKUtil::Maps;
  virtual ~IBraskSDKExtend() = default;
  // Here and in IBraskSDK, maps goes to the library as one text made by dictionaryToString.
  virtual void LoginExtend(int32_t type, const Maps* maps) = 0;
  virtual void SendMobileCode(const std::string& mobile, const Maps* maps) = 0;
  virtual std::string GetQxAccountList() = 0;
  virtual bool CallFunction(const std::string& functionName, const Maps* maps) = 0;
  virtual void Share(int32_t platName, const std::string& shareParams, int32_t type) = 0;
  virtual void ShareWithUI(const std::string& shareParams, int32_t type) = 0;
  virtual void PushBindAccount(const std::string& openId) = 0;
  virtual void FunLogin(const Maps* maps) = 0;
  virtual void SetLocalLanguage(const std::string& language) = 0;
  virtual void OpenBaseWeb(const std::string& url) = 0;
  virtual void BindLocalNotification(const Maps* maps) = 0;
};

// The type callers work with. A new operation needs a pure method here or in the base, an override
// in BraskSDK and a definition that names its entry point.
class IBraskSDK : public IBraskSDKExtend {
 public:
  virtual void InitQXSDK(const std::string& gameId, const std::string& gameName, bool isLandScape) = 0;
  virtual void EnableDebugQX() = 0;
  // Returns nothing; login results arrive through OnLoginComplete.
  virtual void Login(bool isAutologin, const std::string& extra) = 0;
  virtual void SwitchUser() = 0;
  virtual void UserCenter() = 0;
  virtual void ScanCodeLogin() = 0;
  // Asked of the library on each call, as no login state is kept on this side.
  virtual bool IsLogined() = 0;
  virtual bool HasOfflineLogin() = 0;
  virtual void OfflineLogin() = 0;
  virtual std::string GetUserInfo() = 0;
  virtual void ShowToolBar() = 0;
  virtual void HideToolBar() = 0;
  virtual int32_t GetPlatformId() = 0;
  virtual void SetZoneId(const std::string& id) = 0;
  virtual void SetActivity() = 0;
  virtual void OnQXEvent(const std::string& gameId, const std::string& eventType, const std::string& eventData,
                         int32_t policyType, bool isCollectBaseData) = 0;
  virtual bool HasUserCenter() = 0;
  virtual bool HasSwitchUser() = 0;
  virtual bool HasQuitDialog() = 0;
  virtual void QuitGameBtn() = 0;
  virtual void LoginOkMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                             const std::string& zoneId, const std::string& zoneName, const Maps* maps) = 0;
  virtual void CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                                const std::string& zoneId, const std::string& zoneName, const Maps* maps) = 0;
  // The zone comes before the level here, unlike in the two methods above, and the compiler cannot
  // notice a mix-up between strings.
  virtual void RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, const std::string& zoneId,
                                 const std::string& zoneName, const std::string& level, const Maps* maps) = 0;
};

// One component of T on one persistent object "__BraskSDK(Singleton)", made on first use.
template <class T>
class BraskSDKSingletonForMono : public rt::ScriptBehaviour {
 public:
  // Tries the remembered component first, then one already attached to the object, and adds a new
  // one last. A component that is found, not added, does not get an Initialise call from here.
  static T* Instance() {
    if (T* live = _instance.get()) return live;
    rt::GameObject* go = _gameObject.get();
    if (!go) {
      go = rt::GameObject::Create("__BraskSDK(Singleton)");
      // Result messages are addressed to this object by name, so it has to outlast scene changes.
      rt::Object::KeepAcrossScenes(go);
      _gameObject = go;
    }
    T* c = go->GetComponent<T>();
    if (!c) {
      c = go->AddComponent<T>();
      // Set before Initialise, so that a call to Instance() from within it returns this component
      // at the first check.
      _instance = c;
      c->Initialise();
    }
    _instance = c;
    return c;
  }
  // A hook for set-up work in T, run right after the component is added.
  virtual void Initialise() {}

 protected:
  // A template's statics exist once per T, so another T would get a reference and an object of its
  // own, although under the same object name.
  static inline rt::Ref<T> _instance;
  static inline rt::Ref<rt::GameObject> _gameObject;
  friend struct BraskSDKStatics;
};

// Names itself as the singleton's T, which makes it a component that Instance() creates by
// AddComponent; the second base is what callers see.
class BraskSDK : public BraskSDKSingletonForMono<BraskSDK>, public IBraskSDK {
 public:
  void InitQXSDK(const std::string& gameId, const std::string& gameName, bool isLandScape) override;
  void EnableDebugQX() override;
  void Login(bool isAutologin, const std::string& extra) override;
  void SwitchUser() override;
  void UserCenter() override;
  void ScanCodeLogin() override;
  bool IsLogined() override;
  bool HasOfflineLogin() override;
  void OfflineLogin() override;
  std::string GetUserInfo() override;
  void ShowToolBar() override;
  void HideToolBar() override;
  int32_t GetPlatformId() override;
  void SetZoneId(const std::string& id) override;
  void SetActivity() override;
  void OnQXEvent(const std::string& gameId, const std::string& eventType, const std::string& eventData,
                 int32_t policyType, bool isCollectBaseData) override;
  bool HasUserCenter() override;
  bool HasSwitchUser() override;
  bool HasQuitDialog() override;
  void QuitGameBtn() override;
  void LoginOkMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                     const std::string& zoneId, const std::string& zoneName, const Maps* maps) override;
  void CreateRoleMorvel(const std::string& roleId, const std::string& roleName, const std::string& roleLevel,
                        const std::string& zoneId, const std::string& zoneName, const Maps* maps) override;
  void RoleLevelUpMorvel(const std::string& roleId, const std::string& roleName, const std::string& zoneId,
                         const std::string& zoneName, const std::string& level, const Maps* maps) override;

  void LoginExtend(int32_t type, const Maps* maps) override;
  void SendMobileCode(const std::string& mobile, const Maps* maps) override;
  std::string GetQxAccountList() override;
  bool CallFunction(const std::string& functionName, const Maps* maps) override;
  void Share(int32_t platName, const std::string& shareParams, int32_t type) override;
  void ShareWithUI(const std::string& shareParams, int32_t type) override;
  void PushBindAccount(const std::string& openId) override;
  void FunLogin(const Maps* maps) override;
  void SetLocalLanguage(const std::string& language) override;
  void OpenBaseWeb(const std::string& url) override;
  void BindLocalNotification(const Maps* maps) override;

  // Tells the library which object and method receive its results.
  void SetListener(const std::string& functionName);
  // One result text of the library.
  void BraskSDKListener(const std::string& message);
};

// The static meeting point of both directions: calls go out through Instance(), and
// BraskSDKListener feeds the result methods. Handlers run on the thread that delivers the message,
// before the result method returns.
class BraskSDKEngine {
 public:
  // The int is the message's code here and in the events with a text; the logout and quit events
  // carry the kind number instead.
  static inline BraskSDKEvent<int> OnInitComplete;
  static inline BraskSDKEvent<int> OnLogoutComplete;
  static inline BraskSDKEvent<int> OnQuitGameButtonComplete;
  static inline BraskSDKEvent<int, const std::string&> OnLoginComplete;
  static inline BraskSDKEvent<int, const std::string&> OnOfflineLoginComplete;
  static inline BraskSDKEvent<int, const std::string&> OnMobileCodeComplete;
  static inline BraskSDKEvent<int, const std::string&> OnCallFunctionComplete;
  static inline BraskSDKEvent<int, const std::string&> OnShareComplete;
  static inline BraskSDKEvent<int, const std::string&> OnPushComplete;

  // The facade every SDK call goes through; made on first use.
  static IBraskSDK* Instance();

  static void InitResult(int retCode) { OnInitComplete.Raise(retCode); }
  static void LogoutResult(int retCode) { OnLogoutComplete.Raise(retCode); }
  static void QuitGameResult(int retCode) { OnQuitGameButtonComplete.Raise(retCode); }
  static void LoginResult(int retCode, const std::string& json) { OnLoginComplete.Raise(retCode, json); }
  static void OfflineLoginResult(int retCode, const std::string& json) { OnOfflineLoginComplete.Raise(retCode, json); }
  static void MobileCodeResult(int retCode, const std::string& json) { OnMobileCodeComplete.Raise(retCode, json); }
  static void CallFunctionResult(int retCode, const std::string& json) { OnCallFunctionComplete.Raise(retCode, json); }
  static void ShareResult(int retCode, const std::string& json) { OnShareComplete.Raise(retCode, json); }
  static void PushResult(int retCode, const std::string& json) { OnPushComplete.Raise(retCode, json); }

 private:
  // Remembers the component a second time, next to the singleton's _instance, so anything that
  // replaces the one has to empty the other too.
  static inline rt::Ref<BraskSDK> _basePlatform;
  friend struct BraskSDKStatics;
};
