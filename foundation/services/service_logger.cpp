/*
 * Names loggers after a service's namespace, appends their waiting lines to a file on disposal,
 * and keeps one shared logger for the engine log. That logger is made on first use, subscribes in
 * _Init and unsubscribes in _Dispose or, failing that, in its destructor.
 */
#include "foundation/services/service_logger.h"

#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "foundation/services/service_center.h"
#include "runtime/engine/application.h"
#include "runtime/engine/statics.h"

namespace Kestrel::Framework {

namespace {
std::unique_ptr<GlobalLogger>& GlobalSlot() {
  // The reset callback is registered once, on first use. It must not run during registration,
  // because it calls GlobalSlot while the static is still being initialised.
  static std::unique_ptr<GlobalLogger> slot = [] {
    rt::Statics::Register("Kestrel.GlobalLogger", [] { GlobalSlot().reset(); });
    return std::unique_ptr<GlobalLogger>{};
  }();
  return slot;
}
}  // namespace

std::string PathUtility::DataFolder() { return rt::Application::persistentDataPath() + "/"; }
std::string PathUtility::ComposeDataPath(std::string_view fileRelativePath) {
  return DataFolder() + std::string(fileRelativePath);
}

Logger::Logger(std::string n, Framework::LogType t, Framework::LogLevel l, bool e)
    : name(std::move(n)), type(t), level(l), enabled(e) {}

// The types work as bits: MIXED gives 3 & 2 = 2 and so writes files, while CONSOLE gives 1 & 2 =
// 0.
bool Logger::_IsFileEnabled() const { return enabled && (int(type) & int(LogType::FILE)) != 0; }

void Logger::_Dispose() {
  if (!_IsFileEnabled() || fileMessages.empty()) return;
  std::ofstream out(PathUtility::DataFolder() + name + ".log", std::ios::binary | std::ios::app);
  if (!out) return;
  out << std::string(64, '=') << '\n';
  for (const std::string& line : fileMessages) out << line << '\n';
}

namespace detail {
std::string NamespaceOf(const std::type_info& type) {
  int status = 0;
  char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string full = status == 0 && dem ? dem : type.name();
  std::free(dem);
  // Template arguments are cut first, so that a "::" inside them is not taken for the last
  // separator: A::B<C::D> becomes A::B and then A.
  if (auto lt = full.find('<'); lt != std::string::npos) full.resize(lt);
  auto colon = full.rfind("::");
  std::string ns = colon == std::string::npos ? std::string() : full.substr(0, colon);
  for (size_t at = ns.find("::"); at != std::string::npos; at = ns.find("::", at + 1)) ns.replace(at, 2, ".");
  return ns;
}
void ThrowSecondLogger() { throw std::logic_error("Same type logger can't be created twice!"); }
}  // namespace detail

GlobalLogger::GlobalLogger(Framework::LogType t, Framework::LogLevel l) : Logger("Kestrel.Global", t, l, true) {}
GlobalLogger::~GlobalLogger() {
  if (token_) rt::LogEvents::Remove(token_);
}

GlobalLogger* GlobalLogger::_GetInstance() {
  auto& slot = GlobalSlot();
  if (!slot) {
    ServiceCenter* center = ServiceCenter::Center();  // throws without a live container
    // The settings are copied now; later changes in the container do not reach a logger that
    // already exists.
    slot = std::make_unique<GlobalLogger>(center->LogType, center->LogLevel);
  }
  return slot.get();
}

void GlobalLogger::_Init() {
  if (token_) return;
  token_ = rt::LogEvents::AddGameThread(
      [this](const std::string& c, const std::string& s, rt::LogType t) { _OnLogMessageReceived(c, s, t); });
}

void GlobalLogger::_Dispose() {
  if (token_) rt::LogEvents::Remove(token_);
  // Zero lets a later _Init subscribe again and keeps the destructor from removing the same token
  // twice.
  token_ = 0;
  Logger::_Dispose();
}

void GlobalLogger::_OnLogMessageReceived(const std::string&, const std::string&, rt::LogType) {}

}  // namespace Kestrel::Framework
