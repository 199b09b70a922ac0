/*
 * Passes registration, user id and purchase reports to a static Java class, through one lazily
 * made TTApplog. A report goes out only when m_initCode is 0 and m_plugin is set; otherwise the
 * method returns at once. A std::exception from the Java call ends as a logged warning and does
 * not reach the caller.
 */
#include "platform/sdk/tt_applog.h"

#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"

namespace QMV::Client::SDK {

struct TTApplogStatics {
  static void Reset() { TTApplog::_instance.reset(); }
};

}  // namespace QMV::Client::SDK

RT_STATIC_RESET(TTApplog, { QMV::Client::SDK::TTApplogStatics::Reset(); });

namespace QMV::Client::SDK {

TTApplog& TTApplog::Instance() {
  if (!_instance) _instance = std::make_unique<TTApplog>();
  return *_instance;
}

void TTApplog::setRegister() {
  if (m_registerCode == 0 || m_initCode != 0 || !m_plugin) return;
  try {
    m_plugin->CallStatic("setRegister", std::string("weixin"), true);
    // Set only once the call has returned, so a throw leaves the old code and a later setRegister
    // tries again, while a success makes further calls return early.
    m_registerCode = 0;
    rt::Debug::Log("register call");
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(e.what());
  }
}

void TTApplog::setUserUniqueID(const std::string& id) {
  if (m_initCode != 0 || !m_plugin) return;
  try {
    m_plugin->CallStatic("setUserUniqueID", id);
  } catch (const std::exception& e) {
    rt::Debug::LogWarning(e.what());
  }
}

void TTApplog::setPurchase(int32_t payAmount) {
  if (m_initCode != 0 || !m_plugin) return;
  try {
    const std::string e;
    m_plugin->CallStatic("setPurchase", e, e, e, int32_t(0), e, e, true, payAmount);
  } catch (const std::exception& ex) {
    rt::Debug::LogWarning(ex.what());
  }
}

}  // namespace QMV::Client::SDK
