#pragma once
// The install-attribution adapter. Nothing here starts its SDK, so its reports are skipped until
// something sets the plug-in and the start code.
#include <memory>
#include <optional>
#include <string>

#include "runtime/android/android_java.h"

namespace QMV::Client::SDK {

class TTApplog {
 public:
  static TTApplog& Instance();

  // Starts nothing.
  void Init() {}
  // Once after a successful start.
  void setRegister();
  void setUserUniqueID(const std::string& id);
  void setPurchase(int32_t payAmount);

  int32_t m_registerCode = -1;
  int32_t m_initCode = -1;
  // The attribution SDK's static Java class.
  std::optional<rt::AndroidJavaClass> m_plugin;

 private:
  static inline std::unique_ptr<TTApplog> _instance;
  friend struct TTApplogStatics;
};

}  // namespace QMV::Client::SDK
