#pragma once
// The entry scene's component: sets up the session framework, waits 2 s, asks once for privacy
// consent and loads "FirstScene". Its object lives until the application quits; the host takes
// the framework down at exit.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/netfw/task.h"

class Init : public rt::ScriptBehaviour {
 public:
  // Set once the consent step has ended, so that it ends once.
  bool privacyCheckOver = false;

  // Where the maker's privacy policy and user agreement pages live (a deployment setting).
  static inline std::string ResourceWebUrl = "https://res.brawler.example/";
  // Below the web base: the bundle list and the bundles of channel 4.
  static inline std::string BundleWebPath = "/bundles";
  // The preference whose presence means consent was given.
  static constexpr const char* kPrivacyKey = "PrivacyCheck";

  void PrivacyCheck();
  // The consent panel's controls.
  void OnPrivacyCheckSuccess();
  void OnPrivacyCheckFailed();
  void PrivacyURL();
  void AgreementURL();
  void PrivacyCheckEnd();
  rt::net::Task<void> HotfixCheck();
  void InitEnd();

  void Start() override;

 private:
  rt::net::Task<void> StartAsync();
  // The consent panel, the child "PrivacyGo" (null when the scene has none).
  rt::GameObject* PrivacyGo() const;
  void ShowPrivacy(bool show) const;
};

// A consent marker with no behaviour of its own.
class PrivacyScene : public rt::ScriptBehaviour {
 public:
  bool privacyCheckOver = false;
};
