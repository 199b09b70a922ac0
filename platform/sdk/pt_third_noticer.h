#pragma once
// The receiver of the Java side's JSON messages {callbackName, what}: a registry of callbacks by
// name (static, so it outlives the component), and the permission answers forwarded to the scripts.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/component.h"

// A callback with an identity, so the same one can be registered and removed again.
template <class T>
using PCallback = std::shared_ptr<const std::function<void(T)>>;

template <class T, class F>
PCallback<T> MakePCallback(F f) {
  return std::make_shared<const std::function<void(T)>>(std::move(f));
}

class PT_ThirdNoticer : public rt::ScriptBehaviour {
 public:
  using Callback = PCallback<const std::string&>;

  // Names itself "PT_ThirdNoticer" and registers its two permission handlers.
  void Awake() override;
  void OnDestroy() override;

  static PT_ThirdNoticer* Instance() { return _instance.get(); }

  static void RegisterMessageCallback(const std::string& callbackName, const Callback& cb);
  static void UnRegisterMessageCallback(const std::string& callbackName, const Callback& cb);
  static void RemoveAllMessageCallback();
  static size_t CallbackCount(const std::string& callbackName);

  // One message of the Java side.
  void ThirdListener(const std::string& content);
  // The sample permission answer, through the live component.
  static void Test();

  void AndroidRequestPermissionResult(const std::string& result);
  void AndroidRequestPermissionCallback(const std::string& info);

  // The payload text of a decoded "what" (exposed for the decoder's tests).
  static std::string PayloadText(const std::string& whatJson);

 private:
  static inline rt::Ref<PT_ThirdNoticer> _instance;
  static inline std::map<std::string, std::vector<Callback>> s_ThirdDataCache;
  Callback result_, callback_;
  friend struct PT_ThirdNoticerStatics;
};
