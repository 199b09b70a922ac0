#pragma once
// The base of every ad adapter: the flags, the default operations and the steps the callbacks
// share (debug lines, the manager's triggers, reward requests).
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/core/singleton.h"
#include "platform/ads/iad_manager.h"
#include "runtime/android/android_java.h"
#include "runtime/engine/log.h"

// The part of the base that does not depend on the adapter class.
class ADAdapterCore : public IADManager {
 public:
  bool m_IsDebug = false;
  // The current ad was watched to its end.
  bool m_IsCompleted = false;
  // Load failures are passed on to the manager; nothing here sets it.
  bool m_WhenLoadFailIsReload = false;

  void InitSDK() override {}
  void ADLoad(const std::string&) override {}
  virtual void ADLoad(const std::string&, bool) {}
  // The base show step.
  bool ADShow() override;
  void ADClose() override {}
  bool HasCached() override { return false; }
  virtual bool HasCachedAll() { return false; }

  enum class Level { Plain, Warning, Error };

  // Completions fired as triggers since the last accepted show (tests and diagnostics).
  int completionsThisShow() const { return completionsThisShow_; }

 protected:
  virtual const std::string& ObjectName() const = 0;
  // Adapters whose close after a completion asks the ad listener for a reward.
  virtual bool MakesRewardRequests() const { return false; }

  // "from android/ios, " + the text, when m_IsDebug is set.
  void DebugLog(std::string_view text) const;
  // The manager's triggers, fired only while the manager exists.
  void FireLoadOk(const std::string& msg) const;
  void FireLoadFail(const std::string& msg) const;
  void FireShow(const std::string& msg) const;
  void FireClose(const std::string& msg) const;
  void FireSkiped(const std::string& msg) const;
  // Sets m_IsCompleted; fires the complete trigger at most once per shown ad, so a network that
  // reports a completion twice (or a skip and then a completion) grants once.
  void FireComplete(const std::string& msg);
  // The close trigger, then the reward request of a completed ad.
  void FireCloseWithReward(const std::string& msg);
  // A show the network accepted: a completion still pending from an ad whose close never came is
  // settled first, so the next close asks for a reward only after this ad's own completion.
  bool Accepted(bool shown);
  // Makes the reward request of a completion that is still pending and clears it.
  void SettlePendingCompletion();

  // The current Android activity, null without one; a missing player class throws as Java does.
  static rt::AndroidJavaObject CurrentActivity();

  static void Write(Level level, std::string_view text);
  // Runs one bridge call; a failure is written as `prefix` + its message and answers false.
  template <class F>
  static bool Guarded(Level level, std::string_view prefix, F&& call) {
    try {
      call();
      return true;
    } catch (const std::exception& e) {
      Write(level, std::string(prefix) + e.what());
      return false;
    }
  }

  // The shared steps of InitSDK: read the activity, make the bridge handle, "enableDebug", the
  // network's own start call. A failure is caught and passed to `failed`; a handle already made stays.
  struct BindSteps {
    const char* bridgeClass = nullptr;
    bool instanceBridge = false;  // an object made with the constructor, else a class handle
    bool stopWithoutActivity = false;
    enum class Debug { Never, WhenDebug, Always, OneTrue } enableDebug = Debug::Never;
    const char* noHandleLine = nullptr;  // error line when no handle results
    std::function<void(rt::AndroidJavaObject& bridge, rt::AndroidJavaObject& activity)> start;
    std::function<void(const std::string& message)> failed;
    rt::AndroidJavaObject* keepActivity = nullptr;  // where the activity is kept, if anywhere
  };
  void Bind(rt::AndroidJavaObject& handle, const BindSteps& steps);

 private:
  int completionsThisShow_ = 0;
};

template <class T>
class CADManager : public SingletonBehavior<T>, public ADAdapterCore {
 protected:
  const std::string& ObjectName() const override { return this->name(); }
  // The creation step of adapters that name their object after their class.
  void NameObject(std::string_view className) { this->gameObject()->SetName(className); }
};

// The callbacks of the common pattern with the video texts ("ADVIDEO_SHOW", "ADVideoComplete"),
// whose close asks for the reward of a completed ad (LG, DY).
template <class Base>
class VideoPatternCallbacks : public Base {
 public:
  void OnADShow() {
    this->DebugLog("OnADShow");
    this->FireShow("ADVIDEO_SHOW");
  }
  void OnADClose() {
    this->DebugLog("OnADClose");
    this->FireCloseWithReward("ADVIDEO_CLOSE");
  }
  void OnADComplete() {
    this->DebugLog("OnADComplete");
    this->FireComplete("ADVideoComplete");
  }
  void OnADClicked() { this->DebugLog("OnADClicked"); }

 protected:
  bool MakesRewardRequests() const override { return true; }
};

// Registers the one-text setters a configuration may call by name (inside RT_TYPE).
#define ADS_SETTERS(C)                  \
  t.Method("SetAPPKEY", &C::SetAPPKEY); \
  t.Method("SetPOSID", &C::SetPOSID)
